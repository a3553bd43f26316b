#include "MainFixture.h"
#include "app/StartupPlugins.h"
#include "dialogs/FormCaptureSetting.h"
#include "platform/widgets/PictureButton.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {

// Runs answer on the first modal dialog of type D that comes up while body runs.
template <typename D> void whileModal(const std::function<void(D&)>& answer,
                                      const std::function<void()>& body) {
    QTimer poll;
    bool answered = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (answered)
            return;
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            answered = true;
            answer(*dialog);
        }
    });
    poll.start(20);
    body();
    poll.stop();
    EXPECT_TRUE(answered);
}

} // namespace

class SettingsDialogsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        const MainPlugins program = DefaultMainPlugins();
        plugins.settingDialog = program.settingDialog;
        plugins.captureSettingDialog = program.captureSettingDialog;
    }
};

TEST_F(SettingsDialogsTest, CaptureSettingOkAppliesAndMovesTheStorageRoot) {
    TfrmMain& w = create();
    w.ActionOtherDeviceCapture->trigger();
    ASSERT_TRUE(waitPreviewing());
    const QString newRoot = root.path() + QStringLiteral("/elsewhere/");
    whileModal<TfrmCaptureSetting>(
        [&](TfrmCaptureSetting& d) {
            EXPECT_FALSE(d.chkNativeFormat->isVisible()) << "OD mode";
            d.chkEnableAutoShot->setChecked(true);
            d.trkVolume->setValue(10000);
            d.txtStoragePath->setText(newRoot);
            d.btnOK->click();
        },
        [&] { w.btnODCaptureSetting->click(); });
    EXPECT_TRUE(GlobalVars.EnableAutoShotFrame);
    EXPECT_TRUE(w.tmrAutoShotFrame->isActive());
    EXPECT_EQ(w.VideoGrabber->settings().AudioInputLevel, 10000);
    EXPECT_EQ(GlobalVars.StoragePath, newRoot);
    EXPECT_EQ(w.VideoGrabber->StoragePath(), newRoot + QStringLiteral("OtherDevices/Default/"));
    EXPECT_TRUE(QFileInfo(newRoot + QStringLiteral("DV/Default")).isDir());

    // Cancel changes nothing, and the timer follows the (unchanged) switch.
    whileModal<TfrmCaptureSetting>(
        [&](TfrmCaptureSetting& d) {
            d.chkEnableAutoShot->setChecked(false);
            d.btnCancel->click();
        },
        [&] { w.btnODCaptureSetting->click(); });
    EXPECT_TRUE(GlobalVars.EnableAutoShotFrame);
    EXPECT_TRUE(w.tmrAutoShotFrame->isActive());

    w.ActionCloseExecute();
    EXPECT_EQ(iniValue("General", "StoragePath"), newRoot);
    EXPECT_EQ(iniValue("Capture", "EnableAutoShotFrame"), QStringLiteral("1"));
    EXPECT_EQ(iniValue("Capture", "AudioInputLevel"), QStringLiteral("10000"));
}
