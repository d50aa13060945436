/*
 * Turns the application's or the locale's date and time formats into the texts that the date, time
 * and amount editors use. qtDateTimeFormat rewrites an application format into Qt notation.
 * fixedWidthOf cuts a Qt format down to its numeric fields at fixed widths, and from that
 * inputMaskOf builds a line-edit input mask and patternOf builds a regular expression. textsFor
 * combines these with the currency settings and the explicit overrides. EditorFormats keeps the
 * result and recomputes it after each setter, unless a beginUpdate/endUpdate hold defers the work
 * to the end of the outermost hold.
 */
#include "EditorFormats.h"

#include <QRegularExpression>

namespace cv::ui {

namespace {

// Letters that stand for digit fields in a fixed-width format; each one becomes one digit position
// in the mask and in the pattern.
const QString kFieldLetters = QStringLiteral("dMyHhmsz");
// Characters with a meaning in QLineEdit's input-mask notation; a separator found among them is
// escaped with a backslash so the mask shows it as itself.
const QString kInputMaskMeta = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}");

// The letters of one run of the same format letter: "yyyy", "MM", ...
struct Run {
    QChar letter;
    qsizetype length;
};

// Counts how far the letter at i repeats; i must be a valid index, so a run is always at least one
// long.
Run runAt(const QString& format, qsizetype i)
{
    qsizetype end = i;
    while (end < format.size() && format[end] == format[i])
        ++end;
    return {format[i], end - i};
}

// Only numeric fields of fixed width can be typed into a mask; names,
// AM/PM markers, time zones and quoted text are left out.
QString fixedWidthOf(const QString& format)
{
    QString result;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            // An unclosed quote drops the rest of the format.
            const qsizetype close = format.indexOf(u'\'', i + 1);
            i = close < 0 ? format.size() : close + 1;
            continue;
        }
        if (!c.isLetter()) {
            result += c;
            ++i;
            continue;
        }
        // Each kind of field gets one fixed width whatever its run length, so "d/M/yy" becomes
        // "dd/MM/yyyy" and "h:mm AP" becomes "HH:mm", with the AP run dropped by the default case.
        const Run run = runAt(format, i);
        i += run.length;
        switch (run.letter.unicode()) {
        case u'y':
            result += QStringLiteral("yyyy");
            break;
        case u'M':
            result += QStringLiteral("MM");
            break;
        case u'd':
            // Runs of three or more d are dropped, since they are not a two-digit number.
            if (run.length <= 2)
                result += QStringLiteral("dd");
            break;
        case u'H':
        case u'h':
            result += QStringLiteral("HH");
            break;
        case u'm':
            result += QStringLiteral("mm");
            break;
        case u's':
            result += QStringLiteral("ss");
            break;
        default:
            break;
        }
    }
    // Trimming removes the spaces left at either end once fields are dropped, such as the one
    // before a removed AP.
    return result.trimmed();
}

// Example: "dd.MM.yyyy" gives "99.99.9999;_"; each 9 takes one digit, and ";_" makes the
// underscore the blank shown in empty positions.
QString inputMaskOf(const QString& fixedFormat)
{
    QString mask;
    for (QChar c : fixedFormat) {
        if (kFieldLetters.contains(c))
            mask += u'9';
        else if (kInputMaskMeta.contains(c))
            mask += QLatin1Char('\\') + c;
        else
            mask += c;
    }
    return mask + QStringLiteral(";_");
}

// Example: "dd.MM.yyyy" gives "\d{2}\.\d{2}\.\d{4}", with every other character escaped; the
// expression has no anchors.
QString patternOf(const QString& fixedFormat)
{
    QString pattern;
    for (qsizetype i = 0; i < fixedFormat.size();) {
        if (!kFieldLetters.contains(fixedFormat[i])) {
            pattern += QRegularExpression::escape(QString(fixedFormat[i]));
            ++i;
            continue;
        }
        const Run run = runAt(fixedFormat, i);
        pattern += QStringLiteral("\\d{%1}").arg(run.length);
        i += run.length;
    }
    return pattern;
}

// With two decimals and symbol "$", format 1 gives "0.00$", 2 gives "$ 0.00", 3 gives "0.00 $" and
// any other value gives "$0.00"; zero or negative decimals give just "0".
QString currencyFormatOf(const text::FormatSettings& settings)
{
    const QString number = settings.currencyDecimals > 0
                               ? QStringLiteral("0.") + QString(settings.currencyDecimals, u'0')
                               : QStringLiteral("0");
    const QString& symbol = settings.currencyString;
    switch (settings.currencyFormat) {
    case 1:
        return number + symbol;
    case 2:
        return symbol + u' ' + number;
    case 3:
        return number + u' ' + symbol;
    default:
        return symbol + number;
    }
}

// A literal in Qt notation: between single quotes, inner quotes doubled.
QString quotedLiteral(const QString& text)
{
    // Example: "it's" becomes "'it''s'".
    QString inner = text;
    inner.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

} // namespace

// Reads letters in either case. Example: "YYYY-MM-DD" becomes "yyyy-MM-dd", and "HH:NN:SS" becomes
// "HH", the time separator, "mm", the separator, "ss".
QString qtDateTimeFormat(const QString& format, const text::FormatSettings& settings)
{
    QString result;
    // Only y or d clears afterHour, so in "hh:mm" the m reads as minutes, while an "mm" before any
    // hour field is the month.
    bool afterHour = false; // "m" right after an hour means minutes
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        const QChar lower = c.toLower();
        // Either quote kind opens a literal that only the same kind closes; an unclosed one runs
        // to the end, and i jumps to the closing quote so the loop's ++i steps past it.
        if (c == u'"' || c == u'\'') {
            const qsizetype close = format.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? format.size() : close;
            result += quotedLiteral(format.mid(i + 1, end - i - 1));
            i = end;
        } else if (lower == u'y' || lower == u'd') {
            result += lower;
            afterHour = false;
        } else if (lower == u'm') {
            result += afterHour ? u'm' : u'M';
        } else if (lower == u'n') {
            result += u'm';
        } else if (lower == u'h') {
            // Hours always come out as 24-hour H, whatever case the source used.
            result += u'H';
            afterHour = true;
        } else if (lower == u's' || lower == u'z') {
            result += lower;
        } else if (c == u'/') {
            // The separators come from the settings and are inserted unquoted.
            result += settings.dateSeparator;
        } else if (c == u':') {
            result += settings.timeSeparator;
        } else {
            // Other letters are quoted so Qt does not read them as fields, for example "T" becomes
            // "'T'"; punctuation passes through unchanged.
            result += c.isLetter() ? quotedLiteral(c) : QString(c);
        }
    }
    return result;
}

namespace {

// The currency format comes from the application settings whether or not useApplicationFormats is
// set; only the date and time sources switch.
EditorFormatTexts textsFor(const QLocale& locale, const EditorFormatOverrides& overrides,
                           bool useApplicationFormats)
{
    const text::FormatSettings& app = text::formatSettings();
    const QString date = useApplicationFormats ? qtDateTimeFormat(app.shortDateFormat)
                                               : locale.dateFormat(QLocale::ShortFormat);
    const QString time = useApplicationFormats ? qtDateTimeFormat(app.longTimeFormat)
                                               : locale.timeFormat(QLocale::LongFormat);
    EditorFormatTexts t;
    // value_or computes the derived text even when an override replaces it.
    t.currencyFormat = overrides.currencyFormat.value_or(currencyFormatOf(app));
    t.dateEditFormat = date;
    t.maskedDateEditFormat = fixedWidthOf(date);
    // The date-time format is the date part, one space, then the time part, for example
    // "dd.MM.yyyy HH:mm:ss".
    t.maskedDateTimeEditFormat = t.maskedDateEditFormat + u' ' + fixedWidthOf(time);
    t.regExprDateEditMask =
        overrides.regExprDateEditMask.value_or(patternOf(t.maskedDateEditFormat));
    t.regExprDateTimeEditMask =
        overrides.regExprDateTimeEditMask.value_or(patternOf(t.maskedDateTimeEditFormat));
    t.standardDateEditMask =
        overrides.standardDateEditMask.value_or(inputMaskOf(t.maskedDateEditFormat));
    t.standardDateTimeEditMask =
        overrides.standardDateTimeEditMask.value_or(inputMaskOf(t.maskedDateTimeEditFormat));
    // dateEditMask always equals the standard date mask, whether that mask was overridden or
    // derived.
    t.dateEditMask = t.standardDateEditMask;
    t.startOfWeek = overrides.startOfWeek.value_or(locale.firstDayOfWeek());
    return t;
}

} // namespace

EditorFormats::EditorFormats(QLocale locale, QObject* parent)
    : QObject(parent), m_locale(std::move(locale))
{
    // Computing here makes texts() valid before any setter runs; nothing can be connected to
    // changed yet.
    update();
}

void EditorFormats::setOverrides(const EditorFormatOverrides& overrides)
{
    m_overrides = overrides;
    // Recomputes and emits changed even when the new overrides equal the old ones.
    update();
}

void EditorFormats::setUseApplicationDateTimeFormats(bool on)
{
    m_useApplicationFormats = on;
    update();
}

void EditorFormats::beginUpdate()
{
    ++m_holds;
}

void EditorFormats::endUpdate()
{
    // An end without a matching begin is ignored, and inner ends only count down. Example: begin,
    // begin, setOverrides, end leaves one hold; the last end finds the change pending and
    // recomputes once.
    if (m_holds == 0 || --m_holds > 0 || !m_pending)
        return;
    update();
}

void EditorFormats::update()
{
    if (m_holds > 0) {
        // The change is remembered, so the outermost endUpdate recomputes once.
        m_pending = true;
        return;
    }
    m_pending = false;
    m_texts = textsFor(m_locale, m_overrides, m_useApplicationFormats);
    emit changed();
}

} // namespace cv::ui
