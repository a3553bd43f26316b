/*
 * Turns the overlay settings into a parsed, immutable text overlay and renders its lines per
 * frame. create() builds one only when the overlay is enabled with non-empty text, and the
 * constructor splits the text into lines and parses each into pieces: literal text and
 * placeholders. lineIsConstant() tells which lines never change between frames, and lineText()
 * fills a line's placeholders from a TextOverlayValues.
 */
#include "platform/capture/overlay/TextOverlay.h"

#include "platform/gst/ElapsedText.h"

#include <QGuiApplication>
#include <QRegularExpression>

std::shared_ptr<const TextOverlay> TextOverlay::create(const CaptureSettings& settings) {
    if (!settings.TextOverlay_Enabled || settings.TextOverlay_String.isEmpty())
        return nullptr;
    auto overlay = std::make_shared<TextOverlay>(settings.TextOverlay_String);
    overlay->left = settings.TextOverlay_Left;
    overlay->top = settings.TextOverlay_Top;
    overlay->right = settings.TextOverlay_Right;
    overlay->align = settings.TextOverlay_Align;
    overlay->transparent = settings.TextOverlay_Transparent;
    // Without an application instance, the default QFont is used; the pixel size is fixed at 16
    // either way.
    QFont font = QGuiApplication::instance() ? QGuiApplication::font() : QFont();
    font.setPixelSize(16);
    overlay->font = font;
    return overlay;
}

// Compares the source string rather than the parsed lines, since both come from the same text.
bool TextOverlay::sameAs(const TextOverlay& o) const {
    return m_source == o.m_source && left == o.left && top == o.top && right == o.right &&
           align == o.align && transparent == o.transparent && font == o.font;
}

TextOverlay::TextOverlay(const QString& text) : m_source(text) {
    // "\r\n" is tried first so a Windows line end yields one break, not two with an empty line
    // between.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    for (const QString& line : text.split(breaks))
        m_lines.push_back(parseLine(line, &m_usesSystemTime));
}

TextOverlay::Line TextOverlay::parseLine(const QString& line, bool* usesSystemTime) {
    static const struct {
        QLatin1StringView name;
        Kind kind;
    } simple[] = {
        {QLatin1StringView("%time_code%"), Kind::TimeCode},
        {QLatin1StringView("%frame_count%"), Kind::FrameCount},
        {QLatin1StringView("%time_full%"), Kind::TimeFull},
        {QLatin1StringView("%time_sec%"), Kind::TimeSec},
        {QLatin1StringView("%time_100ns%"), Kind::Time100ns},
    };
    Line pieces;
    // Appends to the previous literal piece when there is one, so consecutive text stays a single
    // piece.
    auto literal = [&pieces](QStringView text) {
        if (text.isEmpty())
            return;
        if (!pieces.empty() && pieces.back().kind == Kind::Literal)
            pieces.back().text += text;
        else
            pieces.push_back({Kind::Literal, text.toString(), nullptr});
    };
    const QStringView view(line);
    qsizetype i = 0;
    while (i < view.size()) {
        const qsizetype percent = view.indexOf(QLatin1Char('%'), i);
        if (percent < 0) {
            literal(view.mid(i));
            break;
        }
        literal(view.mid(i, percent - i));
        const QStringView rest = view.mid(percent);
        bool matched = false;
        for (const auto& s : simple) {
            if (rest.startsWith(s.name)) {
                pieces.push_back({s.kind, QString(), nullptr});
                i = percent + s.name.size();
                matched = true;
                break;
            }
        }
        // The ASCII check rejects other Unicode digits that isDigit() accepts; "%custom3%" is
        // exactly 9 characters.
        if (!matched && rest.size() >= 9 && rest.startsWith(QLatin1StringView("%custom")) &&
            rest.at(7).isDigit() && rest.at(7).unicode() < 128 && rest.at(8) == QLatin1Char('%')) {
            // Ten slots the program never fills: known, and empty.
            pieces.push_back({Kind::Custom, QString(), nullptr});
            i = percent + 9;
            matched = true;
        }
        if (!matched) {
            const bool sys = rest.startsWith(QLatin1StringView("%sys_time["));
            const bool dv = rest.startsWith(QLatin1StringView("%dv_time["));
            if (sys || dv) {
                // Positions are relative to rest. For "%sys_time[hh:mm]%", open is 9 and close is
                // 15, so the format is "hh:mm" and i advances by 17.
                const qsizetype open = rest.indexOf(QLatin1Char('['));
                const qsizetype close = rest.indexOf(QLatin1StringView("]%"), open + 1);
                // A missing "]%" gives -1, so the '%' falls through to a literal.
                if (close > 0) {
                    auto format = std::make_shared<const TextOverlayDateFormat>(
                        rest.mid(open + 1, close - open - 1).toString());
                    pieces.push_back({sys ? Kind::SysTime : Kind::DvTime, QString(), format});
                    // Only system time is flagged; dv_time comes with each frame.
                    if (sys)
                        *usesSystemTime = true;
                    i = percent + close + 2;
                    matched = true;
                }
            }
        }
        // An unrecognised '%' stays as literal text. For "50%%frame_count%", the first '%' merges
        // into "50%", and the second starts the frame count.
        if (!matched) {
            literal(view.mid(percent, 1));
            i = percent + 1;
        }
    }
    return pieces;
}

bool TextOverlay::lineIsConstant(int line) const {
    if (line < 0 || line >= lineCount())
        return true;
    for (const Piece& p : m_lines[size_t(line)]) {
        // Custom pieces render empty, so they keep a line constant like literals do.
        if (p.kind != Kind::Literal && p.kind != Kind::Custom)
            return false;
    }
    return true;
}

QString TextOverlay::lineText(int line, const TextOverlayValues& values) const {
    if (line < 0 || line >= lineCount())
        return QString();
    QString out;
    for (const Piece& p : m_lines[size_t(line)]) {
        switch (p.kind) {
        case Kind::Literal:
            out += p.text;
            break;
        case Kind::Custom:
            break;
        case Kind::TimeCode:
            out += values.timeCode;
            break;
        case Kind::FrameCount:
            out += QString::number(values.frameCount);
            break;
        case Kind::TimeFull:
            out += elapsedText(values.frameTime100ns, 2, true);
            break;
        case Kind::TimeSec:
            // frameTime100ns is in 100 ns units, so 25,000,000 gives 2 seconds; negative times
            // show 0.
            out += QString::number(qMax<qint64>(0, values.frameTime100ns) / 10000000);
            break;
        case Kind::Time100ns:
            out += QString::number(values.frameTime100ns);
            break;
        case Kind::SysTime:
            out += p.format->format(values.systemTime);
            break;
        case Kind::DvTime:
            // An invalid recording time leaves the placeholder empty.
            if (values.dvTime.isValid())
                out += p.format->format(values.dvTime);
            break;
        }
    }
    return out;
}
