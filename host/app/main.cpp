// corvelian-host: the reference host. Loads the module library, hands it the
// host's application interface and drives it through Execute codes, in a
// main window or headless.
#include "GuardedApplication.h"
#include "HeadlessRunner.h"
#include "HostOptions.h"
#include "HostRuntime.h"
#include "JsonLines.h"
#include "MainWindow.h"

#include "platform/abi/Exception.h"

#include <corvelian/Protocol.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <iostream>

using namespace cv;
using namespace cv::host;

namespace {

// Scans the raw argv before the application object exists. Only exact matches count, and argv[0]
// is skipped.
bool hasArgument(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

// Either variable being set counts as a display. main uses this to fall back to the offscreen
// platform.
bool hasDisplay()
{
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// Runs a nested event loop for the given time so that pending paints, timers and deferred work
// happen before the caller goes on. The timer is parented to the loop, which it quits.
void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Only applies the font when that family is installed; otherwise the platform default stays.
void useChineseFont()
{
    const QString family = QStringLiteral("WenQuanYi Micro Hei");
    if (QFontDatabase::families().contains(family)) {
        QFont font(family);
        font.setPointSize(9);
        QApplication::setFont(font);
    }
}

// Opens each command except separators, lets it settle and grabs the whole window into
// command-<id>.png, printing one JSON line per saved file. Exit code 0 means at least one shot was
// saved; 1 means none were, which includes a module with no commands.
int runScreenshotTour(MainWindow& window, const QString& directory)
{
    QDir().mkpath(directory);
    window.show();
    settle(200);
    int saved = 0;
    for (const CommandEntry& command : window.commands()) {
        if (command.formClass == QLatin1String("Separator"))
            continue;
        window.openCommand(command.id);
        settle(400);
        const QString file =
            QDir(directory).filePath(QStringLiteral("command-%1.png").arg(command.id));
        if (window.grab().save(file)) {
            std::cout << jsonObject({{QStringLiteral("screenshot"), file}}).toStdString() << '\n';
            ++saved;
        }
    }
    return saved > 0 ? 0 : 1;
}

// The order matters: the handles are published before the module loads, and the command list is
// read only after the module is loaded, since the list comes from the module.
int runGui(HostRuntime& runtime, const HostOptions& options)
{
    MainWindow window(runtime);
    window.publishHandles();
    runtime.loadModule(options.modulePath);
    window.loadCommands();
    if (!options.screenshotDir.isEmpty()) {
        // A screenshot run never enters the application event loop; it releases the module itself
        // and returns the tour's code.
        const int code = runScreenshotTour(window, options.screenshotDir);
        runtime.releaseModule();
        return code;
    }
    window.show();
    return QApplication::exec();
}

// What reaches the event loop despite the module's own guards goes into the
// host log, and in front of the user when there is one, while the runtime
// lives.
class UnhandledErrorReport {
public:
    // The handler captures the runtime by reference. In main this object is declared after the
    // runtime, so it is destroyed first, and its destructor removes the handler before the runtime
    // goes away.
    UnhandledErrorReport(GuardedApplication& app, HostRuntime& runtime, bool headless) : m_app(app)
    {
        app.setErrorHandler([&runtime, headless](const QString& text) {
            runtime.host().state().log.append(
                {corvelian::LogFailure, QStringLiteral("corvelian-host"),
                 QStringLiteral("事件循环"), QStringLiteral("未处理的错误"), text});
            // Headless runs get one JSON line on standard error instead of a message box nobody
            // could answer.
            if (headless)
                std::cerr << jsonObject({{QStringLiteral("unhandled"), text}}).toStdString()
                          << '\n';
            else
                QMessageBox::critical(QApplication::activeWindow(),
                                      QApplication::applicationDisplayName(), text);
        });
    }
    ~UnhandledErrorReport() { m_app.setErrorHandler({}); }
    // Copies are disabled: each copy's destructor would clear the one shared handler.
    UnhandledErrorReport(const UnhandledErrorReport&) = delete;
    UnhandledErrorReport& operator=(const UnhandledErrorReport&) = delete;

private:
    GuardedApplication& m_app;
};

// The login dialog: the server refused the connection without a password.
std::optional<QString> askPassword(const QString& reason)
{
    // Returns nothing when the dialog is cancelled; an accepted empty password comes back as an
    // empty string.
    bool ok = false;
    const QString password = QInputDialog::getText(
        nullptr, QStringLiteral("登录数据库"),
        QStringLiteral("无法连接数据库服务器：\n%1\n\n请输入数据库口令：").arg(reason),
        QLineEdit::Password, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return password;
}

} // namespace

int main(int argc, char** argv)
{
    // This must be decided before the application object is built, because the platform plugin is
    // chosen then. A QT_QPA_PLATFORM set by the user always wins.
    const bool headless = hasArgument(argc, argv, "--headless");
    if ((headless || !hasDisplay()) && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvelian-host"));
    // Calendars and standard dialogs name months, days and buttons in Chinese.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    try {
        // mid(1) drops the program name.
        HostOptions options = parseHostOptions(QApplication::arguments().mid(1));
        if (options.help) {
            // Asked for: the usage on standard output, and success.
            QTextStream(stdout) << hostUsage();
            return 0;
        }
        applyHostConfig(options);
        if (options.modulePath.isEmpty())
            options.modulePath = HostRuntime::defaultModulePath();
        // The database opens while the font database is read.
        HostRuntime::DatabaseOpening opening = HostRuntime::startOpening(options);
        useChineseFont();
        // Headless runs get an empty prompt so that a refused connection never opens a dialog.
        HostRuntime runtime(options, headless ? HostRuntime::PasswordPrompt() : askPassword,
                            std::move(opening));
        const UnhandledErrorReport report(app, runtime, headless);
        // Headless runs with a screenshot directory still go through runGui, on the offscreen
        // platform, for the tour.
        if (headless && options.screenshotDir.isEmpty()) {
            QTextStream out(stdout);
            return runHeadless(runtime, options, out);
        }
        return runGui(runtime, options);
    } catch (...) {
        std::cerr << ErrorText(std::current_exception()).toStdString() << std::endl;
        return 2;
    }
}
