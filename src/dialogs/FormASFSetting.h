#pragma once

#include "dialogs/DialogServices.h"

#include <QDialog>

class CaptureEngine;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

// The Windows Media (ASF) settings: the profile and the fields that override it (-1 takes
// the profile's or the encoder's own value). Works straight on the engine: a profile clicked
// in the list is chosen at once, the fields are written at OK. UI thread.
class TfrmASFSetting : public QDialog {
    Q_OBJECT
public:
    explicit TfrmASFSetting(CaptureEngine& grabber, QWidget* parent = nullptr);

    QTabWidget* pageGeneral = nullptr;
    QWidget* tabGeneral = nullptr;
    QGroupBox *grpASFSetting = nullptr, *grpASFProfiles = nullptr;
    QLabel *lblInfo0 = nullptr, *LabelTheASF = nullptr, *lblProfileIndex = nullptr;
    QLabel *lblVideoWidth = nullptr, *lblVideoHeight = nullptr, *lblVideoBitRate = nullptr,
           *lblVideoQuality = nullptr, *lblKeyFrame = nullptr, *lblAudioChannels = nullptr,
           *lblDeinterlaceMode = nullptr;
    QLineEdit *txtVideoWidth = nullptr, *txtVideoHeight = nullptr, *txtVideoBitRate = nullptr,
              *txtVideoQuality = nullptr, *txtKeyFrame = nullptr, *txtAudioChannels = nullptr,
              *txtProfileIndex = nullptr;
    QCheckBox* chkFixFrameRate = nullptr;
    QComboBox* cmbDeinterlace = nullptr;
    QListWidget* lstProfile = nullptr;
    QPushButton *btnShowProfilesList = nullptr, *btnOK = nullptr, *btnCancel = nullptr;

    DialogServices services = DialogServices::desktop();

    bool changed() const { return FChanged; }

    void LoadCaptions();
    void LoadASFSettings();
    void ApplyASFSettings();
    void lstProfileClick();
    void btnShowProfilesListClick();

    // Whether the fields can be applied; the first field that cannot, with the reason.
    bool CheckFields(QString* error) const;

protected:
    void accept() override;

private:
    void Changed();

    CaptureEngine& m_grabber;
    bool FChanged = false;
};

// Opens the dialog owned by owner, fills it, and applies it after OK.
void OpenASFSetting(CaptureEngine& grabber, QWidget* owner);
