/*
 * Builds and runs the modal, always-on-top settings dialog: four visible tabs (codec, shot frame,
 * overlay, video effects) and a hidden tab holding the file-naming mode. Controls mark their page
 * changed through Changed, which is ignored while LoadSettings fills them from the engine's
 * CaptureSettings and the TGlobalVars record. The FChanged flags drive the Apply button for the
 * current tab. ApplyPage validates a page with CheckPage and writes it whole to the engine and the
 * global record; Apply does this for the current tab, while OK only validates. The codec combos,
 * picture-type radios, encoder editor and overlay browser act at once instead.
 */
#include "dialogs/FormSetting.h"

#include "core/Config.h"
#include "dialogs/DialogParts.h"
#include "dialogs/PercentText.h"
#include "dialogs/WholeNumberEdit.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "platform/capture/CaptureEngine.h"
#include "platform/capture/output/AudioFormatNames.h"
#include "platform/capture/output/EncoderRegistry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The constructor's Create*Page calls add the tabs in this order, so each value is both a tab
// index and an index into FChanged. The hidden page, added fifth, is tab 4.
enum Page { CodecPage = 0, ShotFramePage = 1, OverlayPage = 2, VideoEffectPage = 3 };

// Bounds of the numeric fields; a value outside them is refused when its page is applied.
struct Bounds {
    int minimum;
    int maximum;
};
constexpr Bounds BurstCountBounds{1, MaxBurstCount};
constexpr Bounds AutoShotBounds{1, 86400};
constexpr Bounds PositionBounds{-16384, 16384}; // frame pixels, as Capture.ini keeps them
constexpr Bounds TextWidthBounds{0, 16384};

// The button's parent is the group box, and Qt radio buttons are auto-exclusive among siblings.
// All buttons made for one group box therefore form one exclusive choice.
QRadioButton* radio(QGroupBox* group, QBoxLayout* layout, const QString& name) {
    auto* button = new QRadioButton(group);
    button->setObjectName(name);
    layout->addWidget(button);
    return button;
}

QGroupBox* group(const char* name) {
    return Named<QGroupBox>(name);
}

QLineEdit* edit(const char* name) {
    return Named<QLineEdit>(name);
}

QLabel* label(const char* name) {
    return Named<QLabel>(name);
}

// Returns the first checked button's index, or -1 when none is checked, which is possible after
// checkIndex was given an index outside the group.
template <size_t N> int checkedIndex(const std::array<QRadioButton*, N>& buttons) {
    for (size_t i = 0; i < N; ++i)
        if (buttons[i]->isChecked())
            return int(i);
    return -1;
}

// Unchecks every button of an exclusive group (a value outside the choices checks none).
template <size_t N> void checkIndex(const std::array<QRadioButton*, N>& buttons, int index) {
    // A checked auto-exclusive button cannot be unchecked by setChecked(false), so exclusivity is
    // switched off while the states are set and restored afterwards. For example, index 5 on a
    // three-button group leaves all three unchecked.
    for (QRadioButton* b : buttons)
        b->setAutoExclusive(false);
    for (size_t i = 0; i < N; ++i)
        buttons[i]->setChecked(int(i) == index);
    for (QRadioButton* b : buttons)
        b->setAutoExclusive(true);
}

// The number in an edit: fallback when it is not one; false (with the message) when it is
// outside its bounds.
bool readNumber(const QLineEdit* e, int fallback, Bounds bounds, int* value, QString* error) {
    // Example with AutoShotBounds: the text "abc" with fallback 0 gives 0, which is below the
    // minimum 1, so the result is false. The message quotes the typed "abc", not the fallback.
    // With BurstCountBounds, the text "1" returns true.
    if (!ParseWholeNumber(e->text(), value))
        *value = fallback;
    if (*value >= bounds.minimum && *value <= bounds.maximum)
        return true;
    if (error)
        *error = FormatText(MSG_SETTING_OUTOFRANGE, {e->text(), QString::number(bounds.minimum),
                                                     QString::number(bounds.maximum)});
    return false;
}

// The bitmap-format buttons in their order, and the format each selects.
constexpr TFrameGrabberRGBFormat BitmapFormats[6] = {fgf_Default, fgf_RGB24,  fgf_RGB32,
                                                     fgf_RGB565,  fgf_RGB555, fgf_RGB8};

QString encoderOf(const QList<EncoderInfo>& list, int index) {
    // Empty for -1 (no selection) and for a stored index beyond the encoders now registered.
    // EditEncoder treats an empty name as nothing to edit.
    return index >= 0 && index < list.size() ? list[index].factoryName : QString();
}

} // namespace

TfrmSetting::TfrmSetting(CaptureEngine& grabber, TGlobalVars& vars,
                         std::function<void()> overlayChanged, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_grabber(grabber), m_vars(vars),
      m_overlayChanged(std::move(overlayChanged)) {
    setObjectName(QStringLiteral("frmSetting"));
    setModal(true);
    pageSetting = Named<QTabWidget>("pageSetting");
    // The order of these calls fixes the tab indices that the Page values and FChanged rely on.
    CreateCodecPage();
    CreateShotFramePage();
    CreateOverlayPage();
    CreateVideoEffectPage();
    CreateHiddenPage();

    btnOK = Named<QPushButton>("btnOK");
    btnOK->setDefault(true);
    btnCancel = Named<QPushButton>("btnCancel");
    btnApply = Named<QPushButton>("btnApply");
    auto* main = new QVBoxLayout(this);
    main->addWidget(pageSetting, 1);
    main->addLayout(ButtonRow({btnOK, btnCancel, btnApply}));

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, &TfrmSetting::btnApplyClick);
    // The Apply button reflects only the current tab's pending changes, so it is re-evaluated on
    // every tab switch.
    connect(pageSetting, &QTabWidget::currentChanged, this, &TfrmSetting::UpdateApplyButton);

    // Captions come after all pages exist because LoadCaptions touches widgets on every page.
    // Settings are not read here but by a later LoadSettings call.
    LoadCaptions();
    // Tab 4 is the page from CreateHiddenPage. Its radios are hidden with it but are still set by
    // LoadSettings and read when the Shot Frame page is applied.
    pageSetting->setTabVisible(4, false);
    pageSetting->setCurrentIndex(0);
    FixDialogSize(this, QSize(422, 447));
}

TfrmSetting::~TfrmSetting() = default;

void TfrmSetting::CreateCodecPage() {
    tabCodec = Named<QWidget>("tabCodec");
    pageSetting->addTab(tabCodec, QString());
    // Each page has its own lambda that captures only this, so the copies held by connections stay
    // valid after this function returns.
    const auto changed = [this] { Changed(CodecPage); };

    rdgCodecType = group("rdgCodecType");
    auto* typeLayout = new QHBoxLayout(rdgCodecType);
    rdgCodecType0 = radio(rdgCodecType, typeLayout, QStringLiteral("rdgCodecType0"));
    rdgCodecType1 = radio(rdgCodecType, typeLayout, QStringLiteral("rdgCodecType1"));
    btnASFSetting = Named<QPushButton>("btnASFSetting");
    typeLayout->addStretch();
    typeLayout->addWidget(btnASFSetting);

    chkEnaleVideoCompression = Named<QCheckBox>("chkEnaleVideoCompression");
    chkEnableAudioCompression = Named<QCheckBox>("chkEnableAudioCompression");

    rdgCompressionMode = group("rdgCompressionMode");
    auto* modeLayout = new QHBoxLayout(rdgCompressionMode);
    rdgCompressionMode0 = radio(rdgCompressionMode, modeLayout, "rdgCompressionMode0");
    rdgCompressionMode1 = radio(rdgCompressionMode, modeLayout, "rdgCompressionMode1");
    rdgCompressionMode2 = radio(rdgCompressionMode, modeLayout, "rdgCompressionMode2");

    grpAVICodec = group("grpAVICodec");
    lblVideoCodec = label("lblVideoCodec");
    lblAudioCodec = label("lblAudioCodec");
    cmbVideoCodec = Named<QComboBox>("cmbVideoCodec");
    cmbAudioCodec = Named<QComboBox>("cmbAudioCodec");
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

    GroupBoxAudioForma = group("GroupBoxAudioForma");
    lblAudioformat = label("lblAudioformat");
    cmbAudioFormat = Named<QComboBox>("cmbAudioFormat");
    auto* format = new QHBoxLayout(GroupBoxAudioForma);
    format->addWidget(lblAudioformat);
    format->addWidget(cmbAudioFormat, 1);

    auto* checks = new QHBoxLayout;
    checks->addWidget(chkEnaleVideoCompression);
    checks->addWidget(chkEnableAudioCompression);
    auto* page = new QVBoxLayout(tabCodec);
    page->addWidget(rdgCodecType);
    page->addLayout(checks);
    page->addWidget(rdgCompressionMode);
    page->addWidget(grpAVICodec);
    page->addWidget(GroupBoxAudioForma);
    page->addStretch();

    // clicked fires only on user activation, not on setChecked. Loading the codec type therefore
    // never calls rdgCodecTypeClick, and LoadSettings calls EnableCodecControls itself.
    for (QRadioButton* b : {rdgCodecType0, rdgCodecType1})
        connect(b, &QRadioButton::clicked, this, &TfrmSetting::rdgCodecTypeClick);
    for (QCheckBox* c : {chkEnaleVideoCompression, chkEnableAudioCompression})
        connect(c, &QCheckBox::toggled, this, changed);
    for (QRadioButton* b : {rdgCompressionMode0, rdgCompressionMode1, rdgCompressionMode2})
        connect(b, &QRadioButton::toggled, this, changed);
    connect(cmbAudioFormat, &QComboBox::currentIndexChanged, this, changed);
    // The codec combos do not mark the page; their handlers write the chosen index straight into
    // the engine.
    connect(cmbVideoCodec, &QComboBox::currentIndexChanged, this,
            &TfrmSetting::cmbVideoCodecChange);
    connect(cmbAudioCodec, &QComboBox::currentIndexChanged, this,
            &TfrmSetting::cmbAudioCodecChange);
    connect(btnVideoCodecSetting, &QPushButton::clicked, this,
            &TfrmSetting::btnVideoCodecSettingClick);
    connect(btnAudioCodecSetting, &QPushButton::clicked, this,
            &TfrmSetting::btnAudioCodecSettingClick);
    // openASFSetting is an optional hook; with none set, the button does nothing.
    connect(btnASFSetting, &QPushButton::clicked, this, [this] {
        if (openASFSetting)
            openASFSetting(this);
    });
}

void TfrmSetting::CreateShotFramePage() {
    tabShotFrame = Named<QWidget>("tabShotFrame");
    pageSetting->addTab(tabShotFrame, QString());
    const auto changed = [this] { Changed(ShotFramePage); };

    grpFileNamesGenerated = group("grpFileNamesGenerated");
    lblPrefix = label("lblPrefix");
    txtPrefix = edit("txtPrefix");
    auto* names = new QHBoxLayout(grpFileNamesGenerated);
    names->addWidget(lblPrefix);
    names->addWidget(txtPrefix, 1);

    grpShotFramesCapture = group("grpShotFramesCapture");
    txtAutoShotInterval = edit("txtAutoShotInterval");
    txtCaptureCount = edit("txtCaptureCount");
    txtSkipNumber = edit("txtSkipNumber");
    lblAutoShotInterval = label("lblAutoShotInterval");
    lblNumberOfFrames = label("lblNumberOfFrames");
    lblNumberOfSkip = label("lblNumberOfSkip");
    for (QLineEdit* e : {txtAutoShotInterval, txtCaptureCount, txtSkipNumber})
        e->setMaximumWidth(80);
    auto* shots = new QGridLayout(grpShotFramesCapture);
    shots->addWidget(lblAutoShotInterval, 0, 0);
    shots->addWidget(txtAutoShotInterval, 0, 1);
    shots->addWidget(lblNumberOfFrames, 1, 0);
    shots->addWidget(txtCaptureCount, 1, 1);
    shots->addWidget(lblNumberOfSkip, 2, 0);
    shots->addWidget(txtSkipNumber, 2, 1);
    // The skip-count field and its label are built but hidden. LoadSettings still fills the field,
    // and ApplyPage still writes it to BurstInterval.
    txtSkipNumber->hide();
    lblNumberOfSkip->hide();

    rdgPictureType = group("rdgPictureType");
    auto* typeLayout = new QVBoxLayout(rdgPictureType);
    rdgPictureType0 = radio(rdgPictureType, typeLayout, QStringLiteral("rdgPictureType0"));
    rdgPictureType1 = radio(rdgPictureType, typeLayout, QStringLiteral("rdgPictureType1"));
    typeLayout->addStretch();
    rdgBitmapFormat = group("rdgBitmapFormat");
    auto* formatLayout = new QVBoxLayout(rdgBitmapFormat);
    // Button i is named rdgBitmapFormat<i> and selects BitmapFormats[i] when applied.
    for (size_t i = 0; i < rdgBitmapFormatN.size(); ++i)
        rdgBitmapFormatN[i] =
            radio(rdgBitmapFormat, formatLayout, QStringLiteral("rdgBitmapFormat%1").arg(i));

    grpPictureSize = group("grpPictureSize");
    trkPictureSize = Named<QSlider>("trkPictureSize", Qt::Horizontal);
    trkPictureSize->setRange(0, 300);
    trkPictureSize->setSingleStep(1);
    trkPictureSize->setPageStep(1);
    txtSize = label("txtSize");
    txtSize->setMinimumWidth(40);
    btnReset = Named<QPushButton>("btnReset");
    auto* size = new QHBoxLayout(grpPictureSize);
    size->addWidget(trkPictureSize, 1);
    size->addWidget(txtSize);
    size->addWidget(btnReset);

    auto* pictures = new QHBoxLayout;
    pictures->addWidget(rdgPictureType);
    pictures->addWidget(rdgBitmapFormat);
    auto* page = new QVBoxLayout(tabShotFrame);
    page->addWidget(grpFileNamesGenerated);
    page->addWidget(grpShotFramesCapture);
    page->addLayout(pictures);
    page->addWidget(grpPictureSize);
    page->addStretch();

    connect(txtPrefix, &QLineEdit::textChanged, this, changed);
    // The page is marked changed only when the filter's callback reports that the text is a whole
    // number.
    for (QLineEdit* e : {txtAutoShotInterval, txtCaptureCount, txtSkipNumber})
        InstallWholeNumberFilter(e, [this](bool isNumber) {
            if (isNumber)
                Changed(ShotFramePage);
        });
    // Connected to clicked, so loading does not run rdgPictureTypeClick, which writes the global
    // record at once.
    for (QRadioButton* b : {rdgPictureType0, rdgPictureType1})
        connect(b, &QRadioButton::clicked, this, &TfrmSetting::rdgPictureTypeClick);
    for (QRadioButton* b : rdgBitmapFormatN)
        connect(b, &QRadioButton::toggled, this, changed);
    // The label is updated before changed(), so it also follows setValue calls made while FLoading
    // suppresses the change mark.
    connect(trkPictureSize, &QSlider::valueChanged, this, [this, changed] {
        txtSize->setText(QString::number(trkPictureSize->value()) + u'%');
        changed();
    });
    // setValue(100) fires valueChanged only if the slider is not already at 100. When it fires,
    // the label updates and the page is marked.
    connect(btnReset, &QPushButton::clicked, this, [this] { trkPictureSize->setValue(100); });
}

void TfrmSetting::CreateOverlayPage() {
    tabOverlay = Named<QWidget>("tabOverlay");
    pageSetting->addTab(tabOverlay, QString());
    const auto changed = [this] { Changed(OverlayPage); };

    grpTextOverlay = group("grpTextOverlay");
    mmoText = Named<QPlainTextEdit>("mmoText");
    mmoText->setMaximumHeight(70);
    txtTextLeft = edit("txtTextLeft");
    txtTextTop = edit("txtTextTop");
    txtTextWidth = edit("txtTextWidth");
    lblTextLeft = label("lblTextLeft");
    lblTextTop = label("lblTextTop");
    lblTextWidth = label("lblTextWidth");
    chkIsTextTransparent = Named<QCheckBox>("chkIsTextTransparent");
    rdgTextAlign = group("rdgTextAlign");
    auto* alignLayout = new QHBoxLayout(rdgTextAlign);
    for (size_t i = 0; i < rdgTextAlignN.size(); ++i)
        rdgTextAlignN[i] =
            radio(rdgTextAlign, alignLayout, QStringLiteral("rdgTextAlign%1").arg(i));
    auto* textFields = new QHBoxLayout;
    // Each label is followed by its edit in one row, ending with the transparency box.
    for (auto [l, e] : {std::pair{lblTextLeft, txtTextLeft}, std::pair{lblTextTop, txtTextTop},
                        std::pair{lblTextWidth, txtTextWidth}}) {
        textFields->addWidget(l);
        textFields->addWidget(e);
    }
    textFields->addWidget(chkIsTextTransparent);
    auto* text = new QVBoxLayout(grpTextOverlay);
    text->addWidget(mmoText);
    text->addLayout(textFields);
    text->addWidget(rdgTextAlign);

    grpBitmapOverlay = group("grpBitmapOverlay");
    txtBitmapLeft = edit("txtBitmapLeft");
    txtBitmapTop = edit("txtBitmapTop");
    lblBitmapLeft = label("lblBitmapLeft");
    lblBitmapTop = label("lblBitmapTop");
    rgpBitmapSize = group("rgpBitmapSize");
    trkBitmapSize = Named<QSlider>("trkBitmapSize", Qt::Horizontal);
    trkBitmapSize->setRange(0, 300);
    trkBitmapSize->setSingleStep(1);
    trkBitmapSize->setPageStep(1);
    txtBitmapSize = label("txtBitmapSize");
    txtBitmapSize->setMinimumWidth(40);
    btnOverlayReset = Named<QPushButton>("btnOverlayReset");
    auto* sizeLayout = new QHBoxLayout(rgpBitmapSize);
    sizeLayout->addWidget(trkBitmapSize, 1);
    sizeLayout->addWidget(txtBitmapSize);
    sizeLayout->addWidget(btnOverlayReset);
    chkIsBitmapTransparent = Named<QCheckBox>("chkIsBitmapTransparent");
    imgOverlayBitmap = label("imgOverlayBitmap");
    imgOverlayBitmap->setFixedSize(96, 72);
    imgOverlayBitmap->setFrameShape(QFrame::StyledPanel);
    imgOverlayBitmap->setScaledContents(true);
    imgOverlayBitmap->setCursor(Qt::PointingHandCursor);
    // eventFilter turns a mouse release on this preview into the same picture browser that
    // btnOverlayBrowse opens.
    imgOverlayBitmap->installEventFilter(this);
    btnOverlayBrowse = Named<QPushButton>("btnOverlayBrowse");
    auto* pictureFields = new QGridLayout;
    pictureFields->addWidget(lblBitmapLeft, 0, 0);
    pictureFields->addWidget(txtBitmapLeft, 0, 1);
    pictureFields->addWidget(lblBitmapTop, 1, 0);
    pictureFields->addWidget(txtBitmapTop, 1, 1);
    pictureFields->addWidget(chkIsBitmapTransparent, 2, 0, 1, 2);
    auto* preview = new QVBoxLayout;
    preview->addWidget(imgOverlayBitmap);
    preview->addWidget(btnOverlayBrowse);
    auto* pictureTop = new QHBoxLayout;
    pictureTop->addLayout(pictureFields, 1);
    pictureTop->addLayout(preview);
    auto* picture = new QVBoxLayout(grpBitmapOverlay);
    picture->addLayout(pictureTop);
    picture->addWidget(rgpBitmapSize);

    auto* page = new QVBoxLayout(tabOverlay);
    page->addWidget(grpTextOverlay);
    page->addWidget(grpBitmapOverlay);
    page->addStretch();

    connect(mmoText, &QPlainTextEdit::textChanged, this, changed);
    for (QLineEdit* e : {txtTextLeft, txtTextTop, txtTextWidth, txtBitmapLeft, txtBitmapTop})
        InstallWholeNumberFilter(e, [this](bool isNumber) {
            if (isNumber)
                Changed(OverlayPage);
        });
    for (QCheckBox* c : {chkIsTextTransparent, chkIsBitmapTransparent})
        connect(c, &QCheckBox::toggled, this, changed);
    for (QRadioButton* b : rdgTextAlignN)
        connect(b, &QRadioButton::toggled, this, changed);
    connect(trkBitmapSize, &QSlider::valueChanged, this, [this, changed] {
        txtBitmapSize->setText(QString::number(trkBitmapSize->value()) + u'%');
        changed();
    });
    connect(btnOverlayReset, &QPushButton::clicked, this, [this] { trkBitmapSize->setValue(100); });
    connect(btnOverlayBrowse, &QPushButton::clicked, this, &TfrmSetting::btnOverlayBrowseClick);
}

void TfrmSetting::CreateVideoEffectPage() {
    tabVideoEffect = Named<QWidget>("tabVideoEffect");
    pageSetting->addTab(tabVideoEffect, QString());
    const auto changed = [this] { Changed(VideoEffectPage); };

    grpImageAdjust = group("grpImageAdjust");
    auto* sliders = new QGridLayout(grpImageAdjust);
    // The by-reference capture holds only because makeSlider is called within this function. The
    // connection's lambda copies slider, percent and changed, so it stays valid after
    // CreateVideoEffectPage returns.
    const auto makeSlider = [&](int column, const char* name, int minimum, int maximum, int step,
                                QLabel*& caption, const char* captionName, QLabel*& percent,
                                const char* percentName) {
        auto* slider = new QSlider(Qt::Vertical);
        slider->setObjectName(QLatin1String(name));
        slider->setRange(minimum, maximum);
        slider->setSingleStep(step);
        slider->setPageStep(step);
        // The smallest value at the top.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
        slider->setMinimumHeight(120);
        caption = label(captionName);
        percent = label(percentName);
        caption->setAlignment(Qt::AlignHCenter);
        percent->setAlignment(Qt::AlignHCenter);
        sliders->addWidget(caption, 0, column, Qt::AlignHCenter);
        sliders->addWidget(slider, 1, column, Qt::AlignHCenter);
        sliders->addWidget(percent, 2, column, Qt::AlignHCenter);
        // The percent text is refreshed before changed(), so it follows loading as well, while the
        // page mark is suppressed then.
        connect(slider, &QSlider::valueChanged, this, [this, slider, percent, changed] {
            UpdatePercent(slider, percent);
            changed();
        });
        return slider;
    };
    // Brightness, contrast and saturation sliders show the engine value negated, both in
    // LoadSettings and in ApplyPage; hue is shown as stored.
    trkBright = makeSlider(0, "trkBright", 0, 128, 30, lblBright, "lblBright", lblBrightPercent,
                           "lblBrightPercent");
    trkContrast = makeSlider(1, "trkContrast", 0, 128, 30, lblContrast, "lblContrast",
                             lblContrastPercent, "lblContrastPercent");
    trkSaturation = makeSlider(2, "trkSaturation", -64, 64, 15, lblSaturation, "lblSaturation",
                               lblSaturationPercent, "lblSaturationPercent");
    trkHue =
        makeSlider(3, "trkHue", -180, 180, 30, lblHue, "lblHue", lblHuePercent, "lblHuePercent");

    rdgRotation = group("rdgRotation");
    auto* rotation = new QGridLayout(rdgRotation);
    // Button i goes to row i % 4 and column i / 4. Buttons 0 to 3 fill the first column, and, for
    // example, button 5 sits in row 1 of the second column.
    for (size_t i = 0; i < rdgRotationN.size(); ++i) {
        rdgRotationN[i] = new QRadioButton(rdgRotation);
        rdgRotationN[i]->setObjectName(QStringLiteral("rdgRotation%1").arg(i));
        rotation->addWidget(rdgRotationN[i], int(i % 4), int(i / 4));
    }
    rdgDeinterlace = group("rdgDeinterlace");
    auto* deinterlace = new QVBoxLayout(rdgDeinterlace);
    for (size_t i = 0; i < rdgDeinterlaceN.size(); ++i)
        rdgDeinterlaceN[i] =
            radio(rdgDeinterlace, deinterlace, QStringLiteral("rdgDeinterlace%1").arg(i));

    chkFlipVertical = Named<QCheckBox>("chkFlipVertical");
    chkFlipHorizontal = Named<QCheckBox>("chkFlipHorizontal");
    chkGreyColor = Named<QCheckBox>("chkGreyColor");
    chkInvertColors = Named<QCheckBox>("chkInvertColors");
    btnResetAll = Named<QPushButton>("btnResetAll");

    auto* flags = new QGridLayout;
    flags->addWidget(chkFlipVertical, 0, 0);
    flags->addWidget(chkFlipHorizontal, 0, 1);
    flags->addWidget(chkGreyColor, 1, 0);
    flags->addWidget(chkInvertColors, 1, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(rdgRotation);
    right->addWidget(rdgDeinterlace);
    auto* top = new QHBoxLayout;
    top->addWidget(grpImageAdjust, 1);
    top->addLayout(right);
    auto* page = new QVBoxLayout(tabVideoEffect);
    page->addLayout(top);
    page->addLayout(flags);
    page->addWidget(btnResetAll, 0, Qt::AlignRight);
    page->addStretch();

    for (QRadioButton* b : rdgRotationN)
        connect(b, &QRadioButton::toggled, this, changed);
    for (QRadioButton* b : rdgDeinterlaceN)
        connect(b, &QRadioButton::toggled, this, changed);
    for (QCheckBox* c : {chkFlipVertical, chkFlipHorizontal, chkGreyColor, chkInvertColors})
        connect(c, &QCheckBox::toggled, this, changed);
    connect(btnResetAll, &QPushButton::clicked, this, &TfrmSetting::btnResetAllClick);
}

// These radios have literal English captions that LoadCaptions never replaces, and no change
// signal is connected. Their choice is read only when the Shot Frame page is applied.
void TfrmSetting::CreateHiddenPage() {
    TabSheet1 = Named<QWidget>("TabSheet1");
    pageSetting->addTab(TabSheet1, QString());
    rdgGenerateMode = group("rdgGenerateMode");
    rdgGenerateMode->setTitle(QStringLiteral("Generate Mode:"));
    auto* layout = new QVBoxLayout(rdgGenerateMode);
    rdgGenerateMode0 = radio(rdgGenerateMode, layout, QStringLiteral("rdgGenerateMode0"));
    rdgGenerateMode0->setText(QStringLiteral("Generate Base Serial Number "));
    rdgGenerateMode1 = radio(rdgGenerateMode, layout, QStringLiteral("rdgGenerateMode1"));
    rdgGenerateMode1->setText(QStringLiteral("Generate Base Time"));
    (new QVBoxLayout(TabSheet1))->addWidget(rdgGenerateMode);
}

void TfrmSetting::LoadCaptions() {
    setWindowTitle(IDS_SETTING_TITLE);
    btnOK->setText(IDS_SETTING_BUTTON_OK);
    btnCancel->setText(IDS_SETTING_BUTTON_CANCEL);
    btnApply->setText(IDS_SETTING_BUTTON_APPLY);
    pageSetting->setTabText(0, IDS_SETTING_CODEC_CAPTION);
    pageSetting->setTabText(1, IDS_SETTING_SHOTFRAME_CAPTION);
    pageSetting->setTabText(2, IDS_SETTING_OVERLAY_CAPTION);
    pageSetting->setTabText(3, IDS_SETTING_VIDEOEFFECT_CAPTION);

    rdgCodecType->setTitle(IDS_SETTING_CODEC_GROUP_CODECTYPE);
    rdgCodecType0->setText(IDS_SETTING_CODEC_GROUP_CODECTYPE_0);
    rdgCodecType1->setText(IDS_SETTING_CODEC_GROUP_CODECTYPE_1);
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
    GroupBoxAudioForma->setTitle(IDS_SETTING_CODEC_LABEL_AUDIOFORMAT);
    lblAudioformat->setText(IDS_SETTING_CODEC_LABEL_AUDIOFORMAT);

    grpFileNamesGenerated->setTitle(IDS_SETTING_SHOTFRAME_GROUP_FILENAMESGENERATED);
    lblPrefix->setText(IDS_SETTING_SHOTFRAME_LABEL_PREFIX);
    grpShotFramesCapture->setTitle(IDS_SETTING_SHOTFRAME_GROUP_SHOTFRAMECAPTURE);
    lblAutoShotInterval->setText(IDS_SETTING_SHOTFRAME_LABEL_AUTOSHOTINTERVAL);
    lblNumberOfFrames->setText(IDS_SETTING_SHOTFRAME_LABEL_FRAMESEACHTIME);
    lblNumberOfSkip->setText(IDS_SETTING_SHOTFRAME_LABEL_FRAMESTOSKIP);
    rdgPictureType->setTitle(IDS_SETTING_SHOTFRAME_GROUP_PICTURETYPE);
    rdgPictureType0->setText(IDS_SETTING_SHOTFRAME_GROUP_PICTURETYPE_0);
    rdgPictureType1->setText(IDS_SETTING_SHOTFRAME_GROUP_PICTURETYPE_1);
    rdgBitmapFormat->setTitle(IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT);
    // The loop reads formats[i] for every button, so rdgBitmapFormatN must not have more than
    // these six entries; rotations below hold to the same rule with eight.
    const QString* formats[6] = {
        &IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT_0, &IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT_1,
        &IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT_2, &IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT_3,
        &IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT_4, &IDS_SETTING_SHOTFRAME_GROUP_BITMAPFORMAT_5};
    for (size_t i = 0; i < rdgBitmapFormatN.size(); ++i)
        rdgBitmapFormatN[i]->setText(*formats[i]);
    grpPictureSize->setTitle(IDS_SETTING_SHOTFRAME_GROUP_PICTURESIZE);
    btnReset->setText(IDS_SETTING_SHOTFRAME_BUTTON_RESET);

    grpTextOverlay->setTitle(IDS_SETTING_OVERLAY_GROUP_TEXTOVERLAY);
    lblTextLeft->setText(IDS_SETTING_OVERLAY_LABEL_TEXTLEFT);
    lblTextTop->setText(IDS_SETTING_OVERLAY_LABEL_TEXTTOP);
    lblTextWidth->setText(IDS_SETTING_OVERLAY_LABEL_WIDTH);
    chkIsTextTransparent->setText(IDS_SETTING_OVERLAY_CHECK_TEXTTRANSPARENT);
    rdgTextAlign->setTitle(IDS_SETTING_OVERLAY_GROUP_TEXTALIGN);
    rdgTextAlignN[0]->setText(IDS_SETTING_OVERLAY_GROUP_TEXTALIGN_0);
    rdgTextAlignN[1]->setText(IDS_SETTING_OVERLAY_GROUP_TEXTALIGN_1);
    rdgTextAlignN[2]->setText(IDS_SETTING_OVERLAY_GROUP_TEXTALIGN_2);
    grpBitmapOverlay->setTitle(IDS_SETTING_OVERLAY_GROUP_BITMAPOVERLAY);
    lblBitmapLeft->setText(IDS_SETTING_OVERLAY_LABEL_BITMAPLEFT);
    lblBitmapTop->setText(IDS_SETTING_OVERLAY_LABEL_BITMAPTOP);
    rgpBitmapSize->setTitle(IDS_SETTING_OVERLAY_GROUP_BITMAPSIZE);
    btnOverlayReset->setText(IDS_SETTING_OVERLAY_BUTTON_BITMAPRESET);
    chkIsBitmapTransparent->setText(IDS_SETTING_OVERLAY_CHECK_BITMAPTRANSPARENT);
    btnOverlayBrowse->setText(IDS_SETTING_OVERLAY_BUTTON_BROWSE);

    grpImageAdjust->setTitle(IDS_SETTING_VIDEOEFFECT_GROUP_IMAGEADJUST);
    lblBright->setText(IDS_SETTING_VIDEOEFFECT_LABEL_BRIGHT);
    lblContrast->setText(IDS_SETTING_VIDEOEFFECT_LABEL_CONTRAST);
    lblSaturation->setText(IDS_SETTING_VIDEOEFFECT_LABEL_SATURATION);
    lblHue->setText(IDS_SETTING_VIDEOEFFECT_LABEL_HUE);
    rdgRotation->setTitle(IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION);
    const QString* rotations[8] = {
        &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_0, &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_1,
        &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_2, &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_3,
        &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_4, &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_5,
        &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_6, &IDS_SETTING_VIDEOEFFECT_GROUP_ROTATION_7};
    for (size_t i = 0; i < rdgRotationN.size(); ++i)
        rdgRotationN[i]->setText(*rotations[i]);
    rdgDeinterlace->setTitle(IDS_SETTING_VIDEOEFFECT_GROUP_DEINTERLACE);
    rdgDeinterlaceN[0]->setText(IDS_SETTING_VIDEOEFFECT_GROUP_DEINTERLACE_0);
    rdgDeinterlaceN[1]->setText(IDS_SETTING_VIDEOEFFECT_GROUP_DEINTERLACE_1);
    rdgDeinterlaceN[2]->setText(IDS_SETTING_VIDEOEFFECT_GROUP_DEINTERLACE_2);
    chkFlipVertical->setText(IDS_SETTING_VIDEOEFFECT_CHECK_FLIPVERTICAL);
    chkFlipHorizontal->setText(IDS_SETTING_VIDEOEFFECT_CHECK_FLIPHORIZONTAL);
    chkGreyColor->setText(IDS_SETTING_VIDEOEFFECT_CHECK_GREYCOLOR);
    chkInvertColors->setText(IDS_SETTING_VIDEOEFFECT_CHECK_INVERTCOLOR);
    btnResetAll->setText(IDS_SETTING_VIDEOEFFECT_BUTTON_RESETALL);

    // valueChanged fires only on a change, so a slider still at its initial value would otherwise
    // show no percent.
    for (auto [slider, percent] :
         {std::pair{trkBright, lblBrightPercent}, std::pair{trkContrast, lblContrastPercent},
          std::pair{trkSaturation, lblSaturationPercent}, std::pair{trkHue, lblHuePercent}})
        UpdatePercent(slider, percent);
}

void TfrmSetting::LoadSettings() {
    // FLoading stays true until the end. Every toggled, valueChanged and currentIndexChanged
    // signal fired while filling then neither marks a page nor, in the codec combo handlers,
    // writes to the engine.
    FLoading = true;
    const CaptureSettings& s = m_grabber.settings();
    // The codec lists are rebuilt from the registry on each load, with each encoder's factory name
    // as item data. clear() emits index -1, which the combo handlers ignore.
    cmbVideoCodec->clear();
    for (const EncoderInfo& e : EncoderRegistry::videoEncoders())
        cmbVideoCodec->addItem(e.displayName, e.factoryName);
    // Selection is by position. An index the combo does not have leaves no item selected, and
    // ApplyPage then keeps the engine's value.
    cmbVideoCodec->setCurrentIndex(s.VideoCompressor);
    cmbAudioCodec->clear();
    for (const EncoderInfo& e : EncoderRegistry::audioEncoders())
        cmbAudioCodec->addItem(e.displayName, e.factoryName);
    cmbAudioCodec->setCurrentIndex(s.AudioCompressor);

    QStringList formats = AudioFormatNames();
    // Only the first entry is localized, and only when the list names it default in any letter
    // case.
    if (!formats.isEmpty() && formats.first().compare(u"default", Qt::CaseInsensitive) == 0)
        formats.first() = IDS_SETTING_CODEC_COMBO_AUDIOFORMAT_0;
    cmbAudioFormat->clear();
    cmbAudioFormat->addItems(formats);
    cmbAudioFormat->setCurrentIndex(int(s.AudioFormat));

    (s.RecordingMethod == rm_ASF ? rdgCodecType1 : rdgCodecType0)->setChecked(true);
    (s.CompressionMode == cm_NoCompression      ? rdgCompressionMode0
     : s.CompressionMode == cm_CompressOnTheFly ? rdgCompressionMode1
                                                : rdgCompressionMode2)
        ->setChecked(true);
    // The video box is checked for every type except ct_Audio, and the audio box for ct_Audio and
    // ct_AudioVideo. So ct_Video checks only the video box.
    chkEnaleVideoCompression->setChecked(s.CompressionType != ct_Audio);
    chkEnableAudioCompression->setChecked(s.CompressionType == ct_Audio ||
                                          s.CompressionType == ct_AudioVideo);
    // Needed here because setting the codec-type radio above does not emit clicked.
    EnableCodecControls();

    txtPrefix->setText(s.AutoFilePrefix);
    (s.AutoFileName == fn_DateTime ? rdgGenerateMode1 : rdgGenerateMode0)->setChecked(true);
    txtCaptureCount->setText(QString::number(s.BurstCount));
    txtSkipNumber->setText(QString::number(s.BurstInterval));
    txtAutoShotInterval->setText(QString::number(m_vars.AutoShotFrameInterval));
    (m_vars.ShotImageType ? rdgPictureType1 : rdgPictureType0)->setChecked(true);
    rdgBitmapFormat->setEnabled(!m_vars.ShotImageType);
    // The last matching entry wins. A format not in BitmapFormats falls back to button 0,
    // fgf_Default.
    int format = 0;
    for (int i = 0; i < 6; ++i)
        if (BitmapFormats[i] == s.FrameGrabberRGBFormat)
            format = i;
    checkIndex(rdgBitmapFormatN, format);
    // setValue clamps to 0..300 and the label reads the slider back. A stored 450 therefore shows
    // as 300% and is applied as 300.
    trkPictureSize->setValue(s.FrameCaptureZoomSize);
    txtSize->setText(QString::number(trkPictureSize->value()) + u'%');

    mmoText->setPlainText(s.TextOverlay_String);
    txtTextLeft->setText(QString::number(s.TextOverlay_Left));
    txtTextTop->setText(QString::number(s.TextOverlay_Top));
    // The field captioned as width loads from and applies to TextOverlay_Right.
    txtTextWidth->setText(QString::number(s.TextOverlay_Right));
    chkIsTextTransparent->setChecked(s.TextOverlay_Transparent);
    // An alignment outside the buttons checks none, and ApplyPage then keeps the stored alignment
    // because checkedIndex gives -1.
    checkIndex(rdgTextAlignN, int(s.TextOverlay_Align));

    ShowOverlayPreview(m_vars.OverlayBitmap.get());
    txtBitmapLeft->setText(QString::number(m_vars.BitmapOverlayLeft));
    txtBitmapTop->setText(QString::number(m_vars.BitmapOverlayTop));
    trkBitmapSize->setValue(m_vars.BitmapOverlaySize);
    txtBitmapSize->setText(QString::number(trkBitmapSize->value()) + u'%');
    chkIsBitmapTransparent->setChecked(m_vars.BitmapOverlayTransparent);

    const int rotation = int(s.VideoProcessing_Rotation);
    // A rotation outside 0..7 shows as button 0; deinterlacing below is treated the same way with
    // 0..2.
    checkIndex(rdgRotationN, rotation >= 0 && rotation < 8 ? rotation : 0);
    const int deinterlace = int(s.VideoProcessing_Deinterlacing);
    checkIndex(rdgDeinterlaceN, deinterlace >= 0 && deinterlace < 3 ? deinterlace : 0);
    chkFlipVertical->setChecked(s.VideoProcessing_FlipVertical);
    chkFlipHorizontal->setChecked(s.VideoProcessing_FlipHorizontal);
    chkGreyColor->setChecked(s.VideoProcessing_GrayScale);
    chkInvertColors->setChecked(s.VideoProcessing_InvertColors);
    // An engine brightness of -40 shows as 40. ApplyPage negates it again, so the round trip keeps
    // -40.
    trkBright->setValue(-s.VideoProcessing_Brightness);
    trkContrast->setValue(-s.VideoProcessing_Contrast);
    trkSaturation->setValue(-s.VideoProcessing_Saturation);
    trkHue->setValue(s.VideoProcessing_Hue);
    FLoading = false;
    // Pending marks start cleared; showEvent clears them again when exec shows the dialog.
    FChanged.fill(false);
    UpdateApplyButton();
}

bool TfrmSetting::execute() {
    return exec() == QDialog::Accepted;
}

void TfrmSetting::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window, and
    // keep pending changes. A show requested by the program starts with no page marked.
    if (event->spontaneous())
        return;
    FChanged.fill(false);
    UpdateApplyButton();
}

// Signals fired by LoadSettings reach here with FLoading set and are dropped.
void TfrmSetting::Changed(int page) {
    if (FLoading)
        return;
    FChanged[page] = true;
    UpdateApplyButton();
}

void TfrmSetting::UpdateApplyButton() {
    const int page = pageSetting->currentIndex();
    // Apply is enabled only for the current tab and only when that tab has pending changes; index
    // -1, with no tabs, disables it.
    btnApply->setEnabled(page >= 0 && page < PageCount && FChanged[page]);
}

void TfrmSetting::EnableCodecControls() {
    // The first codec-type radio enables the codec, compression and combo controls; the other
    // disables them and enables only the ASF settings button.
    const bool avi = rdgCodecType0->isChecked();
    btnASFSetting->setEnabled(!avi);
    for (QWidget* w : std::initializer_list<QWidget*>{
             cmbVideoCodec, cmbAudioCodec, btnVideoCodecSetting, btnAudioCodecSetting,
             rdgCompressionMode, chkEnaleVideoCompression, chkEnableAudioCompression})
        w->setEnabled(avi);
}

void TfrmSetting::rdgCodecTypeClick() {
    EnableCodecControls();
    Changed(CodecPage);
}

void TfrmSetting::cmbVideoCodecChange() {
    // Writes to the engine at once, without waiting for Apply or OK. It is skipped while loading
    // and for the -1 produced by clear() or an empty list.
    if (FLoading || cmbVideoCodec->currentIndex() < 0)
        return;
    CaptureSettings s = m_grabber.settings();
    s.VideoCompressor = cmbVideoCodec->currentIndex();
    m_grabber.setSettings(s);
}

void TfrmSetting::cmbAudioCodecChange() {
    if (FLoading || cmbAudioCodec->currentIndex() < 0)
        return;
    CaptureSettings s = m_grabber.settings();
    s.AudioCompressor = cmbAudioCodec->currentIndex();
    m_grabber.setSettings(s);
}

// Edits the encoder that the engine currently selects, which the combo handlers keep in step with
// the combo. It returns quietly when that index names no encoder or no editor hook is set. A
// nullopt result leaves the properties untouched, an empty map removes the entry, and any other
// map replaces it.
void TfrmSetting::EditEncoder(bool video) {
    const CaptureSettings& current = m_grabber.settings();
    const QString factory =
        video ? encoderOf(EncoderRegistry::videoEncoders(), current.VideoCompressor)
              : encoderOf(EncoderRegistry::audioEncoders(), current.AudioCompressor);
    if (factory.isEmpty() || !editEncoderProperties)
        return;
    const std::optional<QMap<QString, QString>> values =
        editEncoderProperties(this, factory, current.EncoderProperties.value(factory));
    if (values) {
        CaptureSettings s = m_grabber.settings();
        if (values->isEmpty())
            s.EncoderProperties.remove(factory);
        else
            s.EncoderProperties[factory] = *values;
        m_grabber.setSettings(s);
    }
    // Brings the dialog back to the front after the editor. The codec page is marked even when the
    // editor was cancelled.
    raise();
    activateWindow();
    Changed(CodecPage);
}

void TfrmSetting::btnVideoCodecSettingClick() {
    EditEncoder(true);
}

void TfrmSetting::btnAudioCodecSettingClick() {
    EditEncoder(false);
}

void TfrmSetting::rdgPictureTypeClick() {
    // Written to the global record at once; applying the Shot Frame page writes the same value
    // again from the radios.
    m_vars.ShotImageType = rdgPictureType1->isChecked();
    rdgBitmapFormat->setEnabled(!m_vars.ShotImageType);
    Changed(ShotFramePage);
}

void TfrmSetting::ShowOverlayPreview(const QImage* image) {
    // The image is stretched to the label's fixed 96x72 ignoring aspect ratio. A null pointer or
    // an empty image clears the preview.
    if (image && !image->isNull())
        imgOverlayBitmap->setPixmap(QPixmap::fromImage(image->scaled(
            imgOverlayBitmap->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    else
        imgOverlayBitmap->clear();
}

void TfrmSetting::btnOverlayBrowseClick() {
    // The first filter lists only .bmp; the second, with the translated caption, adds PNG and
    // JPEG.
    const QString file =
        services.chooseFile(this, MSG_SETTING_OVERLAY_OPENIMAGEFILE,
                            QStringLiteral("Bitmap(*.bmp);;") + MSG_SETTING_OVERLAY_PICTUREFILES +
                                QStringLiteral(" (*.bmp *.png *.jpg *.jpeg)"));
    if (file.isEmpty()) {
        // Cancelling the file dialog takes the picture away.
        m_vars.OverlayBitmap.reset();
        m_vars.BitmapFileName.clear();
        ShowOverlayPreview(nullptr);
        if (m_overlayChanged)
            m_overlayChanged();
        return;
    }
    QString error;
    // A null result means the file could not be used; error carries the text shown to the user.
    std::shared_ptr<const QImage> picture = LoadOverlayBitmap(file, &error);
    if (!picture) {
        // The picture in use stays.
        services.showError(this, error);
        return;
    }
    // The new picture goes into the global record and the listener is told at once, so it takes
    // effect without Apply. The mark only enables Apply for the overlay page's other fields.
    ShowOverlayPreview(picture.get());
    Changed(OverlayPage);
    m_vars.BitmapFileName = file;
    m_vars.OverlayBitmap = std::move(picture);
    if (m_overlayChanged)
        m_overlayChanged();
}

bool TfrmSetting::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the release so the label does nothing further with it.
    if (watched == imgOverlayBitmap && event->type() == QEvent::MouseButtonRelease) {
        btnOverlayBrowseClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSetting::btnResetAllClick() {
    checkIndex(rdgRotationN, 0);
    checkIndex(rdgDeinterlaceN, 0);
    for (QSlider* s : {trkBright, trkContrast, trkSaturation, trkHue})
        s->setValue(0);
    for (QCheckBox* c : {chkFlipVertical, chkFlipHorizontal, chkGreyColor, chkInvertColors})
        c->setChecked(false);
    // Each reset above also fires its own signal, but while not loading they mark this same page,
    // so this last call only makes sure it is marked.
    Changed(VideoEffectPage);
}

void TfrmSetting::UpdatePercent(QSlider* slider, QLabel* percent) {
    ShowPercent(slider, percent, PercentText(slider));
}

// Validates without writing anything; value is scratch, and only the result and error matter.
// Pages other than Shot Frame and Overlay always pass.
bool TfrmSetting::CheckPage(int index, QString* error) const {
    int value = 0;
    switch (index) {
    case ShotFramePage: {
        if (!readNumber(txtCaptureCount, 1, BurstCountBounds, &value, error))
            return false;
        // Without this check, a non-number interval would take fallback 0 and be reported as out
        // of range rather than as not an integer.
        const QString interval = txtAutoShotInterval->text().trimmed();
        if (!ParseWholeNumber(interval)) {
            if (error)
                *error = FormatText(MSG_SETTING_NOTANINTEGER, {interval});
            return false;
        }
        return readNumber(txtAutoShotInterval, 0, AutoShotBounds, &value, error);
    }
    case OverlayPage:
        // The && chain stops at the first bad field, so error names that field. The fallbacks, 100
        // for the width and 0 elsewhere, are the ones ApplyPage passes to number.
        return readNumber(txtTextLeft, 0, PositionBounds, &value, error) &&
               readNumber(txtTextTop, 0, PositionBounds, &value, error) &&
               readNumber(txtTextWidth, 100, TextWidthBounds, &value, error) &&
               readNumber(txtBitmapLeft, 0, PositionBounds, &value, error) &&
               readNumber(txtBitmapTop, 0, PositionBounds, &value, error);
    default:
        return true;
    }
}

bool TfrmSetting::ApplyPage(int index, QString* error) {
    // A page is applied whole or not at all.
    if (!CheckPage(index, error))
        return false;
    // number(edit, fallback) is given the same fallback values that CheckPage passed to readNumber
    // for the checked fields.
    const auto number = WholeNumberIn;
    CaptureSettings s = m_grabber.settings();
    switch (index) {
    case CodecPage: {
        // -1, meaning no item, is stored as format 0.
        s.AudioFormat = TAudioFormat(qMax(0, cmbAudioFormat->currentIndex()));
        s.RecordingMethod = rdgCodecType0->isChecked() ? rm_AVI : rm_ASF;
        s.CompressionMode = rdgCompressionMode0->isChecked()   ? cm_NoCompression
                            : rdgCompressionMode1->isChecked() ? cm_CompressOnTheFly
                                                               : cm_CompressAfterRecording;
        const bool video = chkEnaleVideoCompression->isChecked();
        const bool audio = chkEnableAudioCompression->isChecked();
        // With both compression boxes cleared, CompressionType keeps its old value, and the next
        // load checks the boxes from that old type.
        if (video || audio)
            s.CompressionType = video && audio ? ct_AudioVideo : video ? ct_Video : ct_Audio;
        if (cmbVideoCodec->currentIndex() >= 0)
            s.VideoCompressor = cmbVideoCodec->currentIndex();
        if (cmbAudioCodec->currentIndex() >= 0)
            s.AudioCompressor = cmbAudioCodec->currentIndex();
        break;
    }
    case ShotFramePage: {
        s.AutoFilePrefix = txtPrefix->text();
        // Read from the hidden page's radios; the first means sequential names, anything else date
        // and time.
        s.AutoFileName = rdgGenerateMode0->isChecked() ? fn_Sequential : fn_DateTime;
        s.BurstCount = number(txtCaptureCount, 1);
        // BurstInterval comes from the hidden field, which CheckPage does not check; a non-number
        // gives 1.
        s.BurstInterval = number(txtSkipNumber, 1);
        m_vars.AutoShotFrameInterval = number(txtAutoShotInterval, 0);
        m_vars.ShotImageType = !rdgPictureType0->isChecked();
        const int format = checkedIndex(rdgBitmapFormatN);
        s.FrameGrabberRGBFormat = format < 0 ? fgf_Default : BitmapFormats[format];
        s.FrameCaptureZoomSize = trkPictureSize->value();
        break;
    }
    case OverlayPage: {
        s.TextOverlay_String = mmoText->toPlainText();
        // The text overlay is on only when the capture dialog's overlay switch is on and the text
        // is not empty.
        s.TextOverlay_Enabled = m_vars.EnableOverlay && !s.TextOverlay_String.isEmpty();
        s.TextOverlay_Left = number(txtTextLeft, 0);
        s.TextOverlay_Top = number(txtTextTop, 0);
        s.TextOverlay_Right = number(txtTextWidth, 100);
        s.TextOverlay_Transparent = chkIsTextTransparent->isChecked();
        const int align = checkedIndex(rdgTextAlignN);
        // With no alignment checked, the engine keeps its stored alignment.
        if (align >= 0)
            s.TextOverlay_Align = TTextOverlayAlign(align);
        m_vars.BitmapOverlayLeft = number(txtBitmapLeft, 0);
        m_vars.BitmapOverlayTop = number(txtBitmapTop, 0);
        m_vars.BitmapOverlaySize = trkBitmapSize->value();
        m_vars.BitmapOverlayTransparent = chkIsBitmapTransparent->isChecked();
        break;
    }
    case VideoEffectPage: {
        const int rotation = checkedIndex(rdgRotationN);
        // No checked rotation or deinterlace button, -1, is stored as 0.
        s.VideoProcessing_Rotation = TVideoRotation(qMax(0, rotation));
        const int deinterlace = checkedIndex(rdgDeinterlaceN);
        s.VideoProcessing_Deinterlacing = TVideoDeinterlacing(qMax(0, deinterlace));
        s.VideoProcessing_FlipVertical = chkFlipVertical->isChecked();
        s.VideoProcessing_FlipHorizontal = chkFlipHorizontal->isChecked();
        s.VideoProcessing_GrayScale = chkGreyColor->isChecked();
        s.VideoProcessing_InvertColors = chkInvertColors->isChecked();
        s.VideoProcessing_Brightness = -trkBright->value();
        s.VideoProcessing_Contrast = -trkContrast->value();
        s.VideoProcessing_Saturation = -trkSaturation->value();
        s.VideoProcessing_Hue = trkHue->value();
        break;
    }
    default:
        // The hidden page's choice goes with the Shot Frame page.
        return true;
    }
    // Effects and the overlay text reach the running preview or recording from the next
    // frame; the codec settings the next recording.
    m_grabber.setSettings(s);
    // The overlay listener is told after the engine has the new settings, because the bitmap
    // fields live in the global record it reads.
    if (index == OverlayPage && m_overlayChanged)
        m_overlayChanged();
    return true;
}

void TfrmSetting::ApplyChangedPages() {
    // Pages are applied in index order. The loop stops at the first page that fails and leaves
    // that page and the later ones marked. No error text is asked for.
    for (int page = 0; page < PageCount; ++page) {
        if (FChanged[page] && !ApplyPage(page))
            return;
        FChanged[page] = false;
    }
}

void TfrmSetting::btnApplyClick() {
    // Applies only the current tab. On failure its mark stays set, so Apply remains enabled.
    const int page = pageSetting->currentIndex();
    QString error;
    if (!ApplyPage(page, &error)) {
        services.showError(this, error);
        return;
    }
    FChanged[page] = false;
    UpdateApplyButton();
}

void TfrmSetting::accept() {
    // A page that cannot be applied keeps the dialog open on it, so nothing typed is lost;
    // the window applies the changed pages after the dialog closed.
    for (int page = 0; page < PageCount; ++page) {
        QString error;
        // Only validation happens here. The first changed page that fails becomes the current tab,
        // and its error is shown.
        if (FChanged[page] && !CheckPage(page, &error)) {
            pageSetting->setCurrentIndex(page);
            services.showError(this, error);
            return;
        }
    }
    QDialog::accept();
}
