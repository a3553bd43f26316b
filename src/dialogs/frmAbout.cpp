/*
 * Builds a fixed-size about dialog with absolute geometry on a light-blue background. Small
 * helpers make the top-aligned labels and sunken separator lines. Two labels become links whose
 * clicks arrive through the dialog's own event filter and open the home page or a mailto address.
 * Each showEvent refills every text through FormShow and centres the dialog on its owner's window
 * before the base class shows it.
 */
#include "dialogs/frmAbout.h"

#include "app/Globals.h"
#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "platform/desktop/DesktopOpen.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

namespace {

// The translucent background lets the dialog's light-blue window colour show behind the label. Top
// alignment makes wrapped text start at the top of the given rectangle.
QLabel* makeLabel(QWidget* parent, const char* name, const QRect& bounds, bool wrap) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(bounds);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// A 2-pixel-high sunken horizontal line that separates sections.
QFrame* makeBevel(QWidget* parent, const char* name, const QRect& bounds) {
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(QLatin1String(name));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(bounds);
    return bevel;
}

// Underlines the label, colours its text blue and gives it a hand cursor. Clicks reach filter's
// eventFilter, so filter must be the dialog that handles these labels.
void makeLink(QLabel* label, QObject* filter) {
    QFont link = label->font();
    link.setUnderline(true);
    label->setFont(link);
    QPalette blue = label->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(blue);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(filter);
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutForm"));
    setFixedSize(486, 347);
    setModal(true);
    // Needed so the palette's Window colour is actually painted behind the child widgets.
    setAutoFillBackground(true);
    QPalette light = palette();
    light.setColor(QPalette::Window, QColor(0xBF, 0xDB, 0xFF));
    setPalette(light);

    ImgAbout = new QLabel(this);
    ImgAbout->setObjectName(QStringLiteral("ImgAbout"));
    ImgAbout->setGeometry(12, 12, 125, 278);
    ImgAbout->setAlignment(Qt::AlignCenter);
    // Only a regular file: a FIFO or a device of that name would block the UI thread.
    const QString pictureFile = GlobalVars.SkinFolder + QStringLiteral("About.png");
    QPixmap picture;
    if (QFileInfo(pictureFile).isFile())
        picture.load(pictureFile);
    // A missing, irregular or unreadable file leaves the picture area empty. Otherwise the picture
    // is scaled to fit 125x278, keeping its aspect ratio.
    if (!picture.isNull())
        ImgAbout->setPixmap(
            picture.scaled(ImgAbout->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    // The text column starts right of the picture, which spans x 12 to 137.
    const int left = 150;
    lblProductTitle = makeLabel(this, "lblProductTitle", QRect(left, 16, 257, 40), true);
    QFont title = lblProductTitle->font();
    title.setBold(true);
    title.setPointSize(title.pointSize() + 3);
    lblProductTitle->setFont(title);
    lblCopyRight = makeLabel(this, "lblCopyRight", QRect(left, 62, 320, 36), true);
    BevelTop = makeBevel(this, "BevelTop", QRect(left, 104, 324, 2));
    lblHomePage = makeLabel(this, "lblHomePage", QRect(left, 114, 320, 18), false);
    lblEmail = makeLabel(this, "lblEmail", QRect(left, 136, 320, 18), false);
    makeLink(lblHomePage, this);
    makeLink(lblEmail, this);
    BevelBottom1 = makeBevel(this, "BevelBottom1", QRect(left, 162, 324, 2));
    lblWarning = makeLabel(this, "lblWarning", QRect(left, 172, 329, 100), true);
    BevelBottom2 = makeBevel(this, "BevelBottom2", QRect(12, 298, 462, 2));
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(386, 310, 88, 26);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutForm::showEvent(QShowEvent* event) {
    FormShow();
    if (QWidget* owner = parentWidget()) {
        // A rectangle of the dialog's size is centred on the owner's window frame. For 486x347 the
        // centre is (242, 173), so an owner centred at (800, 450) puts the dialog's top-left at
        // (558, 277).
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(owner->window()->frameGeometry().center());
        move(frame.topLeft());
    }
    // Called last, once the texts and the position are set.
    QDialog::showEvent(event);
}

void TAboutForm::FormShow() {
    setWindowTitle(IDS_ABOUTFORM_Title);
    lblProductTitle->setText(ProductName + u' ' + ProductTitle);
    lblWarning->setText(IDS_ABOUTFORM_LABEL_Warning);
    btnOK->setText(IDS_ABOUTFORM_BUTTON_Ok);
    lblCopyRight->setText(FormatText(IDS_ABOUTFORM_LABEL_CopyRight, {ProductRightsHolder}));
    lblHomePage->setText(ProductHomePage);
    lblEmail->setText(ProductSupportEmail);
}

void TAboutForm::lblHomePageClick() {
    desktop::openUrl(QUrl(ProductHomePage));
}

void TAboutForm::lblEmailClick() {
    desktop::openUrl(QUrl(QStringLiteral("mailto:") + ProductSupportEmail));
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release counts as a click on a link label.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lblHomePage)
            lblHomePageClick();
        else if (watched == lblEmail)
            lblEmailClick();
    }
    // The event is passed on rather than consumed, so the labels still receive it.
    return QDialog::eventFilter(watched, event);
}
