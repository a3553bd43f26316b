/*
 * Walks one main window through a fixed sequence of folder changes. The steps enter modes, pick
 * entries, create, rename and delete folders, record into a removed folder and move the storage
 * root. After each step, the test checks that the folder list entry, the current mode's ModeState
 * and the engine's StoragePath name the same folder. The steps share the window and run in order,
 * so each starts where the previous one left off.
 */
#include "core/FolderSelection.h"
#include "LibraryFixture.h"
#include "platform/widgets/PictureButton.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <functional>

namespace {

// Answers every message box that comes up while the call runs.
void answeringBoxes(const std::function<void()>& call) {
    // A modal box runs its own event loop and would hold the call up. This timer fires inside that
    // loop every 20 ms and accepts whatever QMessageBox is active. It stops after the call so that
    // later boxes are left to the test.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->accept();
    });
    closer.start(20);
    call();
    closer.stop();
}

} // namespace

// Whichever way the current folder changes, the entry the folder list shows, the mode's
// state and the folder the engine records into name the same folder, and the rename and
// delete buttons go with the entry.
TEST_F(LibraryTest, FolderListStateAndEngineAgreeAfterEveryChange) {
    const QString od = storage + "OtherDevices/";
    // Three Other Devices folders and one TV folder get a file each, so they exist when the window
    // builds its folder lists.
    for (const char* name : {"Trip", "Summer", "Gone"})
        writeFile(od + name + "/x.jpg");
    writeFile(storage + "TV/News/n.jpg");
    TfrmMain& w = create();

    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"enter OD", [&] { w.ActionOtherDeviceCapture->trigger(); }},
        {"choose a folder", [&] { w.cmbPath->setCurrentIndex(w.cmbPath->findText("Trip")); }},
        {"new folder",
         [&] {
             script.answers = {"Fresh"};
             w.btnNewPath->click();
         }},
        {"rename the current folder",
         [&] {
             script.answers = {"Renamed"};
             w.btnRenamePath->click();
         }},
        {"delete the current folder",
         [&] {
             // Answers yes to the delete confirmation.
             script.confirmAnswer = true;
             w.btnDeletePath->click();
         }},
        {"choose Default", [&] { w.cmbPath->setCurrentIndex(FolderEntry::Default); }},
        {"enter TV", [&] { w.ActionTVTunerCapture->trigger(); }},
        {"choose a TV folder", [&] { w.cmbPath->setCurrentIndex(w.cmbPath->findText("News")); }},
        {"File Browse", [&] { w.ActionFileBrowse->trigger(); }},
        {"browse OD", [&] { w.mniSelect_OD->trigger(); }},
        {"browse a folder", [&] { w.cmbPath->setCurrentIndex(w.cmbPath->findText("Summer")); }},
        {"back to OD", [&] { w.ActionOtherDeviceCapture->trigger(); }},
        {"choose a folder that goes away",
         [&] {
             // Gone is made current and then removed from disk, so the next step records into a
             // folder that is no longer there.
             w.cmbPath->setCurrentIndex(w.cmbPath->findText("Gone"));
             ASSERT_TRUE(QDir(od + "Gone").removeRecursively());
         }},
        {"start into the folder gone",
         [&] {
             // Waits for preview, starts recording with any boxes accepted, waits for the
             // recording file's name and stops. It then waits up to 120 s for recording and
             // re-encoding to end, so the checks see settled state.
             ASSERT_TRUE(testsupport::waitFor([&] { return w.VideoGrabber->IsPreviewing(); }));
             answeringBoxes([&] { w.btnODStart->click(); });
             ASSERT_TRUE(testsupport::waitFor([&] { return !w.FLastRecording.isEmpty(); }));
             w.btnODStart->click();
             ASSERT_TRUE(testsupport::waitFor(
                 [&] { return !w.VideoGrabber->IsRecording() && !w.VideoGrabber->IsReencoding(); },
                 std::chrono::seconds(120)));
         }},
        {"new storage root", [&] { w.SetStorageRoot(root.path() + "/other root"); }},
    };
    for (const auto& step : steps) {
        // SCOPED_TRACE tags every failure below with the step's name.
        SCOPED_TRACE(step.name);
        step.change();
        const ModeState* state = GlobalVars.StateOf(GlobalVars.Mode);
        ASSERT_TRUE(state);
        const int entry = w.cmbPath->currentIndex();
        EXPECT_EQ(state->PathIndex, entry);
        // Entries below FirstUser are built-in and map to the mode's DefaultFolder. A user entry
        // maps to Folder plus its text, e.g. "Trip" gives state->Folder + "Trip/".
        const QString listed = entry < FolderEntry::FirstUser
                                   ? state->DefaultFolder
                                   : state->Folder + w.cmbPath->currentText() + u'/';
        // cleanPath keeps a trailing slash or a doubled separator from counting as a difference.
        EXPECT_EQ(QDir::cleanPath(state->Path), QDir::cleanPath(listed));
        EXPECT_EQ(QDir::cleanPath(w.VideoGrabber->StoragePath()), QDir::cleanPath(state->Path));
        // Rename and delete are enabled only on user folders.
        EXPECT_EQ(w.btnRenamePath->isEnabled(), entry >= FolderEntry::FirstUser);
        EXPECT_EQ(w.btnDeletePath->isEnabled(), entry >= FolderEntry::FirstUser);
    }
}
