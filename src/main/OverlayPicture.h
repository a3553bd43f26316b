#pragma once

#include <QImage>
#include <QPoint>
#include <memory>
#include <mutex>

class QPainter;

// The main window's picture overlay: a logo stamped onto every frame of the preview and
// the recording. The UI thread prepares the scaled and keyed picture once per change and
// swaps it in whole; the streaming thread blends the prepared picture onto each frame.
class OverlayPicture {
public:
    // UI thread. Nothing is drawn when disabled, without a picture or with a size of 0 %.
    // sizePercent 100 draws pixel for pixel; any other size stretches the picture to
    // round(size * sizePercent / 100), halves to even. With transparent set, the pixels of
    // the colour of the picture's bottom-left pixel (white for a monochrome picture) leave
    // the frame unchanged.
    void update(std::shared_ptr<const QImage> bitmap, bool enabled, int left, int top,
                int sizePercent, bool transparent);

    // Streaming thread, once per frame, in frame pixel coordinates.
    void draw(QPainter& dc) const;

    // The size the picture is drawn at (empty when nothing is drawn); any thread.
    QSize drawnSize() const;
    // Where the picture is drawn, in frame pixels (empty when nothing is drawn); any thread.
    QRect drawnRect() const;

    // round(length * percent / 100) with halves to even, in exact integer arithmetic.
    static int scaledLength(int length, int percent);

private:
    struct Prepared {
        QImage image;
        QPoint position;
    };
    std::shared_ptr<const Prepared> current() const;

    // Held only to copy or replace the pointer, never while preparing or drawing, so the
    // UI thread never waits for a frame and a frame never waits for a picture to load.
    mutable std::mutex m_mutex;
    std::shared_ptr<const Prepared> m_prepared;
};
