/*
 * Compiles a date and time pattern into a list of tokens once, then renders any QDateTime by
 * walking that list. The constructor runs parse at depth 0, which scans the pattern left to right
 * and turns each run of one letter (case ignored) into a token kind. Quoted text and unknown
 * characters become literals, and add merges each one into a literal just before it. The "t" and
 * "c" shorthands expand by parsing a fixed pattern at depth 1, where they would count as plain
 * text. Any am/pm marker switches format to a 12-hour clock, and day and month names come from the
 * C locale.
 */
#include "platform/capture/overlay/TextOverlayDateFormat.h"

#include <QLocale>

namespace {

// Counts how many characters from `at` match `lower`, ignoring case, so "DdX" at 0 with 'd' gives
// 2. An index at or past the end gives 0.
int countRun(const QString& s, int at, QChar lower) {
    int n = 0;
    while (at + n < s.size() && s.at(at + n).toLower() == lower)
        ++n;
    return n;
}

bool startsWithNoCase(const QString& s, int at, QLatin1StringView word) {
    return QStringView(s).mid(at).startsWith(word, Qt::CaseInsensitive);
}

QString padded(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

TextOverlayDateFormat::TextOverlayDateFormat(const QString& pattern) {
    parse(pattern, 0);
}

void TextOverlayDateFormat::add(Kind kind, const QString& text) {
    // Neighbouring literals become one token, so ", " built from several characters is appended in
    // one step per frame.
    if (kind == Kind::Literal && !m_tokens.empty() && m_tokens.back().kind == Kind::Literal) {
        m_tokens.back().text += text;
        return;
    }
    m_tokens.push_back({kind, text});
}

void TextOverlayDateFormat::parse(const QString& pattern, int depth) {
    // An hour token turns a following "m" into minutes until another letter intervenes.
    QChar lastLetter;
    int i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        const QChar lower = c.toLower();
        // The text up to the matching quote of the same kind becomes a literal without the quotes.
        // An unclosed quote takes the rest of the pattern, and an empty pair adds an empty
        // literal.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = pattern.indexOf(c, i + 1);
            const int stop = end < 0 ? pattern.size() : end;
            add(Kind::Literal, pattern.mid(i + 1, stop - i - 1));
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        // The markers are tried in this order and a lone 'a' stays literal. Either way lastLetter
        // becomes 'a', so an "m" after "h am/pm" is read as a month.
        if (lower == QLatin1Char('a')) {
            if (startsWithNoCase(pattern, i, QLatin1StringView("am/pm"))) {
                // The token keeps the pattern's own spelling so that format can copy the case of
                // each half.
                add(Kind::AmPmLong, pattern.mid(i, 5));
                m_twelveHour = true;
                i += 5;
            } else if (startsWithNoCase(pattern, i, QLatin1StringView("a/p"))) {
                add(Kind::AmPmShort, pattern.mid(i, 3));
                m_twelveHour = true;
                i += 3;
            } else if (startsWithNoCase(pattern, i, QLatin1StringView("ampm"))) {
                add(Kind::AmPmLocale);
                m_twelveHour = true;
                i += 4;
            } else {
                add(Kind::Literal, QString(c));
                ++i;
            }
            lastLetter = QLatin1Char('a');
            continue;
        }
        // Each case below decides how much of the run it uses, and the rest is scanned again as a
        // new run. For example, "ddddddd" (7) gives LongDate for six letters and then Day for one,
        // and "mmmmm" gives MonthLongName and then Month.
        const int run = countRun(pattern, i, lower);
        int used = run;
        switch (lower.unicode()) {
        case 'd':
            used = qMin(run, 6);
            add(used == 1   ? Kind::Day
                : used == 2 ? Kind::DayPadded
                : used == 3 ? Kind::DayShortName
                : used == 4 ? Kind::DayLongName
                : used == 5 ? Kind::ShortDate
                            : Kind::LongDate);
            break;
        case 'm':
            used = qMin(run, 4);
            // Minutes only directly after an hour and only for one or two letters. ":" is not a
            // letter, so "hh:mm" gives minutes while "hh:mmm" gives a short month name.
            if (lastLetter == QLatin1Char('h') && used <= 2)
                add(used == 1 ? Kind::Minute : Kind::MinutePadded);
            else
                add(used == 1   ? Kind::Month
                    : used == 2 ? Kind::MonthPadded
                    : used == 3 ? Kind::MonthShortName
                                : Kind::MonthLongName);
            break;
        case 'y':
            // One or two letters give a two-digit year. Three letters give a four-digit year, and
            // five or more use four letters and leave the rest for another year token.
            used = run <= 2 ? run : qMin(run, 4);
            add(run <= 2 ? Kind::Year2 : Kind::Year4);
            break;
        case 'h':
            used = qMin(run, 2);
            add(used == 1 ? Kind::Hour : Kind::HourPadded);
            break;
        case 'n':
            used = qMin(run, 2);
            add(used == 1 ? Kind::Minute : Kind::MinutePadded);
            break;
        case 's':
            used = qMin(run, 2);
            add(used == 1 ? Kind::Second : Kind::SecondPadded);
            break;
        case 'z':
            // "zz" uses only one letter per token, so it produces two unpadded milliseconds tokens
            // in a row. Three or more letters give one padded token and leave any extra letters.
            used = run >= 3 ? 3 : 1;
            add(used == 1 ? Kind::Milli : Kind::MilliPadded);
            break;
        case 't':
            used = qMin(run, 2);
            // The nested parse keeps its own lastLetter, and here the outer one then becomes 't'.
            // So in "t m" the "m" is a month, not minutes.
            if (depth == 0)
                parse(used == 1 ? QStringLiteral("hh:nn") : QStringLiteral("hh:nn:ss"), 1);
            else
                add(Kind::Literal, pattern.mid(i, used));
            break;
        case 'c':
            used = 1;
            if (depth == 0)
                parse(QStringLiteral("ddddd hh:nn:ss"), 1);
            else
                add(Kind::Literal, QString(c));
            break;
        default:
            used = 1;
            add(Kind::Literal, QString(c));
            break;
        }
        // Digits, spaces, ":" and "/" leave lastLetter unchanged, so an hour still affects an "m"
        // across separators.
        if (c.isLetter())
            lastLetter = lower;
        i += used;
    }
}

QString TextOverlayDateFormat::format(const QDateTime& dateTime) const {
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    const QLocale c = QLocale::c();
    int hour = time.hour();
    // With a marker present, hour 0 shows as 12, 12 as 12 and 13 as 1. pm is taken from the
    // unchanged hour.
    if (m_twelveHour) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    const bool pm = time.hour() >= 12;
    QString out;
    out.reserve(32);
    for (const Token& t : m_tokens) {
        switch (t.kind) {
        case Kind::Literal:
            out += t.text;
            break;
        case Kind::Day:
            out += QString::number(date.day());
            break;
        case Kind::DayPadded:
            out += padded(date.day(), 2);
            break;
        case Kind::DayShortName:
            out += c.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            break;
        case Kind::DayLongName:
            out += c.dayName(date.dayOfWeek(), QLocale::LongFormat);
            break;
        case Kind::ShortDate:
            // Always day/month/year padded to two, two and four digits, whatever the locale.
            out += padded(date.day(), 2) + QLatin1Char('/') + padded(date.month(), 2) +
                   QLatin1Char('/') + padded(date.year(), 4);
            break;
        case Kind::LongDate:
            // Written as "dddd, mmmm d, yyyy" with C-locale names.
            out += c.dayName(date.dayOfWeek(), QLocale::LongFormat) + QLatin1String(", ") +
                   c.monthName(date.month(), QLocale::LongFormat) + QLatin1Char(' ') +
                   QString::number(date.day()) + QLatin1String(", ") + QString::number(date.year());
            break;
        case Kind::Month:
            out += QString::number(date.month());
            break;
        case Kind::MonthPadded:
            out += padded(date.month(), 2);
            break;
        case Kind::MonthShortName:
            out += c.monthName(date.month(), QLocale::ShortFormat);
            break;
        case Kind::MonthLongName:
            out += c.monthName(date.month(), QLocale::LongFormat);
            break;
        case Kind::Year2:
            out += padded(date.year() % 100, 2);
            break;
        case Kind::Year4:
            out += padded(date.year(), 4);
            break;
        case Kind::Hour:
            out += QString::number(hour);
            break;
        case Kind::HourPadded:
            out += padded(hour, 2);
            break;
        case Kind::Minute:
            out += QString::number(time.minute());
            break;
        case Kind::MinutePadded:
            out += padded(time.minute(), 2);
            break;
        case Kind::Second:
            out += QString::number(time.second());
            break;
        case Kind::SecondPadded:
            out += padded(time.second(), 2);
            break;
        case Kind::Milli:
            out += QString::number(time.msec());
            break;
        case Kind::MilliPadded:
            out += padded(time.msec(), 3);
            break;
        case Kind::AmPmLong: {
            // The marker keeps the case the pattern gave each half: "AM/pm" writes "AM"
            // before noon and "pm" after.
            const QString half = pm ? t.text.mid(3, 2) : t.text.left(2);
            const bool upper = half.at(0).isUpper();
            out += upper ? (pm ? QStringLiteral("PM") : QStringLiteral("AM"))
                         : (pm ? QStringLiteral("pm") : QStringLiteral("am"));
            break;
        }
        case Kind::AmPmShort: {
            // The first character of "a/p" sets the case before noon and the third sets it after,
            // so "A/p" writes "A" in the morning and "p" in the afternoon.
            const QChar half = pm ? t.text.at(2) : t.text.at(0);
            out += half.isUpper() ? (pm ? QStringLiteral("P") : QStringLiteral("A"))
                                  : (pm ? QStringLiteral("p") : QStringLiteral("a"));
            break;
        }
        case Kind::AmPmLocale:
            // The plain marker ignores the pattern's case and is always written in upper case.
            out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
            break;
        }
    }
    return out;
}
