/*
 * Tests for the capture settings dialog, built over a real engine, a `TGlobalVars` and a mode.
 * `make` stubs the message box so refusals are recorded, and stubs the folder chooser so Browse
 * returns `chosenFolder`; then it loads the settings. The tests check that loading fills the
 * widgets from the engine and the globals, and that widget changes reach neither until
 * `ApplyCaptureSettings`. They also check how the level and balance sliders show percentages and
 * how a storage root is checked and refused at OK. Each test gets its own root inside a temporary
 * directory.
 */
#include "core/Globals.h"
#include "dialogs/FormCaptureSetting.h"
#include "platform/capture/CaptureEngine.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CaptureSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The root ends in a slash, the form the dialog writes after Browse. It is created so that
        // it passes the storage root check.
        vars.StoragePath = dir.path() + QStringLiteral("/root/");
        QDir().mkpath(vars.StoragePath);
    }
    std::unique_ptr<TfrmCaptureSetting> make(Mode mode) {
        auto dialog = std::make_unique<TfrmCaptureSetting>(engine, vars, mode);
        dialog->services.messages.exec = [this](QWidget*, const MessageBoxes::Message& box) {
            errors << box.text;
            return QMessageBox::Ok;
        };
        // The caption and the start folder are ignored. An empty `chosenFolder` plays a cancelled
        // chooser, as the end of the Browse test uses.
        dialog->services.chooseFolder = [this](QWidget*, const QString&, const QString&) {
            return chosenFolder;
        };
        dialog->LoadCaptureSettings();
        return dialog;
    }

    QTemporaryDir dir;
    TGlobalVars vars;
    CaptureEngine engine;
    QStringList errors;
    QString chosenFolder;
};

} // namespace

TEST_F(CaptureSettingTest, NativeFormatShownOnlyInDvAndWrittenBackUnchanged) {
    struct Case {
        Mode mode;
        bool native;
        bool visible;
    };
    // The check box is visible only in DV mode, while its group box shows in every mode. The last
    // case gives TV a true value, to show that a hidden box does not reset it.
    for (const Case c : {Case{Mode::DV, true, true}, Case{Mode::TV, false, false},
                         Case{Mode::OD, true, false}, Case{Mode::TV, true, false}}) {
        SCOPED_TRACE(int(c.mode));
        CaptureSettings s = engine.settings();
        s.RecordingInNativeFormat = c.native;
        engine.setSettings(s);
        auto dialog = make(c.mode);
        dialog->show();
        EXPECT_EQ(dialog->chkNativeFormat->isVisible(), c.visible);
        EXPECT_TRUE(dialog->GroupBoxNativeFormat->isVisible());
        // Something else changes; the hidden box keeps its filled value through OK.
        dialog->chkEnableAudioRendering->toggle();
        dialog->ApplyCaptureSettings();
        // Apply writes back the value the box was filled with, so a hidden box carries the
        // engine's value through unchanged.
        EXPECT_EQ(engine.settings().RecordingInNativeFormat, c.native);
    }
}

TEST_F(CaptureSettingTest, FillAndApplyCarryEveryValue) {
    CaptureSettings s = engine.settings();
    s.AudioRecording = false;
    s.AudioDeviceRendering = true;
    s.MuteAudioRendering = false;
    s.AudioInputLevel = 1000;
    s.AudioInputBalance = -2000;
    engine.setSettings(s);
    // These global switches are filled into the dialog alongside the engine settings.
    vars.EnableAutoShotFrame = true;
    vars.EnableOverlay = true;

    auto dialog = make(Mode::DV);
    EXPECT_TRUE(dialog->chkEnableAutoShot->isChecked());
    EXPECT_TRUE(dialog->chkEnableOverlay->isChecked());
    EXPECT_FALSE(dialog->chkEnableAudioRecording->isChecked());
    EXPECT_TRUE(dialog->chkEnableAudioRendering->isChecked());
    EXPECT_EQ(dialog->trkVolume->value(), 1000);
    EXPECT_EQ(dialog->trkBalance->value(), -2000);
    EXPECT_EQ(dialog->txtStoragePath->text(), vars.StoragePath);
    // Filling switches the engine's text overlay with the overlay switch and mutes rendering.
    EXPECT_TRUE(engine.settings().TextOverlay_Enabled);
    EXPECT_TRUE(engine.settings().MuteAudioRendering);

    dialog->chkEnableAutoShot->setChecked(false);
    dialog->chkEnableOverlay->setChecked(false);
    dialog->chkEnableAudioRecording->setChecked(true);
    dialog->chkEnableAudioRendering->setChecked(false);
    // These values lie inside the ranges the percent test uses, 0 to 65535 for volume and -32768
    // to 32767 for balance, so the sliders keep them.
    dialog->trkVolume->setValue(50000);
    dialog->trkBalance->setValue(300);
    EXPECT_EQ(engine.settings().AudioInputLevel, 1000) << "nothing reaches the engine before OK";
    dialog->ApplyCaptureSettings();
    EXPECT_FALSE(vars.EnableAutoShotFrame);
    EXPECT_FALSE(vars.EnableOverlay);
    const CaptureSettings& after = engine.settings();
    // Turning the overlay switch off also turns off the engine's text overlay when the settings
    // are applied.
    EXPECT_FALSE(after.TextOverlay_Enabled);
    EXPECT_TRUE(after.AudioRecording);
    EXPECT_FALSE(after.AudioDeviceRendering);
    EXPECT_EQ(after.AudioInputLevel, 50000);
    EXPECT_EQ(after.AudioInputBalance, 300);
}

TEST_F(CaptureSettingTest, PercentLabelsAndResets) {
    CaptureSettings s = engine.settings();
    s.AudioInputLevel = 0;
    s.AudioInputBalance = 1234;
    engine.setSettings(s);
    auto dialog = make(Mode::TV);
    EXPECT_EQ(dialog->lblVolume->text(), QStringLiteral("0%"));

    struct Case {
        QSlider* slider;
        QLabel* label;
        int value;
        const char* text;
    };
    // The labels cut off the fraction of value / 65535. So 32767 gives 49.99% and shows 49%, 655
    // gives 0.99% and shows 0%, and 32768 shows 50%.
    for (const Case& c : {Case{dialog->trkVolume, dialog->lblVolume, 65535, "100%"},
                          Case{dialog->trkVolume, dialog->lblVolume, 32768, "50%"},
                          Case{dialog->trkVolume, dialog->lblVolume, 655, "0%"},
                          Case{dialog->trkBalance, dialog->lblBalance, -32768, "-50%"},
                          Case{dialog->trkBalance, dialog->lblBalance, 32767, "49%"},
                          Case{dialog->trkBalance, dialog->lblBalance, -655, "0%"}}) {
        c.slider->setValue(c.value);
        EXPECT_EQ(c.label->text(), QLatin1String(c.text)) << c.value;
        // Each slider's tooltip repeats its label.
        EXPECT_EQ(c.slider->toolTip(), QLatin1String(c.text));
    }

    dialog->trkVolume->setValue(100);
    // Reset puts the volume at its middle, 32768, and the balance at 0, in the dialog only.
    dialog->btnVolumeReset->click();
    EXPECT_EQ(dialog->trkVolume->value(), 32768);
    EXPECT_EQ(dialog->lblVolume->text(), QStringLiteral("50%"));
    dialog->btnBalanceReset->click();
    EXPECT_EQ(dialog->trkBalance->value(), 0);
    EXPECT_EQ(dialog->lblBalance->text(), QStringLiteral("0%"));
    EXPECT_EQ(engine.settings().AudioInputLevel, 0) << "Reset leaves the engine until OK";
    EXPECT_EQ(engine.settings().AudioInputBalance, 1234);
}

TEST_F(CaptureSettingTest, BrowseAndStorageRootRefusal) {
    // A plain file is made so that one chosen root is a file and another lies below a file;
    // neither can become a directory.
    QFile file(dir.path() + QStringLiteral("/plain-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString good = dir.path() + QStringLiteral("/new/root");
    struct Case {
        QString chosen;
        bool accepted;
    };
    for (const Case& c : {Case{file.fileName() + QStringLiteral("/below"), false},
                          Case{file.fileName(), false}, Case{good, true}}) {
        SCOPED_TRACE(c.chosen.toStdString());
        errors.clear();
        chosenFolder = c.chosen;
        auto dialog = make(Mode::DV);
        dialog->show();
        dialog->btnBrowse->click();
        // Browse appends a slash to the chosen folder before showing it.
        EXPECT_EQ(dialog->txtStoragePath->text(), c.chosen + u'/');
        dialog->btnOK->click();
        // A refused root leaves the dialog open and not accepted, with exactly one message shown.
        EXPECT_EQ(dialog->result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog->isVisible(), !c.accepted);
        EXPECT_EQ(errors.size(), c.accepted ? 0 : 1);
        // A refused root is replaced by the old one, which OK then keeps.
        EXPECT_EQ(dialog->storagePath(), c.accepted ? c.chosen + u'/' : vars.StoragePath);
        if (c.accepted) {
            // The accepted root did not exist before, so OK created it.
            EXPECT_TRUE(QFileInfo(c.chosen).isDir());
        }
    }

    // Cancelling the folder chooser changes nothing.
    chosenFolder.clear();
    auto dialog = make(Mode::DV);
    dialog->btnBrowse->click();
    // An empty choice leaves the field at the loaded root.
    EXPECT_EQ(dialog->txtStoragePath->text(), vars.StoragePath);
}

TEST_F(CaptureSettingTest, StorageRootProblems) {
    // An empty path and a relative path each give a problem text.
    EXPECT_FALSE(TfrmCaptureSetting::StorageRootProblem(QString()).isEmpty());
    EXPECT_FALSE(TfrmCaptureSetting::StorageRootProblem(QStringLiteral("relative/")).isEmpty());
    // The existing absolute root gives an empty text.
    EXPECT_TRUE(TfrmCaptureSetting::StorageRootProblem(vars.StoragePath).isEmpty());
    // The probe file does not stay behind.
    EXPECT_TRUE(QDir(vars.StoragePath)
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
}
