// Dates and times to text: Delphi's DateTimeToString.
#include "platform/text/FormatSettings.h"

#include <algorithm>

namespace cv::text {
namespace {

const QDate kDelphiEpoch(1899, 12, 30); // TDateTime 0

// One pass over a format string.
struct FormatScan {
    QStringView format;
    qsizetype pos = 0;
    QChar lastToken = u' '; // the letter token before, for an "m" right after an "h"
    bool use12Hour = false; // set by an am/pm token, before or after the hour

    bool atEnd() const { return pos >= format.size(); }

    // The length of the run of `starter` that began just before the position; the
    // run is consumed.
    int run(QChar starter)
    {
        int count = 1;
        while (!atEnd() && format[pos] == starter) {
            ++pos;
            ++count;
        }
        return count;
    }

    bool startsWithAt(qsizetype at, QStringView what) const
    {
        return format.mid(at).startsWith(what, Qt::CaseInsensitive);
    }

    // Whether an am/pm token follows before the next hour token (a 12-hour clock).
    bool amPmAhead() const
    {
        bool quoted = false;
        for (qsizetype p = pos; p < format.size(); ++p) {
            const QChar ch = format[p];
            if (ch == u'\'' || ch == u'"')
                quoted = !quoted;
            else if (!quoted && (ch == u'a' || ch == u'A'))
                return startsWithAt(p, u"am/pm") || startsWithAt(p, u"a/p") ||
                       startsWithAt(p, u"ampm");
            else if (ch == u'h' || ch == u'H')
                return false;
        }
        return false;
    }
};

// The token a format character starts: its upper case (ASCII letters only), and "N"
// for an "M" right after an "H". Letters become the last token.
QChar tokenOf(QChar starter, QChar& lastToken)
{
    QChar token = starter.unicode() < 0x80 ? starter.toUpper() : starter;
    if (token >= u'A' && token <= u'Z') {
        if (token == u'M' && lastToken == u'H')
            token = u'N';
        lastToken = token;
    }
    return token;
}

class DateTimeWriter {
public:
    DateTimeWriter(QDate date, QTime time, const FormatSettings& settings)
        : m_date(date), m_time(time), m_settings(settings)
    {
    }

    QString write(const QString& format)
    {
        append(format);
        return m_out;
    }

private:
    void append(QStringView format)
    {
        if (m_level == 2) // Delphi stops nested formats ("c" inside "c") at two levels
            return;
        ++m_level;
        FormatScan scan{format};
        while (!scan.atEnd())
            appendToken(scan);
        --m_level;
    }

    void appendToken(FormatScan& scan)
    {
        const QChar starter = scan.format[scan.pos++];
        switch (tokenOf(starter, scan.lastToken).unicode()) {
        case u'Y':
            appendYear(scan.run(starter));
            break;
        case u'M':
            appendMonth(scan.run(starter));
            break;
        case u'D':
            appendDay(scan.run(starter));
            break;
        case u'H':
            appendHour(scan, starter);
            break;
        case u'N':
            number(m_time.minute(), std::min(scan.run(starter), 2));
            break;
        case u'S':
            number(m_time.second(), std::min(scan.run(starter), 2));
            break;
        case u'Z':
            number(m_time.msec(), std::min(scan.run(starter), 3));
            break;
        case u'T':
            append(scan.run(starter) == 1 ? m_settings.shortTimeFormat : m_settings.longTimeFormat);
            break;
        case u'C':
            scan.run(starter);
            appendDateAndTime();
            break;
        case u'A':
            appendLetterA(scan, starter);
            break;
        case u'/':
            putSeparator(m_settings.dateSeparator);
            break;
        case u':':
            putSeparator(m_settings.timeSeparator);
            break;
        case u'\'':
        case u'"':
            appendQuoted(scan, starter);
            break;
        default:
            m_out += starter;
            break;
        }
    }

    void number(int value, int digits)
    {
        const QString text = QString::number(value);
        for (qsizetype i = text.size(); i < digits; ++i)
            m_out += u'0';
        m_out += text;
    }

    void putSeparator(QChar separator)
    {
        if (!separator.isNull())
            m_out += separator;
    }

    // Delphi: DayOfWeek 1 = Sunday; QDate::dayOfWeek 7 = Sunday.
    int dayIndex() const { return m_date.dayOfWeek() % 7; }

    void appendYear(int count)
    {
        if (count <= 2)
            number(m_date.year() % 100, 2);
        else
            number(m_date.year(), 4);
    }

    void appendMonth(int count)
    {
        if (count <= 2)
            number(m_date.month(), count);
        else if (count == 3)
            m_out += m_settings.shortMonthNames[m_date.month() - 1];
        else
            m_out += m_settings.longMonthNames[m_date.month() - 1];
    }

    void appendDay(int count)
    {
        if (count <= 2)
            number(m_date.day(), count);
        else if (count == 3)
            m_out += m_settings.shortDayNames[dayIndex()];
        else if (count == 4)
            m_out += m_settings.longDayNames[dayIndex()];
        else if (count == 5)
            append(m_settings.shortDateFormat);
        else
            append(m_settings.longDateFormat);
    }

    void appendHour(FormatScan& scan, QChar starter)
    {
        const int digits = std::min(scan.run(starter), 2);
        if (scan.amPmAhead())
            scan.use12Hour = true;
        int hour = m_time.hour();
        if (scan.use12Hour)
            hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
        number(hour, digits);
    }

    // "c": the short date, and the long time unless the time is midnight.
    void appendDateAndTime()
    {
        append(m_settings.shortDateFormat);
        if (m_time.hour() != 0 || m_time.minute() != 0 || m_time.second() != 0) {
            m_out += u' ';
            append(m_settings.longTimeFormat);
        }
    }

    // An am/pm token, a day name ("aaa", "aaaa"), or else the letter itself.
    void appendLetterA(FormatScan& scan, QChar starter)
    {
        const qsizetype at = scan.pos - 1;
        if (appendAmPm(scan, at)) {
            scan.use12Hour = true;
        } else if (scan.startsWithAt(at, u"aaaa")) {
            m_out += m_settings.longDayNames[dayIndex()];
            scan.pos = at + 4;
        } else if (scan.startsWithAt(at, u"aaa")) {
            m_out += m_settings.shortDayNames[dayIndex()];
            scan.pos = at + 3;
        } else {
            m_out += starter;
        }
    }

    // "am/pm" and "a/p" write the half of the token that applies, in the format's
    // case; "ampm" writes the settings' text.
    bool appendAmPm(FormatScan& scan, qsizetype at)
    {
        const bool pm = m_time.hour() >= 12;
        if (scan.startsWithAt(at, u"am/pm")) {
            m_out += scan.format.mid(at + (pm ? 3 : 0), 2);
            scan.pos = at + 5;
        } else if (scan.startsWithAt(at, u"a/p")) {
            m_out += scan.format.mid(at + (pm ? 2 : 0), 1);
            scan.pos = at + 3;
        } else if (scan.startsWithAt(at, u"ampm")) {
            m_out += pm ? m_settings.timePMString : m_settings.timeAMString;
            scan.pos = at + 4;
        } else {
            return false;
        }
        return true;
    }

    // A quoted literal, copied up to the closing quote or the end of the format.
    void appendQuoted(FormatScan& scan, QChar quote)
    {
        const qsizetype close = scan.format.indexOf(quote, scan.pos);
        const qsizetype end = close < 0 ? scan.format.size() : close;
        m_out += scan.format.mid(scan.pos, end - scan.pos);
        scan.pos = close < 0 ? scan.format.size() : close + 1;
    }

    QDate m_date;
    QTime m_time;
    const FormatSettings& m_settings;
    QString m_out;
    int m_level = 0;
};

} // namespace

QString formatDateTime(const QString& format, QDate date, QTime time,
                       const FormatSettings& settings)
{
    if (!date.isValid())
        date = kDelphiEpoch;
    if (!time.isValid())
        time = QTime(0, 0);
    return DateTimeWriter(date, time, settings)
        .write(format.isEmpty() ? QStringLiteral("C") : format);
}

QString formatDateTime(const QString& format, const QDateTime& value,
                       const FormatSettings& settings)
{
    return formatDateTime(format, value.date(), value.time(), settings);
}

QString dateToText(QDate date)
{
    if (!date.isValid())
        return {};
    return formatDateTime(formatSettings().shortDateFormat, date, QTime(0, 0));
}

QString timeToText(QTime time)
{
    if (!time.isValid())
        return {};
    return formatDateTime(formatSettings().longTimeFormat, kDelphiEpoch, time);
}

QString dateTimeToText(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    return formatDateTime(QStringLiteral("C"), value.date(), value.time());
}

QString dateTimeToLongText(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    return formatDateTime(formatSettings().longDateFormat, value.date(), value.time());
}

} // namespace cv::text
