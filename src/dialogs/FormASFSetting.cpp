/*
 * Edits the ASF part of the engine's capture settings. LoadASFSettings fills the fields from the
 * engine. An edit of a number field or of the deinterlace list marks the dialog changed and
 * enables OK. accept runs CheckFields and stays open with an error at the first field out of
 * range. Only after a successful accept does OpenASFSetting call ApplyASFSettings, which copies
 * the settings, writes every field and hands them back. A click in the profile list is the
 * exception: it writes the profile to the engine at once.
 */
#include "dialogs/FormASFSetting.h"

#include "dialogs/DialogParts.h"
#include "dialogs/WholeNumberEdit.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/capture/output/AsfProfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Every field is read through this one helper, so CheckFields and ApplyASFSettings see the same
// number for the same text.
int fieldValue(const QLineEdit* edit) {
    return WholeNumberIn(edit, -1);
}

QLabel* label(const char* name) {
    return Named<QLabel>(name);
}

QLineEdit* edit(const char* name) {
    auto* e = Named<QLineEdit>(name);
    // The width cap keeps the edit boxes from stretching across their grid column.
    e->setMaximumWidth(100);
    return e;
}

} // namespace

TfrmASFSetting::TfrmASFSetting(CaptureEngine& grabber, QWidget* parent)
    : QDialog(parent), m_grabber(grabber) {
    setObjectName(QStringLiteral("frmASFSetting"));
    setModal(true);
    // The shared frame must exist first: the groups are laid into tabGeneral, and btnOK is
    // disabled at the end of the constructor.
    BuildGeneralPageFrame(this, pageGeneral, tabGeneral, btnOK, btnCancel);

    grpASFSetting = Named<QGroupBox>("grpASFSetting");
    lblInfo0 = label("lblInfo0");
    lblVideoWidth = label("lblVideoWidth");
    lblVideoHeight = label("lblVideoHeight");
    lblVideoBitRate = label("lblVideoBitRate");
    lblVideoQuality = label("lblVideoQuality");
    lblKeyFrame = label("lblKeyFrame");
    lblAudioChannels = label("lblAudioChannels");
    lblDeinterlaceMode = label("lblDeinterlaceMode");
    txtVideoWidth = edit("txtVideoWidth");
    txtVideoHeight = edit("txtVideoHeight");
    txtVideoBitRate = edit("txtVideoBitRate");
    txtVideoQuality = edit("txtVideoQuality");
    txtKeyFrame = edit("txtKeyFrame");
    txtAudioChannels = edit("txtAudioChannels");
    chkFixFrameRate = Named<QCheckBox>("chkFixFrameRate");
    cmbDeinterlace = Named<QComboBox>("cmbDeinterlace");
    // The longest mode's text would widen the dialog by half; the open list shows it whole.
    cmbDeinterlace->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbDeinterlace->setMinimumContentsLength(16);
    // Six blank items are added here and given their texts in LoadCaptions. This fixes the item
    // order once, and the captions can be reloaded without rebuilding the list.
    for (int i = 0; i < 6; ++i)
        cmbDeinterlace->addItem(QString());
    auto* fields = new QGridLayout(grpASFSetting);
    // The info text spans both columns on row 0; the six label and edit pairs then take rows 1 to
    // 6.
    fields->addWidget(lblInfo0, 0, 0, 1, 2);
    int row = 1;
    for (auto [l, e] :
         {std::pair{lblVideoWidth, txtVideoWidth}, std::pair{lblVideoHeight, txtVideoHeight},
          std::pair{lblVideoBitRate, txtVideoBitRate}, std::pair{lblVideoQuality, txtVideoQuality},
          std::pair{lblKeyFrame, txtKeyFrame}, std::pair{lblAudioChannels, txtAudioChannels}}) {
        fields->addWidget(l, row, 0);
        fields->addWidget(e, row++, 1);
    }
    fields->addWidget(chkFixFrameRate, row++, 0, 1, 2);
    fields->addWidget(lblDeinterlaceMode, row, 0);
    fields->addWidget(cmbDeinterlace, row++, 1);
    // After the six pairs, row is 7: the check box takes row 7, the deinterlace row takes row 8,
    // and the stretch on row 9 pushes everything up.
    fields->setRowStretch(row, 1);

    grpASFProfiles = Named<QGroupBox>("grpASFProfiles");
    LabelTheASF = label("LabelTheASF");
    LabelTheASF->setWordWrap(true);
    lblProfileIndex = label("lblProfileIndex");
    txtProfileIndex = edit("txtProfileIndex");
    txtProfileIndex->setMinimumWidth(50);
    lstProfile = Named<QListWidget>("lstProfile");
    btnShowProfilesList = Named<QPushButton>("btnShowProfilesList");
    auto* profiles = new QVBoxLayout(grpASFProfiles);
    profiles->addWidget(LabelTheASF);
    auto* index = new QHBoxLayout;
    index->addWidget(lblProfileIndex, 1);
    index->addWidget(txtProfileIndex);
    profiles->addLayout(index);
    profiles->addWidget(lstProfile, 1);
    profiles->addWidget(btnShowProfilesList, 0, Qt::AlignRight);

    auto* columns = new QHBoxLayout(tabGeneral);
    // Stretch factors of 2 and 3 give the settings column two fifths of the extra width and the
    // profile column three fifths.
    columns->addWidget(grpASFSetting, 2);
    columns->addWidget(grpASFProfiles, 3);

    for (QLineEdit* e : {txtVideoWidth, txtVideoHeight, txtVideoBitRate, txtVideoQuality,
                         txtKeyFrame, txtAudioChannels, txtProfileIndex})
        InstallWholeNumberFilter(e, [this](bool) { Changed(); });
    // activated fires only on a user's choice, so the setCurrentIndex in LoadASFSettings does not
    // count as a change.
    connect(cmbDeinterlace, &QComboBox::activated, this, &TfrmASFSetting::Changed);
    connect(lstProfile, &QListWidget::itemClicked, this, &TfrmASFSetting::lstProfileClick);
    connect(btnShowProfilesList, &QPushButton::clicked, this,
            &TfrmASFSetting::btnShowProfilesListClick);

    FChanged = false;
    // An untouched dialog can only be closed with Cancel; the first edit that reaches Changed
    // enables OK.
    btnOK->setEnabled(false);
    LoadCaptions();
    FixDialogSize(this, QSize(636, 389));
}

void TfrmASFSetting::LoadCaptions() {
    setWindowTitle(IDS_ASFSETTING_TITLE);
    pageGeneral->setTabText(0, IDS_CAPTURESETTING_GENERAL);
    grpASFSetting->setTitle(IDS_ASFSETTING_GROUP_ASFSETTING);
    lblInfo0->setText(IDS_ASFSETTING_LABEL_INFO);
    grpASFProfiles->setTitle(IDS_ASFSETTING_GROUP_ASFPROFILE);
    LabelTheASF->setText(IDS_ASFSETTINGS_THEASF);
    lblProfileIndex->setText(IDS_ASFSETTING_LABEL_INDEXOFPROFILE);
    btnShowProfilesList->setText(IDS_ASFSETTING_BUTTON_SHOWPROFILELIST);
    btnOK->setText(IDS_ASFSETTING_BUTTON_OK);
    btnCancel->setText(IDS_ASFSETTING_BUTTON_CANCEL);
    lblVideoWidth->setText(IDS_ASFSETTING_LABEL_VIDEOWIDTH);
    lblVideoHeight->setText(IDS_ASFSETTING_LABEL_VIDEOHEIGHT);
    lblVideoBitRate->setText(IDS_ASFSETTING_LABEL_VIDEOBITRATE);
    lblVideoQuality->setText(IDS_ASFSETTING_LABEL_VIDEOQUANLITY);
    lblKeyFrame->setText(IDS_ASFSETTING_LABEL_KEYFRAMESPACING);
    lblAudioChannels->setText(IDS_ASFSETTING_LABEL_AUDIOCHANNELS);
    chkFixFrameRate->setText(IDS_ASFSETTING_CHECK_FIXFRAMERATE);
    lblDeinterlaceMode->setText(IDS_ASFSETTING_LABEL_DEINTERLACE);
    // The list follows the modes' order, in which inverse telecine comes before the
    // vertical half size: the texts of keys 5 and 4 stand at positions 4 and 5.
    const QString* texts[6] = {
        &IDS_ASFSETTING_COMBO_DEINTERLACE_0, &IDS_ASFSETTING_COMBO_DEINTERLACE_1,
        &IDS_ASFSETTING_COMBO_DEINTERLACE_2, &IDS_ASFSETTING_COMBO_DEINTERLACE_3,
        &IDS_ASFSETTING_COMBO_DEINTERLACE_5, &IDS_ASFSETTING_COMBO_DEINTERLACE_4};
    for (int i = 0; i < 6; ++i)
        cmbDeinterlace->setItemText(i, *texts[i]);
}

void TfrmASFSetting::LoadASFSettings() {
    const CaptureSettings& s = m_grabber.settings();
    txtVideoWidth->setText(QString::number(s.ASFVideoWidth));
    txtVideoHeight->setText(QString::number(s.ASFVideoHeight));
    txtVideoBitRate->setText(QString::number(s.ASFVideoBitRate));
    txtVideoQuality->setText(QString::number(s.ASFVideoQuality));
    txtKeyFrame->setText(QString::number(s.ASFVideoMaxKeyFrameSpacing));
    txtAudioChannels->setText(QString::number(s.ASFAudioChannels));
    txtProfileIndex->setText(QString::number(s.ASFProfile));
    chkFixFrameRate->setChecked(s.ASFFixedFrameRate);
    // The stored mode is used directly as the list index, so the item order set in LoadCaptions
    // must follow the modes' order.
    cmbDeinterlace->setCurrentIndex(int(s.ASFDeinterlaceMode));
    // The profile list is filled on every load, with no row selected.
    btnShowProfilesListClick();
}

void TfrmASFSetting::btnShowProfilesListClick() {
    lstProfile->clear();
    lstProfile->addItems(AsfProfiles::names());
    // With no current row, lstProfileClick does nothing until the user clicks a row.
    lstProfile->setCurrentRow(-1);
}

void TfrmASFSetting::lstProfileClick() {
    const int row = lstProfile->currentRow();
    // A click on an empty list, or one that leaves no current row, changes nothing.
    if (lstProfile->count() == 0 || row < 0)
        return;
    // The profile is chosen at once; Cancel keeps it.
    CaptureSettings s = m_grabber.settings();
    s.ASFProfile = row;
    m_grabber.setSettings(s);
    // The field is refilled from the engine after the write, so it shows what the engine kept
    // rather than the clicked row.
    txtProfileIndex->setText(QString::number(m_grabber.settings().ASFProfile));
}

void TfrmASFSetting::Changed() {
    FChanged = true;
    btnOK->setEnabled(true);
}

bool TfrmASFSetting::CheckFields(QString* error) const {
    struct Field {
        const QLineEdit* edit;
        // The caption is held by reference to the IDS_ string itself; the table lives only for the
        // duration of this call.
        const QString& caption;
        int minimum;
        int maximum;
    };
    // Up to the setting's largest value; -1 (the profile's) is always taken. The dialog asks
    // for more than the setting at the low end, and offers mono or stereo only.
    const int profiles = int(AsfProfiles::all().size());
    const Field fields[] = {
        {txtVideoWidth, IDS_ASFSETTING_LABEL_VIDEOWIDTH, 16, ASFVideoSideRange.maximum},
        {txtVideoHeight, IDS_ASFSETTING_LABEL_VIDEOHEIGHT, 16, ASFVideoSideRange.maximum},
        {txtVideoBitRate, IDS_ASFSETTING_LABEL_VIDEOBITRATE, 1000, ASFVideoBitRateRange.maximum},
        {txtVideoQuality, IDS_ASFSETTING_LABEL_VIDEOQUANLITY, 0, ASFVideoQualityRange.maximum},
        {txtKeyFrame, IDS_ASFSETTING_LABEL_KEYFRAMESPACING, 1, ASFKeyFrameSpacingRange.maximum},
        {txtAudioChannels, IDS_ASFSETTING_LABEL_AUDIOCHANNELS, 1, 2},
        {txtProfileIndex, IDS_ASFSETTING_LABEL_INDEXOFPROFILE, 0, profiles - 1},
    };
    for (const Field& f : fields) {
        const int value = fieldValue(f.edit);
        // For example, a width of 8 against a minimum of 16 fails, and the message names 8 and the
        // range from 16 to the maximum. A width of -1 passes whatever the range.
        if (value == -1 || (value >= f.minimum && value <= f.maximum))
            continue;
        // error may be null when only the answer is wanted. The first failing field returns at
        // once, so the fields after it go unchecked.
        if (error)
            *error = FormatText(MSG_ASFSETTING_OUTOFRANGE,
                                {f.caption, QString::number(value), QString::number(f.minimum),
                                 QString::number(f.maximum)});
        return false;
    }
    return true;
}

void TfrmASFSetting::accept() {
    QString error;
    // Because accept is overridden, OK with a bad field leaves the dialog open. exec then does not
    // return Accepted, and ApplyASFSettings never sees the bad value.
    if (!CheckFields(&error)) {
        services.showError(this, error);
        return;
    }
    QDialog::accept();
}

void TfrmASFSetting::ApplyASFSettings() {
    // Starting from a copy of the engine's settings keeps the settings this dialog does not show.
    // The profile clicked in the list is then overwritten from txtProfileIndex.
    CaptureSettings s = m_grabber.settings();
    s.ASFVideoWidth = fieldValue(txtVideoWidth);
    s.ASFVideoHeight = fieldValue(txtVideoHeight);
    s.ASFVideoBitRate = fieldValue(txtVideoBitRate);
    s.ASFVideoQuality = fieldValue(txtVideoQuality);
    s.ASFVideoMaxKeyFrameSpacing = fieldValue(txtKeyFrame);
    s.ASFAudioChannels = fieldValue(txtAudioChannels);
    s.ASFProfile = fieldValue(txtProfileIndex);
    s.ASFFixedFrameRate = chkFixFrameRate->isChecked();
    // qBound clamps the list index into ASFDeinterlaceModeRange before the cast, so no index
    // outside that range reaches the enum.
    s.ASFDeinterlaceMode =
        TASFDeinterlaceMode(qBound(ASFDeinterlaceModeRange.minimum, cmbDeinterlace->currentIndex(),
                                   ASFDeinterlaceModeRange.maximum));
    m_grabber.setSettings(s);
}

void OpenASFSetting(CaptureEngine& grabber, QWidget* owner) {
    // The dialog lives on the stack: it is created, filled, run modally, applied only when
    // accepted, and destroyed on return.
    TfrmASFSetting dialog(grabber, owner);
    dialog.LoadASFSettings();
    if (dialog.exec() == QDialog::Accepted)
        dialog.ApplyASFSettings();
}
