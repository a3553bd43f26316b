#pragma once

#include "dialogs/setting/SettingPage.h"

#include <array>

struct TGlobalVars;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

// The Shot Frame page of the settings dialog: how snapshot files are named, how many frames
// a snapshot takes, how often automatic snapshots are taken, the picture type and size. The
// picture type takes effect at once. The page also holds the hidden page's choice of how
// file names are generated, which goes with it. UI thread.
class SettingShotFramePage : public SettingPage {
    Q_OBJECT
public:
    explicit SettingShotFramePage(TGlobalVars& vars);

    QString caption() const override;
    void LoadCaptions() override;
    void LoadSettings(const CaptureSettings& s) override;
    bool CheckPage(QString* error) const override;
    void ApplyPage(CaptureSettings& s) override;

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

    // The hidden page, shown on no tab the user can reach.
    QWidget* TabSheet1 = nullptr;
    QGroupBox* rdgGenerateMode = nullptr;
    QRadioButton *rdgGenerateMode0 = nullptr, *rdgGenerateMode1 = nullptr;

    void rdgPictureTypeClick();

private:
    TGlobalVars& m_vars;
};
