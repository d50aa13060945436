/*
 * Turns the host's command line and its INI configuration file into a HostOptions, and handles the
 * database password. parseHostOptions reads the options defined once in optionDefs, then
 * applyHostConfig fills what the command line left empty from the config file; readPasswordFile
 * and withPassword add the password to the connection string. A password written in a connection
 * string on the command line or in the config file is refused with an Exception, and each parse
 * error carries the usage text.
 */
#include "HostOptions.h"

#include "platform/abi/Exception.h"
#include "platform/db/ConnectionString.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace cv::host {

namespace {

// Throws with the option name, the bad text and the full usage; example: --user abc fails, --user
// 42 gives 42.
int toInt(const QString& text, const QString& what)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw Exception(
            QStringLiteral("%1: '%2' is not a number.\n\n%3").arg(what, text, hostUsage()));
    return value;
}

struct OptionDef {
    const char* name;
    const char* valueName; // nullptr: a switch
    const char* description;
};

// Built once; its order is the order of the help text, and a null valueName makes the option a
// switch that takes no value.
const std::vector<OptionDef>& optionDefs()
{
    static const std::vector<OptionDef> defs = {
        {"module", "PATH", "The module library (default: the built one)."},
        {"db", "PATH", "An SQLite database file."},
        {"connection", "TEXT",
         "An ADO-form or ODBC connection string, without a password (see --password-file)."},
        {"connection-mode", "N", "1: share the host's connection with the module."},
        {"demo", "PATH", "Build a fresh demo database at PATH and use it."},
        {"demo-server", "TEXT",
         "Build the demo on the database server this connection string reaches "
         "(PostgreSQL through ODBC) and use it."},
        {"user", "EMPID", "The logged-in employee."},
        {"config", "PATH",
         "The terminal's configuration file (default: ~/.config/corvelian-host/host.conf, "
         "else /etc/corvelian-host/host.conf)."},
        {"password-file", "PATH",
         "A file holding the database password, readable by its owner only."},
        {"headless", nullptr, "No windows; run --exec requests and print JSON."},
        {"exec", "CODE[:PARAM[:TEXT]]",
         "An Execute request (repeatable); \\n in TEXT is a line break "
         "(1:0:vaa01=12\\nvaa07=34\\nacf01=2)."},
        {"log", nullptr, "Print the host log at the end (the entries it holds)."},
        {"log-file", "PATH",
         "Where the log's older entries go (default: in the host's data folder)."},
        {"script", "N", "Print host script N (repeatable)."},
        {"sql", "TEXT",
         "Print the rows of a query on the host's connection (repeatable); only statements "
         "that write nothing run."},
        {"sql-write", nullptr, "Let the --sql statements write (INSERT, DELETE, ...)."},
        {"screenshot", "DIR", "Open each command and save a PNG of the main window."},
    };
    return defs;
}

void addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("The reference host of the Corvelian module: loads the module and "
                       "drives its commands, in a main window or headless."));
    // Adds the help option ahead of the defined ones.
    parser.addHelpOption();
    for (const OptionDef& def : optionDefs())
        parser.addOption(def.valueName ? QCommandLineOption(QString::fromLatin1(def.name),
                                                            QString::fromUtf8(def.description),
                                                            QString::fromLatin1(def.valueName))
                                       : QCommandLineOption(QString::fromLatin1(def.name),
                                                            QString::fromUtf8(def.description)));
}

void refusePassword(const QString& connectionString, const QString& option)
{
    // The option or file name leads the message, so the user sees where the password was found.
    if (hasPassword(connectionString))
        throw Exception(QStringLiteral("%1：命令行上不能带口令（本机所有用户都能用 ps 看到）。"
                                       "请把口令放在只有本人可读的文件里，用 --password-file "
                                       "或配置文件的 password_file 指定。")
                            .arg(option));
}

} // namespace

QString hostUsage()
{
    // A fresh parser with the same options, so the usage text matches what parseHostOptions
    // accepts.
    QCommandLineParser parser;
    addOptions(parser);
    return parser.helpText();
}

ExecRequest parseExecRequest(const QString& text)
{
    ExecRequest request;
    const qsizetype first = text.indexOf(QLatin1Char(':'));
    // Example: "12" gives code 12 and leaves param and text as ExecRequest sets them;
    // "12:3:a=1\nb=2" gives code 12, param 3 and text "a=1", CR LF, "b=2". Only the first two
    // colons split, so the text may hold colons.
    request.code = toInt(first < 0 ? text : text.left(first), QStringLiteral("--exec"));
    if (first < 0)
        return request;
    const qsizetype second = text.indexOf(QLatin1Char(':'), first + 1);
    request.param =
        toInt(second < 0 ? text.mid(first + 1) : text.mid(first + 1, second - first - 1),
              QStringLiteral("--exec"));
    // A launch text of several lines is given on one command line: "\n" in
    // it is a line break (CR LF, as the host's parameter texts separate lines).
    if (second >= 0)
        request.text = text.mid(second + 1).replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    return request;
}

HostOptions parseHostOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    addOptions(parser);
    // With this mode a single dash also takes a long name, so -db file works like --db file.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // QCommandLineParser takes the first element as the program name, so one is put in front of
    // the arguments.
    if (!parser.parse(QStringList{QStringLiteral("corvelian-host")} + arguments))
        throw Exception(parser.errorText() + QStringLiteral("\n\n") + hostUsage());
    // Positional words are refused rather than ignored.
    if (!parser.positionalArguments().isEmpty())
        throw Exception(QStringLiteral("Unknown argument %1.\n\n%2")
                            .arg(parser.positionalArguments().first(), hostUsage()));
    const auto value = [&](const char* name) { return parser.value(QString::fromLatin1(name)); };
    const auto isSet = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };

    HostOptions options;
    options.help = isSet("help");
    options.modulePath = value("module");
    options.databasePath = value("db");
    options.connectionString = value("connection");
    // connection-mode and user keep their HostOptions defaults unless given.
    if (isSet("connection-mode"))
        options.connectionMode =
            toInt(value("connection-mode"), QStringLiteral("--connection-mode"));
    options.demoPath = value("demo");
    options.demoServer = value("demo-server");
    if (isSet("user"))
        options.user = toInt(value("user"), QStringLiteral("--user"));
    options.configFile = value("config");
    options.passwordFile = value("password-file");
    options.headless = isSet("headless");
    for (const QString& exec : parser.values(QStringLiteral("exec")))
        options.execs.push_back(parseExecRequest(exec));
    options.printLog = isSet("log");
    options.logFile = value("log-file");
    for (const QString& script : parser.values(QStringLiteral("script")))
        options.scripts.push_back(toInt(script, QStringLiteral("--script")));
    options.sqls = parser.values(QStringLiteral("sql"));
    options.sqlWrite = isSet("sql-write");
    options.screenshotDir = value("screenshot");
    // Checked after all values are read; a --demo-server string with a password is refused the
    // same way.
    refusePassword(options.connectionString, QStringLiteral("--connection"));
    refusePassword(options.demoServer, QStringLiteral("--demo-server"));
    return options;
}

QStringList hostConfigPaths()
{
    return {QDir::homePath() + QStringLiteral("/.config/corvelian-host/host.conf"),
            QStringLiteral("/etc/corvelian-host/host.conf")};
}

void applyHostConfig(HostOptions& options)
{
    // An explicitly given file must exist as a file; otherwise the first existing default path
    // wins, and with none the options stay as they are.
    QString path = options.configFile;
    if (path.isEmpty()) {
        for (const QString& candidate : hostConfigPaths())
            if (QFileInfo::exists(candidate)) {
                path = candidate;
                break;
            }
        if (path.isEmpty())
            return;
    } else if (!QFileInfo(path).isFile()) {
        throw Exception(QStringLiteral("配置文件不存在：%1").arg(path));
    }
    options.configFile = path;
    // Keys are read from the host group, that is a [host] section of the INI file.
    QSettings file(path, QSettings::IniFormat);
    // A value with a comma reads as a list unless it is quoted.
    const auto text = [&](const char* key) {
        const QVariant value = file.value(QStringLiteral("host/") + QLatin1String(key));
        return (value.metaType() == QMetaType::fromType<QStringList>()
                    ? value.toStringList().join(u',')
                    : value.toString())
            .trimmed();
    };
    // Any database option on the command line leaves the config file's connection unused.
    const bool databaseGiven = !options.connectionString.isEmpty() ||
                               !options.databasePath.isEmpty() || !options.demoPath.isEmpty() ||
                               !options.demoServer.isEmpty();
    if (!databaseGiven)
        options.connectionString = text("connection");
    // Rechecked with the config path as the source, since the string may have come from the file.
    refusePassword(options.connectionString, path);
    // The file only fills a user the command line left unset; a non-number fails naming the file's
    // user key.
    if (!options.user && !text("user").isEmpty())
        options.user = toInt(text("user"), path + QStringLiteral(": user"));
    // password_file and module likewise fill only what the command line left empty.
    if (options.passwordFile.isEmpty())
        options.passwordFile = text("password_file");
    if (options.modulePath.isEmpty())
        options.modulePath = text("module");
}

QString readPasswordFile(const QString& path)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    // stat follows a symbolic link, so the checks apply to the file it points to; a missing path
    // and a non-regular file both fail here.
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        throw Exception(QStringLiteral("口令文件不存在：%1").arg(path));
    // The file must belong to the effective user running the host.
    if (info.st_uid != ::geteuid())
        throw Exception(QStringLiteral("口令文件 %1 不属于当前用户，不能使用。").arg(path));
    // Any group or other permission bit fails, so 600 or 400 pass and 640 does not.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw Exception(QStringLiteral("口令文件 %1 的权限过宽：只能允许本人读写"
                                       "（chmod 600 %1）。")
                            .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("无法读取口令文件 %1：%2").arg(path, file.errorString()));
    // Only the first line is the password; trailing CR and LF are chopped, other spaces kept, and
    // an empty file gives an empty password.
    const QByteArray first = file.readLine();
    QString password = QString::fromUtf8(first);
    while (password.endsWith(u'\n') || password.endsWith(u'\r'))
        password.chop(1);
    return password;
}

QString withPassword(const QString& connectionString, const QString& password)
{
    // ADO-form strings (starting with Provider=, in any case) get a Password value through
    // db::withConnectionStringValue.
    if (connectionString.trimmed().startsWith(QLatin1String("Provider="), Qt::CaseInsensitive))
        return db::withConnectionStringValue(connectionString, QStringLiteral("Password"),
                                             password);
    // ODBC: the value in braces, a closing brace doubled.
    QString text = connectionString.trimmed();
    // Example: "DSN=x" and password a}b give "DSN=x;PWD={a}}b};"; an empty string gives just the
    // PWD part.
    if (!text.isEmpty() && !text.endsWith(u';'))
        text += u';';
    return text + QStringLiteral("PWD={") + QString(password).replace(u'}', QStringLiteral("}}")) +
           QStringLiteral("};");
}

bool hasPassword(const QString& connectionString)
{
    // A key with an empty value does not count as a password.
    for (const char* key : {"PWD", "Password"})
        if (!db::connectionStringValue(connectionString, QLatin1String(key)).isEmpty())
            return true;
    return false;
}

} // namespace cv::host
