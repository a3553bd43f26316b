#include "LibraryFixture.h"
#include "library/StorageFolders.h"
#include "platform/widgets/PictureButton.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>

namespace {

QStringList entries(QComboBox* box) {
    QStringList result;
    for (int i = 0; i < box->count(); ++i)
        result << box->itemText(i);
    return result;
}

} // namespace

TEST_F(LibraryTest, AFreshProfileRecordsIntoDefaultOfEachMode) {
    TfrmMain& w = create();
    for (int mode : {2, 0, 1}) {
        if (mode == 0)
            w.ActionDVCapture->trigger();
        else if (mode == 1)
            w.ActionTVTunerCapture->trigger();
        else
            w.ActionOtherDeviceCapture->trigger();
        const QString kind = mode == 0 ? "DV/" : mode == 1 ? "TV/" : "OtherDevices/";
        EXPECT_EQ(entries(w.cmbPath), (QStringList{"All", "Default"})) << mode;
        EXPECT_EQ(w.cmbPath->currentIndex(), 0);
        EXPECT_FALSE(w.btnRenamePath->isEnabled());
        EXPECT_FALSE(w.btnDeletePath->isEnabled());
        EXPECT_EQ(w.VideoGrabber->StoragePath(), storage + kind + "Default/") << mode;
    }
}

TEST_F(LibraryTest, FolderListFollowsTheDiskAndTheChoice) {
    writeFile(storage + "OtherDevices/Trip/t.jpg");
    writeFile(storage + "OtherDevices/Default/d.jpg");
    QDir().mkpath(storage + "OtherDevices/.hidden");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    EXPECT_EQ(entries(w.cmbPath), (QStringList{"All", "Default", "Trip"}));
    EXPECT_EQ(captions().size(), 2) << "All shows every folder";

    w.cmbPath->setCurrentIndex(2);
    EXPECT_EQ(GlobalVars.OD_Path, storage + "OtherDevices/Trip/");
    EXPECT_EQ(GlobalVars.OD_PathIndex, 2);
    EXPECT_EQ(w.VideoGrabber->StoragePath(), storage + "OtherDevices/Trip/");
    EXPECT_EQ(captions(), QStringList{"t.jpg"});
    EXPECT_TRUE(w.btnRenamePath->isEnabled());
    EXPECT_TRUE(w.btnDeletePath->isEnabled());

    // The current folder removed by another program: the next fill falls back to All and
    // records into Default.
    ASSERT_TRUE(QDir(storage + "OtherDevices/Trip").removeRecursively());
    w.ActionHome->trigger();
    w.ActionOtherDeviceCapture->trigger();
    EXPECT_EQ(w.cmbPath->currentIndex(), 0);
    EXPECT_EQ(GlobalVars.OD_Path, storage + "OtherDevices/Default/");
    EXPECT_EQ(w.VideoGrabber->StoragePath(), storage + "OtherDevices/Default/");
}

TEST_F(LibraryTest, NewFolderRefusesTakenAndEscapingNames) {
    QDir().mkpath(storage + "OtherDevices/Trip");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();

    // Taken names in any letter case, and the reserved Default, bring the next proposal.
    script.answers = {"ALL", "default", "trip", "Default", "Summer"};
    w.btnNewPath->click();
    EXPECT_EQ(script.asked,
              (QStringList{"input:New1", "input:New2", "input:New3", "input:New4", "input:New5"}));
    EXPECT_EQ(script.messages.count("The Folder Name Existed"), 4);
    EXPECT_TRUE(QDir(storage + "OtherDevices/Summer").exists());
    EXPECT_EQ(w.cmbPath->currentText(), "Summer");
    EXPECT_EQ(GlobalVars.OD_Path, storage + "OtherDevices/Summer/");
    EXPECT_EQ(w.VideoGrabber->StoragePath(), storage + "OtherDevices/Summer/");

    const QStringList before = QDir(storage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const char* bad : {"../Escaped", "a/b", ".", "..", ""}) {
        script.answers = {QString::fromUtf8(bad)};
        script.messages.clear();
        w.btnNewPath->click();
        EXPECT_EQ(script.messages, QStringList{"Create new item failed!"}) << bad;
        EXPECT_EQ(w.cmbPath->currentText(), "Summer") << bad;
    }
    EXPECT_FALSE(QFileInfo::exists(storage + "Escaped"));
    EXPECT_FALSE(QFileInfo::exists(storage + "OtherDevices/a"));
    EXPECT_EQ(QDir(storage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    script.answers = {"<cancel>"};
    w.btnNewPath->click();
    EXPECT_EQ(w.cmbPath->count(), 4);
}

TEST_F(LibraryTest, FolderRenameStaysInItsFolderAndReplacesNothing) {
    writeFile(storage + "OtherDevices/Trip/t.jpg");
    QDir().mkpath(storage + "OtherDevices/Empty");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    w.cmbPath->setCurrentIndex(w.cmbPath->findText("Trip"));

    for (const char* bad : {"Empty", "../Up", "x/y", "..", "Default"}) {
        script.answers = {QString::fromUtf8(bad)};
        script.messages.clear();
        w.btnRenamePath->click();
        EXPECT_EQ(script.messages, QStringList{"Rename Failed!"}) << bad;
        EXPECT_TRUE(QFile::exists(storage + "OtherDevices/Trip/t.jpg")) << bad;
    }
    EXPECT_TRUE(QDir(storage + "OtherDevices/Empty").exists());
    EXPECT_FALSE(QFileInfo::exists(storage + "Up"));

    script.answers = {"TRIP"}; // its own name in other letter case: nothing happens
    script.messages.clear();
    w.btnRenamePath->click();
    EXPECT_TRUE(script.messages.isEmpty());
    EXPECT_EQ(w.cmbPath->currentText(), "Trip");

    script.answers = {"Holiday 2026"};
    w.btnRenamePath->click();
    EXPECT_TRUE(QFile::exists(storage + "OtherDevices/Holiday 2026/t.jpg"));
    EXPECT_EQ(w.cmbPath->currentText(), "Holiday 2026");
    EXPECT_EQ(GlobalVars.OD_Path, storage + "OtherDevices/Holiday 2026/");
    EXPECT_EQ(w.VideoGrabber->StoragePath(), storage + "OtherDevices/Holiday 2026/");
}

TEST_F(LibraryTest, FolderDeleteDvForGoodOthersToTheTrashAfterAQuestion) {
    writeFile(storage + "DV/Tape/a.jpg");
    writeFile(storage + "DV/Other/b.jpg");
    writeFile(storage + "OtherDevices/Cam/c.jpg");
    TfrmMain& w = create();
    w.ActionDVCapture->trigger();
    w.cmbPath->setCurrentIndex(w.cmbPath->findText("Tape"));
    w.btnDeletePath->click();
    EXPECT_TRUE(script.asked.filter("confirm:").isEmpty()) << "DV asks nothing";
    EXPECT_FALSE(QFileInfo::exists(storage + "DV/Tape"));
    EXPECT_TRUE(trashed().isEmpty());
    EXPECT_EQ(w.cmbPath->findText("Tape"), -1);
    EXPECT_EQ(w.cmbPath->currentIndex(), w.cmbPath->count() - 1) << "the last entry is selected";
    EXPECT_EQ(GlobalVars.DV_Path, w.cmbPath->currentIndex() < 2
                                      ? storage + "DV/Default/"
                                      : storage + "DV/" + w.cmbPath->currentText() + "/");

    w.ActionOtherDeviceCapture->trigger();
    w.cmbPath->setCurrentIndex(w.cmbPath->findText("Cam"));
    script.confirmAnswer = false;
    w.btnDeletePath->click();
    EXPECT_EQ(script.asked.filter("confirm:").size(), 1);
    EXPECT_TRUE(QFile::exists(storage + "OtherDevices/Cam/c.jpg"));
    script.confirmAnswer = true;
    w.btnDeletePath->click();
    EXPECT_FALSE(QFileInfo::exists(storage + "OtherDevices/Cam"));
    EXPECT_EQ(trashed(), QStringList{"Cam"});
    EXPECT_TRUE(QFile::exists(dataHome + "/Trash/files/Cam/c.jpg"));
    EXPECT_EQ(entries(w.cmbPath), (QStringList{"All", "Default"}));
    EXPECT_EQ(GlobalVars.OD_Path, storage + "OtherDevices/Default/");
}

TEST_F(LibraryTest, BrowseKindShowsThatKindsFolders) {
    writeFile(storage + "TV/News/n.jpg");
    writeFile(storage + "OtherDevices/Cam/c.jpg");
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    w.ActionFileBrowse->trigger();
    EXPECT_NE(w.cmbPath->findText("Cam"), -1);
    w.mniSelect_TV->trigger();
    EXPECT_FALSE(w.mniSelect_TV->isEnabled());
    EXPECT_TRUE(w.mniSelect_OD->isEnabled());
    EXPECT_EQ(entries(w.cmbPath), (QStringList{"All", "Default", "News"}));
    w.cmbPath->setCurrentIndex(2);
    EXPECT_EQ(GlobalVars.BF_Path, storage + "TV/News/");
    EXPECT_EQ(captions(), QStringList{"n.jpg"});
}
