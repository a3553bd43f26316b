#include "main/MainUnit.h"

#include "main/OverlayPicture.h"

#include <QPainter>

void TfrmMain::VideoGrabberFrameOverlayUsingDC(QPainter& Dc, const TFrameInfo&) {
    // Streaming thread: only the prepared picture is read, never a control or GlobalVars.
    FOverlay->draw(Dc);
}

void TfrmMain::UpdateOverlayPicture() {
    const TGlobalVars& g = GlobalVars;
    const auto handler = [this](QPainter& dc, const TFrameInfo& info) {
        VideoGrabberFrameOverlayUsingDC(dc, info);
    };
    // The engine clips the drawing to the picture's rectangle. While the picture changes,
    // frames may draw either one: the handler may draw anywhere until the new one is in.
    if (!FOverlay->drawnSize().isEmpty())
        VideoGrabber->setOnFrameOverlayUsingDC(handler);
    FOverlay->update(g.OverlayBitmap, g.EnableOverlay, g.BitmapOverlayLeft, g.BitmapOverlayTop,
                     g.BitmapOverlaySize, g.BitmapOverlayTransparent);
    // Without a picture to draw the handler is taken away, so the overlay stage can pass
    // frames through instead of scanning an empty canvas on every YUV frame.
    if (FOverlay->drawnSize().isEmpty()) {
        VideoGrabber->setOnFrameOverlayUsingDC(nullptr);
        return;
    }
    VideoGrabber->setOnFrameOverlayUsingDC(handler, FOverlay->drawnRect());
}
