#include "core/FolderSelection.h"
#include "core/Globals.h"
#include "platform/capture/CaptureEngine.h"

#include <QList>
#include <gtest/gtest.h>

// A mode's folder changes its state; only the mode on screen takes the engine and the folder
// list along.
TEST(FolderSelectionTest, TheModeOnScreenTakesTheEngineAndTheListAlong) {
    TGlobalVars vars;
    CaptureEngine engine;
    QList<int> shown;
    FolderSelection folders(vars, engine, [&](int entry) { shown << entry; });
    vars.Mode = Mode::OD;
    engine.setStoragePath(QStringLiteral("/store/OtherDevices/Default/"));

    folders.SelectFolder(Mode::OD, 2, QStringLiteral("/store/OtherDevices/Trip/"));
    EXPECT_EQ(vars.State(Mode::OD).Path, QStringLiteral("/store/OtherDevices/Trip/"));
    EXPECT_EQ(vars.State(Mode::OD).PathIndex, 2);
    EXPECT_EQ(engine.StoragePath(), QStringLiteral("/store/OtherDevices/Trip/"));
    EXPECT_EQ(shown, QList<int>{2});

    // Another mode's folder: its state only.
    folders.SelectFolder(Mode::TV, 3, QStringLiteral("/store/TV/News/"));
    EXPECT_EQ(vars.State(Mode::TV).Path, QStringLiteral("/store/TV/News/"));
    EXPECT_EQ(vars.State(Mode::TV).PathIndex, 3);
    EXPECT_EQ(vars.State(Mode::OD).Path, QStringLiteral("/store/OtherDevices/Trip/"));
    EXPECT_EQ(engine.StoragePath(), QStringLiteral("/store/OtherDevices/Trip/"));
    EXPECT_EQ(shown, QList<int>{2});

    // Home shows no folder: the engine keeps what it has.
    vars.Mode = Mode::Home;
    folders.SelectFolder(Mode::OD, FolderEntry::Default,
                         QStringLiteral("/store/OtherDevices/Default/"));
    EXPECT_EQ(vars.State(Mode::OD).PathIndex, FolderEntry::Default);
    EXPECT_EQ(engine.StoragePath(), QStringLiteral("/store/OtherDevices/Trip/"));
    EXPECT_EQ(shown, QList<int>{2});
}
