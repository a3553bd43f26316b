#include "main/OverlayPicture.h"

#include <QPainter>

int OverlayPicture::scaledLength(int length, int percent) {
    const qint64 product = qint64(length) * percent;
    qint64 quotient = product / 100;
    const qint64 remainder = product % 100;
    if (remainder > 50 || (remainder == 50 && (quotient % 2) != 0))
        ++quotient;
    return int(quotient);
}

void OverlayPicture::update(std::shared_ptr<const QImage> bitmap, bool enabled, int left, int top,
                            int sizePercent, bool transparent) {
    std::shared_ptr<const Prepared> prepared;
    // A negative size cannot come from the settings dialog; like 0 % it draws nothing.
    if (enabled && bitmap && !bitmap->isNull() && sizePercent > 0) {
        const QImage& source = *bitmap;
        const int width =
            sizePercent == 100 ? source.width() : scaledLength(source.width(), sizePercent);
        const int height =
            sizePercent == 100 ? source.height() : scaledLength(source.height(), sizePercent);
        if (width > 0 && height > 0) {
            QImage image;
            if (transparent) {
                const bool monochrome = source.format() == QImage::Format_Mono ||
                                        source.format() == QImage::Format_MonoLSB;
                const QRgb key = monochrome ? qRgb(255, 255, 255)
                                            : (source.pixel(0, source.height() - 1) | 0xff000000u);
                image = source.convertToFormat(QImage::Format_ARGB32);
                for (int y = 0; y < image.height(); ++y) {
                    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                    for (int x = 0; x < image.width(); ++x) {
                        if ((line[x] | 0xff000000u) == key)
                            line[x] = 0;
                    }
                }
                image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            } else {
                image = source.convertToFormat(QImage::Format_RGB32);
            }
            // Nearest-neighbour keeps every drawn pixel either a picture pixel or the
            // frame's own, as a keyed stretch must: no key colour bleeds into the edges.
            if (image.width() != width || image.height() != height)
                image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            prepared = std::make_shared<const Prepared>(Prepared{image, QPoint(left, top)});
        }
    }
    // The old picture is freed by whichever thread drops the last reference to it, so a
    // frame that is drawing it keeps it alive until it is done.
    std::lock_guard lock(m_mutex);
    m_prepared.swap(prepared);
}

std::shared_ptr<const OverlayPicture::Prepared> OverlayPicture::current() const {
    std::lock_guard lock(m_mutex);
    return m_prepared;
}

void OverlayPicture::draw(QPainter& dc) const {
    const auto prepared = current();
    if (!prepared)
        return;
    dc.drawImage(prepared->position, prepared->image);
}

QRect OverlayPicture::drawnRect() const {
    const auto prepared = current();
    return prepared ? QRect(prepared->position, prepared->image.size()) : QRect();
}

QSize OverlayPicture::drawnSize() const {
    const auto prepared = current();
    return prepared ? prepared->image.size() : QSize();
}
