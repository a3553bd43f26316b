/*
 * Checks how ApplySkin reads single values from Skin.ini. It covers None and empty picture values,
 * fallback to the Normal picture per state, prefixes shared by several buttons, number formats for
 * placement, bars docked in layouts, picture paths kept inside the skin folder, and caption keys
 * for the mode cards and the Home title. Each test writes a SkinFolder, builds a SkinWindow,
 * applies the skin and reads geometry, pictures, palettes or visibility back.
 */
#include "SkinFixture.h"

#include <QApplication>
#include <QEnterEvent>
#include <gtest/gtest.h>
#include <ostream>

namespace {

const QColor Green(10, 200, 30);

// "None" in any case and with blanks, and the empty value, mean no picture for every kind of
// picture key, even where a file of the default name exists.
struct NoneCase {
    const char* value;
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const NoneCase& c, std::ostream* os) {
    *os << "\"" << c.value << "\"";
}

class SkinNoneValues : public ::testing::TestWithParam<NoneCase> {};

TEST_P(SkinNoneValues, MeanNoPicture) {
    const QString value = QString::fromLatin1(GetParam().value);
    SkinFolder folder;
    // The default-named files exist too, so a null picture shows that the key's value won over the
    // default.
    for (const char* name : {"btnHome_Normal.png", "btnHome_Down.png", "SoftName.png"})
        folder.writePicture(QString::fromLatin1(name), Green);
    folder.writePicture(QStringLiteral("imgMain.bmp"), Green);
    folder.writePicture(QStringLiteral("page.png"), Green);
    folder.writeIni(
        {QStringLiteral("Background_Image=") + value, QStringLiteral("HomePage_Image=") + value,
         QStringLiteral("HomeButton_Normal=") + value, QStringLiteral("HomeButton_Down=") + value,
         QStringLiteral("ImageVier_Background=") + value,
         QStringLiteral("MainSoftName_BG=") + value});
    SkinWindow w;
    // A non-null start value lets the test see the setter being called with a null pixmap.
    w.wallpaper = QPixmap(2, 2);
    ASSERT_TRUE(ApplySkin(w.t, folder.path()));
    EXPECT_TRUE(w.t.imgMain->picture().isNull());
    EXPECT_TRUE(w.t.pnlHome->picture().isNull());
    EXPECT_TRUE(w.t.btnHome->picture(PictureButton::Normal).isNull());
    EXPECT_TRUE(w.t.btnHome->picture(PictureButton::Down).isNull());
    EXPECT_TRUE(w.wallpaper.isNull());
    EXPECT_TRUE(w.t.imgSoftName->picture().isNull());
    // The elements are still placed.
    EXPECT_EQ(w.t.btnHome->geometry(), QRect(196, 14, 54, 54));
    EXPECT_EQ(w.t.imgSoftName->geometry(), QRect(200, 75, 305, 62));
}

// A file name that does not exist acts like None, and ApplySkin still succeeds.
INSTANTIATE_TEST_SUITE_P(Cases, SkinNoneValues,
                         ::testing::Values(NoneCase{"None"}, NoneCase{"NONE"}, NoneCase{"none"},
                                           NoneCase{"nOnE"}, NoneCase{"  None  "},
                                           NoneCase{"\tnone"}, NoneCase{""},
                                           NoneCase{"missing.png"}));

void hover(PictureButton* b) {
    // The test expects this enter event to put the button in its Hover state.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(b, &enter);
}

// A state whose picture is None shows the Normal picture in that state.
struct StateNoneCase {
    const char* key;
    PictureButton::State state;
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const StateNoneCase& c, std::ostream* os) {
    *os << c.key;
}

class SkinStateNone : public ::testing::TestWithParam<StateNoneCase> {};

TEST_P(SkinStateNone, ShowsTheNormalPicture) {
    const StateNoneCase& c = GetParam();
    SkinFolder folder;
    folder.writePicture(QStringLiteral("btnHome_Normal.png"), Green);
    for (const char* name : {"btnHome_Hover.png", "btnHome_Down.png", "btnHome_Disabled.png"})
        folder.writePicture(QString::fromLatin1(name), Qt::red);
    folder.writeIni({QString::fromLatin1(c.key) + QStringLiteral("= None ")});
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, folder.path()));
    PictureButton* b = w.t.btnHome;
    EXPECT_TRUE(b->picture(c.state).isNull());
    // Puts the button into the state under test: an enter event for Hover, setDown for Down,
    // disabling for Disabled.
    switch (c.state) {
    case PictureButton::Hover:
        hover(b);
        break;
    case PictureButton::Down:
        b->setDown(true);
        break;
    default:
        b->setEnabled(false);
    }
    // Asserted first, so a wrong state is reported as such and not as a wrong colour.
    ASSERT_EQ(b->currentState(), c.state);
    EXPECT_EQ(colorOf(b->currentPicture()), Green);
}

INSTANTIATE_TEST_SUITE_P(Cases, SkinStateNone,
                         ::testing::Values(StateNoneCase{"HomeButton_Hover", PictureButton::Hover},
                                           StateNoneCase{"HomeButton_Down", PictureButton::Down},
                                           StateNoneCase{"homebutton_disabled",
                                                         PictureButton::Disabled}));

// The window buttons show their Normal picture when disabled unless the skin names one.
struct WindowButtonCase {
    const char* prefix;
    const char* stem;
    PictureButton* SkinTargets::*button;
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const WindowButtonCase& c, std::ostream* os) {
    *os << c.prefix;
}

class SkinWindowButtons : public ::testing::TestWithParam<WindowButtonCase> {};

TEST_P(SkinWindowButtons, DisabledShowsNormalUnlessNamed) {
    const WindowButtonCase& c = GetParam();
    const QString stem = QString::fromLatin1(c.stem);
    SkinFolder folder;
    folder.writePicture(stem + QStringLiteral("_Normal.png"), Green);
    folder.writePicture(stem + QStringLiteral("_Disabled.png"), Qt::red);
    {
        SkinWindow w;
        ASSERT_TRUE(ApplySkin(w.t, folder.path()));
        PictureButton* b = w.t.*c.button;
        b->setEnabled(false);
        EXPECT_EQ(colorOf(b->currentPicture()), Green);
    }
    // Naming that file under the prefix's _Disabled key makes the disabled button show red.
    folder.writeIni({QString::fromLatin1(c.prefix) + QStringLiteral("_Disabled=") + stem +
                     QStringLiteral("_Disabled.png")});
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, folder.path()));
    PictureButton* b = w.t.*c.button;
    b->setEnabled(false);
    EXPECT_EQ(colorOf(b->currentPicture()), QColor(Qt::red));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinWindowButtons,
    ::testing::Values(WindowButtonCase{"MinButton", "btnMin", &SkinTargets::btnMin},
                      WindowButtonCase{"HelpButton", "btnHelp", &SkinTargets::btnHelp},
                      WindowButtonCase{"CloseButton", "btnClose", &SkinTargets::btnClose}));

TEST(SkinValues, SharedPrefixesTakeTheirShifts) {
    SkinFolder folder;
    folder.writeIni({QStringLiteral("ShotFrameButton_Left=300"),
                     QStringLiteral("ShotFrameButton_Top=20"),
                     QStringLiteral("StartButton_Left=190"), QStringLiteral("StartButton_Top=7"),
                     QStringLiteral("CaptureSettingButton_Left=33")});
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, folder.path()));
    // ShotFrameButton_Left=300 puts TV and OD at 300. DV keeps its default lead of 10 (290 vs 280)
    // and lands on 310. BF keeps its lead of 25 (305 vs 280), plus 10 on Top, and lands on (325,
    // 30). StartButton_Left=190 moves DV to 200 the same way. The three capture-setting defaults
    // are equal, so all get 33.
    EXPECT_EQ(w.t.btnTVShotFrame->pos(), QPoint(300, 20));
    EXPECT_EQ(w.t.btnODShotFrame->pos(), QPoint(300, 20));
    EXPECT_EQ(w.t.btnDVShotFrame->pos(), QPoint(310, 20));
    EXPECT_EQ(w.t.btnBFShotFrame->pos(), QPoint(325, 30));
    EXPECT_EQ(w.t.btnDVStart->pos(), QPoint(200, 7));
    EXPECT_EQ(w.t.btnTVStart->pos(), QPoint(190, 7));
    EXPECT_EQ(w.t.btnODStart->pos(), QPoint(190, 7));
    for (PictureButton* b :
         {w.t.btnDVCaptureSetting, w.t.btnTVCaptureSetting, w.t.btnODCaptureSetting})
        EXPECT_EQ(b->geometry(), QRect(33, 20, 130, 26));
}

TEST(SkinValues, SharedPrefixGivesEveryElementThePictures) {
    SkinFolder folder;
    folder.writePicture(QStringLiteral("shot.png"), Green);
    // Default-named Down files in red and blue; only the red btnDVComman_Down.png is expected to
    // reach the shot-frame buttons.
    folder.writePicture(QStringLiteral("btnDVComman_Down.png"), Qt::red);
    folder.writePicture(QStringLiteral("btnShotFrame_Down.png"), Qt::blue);
    folder.writeIni({QStringLiteral("ShotFrameButton_Normal=shot.png")});
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, folder.path()));
    for (PictureButton* b :
         {w.t.btnDVShotFrame, w.t.btnTVShotFrame, w.t.btnODShotFrame, w.t.btnBFShotFrame}) {
        EXPECT_EQ(colorOf(b->picture(PictureButton::Normal)), Green);
        // Without a ShotFrameButton_Down key the Down picture is the DV command button's.
        EXPECT_EQ(colorOf(b->picture(PictureButton::Down)), QColor(Qt::red));
    }
}

// Placement values: whole numbers, "0x" and "$" hexadecimal; anything else is the default.
struct PlacementCase {
    const char* value;
    int expected;
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << "\"" << c.value << "\"";
}

class SkinPlacementValues : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SkinPlacementValues, ReadAsNumberOrDefault) {
    SkinFolder folder;
    folder.writeIni(
        {QStringLiteral("HomeButton_Left=") + QString::fromLatin1(GetParam().value),
         QStringLiteral("ExplainLable_Height=") + QString::fromLatin1(GetParam().value)});
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, folder.path()));
    EXPECT_EQ(w.t.btnHome->x(), GetParam().expected);
    // The same value goes to HomeButton_Left and ExplainLable_Height. 196 is btnHome's default
    // Left, so a case expecting it is one whose value is rejected, and the label then keeps its
    // default height of 27.
    const int expectedHeight = GetParam().expected == 196 ? 27 : GetParam().expected;
    // A negative value is checked only on x.
    if (expectedHeight >= 0) {
        EXPECT_EQ(w.t.lblExplain->height(), expectedHeight);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinPlacementValues,
    ::testing::Values(PlacementCase{"42", 42}, PlacementCase{"0x20", 32}, PlacementCase{"0X1f", 31},
                      PlacementCase{"$20", 32}, PlacementCase{"$ff", 255},
                      PlacementCase{" 12 ", 12}, PlacementCase{"-5", -5}, PlacementCase{"+7", 7},
                      PlacementCase{"0", 0}, PlacementCase{"abc", 196}, PlacementCase{"12abc", 196},
                      PlacementCase{"1.5", 196}, PlacementCase{"", 196}, PlacementCase{"$", 196},
                      PlacementCase{"0x", 196}, PlacementCase{"0xZZ", 196},
                      PlacementCase{"99999999999", 196}, PlacementCase{"1 2", 196}));

TEST(SkinValues, WorkSpaceMovesButDockedBarsKeepTheirPlace) {
    SkinFolder folder;
    folder.writeIni(
        {QStringLiteral("WorkSpacePage_Left=100"), QStringLiteral("DVCommandPage_Left=100"),
         QStringLiteral("DVCommandPage_Top=3"), QStringLiteral("DVCommandPage_Width=50"),
         QStringLiteral("DVCommandPage_Height=70"), QStringLiteral("PathPage_Left=60"),
         QStringLiteral("PathPage_Height=33")});
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, folder.path()));
    // The window is shown and events are processed so the layouts run and set the docked bars'
    // geometry.
    w.window->show();
    QApplication::processEvents();
    // pnlWorkSpace takes Left=100 and keeps its defaults of 0, 380 and 392. pnlDVCommand ignores
    // Left, Top and Width; only Height=70 holds, and the layout docks it at the bottom across the
    // full width, giving (0, 392 - 70, 380, 70). pnlPathCommand gets height 33 at the top of
    // pnlBrowse, 217 wide.
    EXPECT_EQ(w.t.pnlWorkSpace->geometry(), QRect(100, 0, 380, 392));
    EXPECT_EQ(w.t.pnlDVCommand->geometry(), QRect(0, 392 - 70, 380, 70));
    EXPECT_EQ(w.t.pnlPathCommand->geometry(), QRect(0, 0, 217, 33));
}

// Picture values are relative to the skin folder; names that leave it count as missing.
struct PathCase {
    const char* value; // %1 stands for a file outside the skin folder (absolute)
    bool loaded;
};

// Names the case in test listings (the raw bytes would differ from run to run).
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.value;
}

class SkinPicturePaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(SkinPicturePaths, StayInsideTheSkinFolder) {
    // The skin folder is made one level below a temporary folder, so a file can sit just outside
    // it.
    QTemporaryDir outer;
    const QString skin = outer.filePath(QStringLiteral("skin"));
    ASSERT_TRUE(QDir().mkpath(skin + QStringLiteral("/sub")));
    QImage green(4, 4, QImage::Format_RGB32);
    green.fill(Green);
    ASSERT_TRUE(green.save(outer.filePath(QStringLiteral("outside.png"))));
    ASSERT_TRUE(green.save(skin + QStringLiteral("/sub/inside.png")));
    QFile ini(skin + QStringLiteral("/Skin.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // %1 becomes the absolute path of outside.png. HomeButton_Left=9 follows, so the x check shows
    // a rejected path does not stop the skin.
    ini.write("[FormMain]\nHomeButton_Normal=" +
              QString::fromLatin1(GetParam().value)
                  .arg(outer.filePath(QStringLiteral("outside.png")))
                  .toUtf8() +
              "\nHomeButton_Left=9\n");
    ini.close();
    SkinWindow w;
    ASSERT_TRUE(ApplySkin(w.t, skin + QLatin1Char('/')));
    EXPECT_EQ(!w.t.btnHome->picture(PictureButton::Normal).isNull(), GetParam().loaded);
    EXPECT_EQ(w.t.btnHome->x(), 9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinPicturePaths,
    ::testing::Values(PathCase{"sub/inside.png", true}, PathCase{"./sub/inside.png", true},
                      PathCase{"../outside.png", false}, PathCase{"sub/../../outside.png", false},
                      PathCase{"sub/../sub/inside.png", false}, PathCase{"sub\\inside.png", true},
                      PathCase{"..\\outside.png", false}, PathCase{"%1", false}));

} // namespace

// The program draws the mode cards' names and the Home page's title where the skin places them;
// a skin that leaves the keys out carries its own words in its pictures and gets none drawn.
TEST(SkinValues, CaptionsShowOnlyWhereTheSkinPlacesThem) {
    struct Case {
        const char* name;
        QStringList lines;
        bool shown;
    };
    // "no room" gives the captions zero width and the title only a width; neither the cards'
    // captions nor the title are expected to show.
    const Case cases[] = {
        {"no keys", {}, false},
        {"placed",
         {QStringLiteral("ModeCaption_Left=8"), QStringLiteral("ModeCaption_Top=57"),
          QStringLiteral("ModeCaption_Width=123"), QStringLiteral("ModeCaption_Height=40"),
          QStringLiteral("ModeCaption_Color=#a9b5c9"),
          QStringLiteral("ModeCaption_ActiveColor=white"), QStringLiteral("HomeTitle_Left=115"),
          QStringLiteral("HomeTitle_Top=77"), QStringLiteral("HomeTitle_Width=400"),
          QStringLiteral("HomeTitle_Height=19"), QStringLiteral("HomeTitle_Color=#7282a0")},
         true},
        {"no room",
         {QStringLiteral("ModeCaption_Width=0"), QStringLiteral("ModeCaption_Height=40"),
          QStringLiteral("HomeTitle_Width=400")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkinFolder folder;
        folder.writeIni(c.lines);
        SkinWindow w;
        // Shown before applying, so isVisible reflects whether ApplySkin showed lblWhatToDo.
        w.window->show();
        ASSERT_TRUE(ApplySkin(w.t, folder.path()));
        EXPECT_EQ(w.t.lblWhatToDo->isVisible(), c.shown);
        for (PictureButton* card : {w.t.btnDV, w.t.btnTV, w.t.btnOD, w.t.btnBF})
            EXPECT_EQ(card->isCaptionVisible(), c.shown) << card->objectName().toStdString();
        if (!c.shown)
            continue;
        // Only btnOD is checked in detail. ModeCaption_Color and ModeCaption_ActiveColor are
        // expected in the ButtonText and BrightText palette roles, and HomeTitle_Color in
        // lblWhatToDo's WindowText.
        EXPECT_EQ(w.t.btnOD->captionRect(), QRect(8, 57, 123, 40));
        EXPECT_EQ(w.t.btnOD->palette().color(QPalette::Active, QPalette::ButtonText),
                  QColor(0xa9, 0xb5, 0xc9));
        EXPECT_EQ(w.t.btnOD->palette().color(QPalette::Active, QPalette::BrightText),
                  QColor(Qt::white));
        EXPECT_EQ(w.t.lblWhatToDo->geometry(), QRect(115, 77, 400, 19));
        EXPECT_EQ(w.t.lblWhatToDo->palette().color(QPalette::WindowText), QColor(0x72, 0x82, 0xa0));
    }
}
