#include "main/MainUnit.h"

#include "platform/widgets/ImagePanel.h"
#include "platform/widgets/VideoWidget.h"

#include <QWindow>

// The command bars and the folder bars are docked: the window places them and only their
// height comes from the design or the skin. Re-run whenever a docked panel or its parent
// changes size or visibility (event filter), so the skin's setFixedHeight takes effect.

namespace {

bool g_docking = false; // UI thread only; moving the panels raises the events that led here

} // namespace

void TfrmMain::DockWorkSpace() {
    if (g_docking || !pnlWorkSpace)
        return;
    g_docking = true;
    const int width = pnlWorkSpace->width();
    int bottom = pnlWorkSpace->height();
    for (ImagePanel* bar : {pnlDVCommand, pnlTVCommand, pnlODCommand, pnlBFCommand}) {
        if (bar->isHidden())
            continue;
        bar->setGeometry(0, bottom - bar->height(), width, bar->height());
        bottom -= bar->height();
    }
    pnlImage->setGeometry(0, 0, width, qMax(0, bottom));
    if (VideoView->parentWidget() == pnlImage)
        VideoView->setGeometry(pnlImage->rect());
    g_docking = false;
}

void TfrmMain::DockBrowseColumn() {
    if (g_docking || !pnlBrowse)
        return;
    g_docking = true;
    const int width = pnlBrowse->width();
    const int top = pnlPathCommand->height();
    pnlPathCommand->setGeometry(0, 0, width, top);
    const int barHeight = pnlBrowseCommand->height();
    pnlBrowseCommand->setGeometry(0, pnlBrowse->height() - barHeight, width, barHeight);
    imvViewer->setGeometry(0, top, width, qMax(0, pnlBrowse->height() - top - barHeight));
    g_docking = false;
}

void TfrmMain::ShowDisplayFullScreen(bool on) {
    if (on) {
        if (VideoView->parentWidget() != pnlImage)
            return;
        VideoView->setParent(nullptr);
        VideoView->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        VideoView->setWindowTitle(ProductName);
        VideoView->setFocusPolicy(Qt::StrongFocus);
        VideoView->showFullScreen();
        VideoView->activateWindow();
        VideoView->setFocus();
    } else {
        if (VideoView->parentWidget() == pnlImage)
            return;
        VideoView->hide();
        VideoView->setParent(pnlImage);
        VideoView->setWindowFlags(Qt::Widget);
        VideoView->setGeometry(pnlImage->rect());
        VideoView->show();
        activateWindow();
    }
}
