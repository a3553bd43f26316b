#include "main/MainUnit.h"

#include "platform/widgets/ImagePanel.h"
#include "platform/widgets/VideoWidget.h"

#include <QScreen>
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
        // The screen the window is on; taken before the video leaves it.
        QScreen* screen = this->screen();
        VideoView->setParent(nullptr);
        VideoView->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        VideoView->setWindowTitle(ProductName);
        VideoView->setFocusPolicy(Qt::StrongFocus);
        if (screen)
            VideoView->setScreen(screen);
        // The whole screen by its own geometry: without a window manager nobody acts on the
        // full-screen state, and with one the window is mapped there already.
        if (screen)
            VideoView->setGeometry(screen->geometry());
        VideoView->showFullScreen();
        VideoView->activateWindow();
        VideoView->setFocus();
    } else {
        if (VideoView->parentWidget() == pnlImage)
            return;
        VideoView->hide();
        // A widget keeps its window state when it is docked again; a video still "full
        // screen" from last time would not be made so by the next request.
        VideoView->setWindowState(Qt::WindowNoState);
        VideoView->setParent(pnlImage);
        VideoView->setWindowFlags(Qt::Widget);
        VideoView->setGeometry(pnlImage->rect());
        VideoView->show();
        activateWindow();
    }
}
