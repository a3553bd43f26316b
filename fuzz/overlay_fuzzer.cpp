// The overlay text's placeholders (frame count, stream times, time code, and dates in the
// "%sys_time[...]%" and "%dv_time[...]%" formats) expanded for extreme frame values.
//
// Input: the overlay text as the user typed it (UTF-8), lines included.

#include "FuzzSupport.h"
#include "platform/capture/overlay/TextOverlay.h"

#include <limits>

namespace {

std::vector<TextOverlayValues> frameValues() {
    std::vector<TextOverlayValues> v(3);
    v[0].dvTime = QDateTime(QDate(2026, 12, 14), QTime(0, 0, 0, 0));
    v[0].systemTime = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999));
    v[1].frameCount = std::numeric_limits<qint64>::max();
    v[1].frameTime100ns = std::numeric_limits<qint64>::max();
    v[1].timeCode = QStringLiteral("23:59:59:29");
    v[1].dvTime = QDateTime(QDate(9999, 12, 31), QTime(12, 0, 0, 1));
    v[1].systemTime = QDateTime(QDate(1, 1, 1), QTime(12, 30, 0, 0));
    v[2].frameCount = -1;
    v[2].frameTime100ns = std::numeric_limits<qint64>::min();
    v[2].timeCode = QStringLiteral("%frame_count%");
    v[2].systemTime = QDateTime(QDate(-4713, 1, 2), QTime(11, 59, 59, 0));
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<TextOverlayValues> values = frameValues();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const TextOverlay overlay(text);
    FUZZ_CHECK(overlay.lineCount() >= 1);
    FUZZ_CHECK(overlay.lineText(-1, values[0]).isEmpty());
    FUZZ_CHECK(overlay.lineText(overlay.lineCount(), values[0]).isEmpty());
    for (int line = 0; line < overlay.lineCount(); ++line) {
        const QString first = overlay.lineText(line, values[0]);
        FUZZ_CHECK(!first.contains(u'\r') && !first.contains(u'\n'));
        for (size_t i = 1; i < values.size(); ++i) {
            const QString other = overlay.lineText(line, values[i]);
            // A line without placeholders is drawn once and kept.
            if (overlay.lineIsConstant(line))
                FUZZ_CHECK(other == first);
        }
    }
    return 0;
}
