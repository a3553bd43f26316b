#pragma once

#include "core/Globals.h"
#include "dialogs/DialogSeams.h"
#include "dialogs/DialogServices.h"

#include <QDialog>

class CaptureEngine;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;

// The capture setting dialog: timed shots, the overlay switch, audio recording and rendering,
// recording in the device's native format (DV only), the audio input level and balance, and
// the storage root. Filled from and applied to the engine and the global record; the main
// window then hands txtStoragePath to SetStorageRoot. A root that cannot be created or
// written is refused at OK, with a message, and the old one put back. UI thread.
class TfrmCaptureSetting : public QDialog, public CaptureSettingDialogSeam {
    Q_OBJECT
public:
    // mode is the main window's current mode (DV shows the native-format box).
    TfrmCaptureSetting(CaptureEngine& grabber, TGlobalVars& vars, Mode mode,
                       QWidget* parent = nullptr);

    QTabWidget* pageGeneral = nullptr;
    QWidget* tabGeneral = nullptr;
    QGroupBox *GroupBoxAutoShot = nullptr, *GroupBoxOverlay = nullptr,
              *GroupBoxAudioSettings = nullptr, *GroupBoxNativeFormat = nullptr;
    QCheckBox *chkEnableAutoShot = nullptr, *chkEnableOverlay = nullptr,
              *chkEnableAudioRecording = nullptr, *chkEnableAudioRendering = nullptr,
              *chkNativeFormat = nullptr, *chkSplitScenes = nullptr, *chkNameByDate = nullptr;
    QGroupBox *grpStoragePath = nullptr, *grpVolume = nullptr, *grpBalance = nullptr;
    QLineEdit* txtStoragePath = nullptr;
    QPushButton* btnBrowse = nullptr;
    QSlider *trkVolume = nullptr, *trkBalance = nullptr;
    QLabel *lblVolume = nullptr, *lblBalance = nullptr;
    QPushButton *btnVolumeReset = nullptr, *btnBalanceReset = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    DialogServices services = DialogServices::desktop();

    void LoadCaptions();
    void LoadCaptureSettings() override;
    bool execute() override;
    void ApplyCaptureSettings() override;
    QString storagePath() const override;

    void trkVolumeChange();
    void trkBalanceChange();
    void btnVolumeResetClick();
    void btnBalanceResetClick();
    void btnBrowseClick();

    // Why a folder cannot be the storage root (it is empty or relative, cannot be created,
    // or a file cannot be written in it); empty when it can. Creates the folder.
    static QString StorageRootProblem(const QString& folder);

protected:
    void accept() override;

private:
    void FormCreate(Mode mode);

    CaptureEngine& m_grabber;
    TGlobalVars& m_vars;
};
