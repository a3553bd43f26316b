/*
 * Builds the Overlay page as two groups: the text overlay (text, left, top, width, transparency,
 * alignment) and the picture overlay (left, top, size slider, transparency, preview and Browse).
 * Text values go to and from CaptureSettings, while the picture's place, size and transparency
 * live in the global record m_vars. Every edit emits changed so the dialog knows Apply has work to
 * do. A picture chosen or cleared through Browse, or by clicking the preview, is written to m_vars
 * at once and reported through the overlayChanged callback, without waiting for Apply.
 */
#include "dialogs/setting/SettingOverlayPage.h"

#include "core/Config.h"
#include "dialogs/DialogParts.h"
#include "dialogs/DialogServices.h"
#include "dialogs/WholeNumberEdit.h"
#include "lang/ResStr.h"

#include <QCheckBox>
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
#include <QVBoxLayout>

namespace {

// The text overlay's width: the dialog takes no negative one.
constexpr SettingRange TextWidthRange{0, FrameCoordinateRange.maximum};

} // namespace

SettingOverlayPage::SettingOverlayPage(TGlobalVars& vars, const DialogServices& services,
                                       std::function<void()> overlayChanged)
    : m_vars(vars), m_services(services), m_overlayChanged(std::move(overlayChanged)) {
    setObjectName(QStringLiteral("tabOverlay"));

    grpTextOverlay = Named<QGroupBox>("grpTextOverlay");
    mmoText = Named<QPlainTextEdit>("mmoText");
    mmoText->setMaximumHeight(70);
    txtTextLeft = Named<QLineEdit>("txtTextLeft");
    txtTextTop = Named<QLineEdit>("txtTextTop");
    txtTextWidth = Named<QLineEdit>("txtTextWidth");
    lblTextLeft = Named<QLabel>("lblTextLeft");
    lblTextTop = Named<QLabel>("lblTextTop");
    lblTextWidth = Named<QLabel>("lblTextWidth");
    chkIsTextTransparent = Named<QCheckBox>("chkIsTextTransparent");
    rdgTextAlign = Named<QGroupBox>("rdgTextAlign");
    auto* alignLayout = new QHBoxLayout(rdgTextAlign);
    // Creates three buttons named rdgTextAlign0 to rdgTextAlign2; a button's index is the
    // TTextOverlayAlign value that LoadSettings checks and ApplyPage reads back.
    for (size_t i = 0; i < rdgTextAlignN.size(); ++i)
        rdgTextAlignN[i] =
            AddRadio(rdgTextAlign, alignLayout, QStringLiteral("rdgTextAlign%1").arg(i));
    auto* textFields = new QHBoxLayout;
    // Each pair puts a label directly to the left of its edit in the same row.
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

    grpBitmapOverlay = Named<QGroupBox>("grpBitmapOverlay");
    txtBitmapLeft = Named<QLineEdit>("txtBitmapLeft");
    txtBitmapTop = Named<QLineEdit>("txtBitmapTop");
    lblBitmapLeft = Named<QLabel>("lblBitmapLeft");
    lblBitmapTop = Named<QLabel>("lblBitmapTop");
    rgpBitmapSize = Named<QGroupBox>("rgpBitmapSize");
    trkBitmapSize = Named<QSlider>("trkBitmapSize", Qt::Horizontal);
    // Single and page steps of 1 make both the keyboard and clicks on the track move the size by
    // one percent.
    trkBitmapSize->setRange(BitmapOverlaySizeRange.minimum, BitmapOverlaySizeRange.maximum);
    trkBitmapSize->setSingleStep(1);
    trkBitmapSize->setPageStep(1);
    txtBitmapSize = Named<QLabel>("txtBitmapSize");
    txtBitmapSize->setMinimumWidth(40);
    btnOverlayReset = Named<QPushButton>("btnOverlayReset");
    auto* sizeLayout = new QHBoxLayout(rgpBitmapSize);
    sizeLayout->addWidget(trkBitmapSize, 1);
    sizeLayout->addWidget(txtBitmapSize);
    sizeLayout->addWidget(btnOverlayReset);
    chkIsBitmapTransparent = Named<QCheckBox>("chkIsBitmapTransparent");
    imgOverlayBitmap = Named<QLabel>("imgOverlayBitmap");
    // The preview has a fixed size, and ShowOverlayPreview scales each picture to exactly this
    // size.
    imgOverlayBitmap->setFixedSize(96, 72);
    imgOverlayBitmap->setFrameShape(QFrame::StyledPanel);
    imgOverlayBitmap->setScaledContents(true);
    imgOverlayBitmap->setCursor(Qt::PointingHandCursor);
    // Routes the preview's mouse events through eventFilter, so that clicking the picture works
    // like Browse.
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

    auto* page = new QVBoxLayout(this);
    page->addWidget(grpTextOverlay);
    page->addWidget(grpBitmapOverlay);
    page->addStretch();

    connect(mmoText, &QPlainTextEdit::textChanged, this, &SettingPage::changed);
    for (QLineEdit* e : {txtTextLeft, txtTextTop, txtTextWidth, txtBitmapLeft, txtBitmapTop})
        InstallWholeNumberFilter(e, [this](bool isNumber) {
            if (isNumber)
                emit changed();
        });
    for (QCheckBox* c : {chkIsTextTransparent, chkIsBitmapTransparent})
        connect(c, &QCheckBox::toggled, this, &SettingPage::changed);
    for (QRadioButton* b : rdgTextAlignN)
        connect(b, &QRadioButton::toggled, this, &SettingPage::changed);
    // Keeps the percent label in step with the slider, whether the user or code moved it.
    connect(trkBitmapSize, &QSlider::valueChanged, this, [this] {
        txtBitmapSize->setText(QString::number(trkBitmapSize->value()) + u'%');
        emit changed();
    });
    // Setting 100 fires valueChanged only when the value differs, which then updates the label and
    // marks the page changed.
    connect(btnOverlayReset, &QPushButton::clicked, this, [this] { trkBitmapSize->setValue(100); });
    connect(btnOverlayBrowse, &QPushButton::clicked, this,
            &SettingOverlayPage::btnOverlayBrowseClick);
}

QString SettingOverlayPage::caption() const {
    return IDS_SETTING_OVERLAY_CAPTION;
}

void SettingOverlayPage::LoadCaptions() {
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
}

void SettingOverlayPage::LoadSettings(const CaptureSettings& s) {
    mmoText->setPlainText(s.TextOverlay_String);
    txtTextLeft->setText(QString::number(s.TextOverlay_Left));
    txtTextTop->setText(QString::number(s.TextOverlay_Top));
    // The width edit is filled from TextOverlay_Right, and ApplyPage writes it back there.
    txtTextWidth->setText(QString::number(s.TextOverlay_Right));
    chkIsTextTransparent->setChecked(s.TextOverlay_Transparent);
    // An alignment outside 0 to 2 leaves all three buttons unchecked.
    CheckIndex(rdgTextAlignN, int(s.TextOverlay_Align));

    // A null or empty bitmap in the global record clears the preview.
    ShowOverlayPreview(m_vars.OverlayBitmap.get());
    txtBitmapLeft->setText(QString::number(m_vars.BitmapOverlayLeft));
    txtBitmapTop->setText(QString::number(m_vars.BitmapOverlayTop));
    trkBitmapSize->setValue(m_vars.BitmapOverlaySize);
    // The label is set here because setValue emits no valueChanged when the slider already holds
    // that value. It reads value() back, so the label shows the size after the slider clamps it to
    // its range.
    txtBitmapSize->setText(QString::number(trkBitmapSize->value()) + u'%');
    chkIsBitmapTransparent->setChecked(m_vars.BitmapOverlayTransparent);
}

// The parsed values are thrown away; only pass or fail matters. The && stops at the first failing
// edit, so *error holds that edit's message. The fallbacks match ApplyPage's: a width of "abc" is
// checked as 100.
bool SettingOverlayPage::CheckPage(QString* error) const {
    int value = 0;
    return ReadNumber(txtTextLeft, 0, FrameCoordinateRange, &value, error) &&
           ReadNumber(txtTextTop, 0, FrameCoordinateRange, &value, error) &&
           ReadNumber(txtTextWidth, 100, TextWidthRange, &value, error) &&
           ReadNumber(txtBitmapLeft, 0, FrameCoordinateRange, &value, error) &&
           ReadNumber(txtBitmapTop, 0, FrameCoordinateRange, &value, error);
}

void SettingOverlayPage::ApplyPage(CaptureSettings& s) {
    s.TextOverlay_String = mmoText->toPlainText();
    // The overlay is on only when the global switch is on and there is text, so clearing the text
    // turns the overlay off.
    s.TextOverlay_Enabled = m_vars.EnableOverlay && !s.TextOverlay_String.isEmpty();
    s.TextOverlay_Left = WholeNumberIn(txtTextLeft, 0);
    s.TextOverlay_Top = WholeNumberIn(txtTextTop, 0);
    s.TextOverlay_Right = WholeNumberIn(txtTextWidth, 100);
    s.TextOverlay_Transparent = chkIsTextTransparent->isChecked();
    const int align = CheckedIndex(rdgTextAlignN);
    // When no button is checked (-1), the previous alignment is kept.
    if (align >= 0)
        s.TextOverlay_Align = TTextOverlayAlign(align);
    // The picture itself is not written here, because Browse already stored it in m_vars.
    m_vars.BitmapOverlayLeft = WholeNumberIn(txtBitmapLeft, 0);
    m_vars.BitmapOverlayTop = WholeNumberIn(txtBitmapTop, 0);
    m_vars.BitmapOverlaySize = trkBitmapSize->value();
    m_vars.BitmapOverlayTransparent = chkIsBitmapTransparent->isChecked();
}

void SettingOverlayPage::afterApply() {
    // The window draws the picture overlay from the global record.
    OverlayChanged();
}

void SettingOverlayPage::OverlayChanged() {
    // An empty callback is skipped, because calling an empty std::function throws
    // bad_function_call.
    if (m_overlayChanged)
        m_overlayChanged();
}

void SettingOverlayPage::ShowOverlayPreview(const QImage* image) {
    // The image is stretched to the label's size, ignoring its aspect ratio; a null pointer or a
    // null image clears the label.
    if (image && !image->isNull())
        imgOverlayBitmap->setPixmap(QPixmap::fromImage(image->scaled(
            imgOverlayBitmap->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    else
        imgOverlayBitmap->clear();
}

void SettingOverlayPage::btnOverlayBrowseClick() {
    // The first filter shows only .bmp files; the second also lists .png and .jpg files.
    const QString file =
        m_services.chooseFile(window(), MSG_SETTING_OVERLAY_OPENIMAGEFILE,
                              QStringLiteral("Bitmap(*.bmp);;") + MSG_SETTING_OVERLAY_PICTUREFILES +
                                  QStringLiteral(" (*.bmp *.png *.jpg *.jpeg)"));
    if (file.isEmpty()) {
        // Cancelling the file dialog takes the picture away.
        m_vars.OverlayBitmap.reset();
        m_vars.BitmapFileName.clear();
        ShowOverlayPreview(nullptr);
        OverlayChanged();
        return;
    }
    QString error;
    // On failure LoadOverlayBitmap returns null and fills error.
    std::shared_ptr<const QImage> picture = LoadOverlayBitmap(file, &error);
    if (!picture) {
        // The picture in use stays.
        m_services.showError(window(), error);
        return;
    }
    // The preview must be drawn before the move below, which leaves picture empty.
    ShowOverlayPreview(picture.get());
    emit changed();
    m_vars.BitmapFileName = file;
    m_vars.OverlayBitmap = std::move(picture);
    OverlayChanged();
}

bool SettingOverlayPage::eventFilter(QObject* watched, QEvent* event) {
    // The preview opens Browse on button release, and returning true keeps the label from handling
    // the event; all other events go to the base filter.
    if (watched == imgOverlayBitmap && event->type() == QEvent::MouseButtonRelease) {
        btnOverlayBrowseClick();
        return true;
    }
    return SettingPage::eventFilter(watched, event);
}
