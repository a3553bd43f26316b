/*
 * Writes a picture to a device as a BMP in the bit depth a frame grabber RGB format asks for. It
 * first converts the picture to 32-bit RGB, or to an 8-bit indexed picture with a palette. It then
 * writes the headers in one piece: a bit-field mask block for 5-6-5 and the palette for 8 bits.
 * Last it packs and writes the rows, bottom row first. It returns false on a null picture or on
 * any short write, leaving whatever was already written on the device.
 */
#include "platform/capture/output/BmpWriter.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>
#include <cstring>

namespace {

// BMP header fields are stored little-endian, so the value is swapped on big-endian hosts before
// its bytes are appended.
void put16(QByteArray& out, quint16 value) {
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 2);
}
void put32(QByteArray& out, quint32 value) {
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

} // namespace

bool writeBmp(QIODevice* device, const QImage& source, TFrameGrabberRGBFormat format) {
    if (source.isNull())
        return false;
    // fgf_Default and any format not listed below fall through to 24 bits.
    int bits = 24;
    switch (format) {
    case fgf_RGB32:
        bits = 32;
        break;
    case fgf_RGB565:
    case fgf_RGB555:
        bits = 16;
        break;
    case fgf_RGB8:
        bits = 8;
        break;
    default:
        break;
    }
    QImage image;
    // An 8-bit file needs palette indices, so the picture is dithered to an indexed one; every
    // other depth is packed from 32-bit QRgb scanlines.
    if (bits == 8)
        image = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    else
        image = source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    // Each row is padded to whole 4-byte words: a width of 3 at 24 bits gives (72 + 31) / 32 * 4 =
    // 12 bytes, 9 of pixels and 3 of padding.
    const int rowBytes = ((width * bits + 31) / 32) * 4;
    // Only 5-6-5 needs explicit masks; 5-5-5 is the layout BI_RGB implies for 16 bits.
    const bool bitFields = format == fgf_RGB565;
    const int paletteEntries = bits == 8 ? image.colorCount() : 0;
    // The 14-byte file header, 40-byte info header, 12 mask bytes and 4 bytes per palette entry;
    // the pixel data starts at this offset.
    const quint32 headerSize = 14 + 40 + (bitFields ? 12 : 0) + paletteEntries * 4;
    const quint32 imageSize = quint32(rowBytes) * quint32(height);

    QByteArray header;
    header.append("BM", 2);
    put32(header, headerSize + imageSize);
    put32(header, 0);
    put32(header, headerSize);
    put32(header, 40);
    put32(header, quint32(width));
    put32(header, quint32(height)); // bottom-up rows
    put16(header, 1);
    put16(header, quint16(bits));
    put32(header, bitFields ? 3 : 0); // BI_BITFIELDS or BI_RGB
    put32(header, imageSize);
    put32(header, 2835); // 72 dpi
    put32(header, 2835);
    put32(header, quint32(paletteEntries));
    put32(header, 0);
    if (bitFields) {
        put32(header, 0xF800);
        put32(header, 0x07E0);
        put32(header, 0x001F);
    }
    for (int i = 0; i < paletteEntries; ++i) {
        const QRgb c = image.color(i);
        header.append(char(qBlue(c)));
        header.append(char(qGreen(c)));
        header.append(char(qRed(c)));
        header.append(char(0));
    }
    if (device->write(header) != header.size())
        return false;

    // The buffer is zeroed once and each row overwrites only its leading bytes, so the padding
    // stays zero.
    QByteArray row(rowBytes, '\0');
    for (int y = height - 1; y >= 0; --y) {
        char* out = row.data();
        if (bits == 8) {
            memcpy(out, image.constScanLine(y), size_t(width));
        } else {
            const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb c = in[x];
                switch (bits) {
                case 32:
                    *out++ = char(qBlue(c));
                    *out++ = char(qGreen(c));
                    *out++ = char(qRed(c));
                    *out++ = char(0);
                    break;
                case 24:
                    *out++ = char(qBlue(c));
                    *out++ = char(qGreen(c));
                    *out++ = char(qRed(c));
                    break;
                default: {
                    // White (255, 255, 255) packs to 0xFFFF in 5-6-5 and 0x7FFF in 5-5-5, stored
                    // low byte first.
                    const quint16 v = bitFields
                                          ? quint16(((qRed(c) >> 3) << 11) |
                                                    ((qGreen(c) >> 2) << 5) | (qBlue(c) >> 3))
                                          : quint16(((qRed(c) >> 3) << 10) |
                                                    ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3));
                    *out++ = char(v & 0xff);
                    *out++ = char(v >> 8);
                }
                }
            }
        }
        if (device->write(row) != row.size())
            return false;
    }
    return true;
}
