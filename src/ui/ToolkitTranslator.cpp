/*
 * Loads translations from the host's resource text and serves them to Qt as the installed
 * translator. Load parses the text into one table per bracketed locale section, each keyed by
 * "context|source". SelectLocale merges the all-locales table with one locale's table into the
 * active table that translate reads. LocalizerStage builds the single instance at start, selects
 * the Chinese locale, installs it and sets the default QLocale to match, then reverses all of this
 * at stop.
 */
#include "ToolkitTranslator.h"

#include "platform/abi/StageSingleton.h"

#include "shell/TCvApplication.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/WideString.h"

#include <QCoreApplication>

#include <memory>

namespace cv::ui {

namespace {

StageSingleton<ToolkitTranslator> g_localizer;
QLocale g_hostLocale; // the default before the localizer set its own

constexpr int kAllLocales = -1;
constexpr int kChinesePrc = 2052;

// Splits at the first "=" not escaped; -1 when there is none.
qsizetype separatorIndex(const QString& line)
{
    // A backslash skips the character after it, so in "a\=b=c" the escaped "=" at 2 is passed over
    // and the answer is 4.
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\\'))
            ++i;
        else if (line[i] == QLatin1Char('='))
            return i;
    }
    return -1;
}

QString unescape(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as is.
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        // Only \n and \t become control characters; any other escaped character stands for itself,
        // so "\=" gives "=" and "\\" gives one backslash.
        out += next == QLatin1Char('n')   ? QChar(u'\n')
               : next == QLatin1Char('t') ? QChar(u'\t')
                                          : next;
    }
    return out;
}

QString fetchTranslationText()
{
    shell::TCvApplication* app = shell::TCvApplication::instance();
    // Without an application or a bound library the text is empty, so Load leaves every table
    // empty and nothing is translated.
    if (!app || !app->LibraryBound())
        return {};
    corvelian::ICVLibrary2* library = app->SystemLibrary();
    WideString text;
    checkHost(library->GetResourceText(wideArg(QStringLiteral("DEVRES4.3")), 0, text.put()),
              library);
    return text.toQString();
}

} // namespace

void ToolkitTranslator::Load(const QString& text)
{
    m_byLocale.clear();
    // Lines before the first section header go to the all-locales table.
    int section = kAllLocales;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            bool ok = false;
            section = line.mid(1, line.size() - 2).toInt(&ok);
            if (!ok)
                section = 0; // an unknown section is read and never selected
            continue;
        }
        const qsizetype eq = separatorIndex(line);
        // eq > 0 drops lines with no separator or an empty key; the key must contain "|" because
        // translate looks up "context|source".
        if (eq > 0 && line.left(eq).contains(QLatin1Char('|')))
            m_byLocale[section].insert(unescape(QStringView(line).left(eq)),
                                       unescape(QStringView(line).mid(eq + 1)));
    }
    // Rebuilds the active table from the new sections under the locale already chosen.
    SelectLocale(m_localeId);
}

void ToolkitTranslator::SelectLocale(int localeId)
{
    m_localeId = localeId;
    // Starts from the all-locales table and lets the locale's own entries override it: with
    // "A|x=1" there and "A|x=2" under the selected locale, the answer is 2.
    m_active = m_byLocale.value(kAllLocales);
    const Table& own = m_byLocale.value(localeId);
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        m_active.insert(it.key(), it.value());
}

QLocale ToolkitTranslator::Locale() const
{
    // Only the Chinese PRC id maps to a real locale; every other id gives the C locale.
    return m_localeId == kChinesePrc ? QLocale(QLocale::Chinese, QLocale::China) : QLocale::c();
}

QString ToolkitTranslator::translate(const char* context, const char* sourceText, const char*,
                                     int) const
{
    if (!context || !sourceText)
        return {};
    // A key that is not found gives an empty string, which Qt takes as no translation, so the
    // source text shows.
    return m_active.value(QString::fromUtf8(context) + QLatin1Char('|') +
                          QString::fromUtf8(sourceText));
}

ToolkitTranslator* Localizer()
{
    return g_localizer.get();
}

void LocalizerStage(std::uint8_t stage)
{
    // A repeated start while an instance exists does nothing.
    if (stage == shell::StageStart && !g_localizer) {
        auto localizer = std::make_unique<ToolkitTranslator>();
        localizer->Load(fetchTranslationText());
        // Selected before installing, so the language-change notice that
        // installing sends already finds the Chinese texts.
        localizer->SelectLocale(kChinesePrc);
        QCoreApplication::installTranslator(localizer.get());
        // The toolkit's calendars and formats speak the translations' language.
        g_hostLocale = QLocale();
        QLocale::setDefault(localizer->Locale());
        g_localizer = std::move(localizer);
    } else if (stage == shell::StageStop && g_localizer) {
        // The translator is removed from the application before the instance is freed.
        QCoreApplication::removeTranslator(g_localizer.get());
        QLocale::setDefault(g_hostLocale);
        g_localizer.reset();
    }
}

} // namespace cv::ui
