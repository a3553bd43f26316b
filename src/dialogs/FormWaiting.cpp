/*
 * Shows a borderless, always-on-top window made of one ImagePanel, whose caption is the window's
 * only text. setText and text read and write that caption directly. showCentredOn places the
 * window over another window and then brings it to the front.
 */
#include "dialogs/FormWaiting.h"

#include "lang/ResStr.h"
#include "platform/widgets/ImagePanel.h"

TfrmWaiting::TfrmWaiting(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmWaiting"));
    // 367 x 48 is the panel's 363 x 44 plus 2 pixels on each side, so the window's own colour
    // shows only as that frame.
    setFixedSize(367, 48);
    // The two-pixel border of the window around the panel.
    setAutoFillBackground(true);
    QPalette frame = palette();
    frame.setColor(QPalette::Window, QColor(0x33, 0x4a, 0x6b));
    setPalette(frame);

    // The panel sits at (2, 2) inside the frame and paints its own light background, so its text
    // never touches the frame colour.
    pnlWaiting = new ImagePanel(this);
    pnlWaiting->setObjectName(QStringLiteral("pnlWaiting"));
    pnlWaiting->setGeometry(2, 2, 363, 44);
    pnlWaiting->setAutoFillBackground(true);
    QPalette sky = pnlWaiting->palette();
    sky.setColor(QPalette::Window, QColor(166, 202, 240));
    sky.setColor(QPalette::WindowText, Qt::black);
    pnlWaiting->setPalette(sky);
    QFont bold = font();
    bold.setPointSize(8);
    bold.setBold(true);
    pnlWaiting->setFont(bold);
    // FormCreate needs pnlWaiting to exist. It sets the default waiting text, which setText can
    // replace later.
    FormCreate();
}

void TfrmWaiting::FormCreate() {
    pnlWaiting->setCaption(IDS_WAITING_LABEL_INFO);
}

void TfrmWaiting::setText(const QString& text) {
    pnlWaiting->setCaption(text);
}

QString TfrmWaiting::text() const {
    return pnlWaiting->caption();
}

void TfrmWaiting::showCentredOn(QWidget* window) {
    // With no window, the position is left where it was and the window is only shown and raised.
    if (window) {
        QRect frame(QPoint(0, 0), size());
        // The window's own rectangle is centred on the other window's frame. For a 1000 x 800
        // frame at (0, 0), the centre is (499, 399), so the top-left comes out at (316, 376).
        frame.moveCenter(window->frameGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
}
