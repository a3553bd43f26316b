#pragma once

#include "platform/capture/overlay/TextOverlayDateFormat.h"
#include "platform/capture/settings/CaptureSettings.h"

#include <QDateTime>
#include <QFont>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// What the placeholders of one frame stand for.
struct TextOverlayValues {
    qint64 frameCount = 0;
    qint64 frameTime100ns = 0; // stream time of the frame
    QString timeCode;          // the source's time code ("hh:mm:ss:ff"), else empty
    QDateTime dvTime;          // the source's recording date and time, else invalid
    QDateTime systemTime;      // filled only when usesSystemTime()
};

// The overlay text of the settings, parsed once per change on the UI thread and then read,
// never changed, by the streaming thread: the lines split into literal pieces and
// placeholders, the font, the box and the alignment.
class TextOverlay {
public:
    // Null when the text overlay draws nothing (disabled or an empty text).
    static std::shared_ptr<const TextOverlay> create(const CaptureSettings& settings);

    explicit TextOverlay(const QString& text);

    int lineCount() const { return int(m_lines.size()); }
    // The text of one line for one frame; placeholders that are not recognised stay as
    // they were written.
    QString lineText(int line, const TextOverlayValues& values) const;
    bool lineIsConstant(int line) const;
    bool usesSystemTime() const { return m_usesSystemTime; }
    // Same text, box, alignment, background and font.
    bool sameAs(const TextOverlay& other) const;

    int left = 0;
    int top = 0;
    int right = 100; // exclusive right edge of the text box; at or left of `left`, the
                     // box reaches to the frame's right edge
    TTextOverlayAlign align = tf_Left;
    bool transparent = true;
    QFont font;

private:
    enum class Kind {
        Literal,
        TimeCode,
        FrameCount,
        TimeFull,
        TimeSec,
        Time100ns,
        SysTime,
        DvTime,
        Custom
    };
    struct Piece {
        Kind kind;
        QString text;
        std::shared_ptr<const TextOverlayDateFormat> format;
    };
    using Line = std::vector<Piece>;
    static Line parseLine(const QString& line, bool* usesSystemTime);

    QString m_source;
    std::vector<Line> m_lines;
    bool m_usesSystemTime = false;
};
