/*
 * Drives the main window's folder list and its new, rename and delete buttons, and checks that the
 * list mirrors the storage tree and that the chosen entry sets the stored state path, the
 * grabber's storage path and the view alike. Each test seeds folders under the fixture's storage
 * root with writeFile or mkpath before create() builds the window. Triggering a mode's action then
 * fills the list. Prompts and message boxes are answered from script, whose asked and messages
 * lists record what the window showed. Index 0 is All and index 1 is Default; user folders follow
 * from index 2, and only those enable rename and delete.
 */
#include "LibraryFixture.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "library/CapturedFiles.h"
#include "library/StorageFolders.h"
#include "platform/widgets/PictureButton.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>

namespace {

// Collects every item text of the box in order so a whole list can be compared in one check; an
// empty box gives an empty list.
QStringList entries(QComboBox* box) {
    QStringList result;
    for (int i = 0; i < box->count(); ++i)
        result << box->itemText(i);
    return result;
}

} // namespace

TEST_F(LibraryTest, AFreshProfileRecordsIntoDefaultOfEachMode) {
    TfrmMain& w = create();
    for (Mode mode : {Mode::OD, Mode::DV, Mode::TV}) {
        // Each mode is entered through its own action, which is what rebuilds the folder list for
        // that mode.
        if (mode == Mode::DV)
            w.ActionDVCapture->trigger();
        else if (mode == Mode::TV)
            w.ActionTVTunerCapture->trigger();
        else
            w.ActionOtherDeviceCapture->trigger();
        // Maps each mode to its subfolder under the storage root, giving the expected recording
        // path, for example storage + "DV/Default/".
        const QString kind = mode == Mode::DV ? "DV/" : mode == Mode::TV ? "TV/" : "OtherDevices/";
        EXPECT_EQ(entries(w.cmbPath), (QStringList{"All", "Default"})) << int(mode);
        EXPECT_EQ(w.cmbPath->currentIndex(), 0);
        // With only All and Default listed there is no user folder, so both buttons stay off.
        EXPECT_FALSE(w.btnRenamePath->isEnabled());
        EXPECT_FALSE(w.btnDeletePath->isEnabled());
        EXPECT_EQ(w.VideoGrabber->StoragePath(), storage + kind + "Default/") << int(mode);
    }
}

TEST_F(LibraryTest, FolderListFollowsTheDiskAndTheChoice) {
    writeFile(storage + "OtherDevices/Trip/t.jpg");
    writeFile(storage + "OtherDevices/Default/d.jpg");
    QDir().mkpath(storage + "OtherDevices/.hidden");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    EXPECT_EQ(entries(w.cmbPath), (QStringList{"All", "Default", "Trip"}));
    // All lists the pictures of every folder of the kind, so t.jpg in Trip and d.jpg in Default
    // give two captions.
    EXPECT_EQ(captions().size(), 2) << "All shows every folder";

    // Index 2 is Trip, the only user folder. Choosing it updates the stored path and index, the
    // grabber's target and the view, which then holds only Trip's picture.
    w.cmbPath->setCurrentIndex(2);
    EXPECT_EQ(GlobalVars.State(Mode::OD).Path, storage + "OtherDevices/Trip/");
    EXPECT_EQ(GlobalVars.State(Mode::OD).PathIndex, 2);
    EXPECT_EQ(w.VideoGrabber->StoragePath(), storage + "OtherDevices/Trip/");
    EXPECT_EQ(captions(), QStringList{"t.jpg"});
    EXPECT_TRUE(w.btnRenamePath->isEnabled());
    EXPECT_TRUE(w.btnDeletePath->isEnabled());

    // The current folder removed by another program: the next fill falls back to All and
    // records into Default.
    ASSERT_TRUE(QDir(storage + "OtherDevices/Trip").removeRecursively());
    // Leaving to the home page and re-entering the mode is what refills the list after the folder
    // vanished.
    w.ActionHome->trigger();
    w.ActionOtherDeviceCapture->trigger();
    EXPECT_EQ(w.cmbPath->currentIndex(), 0);
    EXPECT_EQ(GlobalVars.State(Mode::OD).Path, storage + "OtherDevices/Default/");
    EXPECT_EQ(w.VideoGrabber->StoragePath(), storage + "OtherDevices/Default/");
}

TEST_F(LibraryTest, NewFolderRefusesTakenAndEscapingNames) {
    QDir().mkpath(storage + "OtherDevices/Trip");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();

    // Taken names in any letter case, and the reserved Default, bring the next proposal.
    script.answers = {"ALL", "default", "trip", "Default", "Summer"};
    // One click keeps prompting until a name is accepted. Each refused answer shows the exists
    // message and brings the next proposal, so five answers give prompts New1 to New5, four
    // messages, and Summer as the new selected folder.
    w.btnNewPath->click();
    EXPECT_EQ(script.asked,
              (QStringList{"input:New1", "input:New2", "input:New3", "input:New4", "input:New5"}));
    EXPECT_EQ(script.messages.count("The Folder Name Existed"), 4);
    EXPECT_TRUE(QDir(storage + "OtherDevices/Summer").exists());
    EXPECT_EQ(w.cmbPath->currentText(), "Summer");
    EXPECT_EQ(GlobalVars.State(Mode::OD).Path, storage + "OtherDevices/Summer/");
    EXPECT_EQ(w.VideoGrabber->StoragePath(), storage + "OtherDevices/Summer/");

    // A listing of the storage root taken before the bad names, to prove afterwards that none of
    // them created anything beside the kind folders.
    const QStringList before = QDir(storage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Each name would leave the kind folder, contains a separator, is empty, is a dot name or
    // starts with a dot, which the list hides. Every one must give exactly one failure message and
    // leave Summer selected.
    for (const char* bad : {"../Escaped", "a/b", ".", "..", "", ".Secret", "..."}) {
        script.answers = {QString::fromUtf8(bad)};
        // Cleared per name so the check sees only this click's message.
        script.messages.clear();
        w.btnNewPath->click();
        EXPECT_EQ(script.messages, QStringList{"Create new item failed!"}) << bad;
        EXPECT_EQ(w.cmbPath->currentText(), "Summer") << bad;
    }
    EXPECT_FALSE(QFileInfo::exists(storage + "Escaped"));
    EXPECT_FALSE(QFileInfo::exists(storage + "OtherDevices/a"));
    EXPECT_FALSE(QFileInfo::exists(storage + "OtherDevices/.Secret")) << "it would never be listed";
    EXPECT_EQ(GlobalVars.State(Mode::OD).Path, storage + "OtherDevices/Summer/");
    EXPECT_EQ(QDir(storage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    // A cancel ends the prompt with no change, so the list keeps All, Default, Trip and Summer:
    // four entries.
    script.answers = {"<cancel>"};
    w.btnNewPath->click();
    EXPECT_EQ(w.cmbPath->count(), 4);
}

// The new-folder box and the folder messages speak the chosen language, like every other text
// of the window.
TEST_F(LibraryTest, FolderPromptsSpeakTheChosenLanguage) {
    QDir().mkpath(storage + "OtherDevices/Trip");
    QDir().mkpath(storage + "OtherDevices/Empty");
    TfrmMain& w = create();
    // The expected texts are read from IDS_ and MSG_ after each load, so the checks follow
    // whatever the loaded file sets.
    for (const char* language : {"german", "french", "english"}) {
        SCOPED_TRACE(language);
        LoadLanguage(programFolder + "Lang/" + language + ".ini");
        w.ActionHome->trigger();
        w.ActionOtherDeviceCapture->trigger();
        // Trip is taken, so the box shows the exists message once, and the cancel then ends the
        // prompting loop.
        script.answers = {"Trip", "<cancel>"};
        script.messages.clear();
        script.inputCaptions.clear();
        w.btnNewPath->click();
        // The scripted input box records the title and prompt joined by a bar, the same form built
        // here.
        EXPECT_EQ(script.inputCaptions.value(0),
                  IDS_MAIN_NEWFOLDER_TITLE + u'|' + IDS_MAIN_NEWFOLDER_PROMPT);
        EXPECT_EQ(script.messages, QStringList{MSG_MAIN_FOLDERNAMEEXISTED});

        w.cmbPath->setCurrentIndex(w.cmbPath->findText("Trip"));
        // Renaming Trip to the existing Empty must fail with the rename message in the loaded
        // language.
        script.answers = {"Empty"};
        script.messages.clear();
        w.btnRenamePath->click();
        EXPECT_EQ(script.messages, QStringList{MSG_RENAME_RENAMEFAILED});
        // Outside English the texts must differ from the English ones, so the checks above cannot
        // pass through a fallback to English.
        if (qstrcmp(language, "english") != 0) {
            EXPECT_NE(IDS_MAIN_NEWFOLDER_TITLE, QStringLiteral("New Folder"));
            EXPECT_NE(MSG_MAIN_FOLDERNAMEEXISTED, QStringLiteral("The Folder Name Existed"));
            EXPECT_NE(MSG_RENAME_RENAMEFAILED, QStringLiteral("Rename Failed!"));
        }
    }
}

TEST_F(LibraryTest, FolderRenameStaysInItsFolderAndReplacesNothing) {
    writeFile(storage + "OtherDevices/Trip/t.jpg");
    QDir().mkpath(storage + "OtherDevices/Empty");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    w.cmbPath->setCurrentIndex(w.cmbPath->findText("Trip"));

    // Each answer would replace an existing folder, leave the kind folder, contain a separator,
    // take the reserved Default name or start with a dot. All must fail with one message and leave
    // t.jpg inside Trip.
    for (const char* bad : {"Empty", "../Up", "x/y", "..", "Default", ".Trip", ".."}) {
        script.answers = {QString::fromUtf8(bad)};
        script.messages.clear();
        w.btnRenamePath->click();
        EXPECT_EQ(script.messages, QStringList{"Rename Failed!"}) << bad;
        EXPECT_TRUE(QFile::exists(storage + "OtherDevices/Trip/t.jpg")) << bad;
    }
    // Empty survives every attempt, so no rename replaced it.
    EXPECT_TRUE(QDir(storage + "OtherDevices/Empty").exists());
    EXPECT_FALSE(QFileInfo::exists(storage + "Up"));
    EXPECT_FALSE(QFileInfo::exists(storage + "OtherDevices/.Trip"));

    script.answers = {"TRIP"}; // its own name in other letter case: nothing happens
    script.messages.clear();
    w.btnRenamePath->click();
    EXPECT_TRUE(script.messages.isEmpty());
    EXPECT_EQ(w.cmbPath->currentText(), "Trip");

    // A valid name with a space moves the folder together with its file, and the selection, stored
    // path and grabber follow the new name.
    script.answers = {"Holiday 2026"};
    w.btnRenamePath->click();
    EXPECT_TRUE(QFile::exists(storage + "OtherDevices/Holiday 2026/t.jpg"));
    EXPECT_EQ(w.cmbPath->currentText(), "Holiday 2026");
    EXPECT_EQ(GlobalVars.State(Mode::OD).Path, storage + "OtherDevices/Holiday 2026/");
    EXPECT_EQ(w.VideoGrabber->StoragePath(), storage + "OtherDevices/Holiday 2026/");
}

TEST_F(LibraryTest, FolderDeleteAsksAndUsesTheTrashForEveryKind) {
    // Each mode paired with its subfolder under storage; the same two folders, Tape and Other, are
    // seeded in every kind.
    const struct {
        Mode mode;
        const char* kind;
    } kinds[] = {{Mode::DV, "DV/"}, {Mode::TV, "TV/"}, {Mode::OD, "OtherDevices/"}};
    for (const auto& k : kinds) {
        writeFile(storage + k.kind + "Tape/a.jpg");
        writeFile(storage + k.kind + "Other/b.jpg");
    }
    TfrmMain& w = create();
    for (const auto& k : kinds) {
        const QString kind = QString::fromUtf8(k.kind);
        // The trash is emptied per kind so trashed() shows only this round's folder.
        QDir(dataHome + "/Trash").removeRecursively();
        script.asked.clear();
        if (k.mode == Mode::DV)
            w.ActionDVCapture->trigger();
        else if (k.mode == Mode::TV)
            w.ActionTVTunerCapture->trigger();
        else
            w.ActionOtherDeviceCapture->trigger();
        w.cmbPath->setCurrentIndex(w.cmbPath->findText("Tape"));
        // First the question is refused: only the confirmation is asked, and the folder, its file
        // and the selection stay.
        script.confirmAnswer = false;
        w.btnDeletePath->click();
        // The question is MSG_MAIN_TRASHFOLDER with the folder name filled in by FormatText.
        EXPECT_EQ(script.asked,
                  QStringList{"confirm:" + FormatText(MSG_MAIN_TRASHFOLDER, {"Tape"})})
            << k.kind;
        EXPECT_TRUE(QFile::exists(storage + kind + "Tape/a.jpg")) << k.kind;
        EXPECT_EQ(w.cmbPath->currentText(), "Tape") << k.kind;

        // Confirmed, the folder goes to the desktop trash under dataHome, which SetUp made the XDG
        // data home, together with its file.
        script.confirmAnswer = true;
        w.btnDeletePath->click();
        EXPECT_FALSE(QFileInfo::exists(storage + kind + "Tape")) << k.kind;
        EXPECT_EQ(trashed(), QStringList{"Tape"}) << k.kind;
        EXPECT_TRUE(QFile::exists(dataHome + "/Trash/files/Tape/a.jpg")) << k.kind;
        EXPECT_EQ(w.cmbPath->findText("Tape"), -1) << k.kind;
        EXPECT_EQ(w.cmbPath->currentIndex(), w.cmbPath->count() - 1)
            << "the last entry is selected";
        // With Tape gone the list is All, Default and Other, so the last entry is Other at index 2
        // and the target is Other's folder; an index below 2 would mean Default as target.
        const QString expected = w.cmbPath->currentIndex() < 2
                                     ? storage + kind + "Default/"
                                     : storage + kind + w.cmbPath->currentText() + "/";
        EXPECT_EQ(GlobalVars.State(k.mode).Path, expected) << k.kind;
        EXPECT_EQ(w.VideoGrabber->StoragePath(), expected) << k.kind;
    }
}

// The list's selection names the folder recordings go to, whatever index was stored and in
// whatever order the file system returns the folders.
TEST_F(LibraryTest, FolderListSelectsTheStoredFolderNotTheStoredIndex) {
    const QString kind = storage + "OtherDevices/";
    // Five user folders in no particular order, plus a hidden folder, Default and a folder outside
    // the kind.
    for (const char* name : {"City", "Winter", "Beach", "Zoo", "Alps"})
        writeFile(kind + name + "/" + name + ".jpg");
    writeFile(kind + ".Secret/s.jpg");
    writeFile(kind + "Default/d.jpg");
    writeFile(storage + "Elsewhere/e.jpg");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    const QStringList listed = entries(w.cmbPath);
    // Winter's place is read from the list instead of assumed, since the file system's order is
    // not fixed.
    const int winter = int(listed.indexOf("Winter"));
    ASSERT_GE(winter, 2);
    // An index pointing at a different user folder: 3 when Winter sits at 2, else 2.
    const int wrongIndex = winter == 2 ? 3 : 2;

    // Winter is found with or without the trailing slash and with an index of 99. A hidden folder,
    // Default with a stored index other than 1, a folder outside the kind and a missing folder all
    // fall back to All with Default as target.
    const struct {
        QString path;
        int storedIndex;
        const char* selected;
        QString target;
    } cases[] = {
        {kind + "Winter/", wrongIndex, "Winter", kind + "Winter/"},
        {kind + "Winter", 0, "Winter", kind + "Winter/"},
        {kind + "Winter/", 99, "Winter", kind + "Winter/"},
        {kind + ".Secret/", wrongIndex, "All", kind + "Default/"},
        {kind + "Default/", 1, "Default", kind + "Default/"},
        {kind + "Default/", wrongIndex, "All", kind + "Default/"},
        {storage + "Elsewhere/", wrongIndex, "All", kind + "Default/"},
        {kind + "Gone/", wrongIndex, "All", kind + "Default/"},
    };
    for (const auto& c : cases) {
        // Home first, so the next action refills the list from the values just stored.
        w.ActionHome->trigger();
        GlobalVars.State(Mode::OD).Path = c.path;
        GlobalVars.State(Mode::OD).PathIndex = c.storedIndex;
        w.ActionOtherDeviceCapture->trigger();
        const QString why = c.path + " #" + QString::number(c.storedIndex);
        EXPECT_EQ(w.cmbPath->currentText(), c.selected) << qPrintable(why);
        EXPECT_EQ(GlobalVars.State(Mode::OD).PathIndex, w.cmbPath->currentIndex())
            << qPrintable(why);
        // cleanPath drops the trailing slash so Winter and Winter/ compare equal.
        EXPECT_EQ(QDir::cleanPath(GlobalVars.State(Mode::OD).Path), QDir::cleanPath(c.target))
            << qPrintable(why);
        EXPECT_EQ(QDir::cleanPath(w.VideoGrabber->StoragePath()), QDir::cleanPath(c.target))
            << qPrintable(why);
        // The buttons are on exactly when a user folder, index above 1, is selected.
        EXPECT_EQ(w.btnRenamePath->isEnabled(), w.cmbPath->currentIndex() > 1) << qPrintable(why);
    }

    // Choosing another entry takes effect (it did nothing while the stored index pointed at
    // it).
    GlobalVars.State(Mode::OD).Path = kind + "Winter/";
    GlobalVars.State(Mode::OD).PathIndex = wrongIndex;
    w.ActionHome->trigger();
    w.ActionOtherDeviceCapture->trigger();
    const QString other = listed.at(wrongIndex);
    // The refill replaced the stored index with Winter's, so choosing the old wrong index is now a
    // real change of folder.
    w.cmbPath->setCurrentIndex(wrongIndex);
    EXPECT_EQ(GlobalVars.State(Mode::OD).Path, kind + other + "/");
    EXPECT_EQ(w.VideoGrabber->StoragePath(), kind + other + "/");
    EXPECT_EQ(captions(), QStringList{other + ".jpg"});
}

TEST_F(LibraryTest, FolderButtonsFollowEveryRebuildOfTheList) {
    writeFile(storage + "OtherDevices/Trip/t.jpg");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    w.cmbPath->setCurrentIndex(w.cmbPath->findText("Trip"));
    ASSERT_TRUE(w.btnRenamePath->isEnabled());

    // A new storage root (the capture setting dialog's OK) rebuilds the list on All.
    w.SetStorageRoot(root.path() + "/other root");
    EXPECT_EQ(w.cmbPath->currentIndex(), 0);
    EXPECT_FALSE(w.btnRenamePath->isEnabled());
    EXPECT_FALSE(w.btnDeletePath->isEnabled());

    // And back: a rebuild that selects a user folder enables them.
    GlobalVars.State(Mode::OD).Path = storage + "OtherDevices/Trip/";
    GlobalVars.State(Mode::OD).Folder = storage + "OtherDevices/";
    GlobalVars.State(Mode::OD).DefaultFolder = storage + "OtherDevices/Default/";
    // All three state fields point back at the first root before the list is refilled directly
    // through the library, with no mode switch.
    w.library()->FillFolderList();
    EXPECT_EQ(w.cmbPath->currentText(), "Trip");
    EXPECT_TRUE(w.btnRenamePath->isEnabled());
    EXPECT_TRUE(w.btnDeletePath->isEnabled());
}

// While a recording is written into a folder, the folder keeps its name and place: the
// recording is finished there.
TEST_F(LibraryTest, AFolderARecordingGoesIntoIsNeitherRenamedNorDeleted) {
    const QString kind = storage + "OtherDevices/";
    QDir().mkpath(kind + "Summer");
    writeFile(kind + "Other/o.jpg");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    // The preview must be running before the folder is chosen and start is pressed.
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsPreviewing(); }));
    w.cmbPath->setCurrentIndex(w.cmbPath->findText("Summer"));
    w.btnODStart->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsRecording(); }));
    const QString recording = w.VideoGrabber->RecordingFileName();
    // The recording's file must lie in Summer, the folder under test.
    ASSERT_TRUE(recording.startsWith(kind + "Summer/")) << qPrintable(recording);

    // Both buttons must show this message and ask nothing.
    const QString inUse = FormatText(MSG_MAIN_FOLDERINUSE, {"Summer"});
    for (PictureButton* button : {w.btnRenamePath, w.btnDeletePath}) {
        script.asked.clear();
        script.messages.clear();
        // A rename answer is queued anyway, so a prompt shown by mistake is recorded in asked
        // instead of blocking.
        script.answers = {"Winter"};
        button->click();
        EXPECT_EQ(script.messages, QStringList{inUse}) << qPrintable(button->objectName());
        EXPECT_TRUE(script.asked.isEmpty()) << "nothing is asked first";
        EXPECT_TRUE(QDir(kind + "Summer").exists());
        EXPECT_EQ(w.cmbPath->currentText(), "Summer");
    }
    // Another folder is not written into: it can go while the recording runs.
    w.cmbPath->setCurrentIndex(w.cmbPath->findText("Other"));
    script.messages.clear();
    script.answers = {"Autumn"};
    w.btnRenamePath->click();
    EXPECT_TRUE(script.messages.isEmpty()) << qPrintable(script.messages.join('\n'));
    EXPECT_TRUE(QFile::exists(kind + "Autumn/o.jpg"));

    // The poster is written a moment after the start; the stop waits for it.
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(PosterFileFor(w.FLastRecording)); },
                                     std::chrono::seconds(60)));
    // The second click on start stops the recording; the wait covers the stop and the re-encode
    // that follows it.
    w.btnODStart->click();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !w.VideoGrabber->IsRecording() && !w.VideoGrabber->IsReencoding(); },
        std::chrono::seconds(120)));
    // With the recording finished, Summer can be renamed like any other folder.
    w.cmbPath->setCurrentIndex(w.cmbPath->findText("Summer"));
    script.messages.clear();
    script.answers = {"Winter"};
    w.btnRenamePath->click();
    EXPECT_TRUE(script.messages.isEmpty()) << qPrintable(script.messages.join('\n'));
    // Winter now holds the video and its poster; which of the two sorts first by name is not
    // assumed.
    const QStringList files = QDir(kind + "Winter").entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << qPrintable(files.join(' '));
    const QString video = FileKindOf(files.at(0)) == FileKind::Video ? files.at(0) : files.at(1);
    EXPECT_EQ(FileKindOf(video), FileKind::Video) << qPrintable(files.join(' '));
    EXPECT_TRUE(files.contains(QFileInfo(PosterFileFor(video)).fileName()))
        << qPrintable(files.join(' '));
    EXPECT_FALSE(video.contains("_raw")) << "the recording was finished";
    EXPECT_EQ(captions(), QStringList{video}) << "listed with its poster";
}

TEST_F(LibraryTest, BrowseKindShowsThatKindsFolders) {
    writeFile(storage + "TV/News/n.jpg");
    writeFile(storage + "OtherDevices/Cam/c.jpg");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    w.ActionFileBrowse->trigger();
    EXPECT_NE(w.cmbPath->findText("Cam"), -1);
    // Choosing TV from the browse menu disables that item, leaves the OD item on and lists TV's
    // folders instead of Cam's.
    w.mniSelect_TV->trigger();
    EXPECT_FALSE(w.mniSelect_TV->isEnabled());
    EXPECT_TRUE(w.mniSelect_OD->isEnabled());
    EXPECT_EQ(entries(w.cmbPath), (QStringList{"All", "Default", "News"}));
    w.cmbPath->setCurrentIndex(2);
    EXPECT_EQ(GlobalVars.State(Mode::FileBrowse).Path, storage + "TV/News/");
    EXPECT_EQ(captions(), QStringList{"n.jpg"});
}
