/*
 * Builds the settings page for the recording's container and codecs: container type, which streams
 * to compress, when to compress, the AVI encoder lists, the H.264 quality slider and the audio
 * format. LoadSettings fills the controls from CaptureSettings under the m_loading guard, and
 * ApplyPage writes them back. Codec choices and edited encoder properties skip ApplyPage and go
 * straight into the engine's settings. EnableCodecControls derives which controls apply from the
 * checked container. The ASF and encoder-property dialogs come from callbacks given to the
 * constructor; each may be empty.
 */
#include "dialogs/setting/SettingCodecPage.h"

#include "dialogs/DialogParts.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/capture/output/AudioFormatNames.h"
#include "platform/capture/output/Containers.h"
#include "platform/capture/output/EncoderChain.h"
#include "platform/capture/output/EncoderRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Gives an empty name for an index outside the list, such as -1 or a stored compressor past the
// registry's end. EditEncoder treats an empty name as nothing to edit.
QString encoderOf(const QList<EncoderInfo>& list, int index) {
    return index >= 0 && index < list.size() ? list[index].factoryName : QString();
}

} // namespace

// m_grabber is held by reference, so the engine must outlive the page.
SettingCodecPage::SettingCodecPage(CaptureEngine& grabber, const OpenASFSetting& openASFSetting,
                                   const EditEncoderProperties& editEncoderProperties)
    : m_grabber(grabber), m_openASFSetting(openASFSetting),
      m_editEncoderProperties(editEncoderProperties) {
    setObjectName(QStringLiteral("tabCodec"));

    rdgCodecType = Named<QGroupBox>("rdgCodecType");
    auto* typeLayout = new QHBoxLayout(rdgCodecType);
    // The order matters: buttons 0 to 3 stand for AVI, ASF, MP4 and Matroska in LoadSettings and
    // checkedMethod.
    rdgCodecType0 = AddRadio(rdgCodecType, typeLayout, QStringLiteral("rdgCodecType0"));
    rdgCodecType1 = AddRadio(rdgCodecType, typeLayout, QStringLiteral("rdgCodecType1"));
    rdgCodecType2 = AddRadio(rdgCodecType, typeLayout, QStringLiteral("rdgCodecType2"));
    rdgCodecType3 = AddRadio(rdgCodecType, typeLayout, QStringLiteral("rdgCodecType3"));
    btnASFSetting = Named<QPushButton>("btnASFSetting");
    typeLayout->addStretch();
    typeLayout->addWidget(btnASFSetting);

    chkEnaleVideoCompression = Named<QCheckBox>("chkEnaleVideoCompression");
    chkEnableAudioCompression = Named<QCheckBox>("chkEnableAudioCompression");

    rdgCompressionMode = Named<QGroupBox>("rdgCompressionMode");
    auto* modeLayout = new QHBoxLayout(rdgCompressionMode);
    rdgCompressionMode0 = AddRadio(rdgCompressionMode, modeLayout, "rdgCompressionMode0");
    rdgCompressionMode1 = AddRadio(rdgCompressionMode, modeLayout, "rdgCompressionMode1");
    rdgCompressionMode2 = AddRadio(rdgCompressionMode, modeLayout, "rdgCompressionMode2");

    grpAVICodec = Named<QGroupBox>("grpAVICodec");
    lblVideoCodec = Named<QLabel>("lblVideoCodec");
    lblAudioCodec = Named<QLabel>("lblAudioCodec");
    cmbVideoCodec = Named<QComboBox>("cmbVideoCodec");
    cmbAudioCodec = Named<QComboBox>("cmbAudioCodec");
    // Keeps long encoder names from setting the combos' width.
    for (QComboBox* c : {cmbVideoCodec, cmbAudioCodec})
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnVideoCodecSetting = Named<QPushButton>("btnVideoCodecSetting");
    btnAudioCodecSetting = Named<QPushButton>("btnAudioCodecSetting");
    auto* codecs = new QGridLayout(grpAVICodec);
    codecs->addWidget(lblVideoCodec, 0, 0, 1, 2);
    codecs->addWidget(cmbVideoCodec, 1, 0);
    codecs->addWidget(btnVideoCodecSetting, 1, 1);
    codecs->addWidget(lblAudioCodec, 2, 0, 1, 2);
    codecs->addWidget(cmbAudioCodec, 3, 0);
    codecs->addWidget(btnAudioCodecSetting, 3, 1);
    codecs->setColumnStretch(0, 1);

    grpH264Quality = Named<QGroupBox>("grpH264Quality");
    trkH264Quality = new QSlider(Qt::Horizontal);
    trkH264Quality->setObjectName(QStringLiteral("trkH264Quality"));
    trkH264Quality->setRange(H264RateFactorRange.minimum, H264RateFactorRange.maximum);
    // The arrow keys and the wheel follow what the eye sees: right and up for the better
    // picture.
    trkH264Quality->setInvertedAppearance(true);
    trkH264Quality->setInvertedControls(true);
    // PageUp and PageDown move the rate factor by 3; ticks mark every 5.
    trkH264Quality->setPageStep(3);
    trkH264Quality->setTickPosition(QSlider::TicksBelow);
    trkH264Quality->setTickInterval(5);
    lblH264Smaller = Named<QLabel>("lblH264Smaller");
    lblH264Better = Named<QLabel>("lblH264Better");
    auto* quality = new QHBoxLayout(grpH264Quality);
    quality->addWidget(lblH264Smaller);
    quality->addWidget(trkH264Quality, 1);
    quality->addWidget(lblH264Better);

    GroupBoxAudioForma = Named<QGroupBox>("GroupBoxAudioForma");
    lblAudioformat = Named<QLabel>("lblAudioformat");
    cmbAudioFormat = Named<QComboBox>("cmbAudioFormat");
    auto* format = new QHBoxLayout(GroupBoxAudioForma);
    format->addWidget(lblAudioformat);
    format->addWidget(cmbAudioFormat, 1);

    auto* checks = new QHBoxLayout;
    checks->addWidget(chkEnaleVideoCompression);
    checks->addWidget(chkEnableAudioCompression);
    auto* page = new QVBoxLayout(this);
    page->addWidget(rdgCodecType);
    page->addLayout(checks);
    page->addWidget(rdgCompressionMode);
    page->addWidget(grpAVICodec);
    page->addWidget(grpH264Quality);
    page->addWidget(GroupBoxAudioForma);
    page->addStretch();

    // A type click also re-enables controls. The codec combos are not tied to changed because they
    // save to the engine directly.
    for (QRadioButton* b : {rdgCodecType0, rdgCodecType1, rdgCodecType2, rdgCodecType3})
        connect(b, &QRadioButton::clicked, this, &SettingCodecPage::rdgCodecTypeClick);
    for (QCheckBox* c : {chkEnaleVideoCompression, chkEnableAudioCompression})
        connect(c, &QCheckBox::toggled, this, &SettingPage::changed);
    for (QRadioButton* b : {rdgCompressionMode0, rdgCompressionMode1, rdgCompressionMode2})
        connect(b, &QRadioButton::toggled, this, &SettingPage::changed);
    connect(cmbAudioFormat, &QComboBox::currentIndexChanged, this, &SettingPage::changed);
    connect(trkH264Quality, &QSlider::valueChanged, this, &SettingCodecPage::trkH264QualityChange);
    connect(cmbVideoCodec, &QComboBox::currentIndexChanged, this,
            &SettingCodecPage::cmbVideoCodecChange);
    connect(cmbAudioCodec, &QComboBox::currentIndexChanged, this,
            &SettingCodecPage::cmbAudioCodecChange);
    connect(btnVideoCodecSetting, &QPushButton::clicked, this,
            &SettingCodecPage::btnVideoCodecSettingClick);
    connect(btnAudioCodecSetting, &QPushButton::clicked, this,
            &SettingCodecPage::btnAudioCodecSettingClick);
    // An empty callback leaves the button with no effect. The page's window is the parent of
    // whatever it opens.
    connect(btnASFSetting, &QPushButton::clicked, this, [this] {
        if (m_openASFSetting)
            m_openASFSetting(window());
    });
}

QString SettingCodecPage::caption() const {
    return IDS_SETTING_CODEC_CAPTION;
}

// Re-reads every text in the current language, including the tooltip that shows the slider's
// value.
void SettingCodecPage::LoadCaptions() {
    rdgCodecType->setTitle(IDS_SETTING_CODEC_GROUP_CODECTYPE);
    rdgCodecType0->setText(IDS_SETTING_CODEC_GROUP_CODECTYPE_0);
    rdgCodecType1->setText(IDS_SETTING_CODEC_GROUP_CODECTYPE_1);
    rdgCodecType2->setText(IDS_SETTING_CODEC_GROUP_CODECTYPE_2);
    rdgCodecType3->setText(IDS_SETTING_CODEC_GROUP_CODECTYPE_3);
    btnASFSetting->setText(IDS_SETTING_CODEC_BUTTON_ASFSETTING);
    chkEnaleVideoCompression->setText(IDS_SETTING_CODEC_CHECK_ENABLEVIDEOCOMPRESSION);
    chkEnableAudioCompression->setText(IDS_SETTING_CODEC_CHECK_ENABLEAUDIOCOMPRESSION);
    rdgCompressionMode->setTitle(IDS_SETTING_CODEC_GROUP_COMPRESSIONMODE);
    rdgCompressionMode0->setText(IDS_SETTING_CODEC_GROUP_COMPRESSIONMODE_0);
    rdgCompressionMode1->setText(IDS_SETTING_CODEC_GROUP_COMPRESSIONMODE_1);
    rdgCompressionMode2->setText(IDS_SETTING_CODEC_GROUP_COMPRESSIONMODE_2);
    grpAVICodec->setTitle(IDS_SETTING_CODEC_GROUP_AVIMPEG);
    lblVideoCodec->setText(IDS_SETTING_CODEC_LABEL_VIDEOCODEC);
    lblAudioCodec->setText(IDS_SETTING_CODEC_LABEL_AUDIOCODEC);
    btnVideoCodecSetting->setText(IDS_SETTING_CODEC_BUTTON_VIDEOCODECSETTING);
    btnAudioCodecSetting->setText(IDS_SETTING_CODEC_BUTTON_AUDIOCODECSETTING);
    grpH264Quality->setTitle(IDS_SETTING_CODEC_GROUP_H264QUALITY);
    lblH264Smaller->setText(IDS_SETTING_CODEC_LABEL_H264SMALLER);
    lblH264Better->setText(IDS_SETTING_CODEC_LABEL_H264BETTER);
    trkH264Quality->setToolTip(
        FormatText(IDS_SETTING_CODEC_HINT_H264QUALITY, {QString::number(trkH264Quality->value())}));
    GroupBoxAudioForma->setTitle(IDS_SETTING_CODEC_LABEL_AUDIOFORMAT);
    lblAudioformat->setText(IDS_SETTING_CODEC_LABEL_AUDIOFORMAT);
}

void SettingCodecPage::LoadSettings(const CaptureSettings& s) {
    // Filling the lists chooses codecs that the engine has already.
    const QScopedValueRollback loading(m_loading, true);
    cmbVideoCodec->clear();
    for (const EncoderInfo& e : EncoderRegistry::videoEncoders())
        cmbVideoCodec->addItem(e.displayName, e.factoryName);
    // Clearing the list gives index -1, which the guard ignores. An index the list lacks leaves
    // the combo with no current item, and ApplyPage then keeps the stored value.
    cmbVideoCodec->setCurrentIndex(s.VideoCompressor);
    cmbAudioCodec->clear();
    for (const EncoderInfo& e : EncoderRegistry::audioEncoders())
        cmbAudioCodec->addItem(e.displayName, e.factoryName);
    cmbAudioCodec->setCurrentIndex(s.AudioCompressor);

    QStringList formats = AudioFormatNames();
    // The entry named "default" (any case) shows in the user's language. Positions stay aligned
    // with TAudioFormat, since ApplyPage stores the index.
    if (!formats.isEmpty() && formats.first().compare(u"default", Qt::CaseInsensitive) == 0)
        formats.first() = IDS_SETTING_CODEC_COMBO_AUDIOFORMAT_0;
    cmbAudioFormat->clear();
    cmbAudioFormat->addItems(formats);
    cmbAudioFormat->setCurrentIndex(int(s.AudioFormat));

    (s.RecordingMethod == rm_ASF   ? rdgCodecType1
     : s.RecordingMethod == rm_MP4 ? rdgCodecType2
     : s.RecordingMethod == rm_MKV ? rdgCodecType3
                                   : rdgCodecType0)
        ->setChecked(true);
    (s.CompressionMode == cm_NoCompression      ? rdgCompressionMode0
     : s.CompressionMode == cm_CompressOnTheFly ? rdgCompressionMode1
                                                : rdgCompressionMode2)
        ->setChecked(true);
    // During loading this only updates the tooltip.
    trkH264Quality->setValue(s.H264RateFactor);
    // Video is checked for every type but audio-only; audio for audio-only and audio plus video.
    // For example, ct_Video checks only the video box.
    chkEnaleVideoCompression->setChecked(s.CompressionType != ct_Audio);
    chkEnableAudioCompression->setChecked(s.CompressionType == ct_Audio ||
                                          s.CompressionType == ct_AudioVideo);
    // Runs after the radios are set, since it reads the checked type.
    EnableCodecControls();
}

void SettingCodecPage::ApplyPage(CaptureSettings& s) {
    // No selection (-1) is stored as format 0.
    s.AudioFormat = TAudioFormat(qMax(0, cmbAudioFormat->currentIndex()));
    s.RecordingMethod = checkedMethod();
    s.CompressionMode = rdgCompressionMode0->isChecked()   ? cm_NoCompression
                        : rdgCompressionMode1->isChecked() ? cm_CompressOnTheFly
                                                           : cm_CompressAfterRecording;
    const bool video = chkEnaleVideoCompression->isChecked();
    const bool audio = chkEnableAudioCompression->isChecked();
    // With both boxes unchecked, CompressionType keeps its old value.
    if (video || audio)
        s.CompressionType = video && audio ? ct_AudioVideo : video ? ct_Video : ct_Audio;
    s.H264RateFactor = trkH264Quality->value();
    // -1 (no current item) leaves the stored compressor unchanged.
    if (cmbVideoCodec->currentIndex() >= 0)
        s.VideoCompressor = cmbVideoCodec->currentIndex();
    if (cmbAudioCodec->currentIndex() >= 0)
        s.AudioCompressor = cmbAudioCodec->currentIndex();
}

// AVI is also the answer when no type is checked.
TRecordingMethod SettingCodecPage::checkedMethod() const {
    return rdgCodecType1->isChecked()   ? rm_ASF
           : rdgCodecType2->isChecked() ? rm_MP4
           : rdgCodecType3->isChecked() ? rm_MKV
                                        : rm_AVI;
}

// AVI enables everything except the H.264 quality group. An MP4 or Matroska method (holdsH264)
// disables the AVI lists and checks, enables the setting buttons, mode group and quality group,
// and disables "no compression". Any other method enables only the ASF button among these, and
// only for ASF.
void SettingCodecPage::EnableCodecControls() {
    const TRecordingMethod method = checkedMethod();
    const bool avi = method == rm_AVI;
    // MP4 and Matroska name their codecs; the user still chooses when they compress (during
    // or after the recording) and sets the encoders' own properties.
    const bool h264 = Containers::holdsH264(method);
    btnASFSetting->setEnabled(method == rm_ASF);
    for (QWidget* w : std::initializer_list<QWidget*>{
             cmbVideoCodec, cmbAudioCodec, chkEnaleVideoCompression, chkEnableAudioCompression})
        w->setEnabled(avi);
    for (QWidget* w : std::initializer_list<QWidget*>{btnVideoCodecSetting, btnAudioCodecSetting,
                                                      rdgCompressionMode})
        w->setEnabled(avi || h264);
    grpH264Quality->setEnabled(h264);
    // Every MP4 or Matroska recording is compressed: not compressing reads as compressing on
    // the fly.
    rdgCompressionMode0->setEnabled(avi);
}

// Controls are re-enabled before the change is reported.
void SettingCodecPage::rdgCodecTypeClick() {
    EnableCodecControls();
    emit changed();
}

// The tooltip follows every value; changed is emitted only outside LoadSettings.
void SettingCodecPage::trkH264QualityChange() {
    trkH264Quality->setToolTip(
        FormatText(IDS_SETTING_CODEC_HINT_H264QUALITY, {QString::number(trkH264Quality->value())}));
    if (!m_loading)
        emit changed();
}

// A new choice is copied into the engine's whole settings at once. -1, from clearing or an empty
// list, is ignored.
void SettingCodecPage::cmbVideoCodecChange() {
    if (m_loading || cmbVideoCodec->currentIndex() < 0)
        return;
    CaptureSettings s = m_grabber.settings();
    s.VideoCompressor = cmbVideoCodec->currentIndex();
    m_grabber.setSettings(s);
}

void SettingCodecPage::cmbAudioCodecChange() {
    if (m_loading || cmbAudioCodec->currentIndex() < 0)
        return;
    CaptureSettings s = m_grabber.settings();
    s.AudioCompressor = cmbAudioCodec->currentIndex();
    m_grabber.setSettings(s);
}

// For MP4 and Matroska the encoder is x264enc for video or the container's audio encoder.
// Otherwise it is the one the engine's stored compressor index names. The page's checked type is
// used, even if it is not yet applied.
void SettingCodecPage::EditEncoder(bool video) {
    const CaptureSettings& current = m_grabber.settings();
    const TRecordingMethod method = checkedMethod();
    const QString factory =
        Containers::holdsH264(method)
            ? (video ? QStringLiteral("x264enc") : Containers::audioEncoder(method))
        : video ? encoderOf(EncoderRegistry::videoEncoders(), current.VideoCompressor)
                : encoderOf(EncoderRegistry::audioEncoders(), current.AudioCompressor);
    // Returns without raising the window or emitting changed.
    if (factory.isEmpty() || !m_editEncoderProperties)
        return;
    // The encoder as a recording with the page's choices would set it up.
    CaptureSettings planned = current;
    // Merges the page's unapplied method and slider value, so engineValues reports what a
    // recording with these choices would set.
    planned.RecordingMethod = method;
    planned.H264RateFactor = trkH264Quality->value();
    const bool h264 = Containers::holdsH264(method) && video;
    // Passes the engine's own values and the user's saved overrides for this factory. No value
    // means the editor was cancelled.
    std::optional<QMap<QString, QString>> values =
        m_editEncoderProperties(window(), factory, EncoderChain::engineValues(factory, planned),
                                current.EncoderProperties.value(factory));
    if (values) {
        // The rate factor of MP4 and Matroska is the quality slider's: one place holds it.
        const auto rateFactor = values->constFind(QStringLiteral("quantizer"));
        // Only the video encoder of an H.264 container moves "quantizer" to the slider, which
        // emits changed. The key is then dropped from the overrides.
        if (h264 && rateFactor != values->cend()) {
            trkH264Quality->setValue(rateFactor->toInt());
            values->remove(QStringLiteral("quantizer"));
        }
        CaptureSettings s = m_grabber.settings();
        // An empty map removes the factory's entry instead of storing an empty one.
        if (values->isEmpty())
            s.EncoderProperties.remove(factory);
        else
            s.EncoderProperties[factory] = *values;
        m_grabber.setSettings(s);
    }
    // Brings the settings window back to the front after the editor. changed is emitted whether or
    // not the editor returned values.
    window()->raise();
    window()->activateWindow();
    emit changed();
}

void SettingCodecPage::btnVideoCodecSettingClick() {
    EditEncoder(true);
}

void SettingCodecPage::btnAudioCodecSettingClick() {
    EditEncoder(false);
}
