/*
 * Tests ToolkitTranslator's text format and locale switching, and what starting the host does to
 * Qt's own texts. Starting installs a localizer for id 2052, and with it Chinese calendar names,
 * standard button captions and standard context-menu entries. Shutdown removes it and restores the
 * previous default locale. A start whose translation text is missing throws and leaves no
 * localizer.
 */
#include "UiFixture.h"

#include "platform/abi/Exception.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <memory>

namespace cv::test {
namespace {

using ui::ToolkitTranslator;

QString tr(const char* context, const char* source)
{
    // Goes through whatever translators the application currently has installed.
    return QCoreApplication::translate(context, source);
}

TEST(ToolkitTranslatorText, SectionsEscapesAndCommonEntries)
{
    ToolkitTranslator t;
    // Lines before any "[id]" section apply to every locale. Keys are "context|source", "\=" keeps
    // an '=' inside the source, "\n" in a value becomes a newline, and lines starting with ';' are
    // skipped. An unknown source gives an empty string, and selecting 1033 switches to that
    // section's value.
    t.Load(QStringLiteral("X|common=共\n"
                          "[1033]\nX|a=b\n"
                          "[2052]\n; note\nX|a=甲\nX|k\\=v=乙\nY|multi=一\\n二\nbroken line\n"));
    t.SelectLocale(2052);
    EXPECT_EQ(t.translate("X", "a"), QStringLiteral("甲"));
    EXPECT_EQ(t.translate("X", "k=v"), QStringLiteral("乙"));
    EXPECT_EQ(t.translate("Y", "multi"), QStringLiteral("一\n二"));
    EXPECT_EQ(t.translate("X", "common"), QStringLiteral("共"));
    EXPECT_EQ(t.translate("X", "missing"), QString());
    EXPECT_EQ(t.Locale(), QLocale(QLocale::Chinese, QLocale::China));
    t.SelectLocale(1033);
    EXPECT_EQ(t.translate("X", "a"), QStringLiteral("b"));
}

TEST_F(UiFixture, StandardCaptionsAreChineseWhileStarted)
{
    // Captured before the start so the test can check that shutdown restores the default locale.
    const QLocale hostLocale;
    startHost();
    ASSERT_NE(ui::Localizer(), nullptr);
    EXPECT_EQ(ui::Localizer()->LocaleId(), 2052);
    // Calendars name months and days in Chinese.
    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().language(), QLocale::Chinese);
    EXPECT_EQ(calendar.locale().standaloneMonthName(12), QStringLiteral("十二月"));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QLineEdit edit;
    // The caller owns the menu returned by createStandardContextMenu, hence unique_ptr. Shortcut
    // text after the tab is cut off before comparing.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("撤消(&U)"))) << texts.join(u',').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("全选")));

    // After shutdown the localizer is gone, Qt's strings are back to their source text and the
    // default locale is the one captured before the start.
    app().ShutDown();
    EXPECT_EQ(ui::Localizer(), nullptr);
    EXPECT_EQ(tr("QPlatformTheme", "OK"), QStringLiteral("OK"));
    EXPECT_EQ(QLocale(), hostLocale);
}

TEST_F(UiFixture, MissingTranslationTextFailsTheStart)
{
    // Removing this one resource text makes the start throw cv::Exception and install no
    // localizer.
    host.config().resourceTexts.remove(QStringLiteral("DEVRES4.3"));
    EXPECT_THROW(startHost(), cv::Exception);
    EXPECT_EQ(ui::Localizer(), nullptr);
}

} // namespace
} // namespace cv::test
