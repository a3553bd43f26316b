#pragma once

#include "dialogs/setting/SettingPage.h"

#include <QMap>
#include <functional>
#include <optional>

class CaptureEngine;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

// The Codec page of the settings dialog: the container (AVI, Windows Media, or MP4 and
// Matroska with H.264), which of
// sound and picture are compressed and when, the encoders and the sound format. A codec
// chosen in a list, and an encoder's properties, reach the engine at once. UI thread.
class SettingCodecPage : public SettingPage {
    Q_OBJECT
public:
    using OpenASFSetting = std::function<void(QWidget* owner)>;
    // Shows an encoder's properties at the values a recording gives them: engineValues, the
    // engine's own, with the user's values over them; the user's values as they are then, or
    // nothing when the user cancelled.
    using EditEncoderProperties = std::function<std::optional<QMap<QString, QString>>(
        QWidget* owner, const QString& factory, const QMap<QString, QString>& engineValues,
        const QMap<QString, QString>& values)>;

    // The two functions are the dialog's, read when their buttons are clicked.
    SettingCodecPage(CaptureEngine& grabber, const OpenASFSetting& openASFSetting,
                     const EditEncoderProperties& editEncoderProperties);

    QString caption() const override;
    void LoadCaptions() override;
    void LoadSettings(const CaptureSettings& s) override;
    void ApplyPage(CaptureSettings& s) override;

    QGroupBox* rdgCodecType = nullptr;
    QRadioButton *rdgCodecType0 = nullptr, *rdgCodecType1 = nullptr, *rdgCodecType2 = nullptr,
                 *rdgCodecType3 = nullptr;
    QPushButton* btnASFSetting = nullptr;
    QCheckBox *chkEnaleVideoCompression = nullptr, *chkEnableAudioCompression = nullptr;
    QGroupBox* rdgCompressionMode = nullptr;
    QRadioButton *rdgCompressionMode0 = nullptr, *rdgCompressionMode1 = nullptr,
                 *rdgCompressionMode2 = nullptr;
    QGroupBox* grpAVICodec = nullptr;
    QLabel *lblVideoCodec = nullptr, *lblAudioCodec = nullptr;
    QComboBox *cmbVideoCodec = nullptr, *cmbAudioCodec = nullptr;
    QPushButton *btnVideoCodecSetting = nullptr, *btnAudioCodecSetting = nullptr;
    // The constant quality of MP4 and Matroska: x264's rate factor, the better picture (the
    // lower factor) to the right.
    QGroupBox* grpH264Quality = nullptr;
    QSlider* trkH264Quality = nullptr;
    QLabel *lblH264Smaller = nullptr, *lblH264Better = nullptr;
    QGroupBox* GroupBoxAudioForma = nullptr;
    QLabel* lblAudioformat = nullptr;
    QComboBox* cmbAudioFormat = nullptr;

    void rdgCodecTypeClick();
    void trkH264QualityChange();
    void cmbVideoCodecChange();
    void cmbAudioCodecChange();
    void btnVideoCodecSettingClick();
    void btnAudioCodecSettingClick();

private:
    void EnableCodecControls();
    TRecordingMethod checkedMethod() const;
    void EditEncoder(bool video);

    CaptureEngine& m_grabber;
    const OpenASFSetting& m_openASFSetting;
    const EditEncoderProperties& m_editEncoderProperties;
    bool m_loading = false;
};
