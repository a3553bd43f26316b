#pragma once

#include "dialogs/setting/SettingPage.h"

#include <array>
#include <functional>

struct DialogServices;
struct TGlobalVars;
class QCheckBox;
class QGroupBox;
class QImage;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;

// The Overlay page of the settings dialog: the text stamped onto the video and where, and the
// picture drawn over it, its place, size and transparency. A picture chosen with Browse is
// taken at once. UI thread.
class SettingOverlayPage : public SettingPage {
    Q_OBJECT
public:
    // services are the dialog's, read when they are needed; overlayChanged runs after the
    // picture overlay of the global record changed.
    SettingOverlayPage(TGlobalVars& vars, const DialogServices& services,
                       std::function<void()> overlayChanged);

    QString caption() const override;
    void LoadCaptions() override;
    void LoadSettings(const CaptureSettings& s) override;
    bool CheckPage(QString* error) const override;
    void ApplyPage(CaptureSettings& s) override;
    void afterApply() override;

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

    void btnOverlayBrowseClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowOverlayPreview(const QImage* image);
    void OverlayChanged();

    TGlobalVars& m_vars;
    const DialogServices& m_services;
    std::function<void()> m_overlayChanged;
};
