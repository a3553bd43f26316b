#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

// A date and time format in the notation of the overlay text's "%sys_time[...]%" and
// "%dv_time[...]%" placeholders (Delphi's FormatDateTime): d dd ddd dddd ddddd dddddd,
// m mm mmm mmmm (minutes right after an hour), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c,
// am/pm a/p ampm (12-hour clock), "/" and ":" separators, 'quoted' and "quoted" text.
// Any other character stands for itself. Parsed once; formatting runs per frame.
class TextOverlayDateFormat {
public:
    explicit TextOverlayDateFormat(const QString& pattern);
    QString format(const QDateTime& dateTime) const;

private:
    enum class Kind {
        Literal,
        Day,
        DayPadded,
        DayShortName,
        DayLongName,
        ShortDate,
        LongDate,
        Month,
        MonthPadded,
        MonthShortName,
        MonthLongName,
        Year2,
        Year4,
        Hour,
        HourPadded,
        Minute,
        MinutePadded,
        Second,
        SecondPadded,
        Milli,
        MilliPadded,
        AmPmLong,
        AmPmShort,
        AmPmLocale
    };
    struct Token {
        Kind kind;
        QString text; // literal text, or the case pattern of an am/pm marker
    };
    void parse(const QString& pattern, int depth);
    void add(Kind kind, const QString& text = QString());

    std::vector<Token> m_tokens;
    bool m_twelveHour = false;
};
