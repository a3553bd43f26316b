/*
 * Builds and runs the modal capture-settings dialog, a single General tab whose check boxes, level
 * sliders and storage-path field mirror fields of the engine's CaptureSettings and of the
 * TGlobalVars record. The constructor creates and wires the widgets, then ends in FormCreate,
 * which hides the DV-only boxes and sets the captions. The caller then uses LoadCaptureSettings to
 * fill the controls, execute to show the dialog, and ApplyCaptureSettings to copy the controls
 * back into the engine. The storage path is handled apart: accept refuses a changed folder that
 * StorageRootProblem rejects, and storagePath hands the accepted text to the caller.
 */
#include "dialogs/FormCaptureSetting.h"

#include "core/Config.h"
#include "dialogs/DialogParts.h"
#include "dialogs/PercentText.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "platform/capture/CaptureEngine.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace {

constexpr int VolumeMax = AudioInputLevelRange.maximum;
constexpr int VolumeMiddle = 32768; // unity gain

// Arrow keys and Page Up/Down both move by increment, and there are about ten tick marks. For a
// range of 0 to 99 the tick interval is (99 - 0 + 1) / 10 = 10. Tracking is on, so valueChanged
// fires while the handle is dragged and the percent label follows it.
QSlider* levelSlider(const char* name, SettingRange range, int increment) {
    auto* slider = Named<QSlider>(name, Qt::Horizontal);
    slider->setRange(range.minimum, range.maximum);
    slider->setSingleStep(increment);
    slider->setPageStep(increment);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval((range.maximum - range.minimum + 1) / 10);
    slider->setTracking(true);
    return slider;
}

} // namespace

TfrmCaptureSetting::TfrmCaptureSetting(CaptureEngine& grabber, TGlobalVars& vars, Mode mode,
                                       QWidget* parent)
    : QDialog(parent), m_grabber(grabber), m_vars(vars) {
    setObjectName(QStringLiteral("frmCaptureSetting"));
    setModal(true);

    // The four members passed here are used without checks below and in LoadCaptions, so this call
    // has to set them.
    BuildGeneralPageFrame(this, pageGeneral, tabGeneral, btnOK, btnCancel);

    GroupBoxAutoShot = BoldGroup("GroupBoxAutoShot");
    chkEnableAutoShot = Named<QCheckBox>("chkEnableAutoShot");
    (new QVBoxLayout(GroupBoxAutoShot))->addWidget(chkEnableAutoShot);
    GroupBoxOverlay = BoldGroup("GroupBoxOverlay");
    chkEnableOverlay = Named<QCheckBox>("chkEnableOverlay");
    (new QVBoxLayout(GroupBoxOverlay))->addWidget(chkEnableOverlay);
    GroupBoxAudioSettings = BoldGroup("GroupBoxAudioSettings");
    chkEnableAudioRecording = Named<QCheckBox>("chkEnableAudioRecording");
    chkEnableAudioRendering = Named<QCheckBox>("chkEnableAudioRendering");
    auto* audio = new QVBoxLayout(GroupBoxAudioSettings);
    audio->addWidget(chkEnableAudioRecording);
    audio->addWidget(chkEnableAudioRendering);
    GroupBoxNativeFormat = BoldGroup("GroupBoxNativeFormat");
    chkNativeFormat = Named<QCheckBox>("chkNativeFormat");
    chkSplitScenes = Named<QCheckBox>("chkSplitScenes");
    chkNameByDate = Named<QCheckBox>("chkNameByDate");
    auto* native = new QVBoxLayout(GroupBoxNativeFormat);
    native->addWidget(chkNativeFormat);
    native->addWidget(chkSplitScenes);
    native->addWidget(chkNameByDate);
    // A file per scene is cut from the tape's own frames: only with native format.
    connect(chkNativeFormat, &QCheckBox::toggled, chkSplitScenes, &QWidget::setEnabled);
    connect(chkNativeFormat, &QCheckBox::toggled, chkNameByDate, &QWidget::setEnabled);

    grpStoragePath = BoldGroup("grpStoragePath");
    txtStoragePath = Named<QLineEdit>("txtStoragePath");
    txtStoragePath->setReadOnly(true);
    btnBrowse = Named<QPushButton>("btnBrowse");
    auto* storage = new QHBoxLayout(grpStoragePath);
    storage->addWidget(txtStoragePath, 1);
    storage->addWidget(btnBrowse);

    grpVolume = BoldGroup("grpVolume");
    trkVolume = levelSlider("trkVolume", AudioInputLevelRange, 400);
    lblVolume = Named<QLabel>("lblVolume");
    lblVolume->setMinimumWidth(40);
    btnVolumeReset = Named<QPushButton>("btnVolumeReset");
    auto* volume = new QHBoxLayout(grpVolume);
    volume->addWidget(trkVolume, 1);
    volume->addWidget(lblVolume);
    volume->addWidget(btnVolumeReset);

    grpBalance = BoldGroup("grpBalance");
    trkBalance = levelSlider("trkBalance", AudioInputBalanceRange, 800);
    lblBalance = Named<QLabel>("lblBalance");
    lblBalance->setMinimumWidth(40);
    btnBalanceReset = Named<QPushButton>("btnBalanceReset");
    auto* balance = new QHBoxLayout(grpBalance);
    balance->addWidget(trkBalance, 1);
    balance->addWidget(lblBalance);
    balance->addWidget(btnBalanceReset);

    auto* left = new QVBoxLayout;
    for (QWidget* w :
         {GroupBoxAutoShot, GroupBoxOverlay, GroupBoxAudioSettings, GroupBoxNativeFormat})
        left->addWidget(w);
    left->addStretch();
    auto* right = new QVBoxLayout;
    for (QWidget* w : {grpStoragePath, grpVolume, grpBalance})
        right->addWidget(w);
    right->addStretch();
    // The left column of check-box groups gets 2 parts of the width and the right column gets 3.
    // The stretch at the end of each column keeps its groups at the top.
    auto* columns = new QHBoxLayout(tabGeneral);
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);

    connect(trkVolume, &QSlider::valueChanged, this, &TfrmCaptureSetting::trkVolumeChange);
    connect(trkBalance, &QSlider::valueChanged, this, &TfrmCaptureSetting::trkBalanceChange);
    connect(btnVolumeReset, &QPushButton::clicked, this, &TfrmCaptureSetting::btnVolumeResetClick);
    connect(btnBalanceReset, &QPushButton::clicked, this,
            &TfrmCaptureSetting::btnBalanceResetClick);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmCaptureSetting::btnBrowseClick);

    // Runs last because it sets captions and percent labels on every widget created above.
    FormCreate(mode);
}

void TfrmCaptureSetting::FormCreate(Mode mode) {
    // The group box stays, empty, outside the DV mode.
    chkNativeFormat->setVisible(mode == Mode::DV);
    chkSplitScenes->setVisible(mode == Mode::DV);
    chkNameByDate->setVisible(mode == Mode::DV);
    LoadCaptions();
    FixDialogSize(this, QSize(549, 336));
}

void TfrmCaptureSetting::LoadCaptions() {
    setWindowTitle(IDS_CAPTURESETTING_TITLE);
    chkEnableAutoShot->setText(IDS_CAPTURESETTING_CHECK_ENABLEAUTOSHOTFRAME);
    chkEnableOverlay->setText(IDS_CAPTURESETTING_CHECK_ENABLEOVERLAY);
    chkEnableAudioRecording->setText(IDS_CAPTURESETTING_CHECK_ENABLEAUDIORECORDING);
    chkEnableAudioRendering->setText(IDS_CAPTURESETTING_CHECK_ENABLEAUDIORENDERING);
    chkNativeFormat->setText(IDS_CAPTURESETTING_CHECK_RECORDINNATIVE);
    chkSplitScenes->setText(IDS_CAPTURESETTING_CHECK_SPLITSCENES);
    chkNameByDate->setText(IDS_CAPTURESETTING_CHECK_NAMEBYDATE);
    // As a paragraph, so the long hint wraps instead of running off the screen.
    chkNativeFormat->setToolTip(
        QStringLiteral("<p>%1</p>")
            .arg(QString(IDS_CAPTURESETTING_HINT_RECORDINNATIVE).toHtmlEscaped()));
    btnOK->setText(IDS_CAPTURESETTING_BUTTON_OK);
    btnCancel->setText(IDS_CAPTURESETTING_BUTTON_CANCEL);
    btnBrowse->setText(IDS_CAPTURESETTING_BUTTON_BROWSE);
    btnVolumeReset->setText(IDS_CAPTURESETTING_BUTTON_VOLUMERESET);
    btnBalanceReset->setText(IDS_CAPTURESETTING_BUTTON_BALANCERESET);
    pageGeneral->setTabText(0, IDS_CAPTURESETTING_GENERAL);
    grpStoragePath->setTitle(IDS_CAPTURESETTING_GROUP_STORAGEPATH);
    grpVolume->setTitle(IDS_CAPTURESETTING_GROUP_VOLUME);
    grpBalance->setTitle(IDS_CAPTURESETTING_GROUP_BALANCE);
    // valueChanged fires only when a value actually changes. Without these calls, a slider that is
    // loaded with the value it already holds would never fill its label.
    trkBalanceChange();
    trkVolumeChange();
    GroupBoxAutoShot->setTitle(IDS_SETTINGS_AUDIO_SHOT);
    GroupBoxOverlay->setTitle(IDS_SETTINGS_OVERLAY);
    GroupBoxAudioSettings->setTitle(IDS_SETTINGS_AUDIO_SETTINGS);
    GroupBoxNativeFormat->setTitle(IDS_SETTINGS_NATIVE_FORMAT);
}

void TfrmCaptureSetting::LoadCaptureSettings() {
    // Works on a copy of the engine's settings and writes it back at the end. Loading therefore
    // also pushes TextOverlay_Enabled (from the overlay switch in the global record) and
    // MuteAudioRendering = true into the engine, even if the dialog is then cancelled.
    CaptureSettings s = m_grabber.settings();
    chkEnableAutoShot->setChecked(m_vars.EnableAutoShotFrame);
    chkEnableOverlay->setChecked(m_vars.EnableOverlay);
    s.TextOverlay_Enabled = m_vars.EnableOverlay;
    chkEnableAudioRecording->setChecked(s.AudioRecording);
    chkEnableAudioRendering->setChecked(s.AudioDeviceRendering);
    s.MuteAudioRendering = true;
    chkNativeFormat->setChecked(s.RecordingInNativeFormat);
    chkSplitScenes->setChecked(s.DV_SplitScenes);
    chkNameByDate->setChecked(s.DV_NameByRecordingDate);
    // Set directly because the toggled connection from chkNativeFormat fires only when setChecked
    // changes the state. If the box already held the loaded state, the dependent boxes would keep
    // their old enabled state.
    chkSplitScenes->setEnabled(s.RecordingInNativeFormat);
    chkNameByDate->setEnabled(s.RecordingInNativeFormat);
    trkVolume->setValue(s.AudioInputLevel);
    trkBalance->setValue(s.AudioInputBalance);
    txtStoragePath->setText(m_vars.StoragePath);
    m_grabber.setSettings(s);
}

// True only when accept reached QDialog::accept, that is OK with an unchanged or usable storage
// path.
bool TfrmCaptureSetting::execute() {
    return exec() == QDialog::Accepted;
}

void TfrmCaptureSetting::ApplyCaptureSettings() {
    // Starting from the engine's current settings keeps every field this dialog has no control for
    // as it is. As in LoadCaptureSettings, TextOverlay_Enabled follows the overlay switch and
    // MuteAudioRendering is forced on.
    CaptureSettings s = m_grabber.settings();
    m_vars.EnableAutoShotFrame = chkEnableAutoShot->isChecked();
    m_vars.EnableOverlay = chkEnableOverlay->isChecked();
    s.TextOverlay_Enabled = m_vars.EnableOverlay;
    s.AudioRecording = chkEnableAudioRecording->isChecked();
    s.AudioDeviceRendering = chkEnableAudioRendering->isChecked();
    s.MuteAudioRendering = true;
    // Hidden outside DV, the box still holds the value it was filled with.
    s.RecordingInNativeFormat = chkNativeFormat->isChecked();
    s.DV_SplitScenes = chkSplitScenes->isChecked();
    s.DV_NameByRecordingDate = chkNameByDate->isChecked();
    s.AudioInputLevel = trkVolume->value();
    s.AudioInputBalance = trkBalance->value();
    m_grabber.setSettings(s);
}

// The field text comes from the global record via LoadCaptureSettings, from btnBrowseClick, or
// from accept putting back the old root.
QString TfrmCaptureSetting::storagePath() const {
    return txtStoragePath->text();
}

void TfrmCaptureSetting::trkVolumeChange() {
    ShowPercent(trkVolume, lblVolume, PercentText(trkVolume->value(), 0, VolumeMax));
}

void TfrmCaptureSetting::trkBalanceChange() {
    // Both sliders divide by 65535, so the balance reads -50% to 49%.
    ShowPercent(trkBalance, lblBalance, PercentText(trkBalance->value(), 0, VolumeMax));
}

void TfrmCaptureSetting::btnVolumeResetClick() {
    // setValue emits valueChanged, which refreshes the label through trkVolumeChange. Nothing
    // reaches the engine until ApplyCaptureSettings.
    trkVolume->setValue(VolumeMiddle);
}

void TfrmCaptureSetting::btnBalanceResetClick() {
    trkBalance->setValue(0);
}

void TfrmCaptureSetting::btnBrowseClick() {
    // The folder picker opens at the current path. An empty result means it was cancelled, and the
    // field keeps its text.
    const QString folder =
        services.chooseFolder(this, IDS_CAPTURESETTING_BROWSEDIALOG_TITLE, txtStoragePath->text());
    if (!folder.isEmpty())
        txtStoragePath->setText(AddBackslash(QDir::cleanPath(folder)));
}

// The checks run in order and return the first failure's message: empty or relative path, an
// existing non-folder, a failed mkpath, then a failed write probe. mkpath also succeeds for an
// existing folder and creates missing parents, so the folder can stay created even when the probe
// then fails.
QString TfrmCaptureSetting::StorageRootProblem(const QString& folder) {
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return MSG_CAPTURESETTING_NOTFULLPATH;
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return MSG_CAPTURESETTING_NOTAFOLDER;
    if (!QDir().mkpath(folder))
        return MSG_CAPTURESETTING_CANNOTCREATE;
    // Permission bits do not tell everything (read-only mounts, ACLs): write a file.
    QTemporaryFile probe(AddBackslash(folder) + QStringLiteral(".kavori-XXXXXX"));
    if (!probe.open())
        return MSG_CAPTURESETTING_NOTWRITABLE;
    return QString();
}

void TfrmCaptureSetting::accept() {
    // Only a changed path is checked, so OK with the unchanged root always closes, even if that
    // folder has since become unusable.
    const QString chosen = txtStoragePath->text();
    if (chosen != m_vars.StoragePath) {
        const QString problem = StorageRootProblem(chosen);
        if (!problem.isEmpty()) {
            // The message gets the refused path, the reason and the root that is kept. The field
            // is then put back, and the return keeps the dialog open for another try.
            services.showError(this, FormatText(MSG_CAPTURESETTING_STORAGEPATHREFUSED,
                                                {chosen, problem, m_vars.StoragePath}));
            txtStoragePath->setText(m_vars.StoragePath);
            return;
        }
    }
    QDialog::accept();
}
