/*
 * Applies the host's appearance choices to the Qt user interface: tool tip font, the root look and
 * feel's kind and its Office 2003 colour scheme. The host is read only through an application
 * object that is a library module bound to a host; without one, fonts fall back to the system
 * message font and the look and feel is left alone.
 */
#include "Appearance.h"

#include "LookAndFeel.h"

#include "shell/TCvApplication.h"

#include <QFontDatabase>
#include <QToolTip>

namespace cv::ui {

namespace {

// Null unless the application is a library module bound to a host, so callers fall back to system
// settings.
shell::TCvApplication* boundFacade()
{
    shell::TCvApplication* app = shell::TCvApplication::instance();
    return app && app->IsLibraryModule() && app->HostBound() ? app : nullptr;
}

QFont systemMessageFont()
{
    // Any application object supplies its own message font; without one the toolkit's general font
    // is used.
    if (shell::TCvApplication* app = shell::TCvApplication::instance())
        return app->GetSystemMessageFont();
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

// Takes the host's Office 2003 colours; the root repaints its followers only
// when something differs.
void applyColorScheme(LookAndFeel& root, const shell::ConfigInfo& config)
{
    // A scheme outside 0 to 4 is ignored entirely, including its use flag.
    if (config.colorScheme < 0 || config.colorScheme > 4)
        return;
    // A differing scheme number counts as a change only while the scheme is in use.
    const bool changed = root.useOffice2003Scheme() != config.useColorScheme ||
                         (config.useColorScheme && root.office2003Scheme() != config.colorScheme);
    root.setOffice2003Colors(config.colorScheme, config.useColorScheme);
    if (changed)
        root.refresh();
}

} // namespace

QFont FontFromInfo(QFont base, const shell::FontInfo& info)
{
    base.setFamily(info.fontName);
    // A size of 0 or less keeps the point size of base.
    if (info.size > 0)
        base.setPointSize(info.size);
    // styleCode 1 is italic, 2 bold, 3 both; any other value clears both.
    base.setItalic(info.styleCode == 1 || info.styleCode == 3);
    base.setBold(info.styleCode == 2 || info.styleCode == 3);
    return base;
}

std::optional<QFont> HostFont()
{
    shell::TCvApplication* app = boundFacade();
    if (!app)
        return std::nullopt;
    const shell::FontInfo info = app->GetFontInfo();
    if (!info.useHostFont)
        return std::nullopt;
    return FontFromInfo(QFont(), info);
}

QFont HostOrSystemFont()
{
    if (std::optional<QFont> font = HostFont())
        return *font;
    return systemMessageFont();
}

bool SetRootLookAndFeel(int index)
{
    static constexpr LookAndFeelKind kinds[] = {LookAndFeelKind::Flat, LookAndFeelKind::Office2003,
                                                LookAndFeelKind::Standard,
                                                LookAndFeelKind::UltraFlat};
    if (index < 0 || index > 3)
        return false;
    LookAndFeel* root = RootLookAndFeel();
    if (!root)
        return false;
    root->setKind(kinds[index]);
    // Only the standard kind paints with the native style.
    root->setNativeStyle(kinds[index] == LookAndFeelKind::Standard);
    return true;
}

void ApplyHostAppearance()
{
    shell::TCvApplication* app = boundFacade();
    if (!app) {
        QToolTip::setFont(systemMessageFont());
        return;
    }
    QToolTip::setFont(HostOrSystemFont());
    const shell::ConfigInfo config = app->GetConfigInfo();
    SetRootLookAndFeel(config.lookAndFeel);
    LookAndFeel* root = RootLookAndFeel();
    // Checks the kind after SetRootLookAndFeel, so an invalid host index leaves whatever kind the
    // root already had.
    if (root && root->kind() == LookAndFeelKind::Office2003)
        applyColorScheme(*root, config);
}

} // namespace cv::ui
