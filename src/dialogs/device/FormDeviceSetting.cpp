/*
 * Builds the device settings dialog with a general page for devices, inputs, format, frame rate
 * and audio bars, and a TV tuner page shown only in TV mode. LoadDeviceSettings fills the controls
 * from the mode's global state and from the engine. Choosing a video or audio device changes the
 * engine at once and refills the lists that depend on it. ApplyDeviceSettings detaches the
 * engine's scan events, stops any scan and writes each page. The tuner page also scans channels
 * live through the engine's signals, which stay connected from FormCreate until DetachEvents.
 */
#include "dialogs/device/FormDeviceSetting.h"

#include "core/Globals.h"
#include "dialogs/DialogParts.h"
#include "dialogs/PercentText.h"
#include "dialogs/WholeNumberEdit.h"
#include "dialogs/device/DeviceControlsPage.h"
#include "dialogs/device/FormCameraControl.h"
#include "dialogs/device/FormVideoQuality.h"
#include "dialogs/device/StreamFormatPage.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "platform/capture/CaptureEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Parses in the default locale, so the decimal separator is the same one LoadDeviceSettings uses
// when it writes the rate.
bool parseFloat(const QString& text, double* value) {
    bool ok = false;
    const double v = QLocale().toDouble(text, &ok);
    if (ok && value)
        *value = v;
    return ok;
}

// A channel report as the channel list shows it.
QString ChannelLine(const TTVChannelInfo& info) {
    const QString c = QString::number(info.Channel);
    // -1 marks a channel with no override frequency.
    const bool overridden = info.OverrideFrequency != -1;
    // A locked channel shows the carrier in MHz to two decimals and in Hz. A carrier of 471250000
    // Hz reads 471.25 in an English locale, alongside 471250000.
    if (info.SignalLocked)
        return FormatText(overridden ? MSG_DEVICESETTING_TVTUNER_CHANNELOVERRIDDEN
                                     : MSG_DEVICESETTING_TVTUNER_CHANNELLOCKED,
                          {c, QLocale().toString(info.VideoFrequency / 1000000.0, 'f', 2),
                           QString::number(info.VideoFrequency)});
    if (!overridden)
        return c + QStringLiteral("...");
    return FormatText(MSG_DEVICESETTING_TVTUNER_CHANNELNOTLOCKED, {c});
}

void fill(QComboBox* combo, const QStringList& items, int current) {
    combo->clear();
    combo->addItems(items);
    // An index outside the list, such as 5 for three items, leaves no selection.
    combo->setCurrentIndex(current >= 0 && current < items.size() ? current : -1);
}

// The engine names the device's own choice of size or format "default"; the list shows that
// entry in the user's language. Entries are chosen by position, so the text is free.
void fillWithDefault(QComboBox* combo, const QStringList& items, int current) {
    fill(combo, items, current);
    // Only the first entry is checked for the name.
    if (!items.isEmpty() && items.first() == QLatin1String("default"))
        combo->setItemText(0, IDS_DEVICESETTING_COMBO_DEFAULT);
}

} // namespace

TfrmDeviceSetting::TfrmDeviceSetting(CaptureEngine* grabber, QWidget* parent)
    : QDialog(parent), VideoGrabber(grabber) {
    setObjectName(QStringLiteral("frmDeviceSetting"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    // Sub-dialogs open through showModal, which by default runs each one modally.
    showModal = [](QDialog* dialog) { dialog->exec(); };
    // The widgets must exist before FormCreate gives them their texts and size.
    CreateControls();
    FormCreate();
}

TfrmDeviceSetting::~TfrmDeviceSetting() {
    // No engine event may reach a dialog that is gone, whatever way it ends.
    DetachEvents();
}

void TfrmDeviceSetting::CreateControls() {
    pageDeviceSetting = Named<QTabWidget>("pageDeviceSetting", this);
    tabVideoDeviceSetting = Named<QWidget>("tabVideoDeviceSetting", pageDeviceSetting);
    tabTVTuner = Named<QWidget>("tabTVTuner", pageDeviceSetting);
    // Tab 0 is the general page and tab 1 the tuner. setTabVisible, setTabText and ApplyPage all
    // use these indices.
    pageDeviceSetting->addTab(tabVideoDeviceSetting, QString());
    pageDeviceSetting->addTab(tabTVTuner, QString());

    // ---- Page 0 ----
    QWidget* p0 = tabVideoDeviceSetting;
    grpVideoDeviceSetting = BoldGroup("grpVideoDeviceSetting", p0);
    lblVideoDevice = Named<QLabel>("lblVideoDevice", grpVideoDeviceSetting);
    cmbVideoDevice = Named<QComboBox>("cmbVideoDevice", grpVideoDeviceSetting);
    auto* videoForm = new QFormLayout(grpVideoDeviceSetting);
    videoForm->addRow(lblVideoDevice, cmbVideoDevice);

    grpAudioDeviceSetting = BoldGroup("grpAudioDeviceSetting", p0);
    lblAudioDevice = Named<QLabel>("lblAudioDevice", grpAudioDeviceSetting);
    cmbAudioDevice = Named<QComboBox>("cmbAudioDevice", grpAudioDeviceSetting);
    lblAudioInput = Named<QLabel>("lblAudioInput", grpAudioDeviceSetting);
    cmbAudioInput = Named<QComboBox>("cmbAudioInput", grpAudioDeviceSetting);
    auto* audioForm = new QFormLayout(grpAudioDeviceSetting);
    audioForm->addRow(lblAudioDevice, cmbAudioDevice);
    audioForm->addRow(lblAudioInput, cmbAudioInput);

    GroupBoxVideoInput = BoldGroup("GroupBoxVideoInput", p0);
    lblVideoInput = Named<QLabel>("lblVideoInput", GroupBoxVideoInput);
    cmbVideoInput = Named<QComboBox>("cmbVideoInput", GroupBoxVideoInput);
    lblVideoSubType = Named<QLabel>("lblVideoSubType", GroupBoxVideoInput);
    cmbVideoSubType = Named<QComboBox>("cmbVideoSubType", GroupBoxVideoInput);
    lblVideoInputSize = Named<QLabel>("lblVideoInputSize", GroupBoxVideoInput);
    cmbVideoInputSize = Named<QComboBox>("cmbVideoInputSize", GroupBoxVideoInput);
    lblAnalogVideoStandard = Named<QLabel>("lblAnalogVideoStandard", GroupBoxVideoInput);
    cmbAnalogVideoStandard = Named<QComboBox>("cmbAnalogVideoStandard", GroupBoxVideoInput);
    auto* inputGrid = new QGridLayout(GroupBoxVideoInput);
    inputGrid->addWidget(lblVideoInput, 0, 0);
    inputGrid->addWidget(cmbVideoInput, 0, 1);
    inputGrid->addWidget(lblVideoSubType, 0, 2);
    inputGrid->addWidget(cmbVideoSubType, 0, 3);
    inputGrid->addWidget(lblVideoInputSize, 1, 0);
    inputGrid->addWidget(cmbVideoInputSize, 1, 1);
    inputGrid->addWidget(lblAnalogVideoStandard, 1, 2);
    inputGrid->addWidget(cmbAnalogVideoStandard, 1, 3);

    GroupBoxVideoFrameRate = BoldGroup("GroupBoxVideoFrameRate", p0);
    lblFrameRate = Named<QLabel>("lblFrameRate", GroupBoxVideoFrameRate);
    txtFrameRate = Named<QLineEdit>("txtFrameRate", GroupBoxVideoFrameRate);
    auto* rateRow = new QHBoxLayout(GroupBoxVideoFrameRate);
    rateRow->addWidget(lblFrameRate);
    rateRow->addWidget(txtFrameRate);

    // Each bar has ticks every 900 units. Its label reads 80% until LoadDeviceSettings computes
    // the real text.
    auto makeBar = [](QGroupBox* box, QSlider*& bar, QLabel*& label, const char* barName,
                      const char* labelName, SettingRange range) {
        bar = Named<QSlider>(barName, box);
        bar->setOrientation(Qt::Horizontal);
        bar->setRange(range.minimum, range.maximum);
        bar->setTickInterval(900);
        bar->setTickPosition(QSlider::TicksBothSides);
        label = Named<QLabel>(labelName, box);
        label->setText(QStringLiteral("80%"));
        label->setMinimumWidth(40);
        auto* row = new QHBoxLayout(box);
        row->addWidget(bar);
        row->addWidget(label);
    };
    GroupBoxAudiolnputLevel = BoldGroup("GroupBoxAudiolnputLevel", p0);
    makeBar(GroupBoxAudiolnputLevel, trkAudioInputLevel, txtAudioInputLevel, "trkAudioInputLevel",
            "txtAudioInputLevel", AudioInputLevelRange);
    GroupBoxAudioInputBalance = BoldGroup("GroupBoxAudioInputBalance", p0);
    makeBar(GroupBoxAudioInputBalance, trkAudioInputBalance, txtAudioInputBalance,
            "trkAudioInputBalance", "txtAudioInputBalance", AudioInputBalanceRange);

    GroupBoxOtherSetting = BoldGroup("GroupBoxOtherSetting", p0);
    btnVideoSetting = Named<QPushButton>("btnVideoSetting", GroupBoxOtherSetting);
    btnStreamSetting = Named<QPushButton>("btnStreamSetting", GroupBoxOtherSetting);
    btnDeviceSetting = Named<QPushButton>("btnDeviceSetting", GroupBoxOtherSetting);
    btnCameraSetting = Named<QPushButton>("btnCameraSetting", GroupBoxOtherSetting);
    auto* otherRow = new QHBoxLayout(GroupBoxOtherSetting);
    for (QPushButton* b : {btnVideoSetting, btnStreamSetting, btnDeviceSetting, btnCameraSetting})
        otherRow->addWidget(b);

    auto* page0 = new QGridLayout(p0);
    page0->addWidget(grpVideoDeviceSetting, 0, 0);
    // The audio group spans two rows, beside both the video device group and the frame rate.
    page0->addWidget(grpAudioDeviceSetting, 0, 1, 2, 1);
    page0->addWidget(GroupBoxVideoFrameRate, 1, 0);
    page0->addWidget(GroupBoxVideoInput, 2, 0, 1, 2);
    page0->addWidget(GroupBoxAudiolnputLevel, 3, 0);
    page0->addWidget(GroupBoxAudioInputBalance, 3, 1);
    page0->addWidget(GroupBoxOtherSetting, 4, 0, 1, 2);

    // ---- Page 1 ----
    QWidget* p1 = tabTVTuner;
    rdgInputType = BoldGroup("rdgInputType", p1);
    RadioButtonCable = Named<QRadioButton>("RadioButtonCable", rdgInputType);
    RadioButtonAntenna = Named<QRadioButton>("RadioButtonAntenna", rdgInputType);
    auto* typeRow = new QHBoxLayout(rdgInputType);
    typeRow->addWidget(RadioButtonCable);
    typeRow->addWidget(RadioButtonAntenna);
    GroupBoxCountryCode = BoldGroup("GroupBoxCountryCode", p1);
    txtCountryCode = Named<QLineEdit>("txtCountryCode", GroupBoxCountryCode);
    (new QHBoxLayout(GroupBoxCountryCode))->addWidget(txtCountryCode);
    grpFrequencyOverrides = BoldGroup("grpFrequencyOverrides", p1);
    chkEnableFrequencyOverride =
        Named<QCheckBox>("chkEnableFrequencyOverride", grpFrequencyOverrides);
    lblChannel = Named<QLabel>("lblChannel", grpFrequencyOverrides);
    txtChannel = Named<QLineEdit>("txtChannel", grpFrequencyOverrides);
    lblFrequency = Named<QLabel>("lblFrequency", grpFrequencyOverrides);
    txtFrequency = Named<QLineEdit>("txtFrequency", grpFrequencyOverrides);
    btnApplyOverride = Named<QPushButton>("btnApplyOverride", grpFrequencyOverrides);
    btnClearOverride = Named<QPushButton>("btnClearOverride", grpFrequencyOverrides);
    auto* overrideGrid = new QGridLayout(grpFrequencyOverrides);
    overrideGrid->addWidget(chkEnableFrequencyOverride, 0, 0, 1, 3);
    overrideGrid->addWidget(lblChannel, 1, 0);
    overrideGrid->addWidget(txtChannel, 1, 1);
    overrideGrid->addWidget(btnApplyOverride, 1, 2);
    overrideGrid->addWidget(lblFrequency, 2, 0);
    overrideGrid->addWidget(txtFrequency, 2, 1);
    overrideGrid->addWidget(btnClearOverride, 2, 2);
    btnScan = Named<QPushButton>("btnScan", p1);
    QFont bold = btnScan->font();
    bold.setBold(true);
    btnScan->setFont(bold);
    lstChannels = Named<QListWidget>("lstChannels", p1);
    lblChannelInfo = Named<QLabel>("lblChannelInfo", p1);
    // The channel list takes the page's height beside the tuner's settings.
    auto* tunerColumn = new QVBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(rdgInputType), static_cast<QWidget*>(GroupBoxCountryCode),
          static_cast<QWidget*>(grpFrequencyOverrides), static_cast<QWidget*>(btnScan)})
        tunerColumn->addWidget(w);
    tunerColumn->addStretch();
    auto* tunerRow = new QHBoxLayout;
    tunerRow->addLayout(tunerColumn);
    // The stretch factor 1 gives the list every pixel of width the tuner column leaves free.
    tunerRow->addWidget(lstChannels, 1);
    auto* page1 = new QVBoxLayout(p1);
    page1->addLayout(tunerRow, 1);
    page1->addWidget(lblChannelInfo);

    // ---- Buttons ----
    pnlButton = Named<QWidget>("pnlButton", this);
    // The button strip keeps a height of 46 whatever the language.
    pnlButton->setFixedHeight(46);
    btnOK = Named<QPushButton>("btnOK", pnlButton);
    btnOK->setDefault(true);
    btnCancel = Named<QPushButton>("btnCancel", pnlButton);
    pnlButton->setLayout(ButtonRow({btnOK, btnCancel}));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pageDeviceSetting);
    outer->addWidget(pnlButton);

    // Long device names give way to the captions beside them: a list shows what fits and
    // opens wide enough for the whole name.
    for (QComboBox* c : findChildren<QComboBox*>()) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(8);
    }
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on user choices, so filling the device lists does not run the device
    // change handlers.
    connect(cmbVideoDevice, &QComboBox::activated, this, &TfrmDeviceSetting::cmbVideoDeviceChange);
    connect(cmbAudioDevice, &QComboBox::activated, this, &TfrmDeviceSetting::cmbAudioDeviceChange);
    // valueChanged also fires on setValue, so the percent labels follow values set by
    // LoadDeviceSettings and by a device change.
    connect(trkAudioInputLevel, &QSlider::valueChanged, this,
            &TfrmDeviceSetting::trkAudioInputLevelChange);
    connect(trkAudioInputBalance, &QSlider::valueChanged, this,
            &TfrmDeviceSetting::trkAudioInputBalanceChange);
    connect(btnApplyOverride, &QPushButton::clicked, this,
            &TfrmDeviceSetting::btnApplyOverrideClick);
    connect(btnClearOverride, &QPushButton::clicked, this,
            &TfrmDeviceSetting::btnClearOverrideClick);
    connect(btnScan, &QPushButton::clicked, this, &TfrmDeviceSetting::btnScanClick);
    connect(btnDeviceSetting, &QPushButton::clicked, this,
            &TfrmDeviceSetting::btnDeviceSettingClick);
    connect(btnStreamSetting, &QPushButton::clicked, this,
            &TfrmDeviceSetting::btnStreamSettingClick);
    connect(btnCameraSetting, &QPushButton::clicked, this,
            &TfrmDeviceSetting::btnCameraSettingClick);
    connect(btnVideoSetting, &QPushButton::clicked, this, &TfrmDeviceSetting::btnVideoSettingClick);
    connect(lstChannels, &QListWidget::itemActivated, this,
            &TfrmDeviceSetting::lstChannelsActivated);
    // The list's key presses go through eventFilter first, so Enter can tune a channel.
    lstChannels->installEventFilter(this);
    // The frame rate box takes decimal numbers in the user's locale; the tuner boxes take whole
    // numbers only.
    InstallEditFilter(txtFrameRate, [](const QString& t) { return parseFloat(t, nullptr); });
    for (QLineEdit* edit : {txtCountryCode, txtChannel, txtFrequency})
        InstallWholeNumberFilter(edit);
}

void TfrmDeviceSetting::FormCreate() {
    // Outside TV mode, the tuner page is hidden.
    pageDeviceSetting->setTabVisible(1, GlobalVars.Mode == Mode::TV);
    LoadCaptions();
    // The channel list is seen only in the TV mode; the other modes keep the designed size.
    if (GlobalVars.Mode == Mode::TV)
        lstChannels->setMinimumWidth(ChannelListMinimumWidth());
    // The designed size, or what the captions of a longer language need.
    FixDialogSize(this, QSize(544, 473));
    // Scan reports reach the dialog from here on, until DetachEvents.
    AttachEvents();
    lblChannelInfo->clear();
}

// Wide enough for the longest line a channel report makes (the highest channel of the
// longest plan, overridden, at a carrier with as many digits as any below 1 GHz) beside a
// vertical scroll bar, in the list's own font.
int TfrmDeviceSetting::ChannelListMinimumWidth() const {
    TTVChannelInfo widest;
    widest.Channel = 125;
    widest.SignalLocked = true;
    widest.VideoFrequency = widest.OverrideFrequency = 888888888;
    // The overridden line that is not locked is measured too, since either message may be the
    // longer one in a given language.
    TTVChannelInfo lost = widest;
    lost.SignalLocked = false;
    const QFontMetrics metrics = lstChannels->fontMetrics();
    const int text = qMax(metrics.horizontalAdvance(ChannelLine(widest)),
                          metrics.horizontalAdvance(ChannelLine(lost)));
    QStyle* style = lstChannels->style();
    // An item's text stands inside the focus frame's margin on either side.
    const int itemMargin =
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lstChannels) + 1);
    return text + itemMargin + 2 * lstChannels->frameWidth() +
           style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lstChannels) +
           metrics.averageCharWidth();
}

void TfrmDeviceSetting::AttachEvents() {
    // The connections are kept so that DetachEvents removes exactly these and no others.
    FEvents << connect(VideoGrabber, &CaptureEngine::OnTVChannelScanStarted, this,
                       &TfrmDeviceSetting::VideoGrabberTVChannelScanStarted)
            << connect(VideoGrabber, &CaptureEngine::OnTVChannelScanCompleted, this,
                       &TfrmDeviceSetting::VideoGrabberTVChannelScanCompleted)
            << connect(VideoGrabber, &CaptureEngine::OnTVChannelSelected, this,
                       &TfrmDeviceSetting::VideoGrabberTVChannelSelected);
}

void TfrmDeviceSetting::DetachEvents() {
    for (const QMetaObject::Connection& c : FEvents)
        disconnect(c);
    // Once cleared, a second call (apply, then the destructor) has nothing left to disconnect.
    FEvents.clear();
}

void TfrmDeviceSetting::LoadCaptions() {
    setWindowTitle(IDS_DEVICESETTING_TITLE);
    pageDeviceSetting->setTabText(0, IDS_DEVICESETTING_GENERAL_CAPTION);
    pageDeviceSetting->setTabText(1, IDS_DEVICESETTING_TVTUNER_CAPTION);
    btnOK->setText(IDS_DEVICESETTING_BUTTON_OK);
    btnCancel->setText(IDS_DEVICESETTING_BUTTON_CANCEL);
    lblVideoDevice->setText(IDS_DEVICESETTING_GENERAL_LABEL_VIDEODEVICE);
    lblFrameRate->setText(IDS_DEVICESETTING_GENERAL_LABEL_FRAMERATE);
    lblVideoInput->setText(IDS_DEVICESETTING_GENERAL_LABEL_VIDEOINPUT);
    lblAnalogVideoStandard->setText(IDS_DEVICESETTING_GENERAL_LABEL_ANOLOGVIDEOSTANDARD);
    lblVideoInputSize->setText(IDS_DEVICESETTING_GENERAL_LABEL_VIDEOINPUTSIZE);
    lblAudioDevice->setText(IDS_DEVICESETTING_GENERAL_LABEL_AUDIODEVICE);
    lblAudioInput->setText(IDS_DEVICESETTING_GENERAL_LABEL_AUDIOINPUT);
    GroupBoxAudiolnputLevel->setTitle(IDS_DEVICESETTING_GENERAL_LABEL_AUDIOINPUTLEVEL);
    GroupBoxAudioInputBalance->setTitle(IDS_DEVICESETTING_GENERAL_LABEL_AUDIOINPUTBALANCE);
    lblVideoSubType->setText(IDS_DEVICESETTING_GENERAL_LABEL_VIDEOSUBTYPE);
    btnDeviceSetting->setText(IDS_DEVICESETTING_GENERAL_BUTTON_DEVICEPROPERTY);
    btnCameraSetting->setText(IDS_DEVICESETTING_GENERAL_BUTTON_CAMERAPROPERTY);
    btnVideoSetting->setText(IDS_DEVICESETTING_GENERAL_BUTTON_VIDEOSETTING);
    btnStreamSetting->setText(IDS_DEVICESETTING_GENERAL_BUTTON_STREAMSETTING);
    grpVideoDeviceSetting->setTitle(IDS_DEVICESETTING_GENERAL_GROUP_VIDEODEVICESETTING);
    grpAudioDeviceSetting->setTitle(IDS_DEVICESETTING_GENERAL_GROUP_AUDIODEVICESETTING);
    GroupBoxCountryCode->setTitle(IDS_DEVICESETTING_TVTUNER_LABEL_COUNTRYCODE);
    lblChannel->setText(IDS_DEVICESETTING_TVTUNER_LABEL_CHANNEL);
    lblFrequency->setText(IDS_DEVICESETTING_TVTUNER_LABEL_FREQUENCY);
    lblChannelInfo->clear();
    // The scan button's caption follows FScanning, so reloading captions keeps the action the
    // button will take.
    btnScan->setText(FScanning ? IDS_DEVICESETTING_TVTUNER_BUTTON_STOPSCAN
                               : IDS_DEVICESETTING_TVTUNER_BUTTON_STARTSCAN);
    btnApplyOverride->setText(IDS_DEVICESETTING_TVTUNER_BUTTON_APPLY);
    btnClearOverride->setText(IDS_DEVICESETTING_TVTUNER_BUTTON_CLEAR);
    grpFrequencyOverrides->setTitle(IDS_DEVICESETTING_TVTUNER_GROUP_FREQUENCYOVERRIDE);
    rdgInputType->setTitle(IDS_DEVICESETTING_TVTUNER_GROUP_TVINPUTTYPE);
    RadioButtonCable->setText(IDS_DEVICESETTING_TVTUNER_GROUP_TVINPUTTYPE_0);
    RadioButtonAntenna->setText(IDS_DEVICESETTING_TVTUNER_GROUP_TVINPUTTYPE_1);
    chkEnableFrequencyOverride->setText(IDS_DEVICESETTING_TVTUNER_CHECK_FREQUENCYOVERRIDE);
    GroupBoxVideoInput->setTitle(IDS_DEVICE_SETTINGS_VIDEO_INPUT_SETTINGS);
    GroupBoxVideoFrameRate->setTitle(IDS_DEVICE_SETTINGS_VIDEO_FRAME_RATE);
    GroupBoxOtherSetting->setTitle(IDS_DEVICE_SETTINGS_OTHER_SETTINGS);
}

void TfrmDeviceSetting::FillVideoLists() {
    // Each list is filled from the engine with the engine's current index selected.
    fill(cmbVideoInput, VideoGrabber->VideoInputs(), VideoGrabber->VideoInput());
    fillWithDefault(cmbVideoInputSize, VideoGrabber->VideoSizes(), VideoGrabber->VideoSizeIndex());
    fillWithDefault(cmbVideoSubType, VideoGrabber->VideoSubtypes(), VideoGrabber->VideoSubtype());
    fill(cmbAnalogVideoStandard, VideoGrabber->AnalogVideoStandards(),
         VideoGrabber->AnalogVideoStandard());
}

void TfrmDeviceSetting::FillAudioInputs() {
    const QStringList inputs = VideoGrabber->AudioInputs();
    if (inputs.isEmpty()) {
        // Nothing to choose: shown as none, and left alone on close.
        fill(cmbAudioInput, {IDS_DEVICESETTING_GENERAL_COMBO_AUDIOINPUT_NONE}, 0);
        cmbAudioInput->setEnabled(false);
    } else {
        fill(cmbAudioInput, inputs, VideoGrabber->AudioInput());
        cmbAudioInput->setEnabled(true);
    }
}

void TfrmDeviceSetting::LoadDeviceSettings() {
    // Everything is cleared first; a mode that is not a capture mode leaves the dialog empty.
    for (QComboBox* c : {cmbVideoDevice, cmbAudioDevice, cmbAudioInput, cmbVideoInput,
                         cmbVideoSubType, cmbVideoInputSize, cmbAnalogVideoStandard})
        c->clear();
    txtFrameRate->clear();
    const Mode mode = GlobalVars.Mode;
    if (!IsCaptureMode(mode))
        return;
    ModeState& state = GlobalVars.State(mode);

    // Video.
    const QStringList& videos = state.VideoList;
    if (videos.isEmpty()) {
        // Every widget in the group is disabled, so ApplyGeneralPage does not write the
        // placeholder entries.
        for (QWidget* w : grpVideoDeviceSetting->findChildren<QWidget*>())
            w->setEnabled(false);
        fill(cmbVideoDevice, {IDS_DEVICESETTING_GENERAL_COMBO_VIDEODEVICE_NONE}, 0);
        fill(cmbVideoInput, {IDS_DEVICESETTING_GENERAL_COMBO_VIDEOINPUT_NONE}, 0);
        fill(cmbAnalogVideoStandard, {IDS_DEVICESETTING_GENERAL_COMBO_ANALOGVIDEOSTANDARD_NONE}, 0);
        fill(cmbVideoInputSize, {IDS_DEVICESETTING_GENERAL_COMBO_VIDEOINPUTSIZE_NONE}, 0);
        fill(cmbVideoSubType, {IDS_DEVICESETTING_GENERAL_COMBO_VIDEOSUBTYPE_NONE}, 0);
    } else {
        for (QWidget* w : grpVideoDeviceSetting->findChildren<QWidget*>())
            w->setEnabled(true);
        fill(cmbVideoDevice, videos, state.VideoDevice);
        // The state's index selects the entry, and the engine is given the device whose name that
        // entry shows.
        VideoGrabber->setVideoDevice(VideoGrabber->VideoDeviceIndex(cmbVideoDevice->currentText()));
        // The device is selected first, so what is enabled belongs to it.
        if (mode != Mode::DV) {
            btnStreamSetting->setEnabled(!VideoGrabber->IsDVCamcorder());
            btnCameraSetting->setEnabled(VideoGrabber->HasCameraControls());
            btnVideoSetting->setEnabled(VideoGrabber->HasVideoQualityControls());
            cmbAnalogVideoStandard->setEnabled(VideoGrabber->HasAnalogVideoDecoder());
            cmbVideoInput->setEnabled(VideoGrabber->HasVideoInputs());
            // Two decimals in the user's locale, the same form parseFloat reads back.
            txtFrameRate->setText(QLocale().toString(VideoGrabber->CurrentFrameRate(), 'f', 2));
        }
        FillVideoLists();
    }

    // Audio.
    const QStringList& audios = state.AudioList;
    if (audios.isEmpty()) {
        for (QWidget* w : grpAudioDeviceSetting->findChildren<QWidget*>())
            w->setEnabled(false);
        fill(cmbAudioDevice, {IDS_DEVICESETTING_GENERAL_COMBO_AUDIODEVICE_NONE}, 0);
        fill(cmbAudioInput, {IDS_DEVICESETTING_GENERAL_COMBO_AUDIOINPUT_NONE}, 0);
    } else {
        for (QWidget* w : grpAudioDeviceSetting->findChildren<QWidget*>())
            w->setEnabled(true);
        fill(cmbAudioDevice, audios, state.AudioDevice);
        VideoGrabber->setAudioDevice(VideoGrabber->AudioDeviceIndex(cmbAudioDevice->currentText()));
        // Audio inputs come from the engine after it has switched to the shown audio device.
        FillAudioInputs();
    }
    trkAudioInputLevel->setValue(VideoGrabber->AudioInputLevel());
    trkAudioInputBalance->setValue(VideoGrabber->AudioInputBalance());
    // setValue emits nothing when a bar already holds the value, so the labels are computed here
    // explicitly.
    trkAudioInputLevelChange();
    trkAudioInputBalanceChange();

    // TV tuner.
    if (mode == Mode::TV) {
        // From now on ApplyTVTunerPage writes the tuner page.
        FTunerPageLoaded = true;
        // Input type 0 checks Cable and 1 checks Antenna.
        RadioButtonCable->setChecked(VideoGrabber->TVInputType() == 0);
        RadioButtonAntenna->setChecked(VideoGrabber->TVInputType() == 1);
        txtCountryCode->setText(QString::number(VideoGrabber->TVCountryCode()));
        txtChannel->setText(QString::number(VideoGrabber->TVChannel()));
        // The frequency box reads 0 until a channel report fills it.
        txtFrequency->setText(QStringLiteral("0"));
        chkEnableFrequencyOverride->setChecked(VideoGrabber->TVUseFrequencyOverrides());
    }
}

// ---- Live changes ----

void TfrmDeviceSetting::cmbVideoDeviceChange() {
    VideoGrabber->setVideoDevice(VideoGrabber->VideoDeviceIndex(cmbVideoDevice->currentText()));
    QThread::msleep(20); // the device settles before its lists are read
    // The lists of the newly chosen device, each with the engine's current entry selected.
    fill(cmbAnalogVideoStandard, VideoGrabber->AnalogVideoStandards(),
         VideoGrabber->AnalogVideoStandard());
    fillWithDefault(cmbVideoInputSize, VideoGrabber->VideoSizes(), VideoGrabber->VideoSizeIndex());
    fillWithDefault(cmbVideoSubType, VideoGrabber->VideoSubtypes(), VideoGrabber->VideoSubtype());
    fill(cmbVideoInput, VideoGrabber->VideoInputs(), VideoGrabber->VideoInput());
}

void TfrmDeviceSetting::cmbAudioDeviceChange() {
    VideoGrabber->setAudioDevice(VideoGrabber->AudioDeviceIndex(cmbAudioDevice->currentText()));
    // Same pause as for the video device before the audio inputs are read.
    QThread::msleep(20);
    FillAudioInputs();
    // The bars take the new device's values; their change handlers update the labels when a value
    // differs.
    trkAudioInputLevel->setValue(VideoGrabber->AudioInputLevel());
    trkAudioInputBalance->setValue(VideoGrabber->AudioInputBalance());
}

void TfrmDeviceSetting::trkAudioInputLevelChange() {
    // position / divisor * 100, rounded. With a divisor of 65535, a position of 52428 reads 80%.
    txtAudioInputLevel->setText(
        RoundedPercentText(trkAudioInputLevel->value(), AudioInputLevelRange.maximum));
}

void TfrmDeviceSetting::trkAudioInputBalanceChange() {
    // RoundedPercentText keeps the sign, so a position left of the centre reads as a negative
    // percentage.
    txtAudioInputBalance->setText(
        RoundedPercentText(trkAudioInputBalance->value(), AudioInputLevelRange.maximum));
}

// ---- Applying ----

void TfrmDeviceSetting::ApplyDeviceSettings() {
    // Events are detached before the scan is stopped, so no report from here on changes the dialog
    // or tunes a channel chosen during the scan.
    DetachEvents();
    // The scan's findings go with the dialog; the tuner returns to its channel.
    if (VideoGrabber->IsTVChannelScanning())
        VideoGrabber->StopTVChannelScan();
    // Pages are applied in tab order: general first, then the tuner.
    for (int i = 0; i < pageDeviceSetting->count(); ++i)
        ApplyPage(i);
}

void TfrmDeviceSetting::ApplyPage(int index) {
    if (index == 0)
        ApplyGeneralPage();
    else if (index == 1)
        ApplyTVTunerPage();
}

void TfrmDeviceSetting::ApplyGeneralPage() {
    const Mode mode = GlobalVars.Mode;
    if (!IsCaptureMode(mode))
        return;
    ModeState& state = GlobalVars.State(mode);
    // Only enabled lists are written. A list disabled for lack of a device or feature keeps the
    // engine's current setting.
    if (cmbVideoDevice->isEnabled()) {
        // The global state keeps the list position; the engine gets the device found by the
        // entry's name.
        state.VideoDevice = cmbVideoDevice->currentIndex();
        VideoGrabber->setVideoDevice(VideoGrabber->VideoDeviceIndex(cmbVideoDevice->currentText()));
    }
    if (cmbAudioDevice->isEnabled()) {
        state.AudioDevice = cmbAudioDevice->currentIndex();
        VideoGrabber->setAudioDevice(VideoGrabber->AudioDeviceIndex(cmbAudioDevice->currentText()));
    }
    if (cmbVideoInput->isEnabled())
        VideoGrabber->setVideoInput(cmbVideoInput->currentIndex());
    if (cmbVideoSubType->isEnabled())
        VideoGrabber->setVideoSubtype(cmbVideoSubType->currentIndex());
    if (cmbVideoInputSize->isEnabled())
        VideoGrabber->setVideoSizeIndex(cmbVideoInputSize->currentIndex());
    if (cmbAnalogVideoStandard->isEnabled())
        VideoGrabber->setAnalogVideoStandard(cmbAnalogVideoStandard->currentIndex());
    if (cmbAudioInput->isEnabled())
        VideoGrabber->setAudioInput(cmbAudioInput->currentIndex());
    double rate = 0;
    // An empty or unparsable rate leaves the engine's frame rate unchanged.
    if (parseFloat(txtFrameRate->text(), &rate))
        VideoGrabber->setFrameRate(rate);
    // Both bars are always written, even when the audio group is disabled.
    VideoGrabber->setAudioInputLevel(trkAudioInputLevel->value());
    VideoGrabber->setAudioInputBalance(trkAudioInputBalance->value());
}

void TfrmDeviceSetting::ApplyTVTunerPage() {
    // A page that was never filled holds no choice of the user's: the tuner of another mode
    // keeps its settings, the override switch included.
    if (!FTunerPageLoaded)
        return;
    ApplyShownRegion();
    // The channel edit holds the channel the user chose: scan reports only fill the list.
    const int channel = WholeNumberIn(txtChannel, -1);
    // -1 stands for an edit that holds no number; a typed -1 is also treated as no channel.
    if (channel != -1)
        VideoGrabber->setTVChannel(channel);
    // Overrides are kept by their own Apply button only: the frequency edit also shows what
    // the last report tuned, which is no frequency the user set.
    VideoGrabber->setTVUseFrequencyOverrides(chkEnableFrequencyOverride->isChecked());
    // Capture.ini keeps the current channel's override.
    GlobalVars.TVFrequency = qMax(0, VideoGrabber->TVFrequencyOverride(VideoGrabber->TVChannel()));
}

// ---- TV tuner page ----

// Overrides are kept per country code and input type, and a scan runs over their plan: the
// tuner takes the ones the page shows first, typed or not yet applied.
void TfrmDeviceSetting::ApplyShownRegion() {
    // 0 is Cable and 1 is Antenna. With neither radio checked, the type is -1 and the engine's
    // input type stays as it is.
    const int type = RadioButtonCable->isChecked() ? 0 : RadioButtonAntenna->isChecked() ? 1 : -1;
    if (type != -1 && type != VideoGrabber->TVInputType())
        VideoGrabber->setTVInputType(type);
    const int country = WholeNumberIn(txtCountryCode, -1);
    // A negative or unparsable country code leaves the engine's code as it is.
    if (country >= 0 && country != VideoGrabber->TVCountryCode())
        VideoGrabber->setTVCountryCode(country);
}

void TfrmDeviceSetting::btnApplyOverrideClick() {
    const int channel = WholeNumberIn(txtChannel, -1);
    const int frequency = WholeNumberIn(txtFrequency, -1);
    // Both edits must hold numbers; otherwise the click does nothing.
    if (channel == -1 || frequency == -1)
        return;
    // The region is set first, so the override is stored under the region the page shows.
    ApplyShownRegion();
    VideoGrabber->SetTVFrequencyOverride(channel, frequency);
}

void TfrmDeviceSetting::btnClearOverrideClick() {
    ApplyShownRegion();
    // Clears the overrides of the region just applied.
    VideoGrabber->ClearTVFrequencyOverrides();
}

void TfrmDeviceSetting::btnScanClick() {
    if (FScanning) {
        FScanning = false;
        btnScan->setText(IDS_DEVICESETTING_TVTUNER_BUTTON_STARTSCAN);
        VideoGrabber->StopTVChannelScan();
    } else {
        // The scan covers the plan and the overrides the page shows.
        ApplyShownRegion();
        // The scan uses the override switch the page shows, not the one last applied.
        if (chkEnableFrequencyOverride->isChecked() != VideoGrabber->TVUseFrequencyOverrides())
            VideoGrabber->setTVUseFrequencyOverrides(chkEnableFrequencyOverride->isChecked());
        VideoGrabber->StartTVChannelScan();
        FScanning = true;
        btnScan->setText(IDS_DEVICESETTING_TVTUNER_BUTTON_STOPSCAN);
    }
}

void TfrmDeviceSetting::VideoGrabberTVChannelScanStarted(int MinChannel, int MaxChannel) {
    // The info line shows the range the engine is about to scan.
    lblChannelInfo->setText(FormatText(IDS_DEVICESETTING_TVTUNER_LABEL_CHANNELINFO,
                                       {QString::number(MinChannel), QString::number(MaxChannel)}));
}

void TfrmDeviceSetting::VideoGrabberTVChannelScanCompleted() {
    lblChannelInfo->setText(MSG_DEVICESETTING_TVTUNER_SCANCOMPELETED);
    // A channel chosen in the list during the scan is tuned now. The slot is reset to -1 first, so
    // it is tuned only once even if tuning reports back into the dialog.
    if (FPendingChannel != -1) {
        const int channel = FPendingChannel;
        FPendingChannel = -1;
        VideoGrabber->setTVChannel(channel);
    }
}

void TfrmDeviceSetting::VideoGrabberTVChannelSelected(const TTVChannelInfo& ChannelInfo) {
    // The list owns the new item, and UserRole holds its channel number for activation.
    auto* line = new QListWidgetItem(ChannelLine(ChannelInfo), lstChannels);
    line->setData(Qt::UserRole, ChannelInfo.Channel);
    lstChannels->scrollToBottom();
    // A scan's reports only list what it finds. The edits keep the channel the user chose,
    // which closing the dialog tunes, and the frequency the user set for an override.
    if (VideoGrabber->IsTVChannelScanning())
        return;
    txtChannel->setText(QString::number(ChannelInfo.Channel));
    // The override frequency is shown when set, and the carrier frequency otherwise.
    txtFrequency->setText(QString::number(ChannelInfo.OverrideFrequency != -1
                                              ? ChannelInfo.OverrideFrequency
                                              : ChannelInfo.VideoFrequency));
}

void TfrmDeviceSetting::lstChannelsActivated(QListWidgetItem* item) {
    bool isChannel = false;
    // A null item, or one without a numeric channel, does nothing.
    const int channel = item ? item->data(Qt::UserRole).toInt(&isChannel) : 0;
    if (!isChannel)
        return;
    txtChannel->setText(QString::number(channel));
    if (VideoGrabber->IsTVChannelScanning()) {
        // The tuner takes no channel while it scans: the scan stops, and the channel is
        // tuned once it has ended.
        FPendingChannel = channel;
        // The button goes back to Start only if it was showing Stop.
        if (FScanning) {
            FScanning = false;
            btnScan->setText(IDS_DEVICESETTING_TVTUNER_BUTTON_STARTSCAN);
        }
        VideoGrabber->StopTVChannelScan();
        return;
    }
    VideoGrabber->setTVChannel(channel);
}

bool TfrmDeviceSetting::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstChannels && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter tunes only when a line is current; otherwise it reaches the dialog as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && lstChannels->currentItem()) {
            // Enter on a line tunes its channel; it does not also press the default button.
            lstChannelsActivated(lstChannels->currentItem());
            return true;
        }
    }
    // Every other event takes the base class's path.
    return QDialog::eventFilter(watched, event);
}

// ---- Property pages and sub-dialogs ----

void TfrmDeviceSetting::btnDeviceSettingClick() {
    // The page lives on the stack, so it is destroyed as soon as showModal returns.
    DeviceControlsPage page(VideoGrabber, this);
    showModal(&page);
}

void TfrmDeviceSetting::btnStreamSettingClick() {
    if (VideoGrabber->IsDVCamcorder())
        return; // a camcorder's stream has the one format DV has
    // Same pattern: the page is closed and destroyed before the lists below are refilled.
    StreamFormatPage page(VideoGrabber, this);
    showModal(&page);
    // The page changed the format live; the lists here follow it.
    fillWithDefault(cmbVideoInputSize, VideoGrabber->VideoSizes(), VideoGrabber->VideoSizeIndex());
    fillWithDefault(cmbVideoSubType, VideoGrabber->VideoSubtypes(), VideoGrabber->VideoSubtype());
    // The rate is shown again in the same locale form LoadDeviceSettings uses.
    txtFrameRate->setText(QLocale().toString(VideoGrabber->CurrentFrameRate(), 'f', 2));
}

void TfrmDeviceSetting::btnCameraSettingClick() {
    // The camera and video quality dialogs each get a fresh load from the engine every time they
    // open.
    TfrmCameraControl dialog(VideoGrabber, this);
    showModal(&dialog);
}

void TfrmDeviceSetting::btnVideoSettingClick() {
    TfrmVideoQuality dialog(VideoGrabber, this);
    showModal(&dialog);
}
