/*
 * Checks the Language menu from end to end: each switch must change the main window's texts, Qt's
 * own dialog texts and the General/Language key in Capture.ini, and every fixed-width text must
 * fit in each shipped language. Expected strings are read straight from the ini files in the
 * test's Lang folder with languageText, not taken from the window, so a wrong load shows as a
 * mismatch. Each test makes the window through the fixture's create() and finds menu items with
 * entry(), by the caption stored in the action's data.
 */
#include "MainFixture.h"
#include "lang/ResStr.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/PictureButton.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <utility>

namespace {

// Matches the action's data (the file stem such as "german"), not its shown text, which is the
// language's own name. Returns nullptr when nothing matches, so callers assert before using the
// result.
QAction* entry(TfrmMain& w, const QString& caption) {
    for (QAction* item : w.mnuLanguage->actions())
        if (item->data().toString() == caption)
            return item;
    return nullptr;
}

// Reads the key from the [LANGRES] section of folder's Lang/<language>.ini, giving an empty string
// when the key is missing. The value is passed through ExpandLineBreaks before it is compared with
// what a widget shows.
QString languageText(const QString& folder, const char* language, const char* key) {
    return ExpandLineBreaks(IniFile(folder + "Lang/" + language + ".ini")
                                .readString("LANGRES", QLatin1String(key), QString()));
}

// Shorthand for the German file, used most often as the text a switch must replace.
QString germanText(const QString& folder, const char* key) {
    return languageText(folder, "german", key);
}

} // namespace

TEST_F(MainWindowTest, LanguageMenuSwitchesTextsAndWritesTheLanguageKey) {
    {
        // Written before create(), and closed when the scope ends, so the file is already in the
        // Lang folder when the window is made. The menu is then expected to list it under the
        // caption "pt", which the test later finds to name a missing pt.ini.
        QFile small(programFolder + "Lang/pt.br.ini");
        ASSERT_TRUE(small.open(QIODevice::WriteOnly));
        small.write("[LANGRES]\nIDS_MAIN_BUTTON_CLOSE=Fechar\n");
    }
    TfrmMain& w = create();
    ASSERT_TRUE(QFile::exists(programFolder + "Lang/german.ini"));
    const QString germanClose = germanText(programFolder, "IDS_MAIN_BUTTON_CLOSE");
    const QString germanReady = germanText(programFolder, "IDS_MAIN_LABEL_EXPLAIN");
    ASSERT_FALSE(germanClose.isEmpty());
    // If german.ini held the English word, the switch checks below could pass without any switch
    // happening.
    ASSERT_NE(germanClose, QStringLiteral("Close"));

    QAction* english = entry(w, "english");
    QAction* german = entry(w, "german");
    QAction* pt = entry(w, "pt");
    // One entry is expected for each ini copied in SetUp, plus one for the file written above.
    ASSERT_TRUE(english && german && pt);
    // With no Language key configured, English is the checked entry at start.
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(german->isChecked());

    // Disconnected in OD: the switch must give btnConnect the Connect text of the language.
    w.ActionOtherDeviceCapture->trigger();
    w.ActionDisconnect->trigger();
    // State 2 is the disconnected look (see CaptureLooks in ModesTest), in which btnConnect's hint
    // is the Connect text rather than Disconnect.
    ASSERT_EQ(w.FCaptureState, 2);

    // The expectations that follow check texts taken from the window against the German file, and
    // the three places the choice is stored.
    german->trigger();
    EXPECT_TRUE(german->isChecked());
    EXPECT_FALSE(english->isChecked());
    EXPECT_EQ(w.btnClose->hint(), germanClose);
    EXPECT_EQ(w.lblExplain->text(), germanReady);
    EXPECT_EQ(w.btnConnect->hint(), germanText(programFolder, "IDS_MAIN_BUTTON_CONNECT"));
    EXPECT_EQ(w.mniAbout->text(), germanText(programFolder, "IDS_MAIN_MENU_ABOUT"));
    // The same choice is expected in three places: LanguageName, the full path in
    // GlobalVars.LanguageFile, and the key written to Capture.ini.
    EXPECT_EQ(LanguageName, QStringLiteral("german.ini"));
    EXPECT_EQ(GlobalVars.LanguageFile, programFolder + "Lang/german.ini");
    EXPECT_EQ(iniValue("General", "Language"), QStringLiteral("german.ini"));

    // "pt" stands for pt.ini, which does not exist: nothing changes.
    pt->trigger();
    // Triggering a caption whose file is missing must leave German checked, its texts shown and
    // Capture.ini untouched.
    EXPECT_FALSE(pt->isChecked());
    EXPECT_TRUE(german->isChecked());
    EXPECT_EQ(w.btnClose->hint(), germanClose);
    EXPECT_EQ(iniValue("General", "Language"), QStringLiteral("german.ini"));

    // French is chosen the same way; it replaces every German text the main window shows.
    QAction* french = entry(w, "french");
    ASSERT_TRUE(french);
    french->trigger();
    EXPECT_TRUE(french->isChecked());
    EXPECT_FALSE(german->isChecked());
    // Each pair holds a text read from the window after the French switch, together with its key.
    // Also requiring the text to differ from German proves it was replaced, not left over from the
    // German load.
    for (const auto& [text, key] : {std::pair{w.btnClose->hint(), "IDS_MAIN_BUTTON_CLOSE"},
                                    std::pair{w.lblExplain->text(), "IDS_MAIN_LABEL_EXPLAIN"},
                                    std::pair{w.btnConnect->hint(), "IDS_MAIN_BUTTON_CONNECT"},
                                    std::pair{w.mniAbout->text(), "IDS_MAIN_MENU_ABOUT"},
                                    std::pair{w.mnuLanguage->title(), "IDS_MAIN_MENU_LANGUAGE"}}) {
        EXPECT_EQ(text, languageText(programFolder, "french", key)) << key;
        EXPECT_NE(text, germanText(programFolder, key)) << key;
    }
    EXPECT_EQ(iniValue("General", "Language"), QStringLiteral("french.ini"));

    // Back in English, the window must again show the plain English texts, and Capture.ini must
    // name english.ini.
    english->trigger();
    EXPECT_EQ(w.btnClose->hint(), QStringLiteral("Close"));
    EXPECT_EQ(w.lblExplain->text(), QStringLiteral("Ready!"));
    EXPECT_EQ(iniValue("General", "Language"), QStringLiteral("english.ini"));
}

TEST_F(MainWindowTest, StartsInTheLanguageOfCaptureIni) {
    // Only the configured key decides the start language here; no menu item is triggered.
    configure("General", "Language", "german.ini");
    TfrmMain& w = create();
    EXPECT_EQ(w.btnClose->hint(), germanText(programFolder, "IDS_MAIN_BUTTON_CLOSE"));
    EXPECT_TRUE(entry(w, "german")->isChecked());
    // The file name prefix always comes from the language, not from the ShotFrame key.
    EXPECT_EQ(w.VideoGrabber->settings().AutoFilePrefix, IDS_SETTING_SHOTFRAME_FILEPREFIX);
}

// Every listed PictureButton must carry its text as a hint. Only the capture-setting and start
// buttons also show it as a caption; the rest have an empty caption. btnConnect starts with the
// Disconnect hint.
TEST_F(MainWindowTest, MainTextsReachEveryControl) {
    TfrmMain& w = create();
    const struct {
        PictureButton* button;
        const QString* hint;
        bool caption; // the caption carries the text too
    } cases[] = {
        {w.btnClose, &IDS_MAIN_BUTTON_CLOSE, false},
        {w.btnEmail, &IDS_MAIN_BUTTON_EMAIL, false},
        {w.btnSetting, &IDS_MAIN_BUTTON_SETTINGS, false},
        {w.btnShowAll, &IDS_MAIN_BUTTON_SHOWALL, false},
        {w.btnShowImage, &IDS_MAIN_BUTTON_SHOWIMAGE, false},
        {w.btnShowVideo, &IDS_MAIN_BUTTON_SHOWVIDEO, false},
        {w.btnDeviceSetting, &IDS_MAIN_BUTTON_DEVICESETTING, false},
        {w.btnFullScreen, &IDS_MAIN_BUTTON_FULLSCREEN, false},
        {w.btnConnect, &IDS_MAIN_BUTTON_DISCONNECT, false},
        {w.btnHome, &IDS_MAIN_BUTTON_STARTPAGE, false},
        {w.btnMin, &IDS_MAIN_BUTTON_MIN, false},
        {w.btnHelp, &IDS_MAIN_BUTTON_HELP, false},
        {w.btnDeletePath, &IDS_MAIN_BUTTON_DELETEPATH, false},
        {w.btnNewPath, &IDS_MAIN_BUTTON_NEWPATH, false},
        {w.btnRenamePath, &IDS_MAIN_BUTTON_RENAMEPATH, false},
        {w.btnDVCaptureSetting, &IDS_MAIN_BUTTON_CAPTURESETTING, true},
        {w.btnTVCaptureSetting, &IDS_MAIN_BUTTON_CAPTURESETTING, true},
        {w.btnODCaptureSetting, &IDS_MAIN_BUTTON_CAPTURESETTING, true},
        {w.btnDVStart, &IDS_MAIN_BUTTON_STARTRECORDING, true},
        {w.btnTVStart, &IDS_MAIN_BUTTON_STARTRECORDING, true},
        {w.btnODStart, &IDS_MAIN_BUTTON_STARTRECORDING, true},
        {w.btnDVShotFrame, &IDS_MAIN_BUTTON_SHOTFRAME, false},
        {w.btnBFShotFrame, &IDS_MAIN_BUTTON_SHOTFRAME, false},
        {w.btnDVCommand, &IDS_MAIN_BUTTON_DVCOMMAND, false},
        {w.btnHead, &IDS_MAIN_BUTTON_HEAD, false},
        {w.btnEnd, &IDS_MAIN_BUTTON_END, false},
        {w.btnBack, &IDS_MAIN_BUTTON_BACK, false},
        {w.btnPause, &IDS_MAIN_BUTTON_PAUSE, false},
        {w.btnPlay, &IDS_MAIN_BUTTON_PLAY, false},
        {w.btnStop, &IDS_MAIN_BUTTON_STOP, false},
        {w.btnRewinds, &IDS_MAIN_BUTTON_REWINDS, false},
        {w.btnFastForwards, &IDS_MAIN_BUTTON_FASTFORWARDS, false},
    };
    for (const auto& c : cases) {
        // Names the button in any failure, since the rows share one pair of EXPECT lines.
        SCOPED_TRACE(c.button->objectName().toStdString());
        EXPECT_EQ(c.button->hint(), *c.hint);
        // A caption-less button must have an empty text, not just a text that differs from its
        // hint.
        EXPECT_EQ(c.button->text(), c.caption ? *c.hint : QString());
    }
    // The mode cards carry their names (drawn where the skin gives them room), no hint.
    const std::pair<PictureButton*, const char*> modes[] = {{w.btnDV, "DV Capture"},
                                                            {w.btnTV, "TV Tuner Capture"},
                                                            {w.btnOD, "Other Device Capture"},
                                                            {w.btnBF, "File Browse"}};
    // The four Home cards are the opposite case: they have a caption and no hint.
    for (const auto& [mode, name] : modes) {
        EXPECT_TRUE(mode->hint().isEmpty());
        EXPECT_EQ(mode->text(), QString::fromLatin1(name));
    }
    EXPECT_EQ(w.lblWhatToDo->text(), QStringLiteral("What do you want to do?"));
    EXPECT_EQ(w.mniDV->text(), QStringLiteral("DV Capture"));
    EXPECT_EQ(w.mniModeShuttle->text(), QStringLiteral("ModeShuttl"));
    EXPECT_EQ(w.mniSelect_OD->text(), QStringLiteral("Other Devices"));
    EXPECT_EQ(w.mnuLanguage->title(), QStringLiteral("Language"));
    // The sixteen transport commands, a separator and Capture Whole Tape.
    EXPECT_EQ(w.mnuDVCommand->actions().size(), 18);
    EXPECT_EQ(w.mniCaptureWholeTape->text(), QStringLiteral("Capture Whole Tape"));
}

// Every label and captioned button of the main window that has a fixed width shows each text
// it can carry whole, in every shipped language, measured with the font the skin gives it: a
// cut text hides what the mode or the button does.
TEST_F(MainWindowTest, FixedWidthTextsFitInEveryLanguage) {
    // A single-line label or button fails when its font's horizontalAdvance exceeds its room. A
    // Home card fails when its word-wrapped bounding rectangle leaves its caption rectangle.
    TfrmMain& w = create();
    struct Place {
        QWidget* widget;
        int width; // the room the text has
        QList<const QString*> texts;
    };
    // Uses the caption rectangle the skin gives the button, and falls back to the whole button
    // width when that rectangle is empty.
    const auto captionWidth = [](PictureButton* button) {
        return button->captionRect().isEmpty() ? button->width() : button->captionRect().width();
    };
    QList<Place> places = {
        {w.lblExplain,
         w.lblExplain->contentsRect().width(),
         {&IDS_MAIN_LABEL_EXPLAIN, &IDS_MAIN_LABEL_DVEXPLAIN, &IDS_MAIN_LABEL_TVEXPLAIN,
          &IDS_MAIN_LABEL_OTHERDEVICEEXPLAIN, &IDS_MAIN_LABEL_BROWSEFILEEXPLAIN}},
        {w.lblWhatToDo, w.lblWhatToDo->contentsRect().width(), {&IDS_MAIN_LABEL_WHATTODO}},
    };
    // Each start button must fit both the Start and the Stop text, because the same button shows
    // both.
    for (PictureButton* start : {w.btnDVStart, w.btnTVStart, w.btnODStart})
        places.append({start,
                       captionWidth(start),
                       {&IDS_MAIN_BUTTON_STARTRECORDING, &IDS_MAIN_BUTTON_STOPRECORDING}});
    for (PictureButton* setting :
         {w.btnDVCaptureSetting, w.btnTVCaptureSetting, w.btnODCaptureSetting})
        places.append({setting, captionWidth(setting), {&IDS_MAIN_BUTTON_CAPTURESETTING}});

    // The mode cards' names may take two lines inside the card.
    struct WrappedPlace {
        PictureButton* button;
        const QString* text;
    };
    const WrappedPlace cards[] = {{w.btnDV, &IDS_MAIN_BUTTON_DVCAPTURE},
                                  {w.btnTV, &IDS_MAIN_BUTTON_TVTUNERCAPTURE},
                                  {w.btnOD, &IDS_MAIN_BUTTON_OTHERDEVICECAPTURE},
                                  {w.btnBF, &IDS_MAIN_BUTTON_FILEBROWSE}};
    // The labels' widths above were taken from their laid-out contentsRect; this checks that the
    // label really is shown inside pnlHome.
    ASSERT_TRUE(w.lblWhatToDo->isVisibleTo(w.pnlHome));

    int measured = 0;
    for (const char* language : {"english", "german", "french"}) {
        // LoadLanguage replaces the IDS_ strings that the places and cards point to, so the same
        // pointers read each language's text in turn.
        LoadLanguage(programFolder + "Lang/" + language + ".ini");
        for (const WrappedPlace& card : cards) {
            ASSERT_TRUE(card.button->isCaptionVisible());
            const QRect room = card.button->captionRect();
            // The text is wrapped and centred within the room's width; room.contains then fails if
            // the wrapped text needs more lines than the room's height allows.
            const QRect needed =
                QFontMetrics(card.button->font())
                    .boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, *card.text);
            EXPECT_TRUE(room.contains(needed))
                << language << " " << card.button->objectName().toStdString() << ": \""
                << card.text->toStdString() << "\" needs " << needed.width() << " x "
                << needed.height() << " of " << room.width() << " x " << room.height();
            ++measured;
        }
        for (const Place& place : places) {
            const QFontMetrics metrics(place.widget->font());
            for (const QString* text : place.texts) {
                const int needed = metrics.horizontalAdvance(*text);
                EXPECT_LE(needed, place.width)
                    << language << " " << place.widget->objectName().toStdString() << ": \""
                    << text->toStdString() << "\" needs " << needed << " of " << place.width
                    << " pixels";
                ++measured;
            }
        }
    }
    // 3 languages × (4 cards + 6 label texts (5 explain texts + 1) + 3 start buttons × 2 texts + 3
    // setting buttons × 1) = 3 × 19 = 57. A loop that ran fewer times would show here.
    EXPECT_EQ(measured, 3 * (4 + 6 + 3 * 2 + 3));
}

// The Language menu names every language in its own words, as a reader looks for it, and still
// chooses the file.
TEST_F(MainWindowTest, LanguageMenuNamesEachLanguageInItsOwnWords) {
    TfrmMain& w = create();
    const struct {
        const char* caption;
        const char* shown;
    } cases[] = {{"english", "English"}, {"german", "Deutsch"}, {"french", "Français"}};
    for (const auto& c : cases) {
        QAction* item = entry(w, QLatin1String(c.caption));
        ASSERT_TRUE(item) << c.caption;
        // The shown text must be the native name, while the data still holds the file stem that
        // entry() matches.
        EXPECT_EQ(item->text(), QString::fromUtf8(c.shown));
    }
    // Checks that an item found by its data still loads the French file.
    entry(w, "french")->trigger();
    EXPECT_EQ(LanguageName, QStringLiteral("french.ini"));
    EXPECT_EQ(w.btnClose->hint(), languageText(programFolder, "french", "IDS_MAIN_BUTTON_CLOSE"));
    entry(w, "english")->trigger();
}

// Qt's own texts (here the standard buttons of a message box) follow the language chosen in
// Kavori, whatever the desktop's language is.
TEST_F(MainWindowTest, QtsOwnTextsFollowTheChosenLanguage) {
    TfrmMain& w = create();
    // A new message box each call, so the buttons take whatever translation is installed at that
    // moment. The ampersand mnemonics are removed before comparing.
    const auto yesNo = [] {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return QStringList{box.button(QMessageBox::Yes)->text().remove(u'&'),
                           box.button(QMessageBox::No)->text().remove(u'&')};
    };
    const struct {
        const char* caption;
        QStringList expected;
    } cases[] = {
        {"german", {"Ja", "Nein"}},
        {"french", {"Oui", "Non"}},
        {"english", {"Yes", "No"}},
    };
    // English comes last, so the check also sees Qt's texts return from French to English.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        QAction* item = entry(w, QLatin1String(c.caption));
        ASSERT_TRUE(item);
        item->trigger();
        EXPECT_EQ(yesNo(), c.expected);
    }
}
