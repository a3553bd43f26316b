#pragma once

#include "platform/devices/TVTuner.h"

#include <QDialog>
#include <functional>

class CaptureEngine;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QWidget;

// The device settings dialog of the current capture mode: video and audio device, video
// input, subtype, size, analogue standard, frame rate, audio input, level and balance, and
// in the TV mode the tuner's input type, country code, channel, overrides and scan. Device
// choices, the override buttons and the scan act at once; the rest is applied after the
// dialog closed, whichever button closed it. UI thread; the engine's TV events arrive here.
class TfrmDeviceSetting : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDeviceSetting(CaptureEngine* grabber, QWidget* parent = nullptr);
    ~TfrmDeviceSetting() override;

    QTabWidget* pageDeviceSetting = nullptr;
    QWidget* tabVideoDeviceSetting = nullptr;
    QWidget* tabTVTuner = nullptr;
    QWidget* pnlButton = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    QGroupBox* grpVideoDeviceSetting = nullptr;
    QLabel* lblVideoDevice = nullptr;
    QComboBox* cmbVideoDevice = nullptr;
    QGroupBox* grpAudioDeviceSetting = nullptr;
    QLabel *lblAudioDevice = nullptr, *lblAudioInput = nullptr;
    QComboBox *cmbAudioDevice = nullptr, *cmbAudioInput = nullptr;
    QGroupBox* GroupBoxVideoInput = nullptr;
    QLabel *lblVideoInput = nullptr, *lblVideoSubType = nullptr, *lblVideoInputSize = nullptr,
           *lblAnalogVideoStandard = nullptr;
    QComboBox *cmbVideoInput = nullptr, *cmbVideoSubType = nullptr, *cmbVideoInputSize = nullptr,
              *cmbAnalogVideoStandard = nullptr;
    QGroupBox* GroupBoxVideoFrameRate = nullptr;
    QLabel* lblFrameRate = nullptr;
    QLineEdit* txtFrameRate = nullptr;
    QGroupBox* GroupBoxAudiolnputLevel = nullptr;
    QSlider* trkAudioInputLevel = nullptr;
    QLabel* txtAudioInputLevel = nullptr;
    QGroupBox* GroupBoxAudioInputBalance = nullptr;
    QSlider* trkAudioInputBalance = nullptr;
    QLabel* txtAudioInputBalance = nullptr;
    QGroupBox* GroupBoxOtherSetting = nullptr;
    QPushButton *btnVideoSetting = nullptr, *btnStreamSetting = nullptr,
                *btnDeviceSetting = nullptr, *btnCameraSetting = nullptr;

    QGroupBox* rdgInputType = nullptr;
    QRadioButton *RadioButtonCable = nullptr, *RadioButtonAntenna = nullptr;
    QGroupBox* GroupBoxCountryCode = nullptr;
    QLineEdit* txtCountryCode = nullptr;
    QGroupBox* grpFrequencyOverrides = nullptr;
    QCheckBox* chkEnableFrequencyOverride = nullptr;
    QLabel *lblChannel = nullptr, *lblFrequency = nullptr;
    QLineEdit *txtChannel = nullptr, *txtFrequency = nullptr;
    QPushButton *btnApplyOverride = nullptr, *btnClearOverride = nullptr;
    QPushButton* btnScan = nullptr;
    QListWidget* lstChannels = nullptr;
    QLabel* lblChannelInfo = nullptr;

    void LoadCaptions();
    void LoadDeviceSettings();
    void ApplyDeviceSettings();
    void ApplyPage(int index);

    void cmbVideoDeviceChange();
    void cmbAudioDeviceChange();
    void trkAudioInputLevelChange();
    void trkAudioInputBalanceChange();
    void btnApplyOverrideClick();
    void btnClearOverrideClick();
    void btnScanClick();
    void btnDeviceSettingClick();
    void btnStreamSettingClick();
    void btnCameraSettingClick();
    void btnVideoSettingClick();
    void VideoGrabberTVChannelScanStarted(int MinChannel, int MaxChannel);
    void VideoGrabberTVChannelScanCompleted();
    void VideoGrabberTVChannelSelected(const TTVChannelInfo& ChannelInfo);
    // A double-click or Enter on a line of the channel list tunes its channel.
    void lstChannelsActivated(QListWidgetItem* item);

    bool scanning() const { return FScanning; }
    // Sub-dialogs are shown through this, so tests can look at them without a modal loop;
    // by default it runs exec().
    std::function<void(QDialog*)> showModal;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void CreateControls();
    void AttachEvents();
    void DetachEvents();
    void FillVideoLists();
    void FillAudioInputs();
    void ApplyGeneralPage();
    void ApplyTVTunerPage();
    void ApplyShownRegion();
    int ChannelListMinimumWidth() const;

    CaptureEngine* VideoGrabber;
    bool FScanning = false;
    // The TV page was filled: only then is it applied, so that opening the dialog in another
    // mode leaves the tuner's settings as they were.
    bool FTunerPageLoaded = false;
    // A channel picked from the list while the scan ran; tuned when the scan has ended.
    int FPendingChannel = -1;
    QList<QMetaObject::Connection> FEvents;
};
