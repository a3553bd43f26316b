#pragma once

#include "core/Globals.h"
#include "dialogs/DialogSeams.h"
#include "dialogs/DialogServices.h"

#include <QDialog>
#include <QMap>
#include <array>
#include <functional>
#include <optional>

class CaptureEngine;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QWidget;

// The settings dialog: how recordings are encoded (Codec), how snapshots are taken and
// named (Shot Frame), the text and picture stamped onto the video (Overlay) and the video
// effects (Video Effect). Filled from the engine and the global record, written back page
// by page: Apply writes the active page, OK the pages changed since they were last applied.
// A value a page cannot take (a field that is not a number in its range) stops that page
// with a message and keeps the dialog open. UI thread.
class TfrmSetting : public QDialog, public SettingDialogSeam {
    Q_OBJECT
public:
    // overlayChanged runs after the picture overlay of the global record changed (Browse,
    // Apply of the Overlay page), so the window draws it from the next frame on.
    TfrmSetting(CaptureEngine& grabber, TGlobalVars& vars, std::function<void()> overlayChanged,
                QWidget* parent = nullptr);
    ~TfrmSetting() override;

    static constexpr int PageCount = 5;

    QTabWidget* pageSetting = nullptr;
    QWidget *tabCodec = nullptr, *tabShotFrame = nullptr, *tabOverlay = nullptr,
            *tabVideoEffect = nullptr, *TabSheet1 = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnApply = nullptr;

    // Codec
    QGroupBox* rdgCodecType = nullptr;
    QRadioButton *rdgCodecType0 = nullptr, *rdgCodecType1 = nullptr;
    QPushButton* btnASFSetting = nullptr;
    QCheckBox *chkEnaleVideoCompression = nullptr, *chkEnableAudioCompression = nullptr;
    QGroupBox* rdgCompressionMode = nullptr;
    QRadioButton *rdgCompressionMode0 = nullptr, *rdgCompressionMode1 = nullptr,
                 *rdgCompressionMode2 = nullptr;
    QGroupBox* grpAVICodec = nullptr;
    QLabel *lblVideoCodec = nullptr, *lblAudioCodec = nullptr;
    QComboBox *cmbVideoCodec = nullptr, *cmbAudioCodec = nullptr;
    QPushButton *btnVideoCodecSetting = nullptr, *btnAudioCodecSetting = nullptr;
    QGroupBox* GroupBoxAudioForma = nullptr;
    QLabel* lblAudioformat = nullptr;
    QComboBox* cmbAudioFormat = nullptr;

    // Shot Frame
    QGroupBox* grpFileNamesGenerated = nullptr;
    QLabel* lblPrefix = nullptr;
    QLineEdit* txtPrefix = nullptr;
    QGroupBox* grpShotFramesCapture = nullptr;
    QLineEdit *txtAutoShotInterval = nullptr, *txtCaptureCount = nullptr, *txtSkipNumber = nullptr;
    QLabel *lblAutoShotInterval = nullptr, *lblNumberOfFrames = nullptr, *lblNumberOfSkip = nullptr;
    QGroupBox* rdgPictureType = nullptr;
    QRadioButton *rdgPictureType0 = nullptr, *rdgPictureType1 = nullptr;
    QGroupBox* rdgBitmapFormat = nullptr;
    std::array<QRadioButton*, 6> rdgBitmapFormatN{};
    QGroupBox* grpPictureSize = nullptr;
    QSlider* trkPictureSize = nullptr;
    QLabel* txtSize = nullptr;
    QPushButton* btnReset = nullptr;

    // Hidden page
    QGroupBox* rdgGenerateMode = nullptr;
    QRadioButton *rdgGenerateMode0 = nullptr, *rdgGenerateMode1 = nullptr;

    // Overlay
    QGroupBox* grpTextOverlay = nullptr;
    QPlainTextEdit* mmoText = nullptr;
    QLineEdit *txtTextLeft = nullptr, *txtTextTop = nullptr, *txtTextWidth = nullptr;
    QLabel *lblTextLeft = nullptr, *lblTextTop = nullptr, *lblTextWidth = nullptr;
    QCheckBox* chkIsTextTransparent = nullptr;
    QGroupBox* rdgTextAlign = nullptr;
    std::array<QRadioButton*, 3> rdgTextAlignN{};
    QGroupBox* grpBitmapOverlay = nullptr;
    QLineEdit *txtBitmapLeft = nullptr, *txtBitmapTop = nullptr;
    QLabel *lblBitmapLeft = nullptr, *lblBitmapTop = nullptr;
    QGroupBox* rgpBitmapSize = nullptr;
    QSlider* trkBitmapSize = nullptr;
    QLabel* txtBitmapSize = nullptr;
    QPushButton* btnOverlayReset = nullptr;
    QCheckBox* chkIsBitmapTransparent = nullptr;
    QLabel* imgOverlayBitmap = nullptr;
    QPushButton* btnOverlayBrowse = nullptr;

    // Video Effect
    QGroupBox* grpImageAdjust = nullptr;
    QSlider *trkBright = nullptr, *trkContrast = nullptr, *trkSaturation = nullptr,
            *trkHue = nullptr;
    QLabel *lblBright = nullptr, *lblContrast = nullptr, *lblSaturation = nullptr,
           *lblHue = nullptr;
    QLabel *lblBrightPercent = nullptr, *lblContrastPercent = nullptr,
           *lblSaturationPercent = nullptr, *lblHuePercent = nullptr;
    QGroupBox* rdgRotation = nullptr;
    std::array<QRadioButton*, 8> rdgRotationN{};
    QGroupBox* rdgDeinterlace = nullptr;
    std::array<QRadioButton*, 3> rdgDeinterlaceN{};
    QCheckBox *chkFlipVertical = nullptr, *chkFlipHorizontal = nullptr, *chkGreyColor = nullptr,
              *chkInvertColors = nullptr;
    QPushButton* btnResetAll = nullptr;

    DialogServices services = DialogServices::desktop();
    // Opens the Windows Media dialog (btnASFSetting); the program's opens TfrmASFSetting.
    std::function<void(QWidget* owner)> openASFSetting;
    // Edits the properties of an encoder factory (the codec Setting... buttons); returns
    // the values to keep, or nothing when cancelled.
    std::function<std::optional<QMap<QString, QString>>(QWidget* owner, const QString& factory,
                                                        const QMap<QString, QString>& values)>
        editEncoderProperties;

    bool changed(int page) const { return FChanged[page]; }

    void LoadCaptions();
    void LoadSettings() override;
    bool execute() override;
    void ApplyChangedPages() override;
    // Writes one page to the engine and the global record; false (with the reason in
    // *error) when a field of it cannot be applied; the fields before it stay applied.
    bool ApplyPage(int index, QString* error = nullptr);
    void UpdateApplyButton();
    // Whether ApplyPage would take the page; the reason in *error when not.
    bool CheckPage(int index, QString* error = nullptr) const;

    void btnApplyClick();
    void rdgCodecTypeClick();
    void cmbVideoCodecChange();
    void cmbAudioCodecChange();
    void btnVideoCodecSettingClick();
    void btnAudioCodecSettingClick();
    void rdgPictureTypeClick();
    void btnOverlayBrowseClick();
    void btnResetAllClick();

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateCodecPage();
    void CreateShotFramePage();
    void CreateOverlayPage();
    void CreateVideoEffectPage();
    void CreateHiddenPage();
    void Changed(int page);
    void EnableCodecControls();
    void ShowOverlayPreview(const QImage* image);
    void UpdatePercent(QSlider* slider, QLabel* label);
    void EditEncoder(bool video);

    CaptureEngine& m_grabber;
    TGlobalVars& m_vars;
    std::function<void()> m_overlayChanged;
    std::array<bool, PageCount> FChanged{};
    bool FLoading = false;
};
