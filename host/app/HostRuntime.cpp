/*
 * Sets up the host for one run and is its single door to the loaded module. The constructor opens
 * the database first, then fills the host state in order: temporary folder, log spill file, script
 * source, XML document factory, resources, the system package, settings, the signed-in user, and
 * services last. Opening has two paths: startOpening may start a SQLite file on a worker thread
 * before the runtime exists, and openDatabase takes that future, or else builds a demo, refuses a
 * missing file, or opens the connection and asks for a password once on refusal. Every Execute
 * passes through execute, which checks a positive code's grant under the module's name and logs
 * both refusals and failures.
 */
#include "HostRuntime.h"

#include "host/HostSession.h"

#include "host/demo/DemoDatabase.h"
#include "host/demo/DemoServer.h"
#include "host/resources/HostResourceModule.h"
#include "host/resources/StandardResources.h"
#include "host/services/HostPrivileges.h"
#include "host/services/HostServices.h"
#include "host/system/ScriptStore.h"
#include "host/system/SystemPackage.h"
#include "host/xml/XmlDocument.h"

#include "platform/abi/Exception.h"
#include "platform/abi/WideString.h"
#include "platform/db/ConnectionString.h"

#include <corvelian/Protocol.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef CV_DEFAULT_MODULE_PATH
// When the build defines no path this is empty, and defaultModulePath then answers an empty
// string.
#define CV_DEFAULT_MODULE_PATH ""
#endif

namespace cv::host {

using namespace corvelian;

namespace {

// A server's login is the employee the procedures act for: when it is an
// employee id, it is the host's user too unless the options name one.
int defaultEmployee(const QString& connectionString)
{
    // A missing or non-numeric UID fails toInt, so "Uid=1001" gives employee 1001 while
    // "Uid=admin" or no UID gives the demo's default employee.
    bool numeric = false;
    const int login =
        db::connectionStringValue(connectionString, QStringLiteral("UID")).toInt(&numeric);
    return numeric ? login : defaultDemoEmployeeId();
}

// The connection string with the password of the options' password file.
QString withPasswordFile(const QString& connectionString, const HostOptions& options)
{
    // With no password file, or no connection string to add it to, the file is never read, so
    // reading it cannot fail.
    if (options.passwordFile.isEmpty() || connectionString.isEmpty())
        return connectionString;
    return withPassword(connectionString, readPasswordFile(options.passwordFile));
}

} // namespace

HostRuntime::HostRuntime(const HostOptions& options, PasswordPrompt askPassword,
                         DatabaseOpening opening)
{
    // The database must exist before anything below installs it or reads settings and staff from
    // it; if this throws, construction fails and nothing else is set up.
    openDatabase(options, askPassword, std::move(opening));
    HostState& state = m_host.state();
    HostDatabase::install(state, m_database);
    state.config.connectionMode = options.connectionMode;
    // m_tempDir was already made as a member, before this body ran; its failure is only reported
    // here, after the database opened.
    if (!m_tempDir.isValid())
        throw Exception(
            QStringLiteral("Cannot create a temporary folder: %1").arg(m_tempDir.errorString()));
    // The trailing slash lets users of tempPath append a file name directly.
    state.config.tempPath = m_tempDir.path() + QLatin1Char('/');
    state.log.setSpillFile(options.logFile.isEmpty() ? defaultLogPath() : options.logFile);
    // The count was taken at member initialization, before this process's own folder was created.
    if (m_leftFoldersRemoved > 0)
        state.log.append({LogDetail, QStringLiteral("corvelian-host"), QStringLiteral("宿主"),
                          QStringLiteral("临时文件夹"),
                          QStringLiteral("已删除%1个已退出的宿主进程留下的临时文件夹。")
                              .arg(m_leftFoldersRemoved)});
    // The lambda holds its own shared_ptr, so the database lives as long as the state keeps this
    // script source.
    state.scriptSource = [db = m_database](int number) { return scriptBody(*db, number); };
    // Each call makes a new document that reports to the same faults object the state holds now.
    state.xmlDocumentFactory = [faults = state.faults] {
        return ComPtr<ICVXMLDocument>::adopt(createXmlDocument(faults));
    };
    const ComPtr<HostResourceModule> resources = createStandardResourceModule();
    resources->setFaults(state.faults);
    // The cast names which interface base of the module is stored behind the ICVUnknown pointer.
    state.resourceModule = ComPtr<ICVUnknown>(static_cast<ICVResourceModule*>(resources.get()));
    state.config.resourceTexts.insert(QStringLiteral("DEVRES4.3"), toolkitTranslationText());
    SystemPackage::install(state, m_database);
    // Settings come before signInUser, which is given them through the same config.
    loadHostSettings(m_host.config(), *m_database);
    // An explicit --user wins; otherwise the server login, when numeric, is the user. The flag
    // tells signInUser whether the id was named on purpose.
    signInUser(m_host.config(), *m_database,
               options.user.value_or(defaultEmployee(m_database->connectionString())),
               options.user.has_value());
    // Services come last, once the state they are installed into is complete.
    m_services = installHostServices(state, m_database);
}

HostRuntime::~HostRuntime()
{
    // The extension goes while its library is still loaded; resetting the loader first would leave
    // it pointing into unloaded code.
    releaseModule();
    m_loader.reset();
}

QString HostRuntime::defaultModulePath()
{
    // The module as built beside the host, else as installed beside it
    // (<prefix>/bin/corvelian-host, <prefix>/lib/corvelian-host/).
    const QString built = QString::fromUtf8(CV_DEFAULT_MODULE_PATH);
    // An empty path, or one that exists, is answered as is.
    if (built.isEmpty() || QFileInfo::exists(built))
        return built;
    // Example: host at /opt/cv/bin, built path /build/lib/libM.so missing, gives
    // /opt/cv/bin/../lib/corvelian-host/libM.so, cleaned to /opt/cv/lib/corvelian-host/libM.so.
    const QString installed = QCoreApplication::applicationDirPath() +
                              QStringLiteral("/../lib/corvelian-host/") +
                              QFileInfo(built).fileName();
    // When neither exists the built path is returned anyway, so loading reports that path.
    return QFileInfo::exists(installed) ? QDir::cleanPath(installed) : built;
}

namespace {
// The host's data folder (made when missing), or the temporary folder when
// the system names none. It holds the log, which names patients: only its
// owner may enter it (0700).
QString dataFolder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The system temporary folder keeps its own permissions.
    if (dir.isEmpty())
        return QDir::tempPath();
    QDir().mkpath(dir);
    // Permissions are reset on every call, so a folder that already existed is also narrowed to
    // its owner.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}
} // namespace

QString HostRuntime::defaultDemoPath()
{
    return dataFolder() + QStringLiteral("/corvelian-demo.db");
}

QString HostRuntime::defaultLogPath()
{
    return dataFolder() + QStringLiteral("/corvelian-host.log");
}

namespace {

// What the options open: the connection string, and what must happen to
// the database first.
struct DatabaseTarget {
    // Nothing: open as is; BuildDemo: write the demo SQLite file at path first; BuildServerDemo:
    // build the demo on the server first; Missing: the named file does not exist, which is an
    // error.
    enum class Before { Nothing, BuildDemo, BuildServerDemo, Missing };
    QString connection;
    Before before = Before::Nothing;
    QString path; // the demo file to build, or the file that is missing
};

// The options are tried in a fixed order: --demo-server, --demo, --db, the connection string, and
// last the default demo file. The password file is read here for the connection string even when
// an earlier option wins, so an unreadable file throws in any case.
DatabaseTarget databaseTarget(const HostOptions& options)
{
    using Before = DatabaseTarget::Before;
    const QString configured = withPasswordFile(options.connectionString, options);
    if (!options.demoServer.isEmpty())
        return {withPasswordFile(options.demoServer, options), Before::BuildServerDemo, {}};
    if (!options.demoPath.isEmpty())
        return {HostDatabase::sqliteConnectionString(options.demoPath), Before::BuildDemo,
                options.demoPath};
    if (!options.databasePath.isEmpty())
        return {HostDatabase::sqliteConnectionString(options.databasePath),
                QFileInfo::exists(options.databasePath) ? Before::Nothing : Before::Missing,
                options.databasePath};
    if (!configured.isEmpty())
        return {configured, Before::Nothing, {}};
    const QString path = HostRuntime::defaultDemoPath();
    // The default demo file is built only the first time, and reopened after that.
    return {HostDatabase::sqliteConnectionString(path),
            QFileInfo::exists(path) ? Before::Nothing : Before::BuildDemo, path};
}

} // namespace

HostRuntime::DatabaseOpening HostRuntime::startOpening(const HostOptions& options)
{
    DatabaseTarget target;
    // Any failure to choose the target returns an invalid future, so that the constructor meets
    // the same error again and reports it.
    try {
        target = databaseTarget(options);
    } catch (const Exception&) {
        // e.g. an unreadable password file: the runtime's own opening
        // reports it.
        return {};
    }
    // Only an existing SQLite file with nothing to build opens early; servers may need a password
    // prompt and builds must finish first, so both are left to the constructor.
    if (target.before != DatabaseTarget::Before::Nothing ||
        db::resolveConnectionString(target.connection).kind != db::ConnectionTarget::Kind::Sqlite)
        return {};
    // std::async with launch::async runs on its own thread; an exception from the HostDatabase
    // constructor is stored and rethrown by get().
    return std::async(std::launch::async, [connection = target.connection] {
        return std::make_shared<HostDatabase>(connection);
    });
}

void HostRuntime::openDatabase(const HostOptions& options, const PasswordPrompt& askPassword,
                               DatabaseOpening opening)
{
    if (opening.valid()) {
        // get() waits for the worker and rethrows its failure; the options are not consulted on
        // this path.
        m_database = opening.get();
        requireStaffTable(*m_database);
        return;
    }
    // The target is worked out again, since a failed or skipped early opening leaves nothing to
    // reuse.
    const DatabaseTarget target = databaseTarget(options);
    const QString& connection = target.connection;
    switch (target.before) {
    case DatabaseTarget::Before::BuildServerDemo:
        buildServerDemo(connection);
        break;
    case DatabaseTarget::Before::BuildDemo:
        buildDemoDatabase(target.path);
        break;
    case DatabaseTarget::Before::Missing:
        throw Exception(QStringLiteral("The database %1 does not exist.").arg(target.path));
    case DatabaseTarget::Before::Nothing:
        break;
    }
    // The first attempt uses the connection as configured.
    try {
        m_database = std::make_shared<HostDatabase>(connection);
    } catch (const Exception& e) {
        const bool server =
            db::resolveConnectionString(connection).kind == db::ConnectionTarget::Kind::Odbc;
        // A retry is offered only for an ODBC server whose string has no password and when a
        // prompt exists; everything else fails with the first error.
        if (!askPassword || !server || hasPassword(connection))
            throw;
        const std::optional<QString> password = askPassword(e.message());
        // A user who gives no password gets the original refusal, not a new one.
        if (!password)
            throw;
        // Failure of this second attempt is not caught; it propagates to the caller.
        m_database = std::make_shared<HostDatabase>(withPassword(connection, *password));
    }
    requireStaffTable(*m_database);
}

// An empty or foreign SQLite file opens as a database without tables; the
// host would then sign in nobody and refuse every command for odd reasons.
void HostRuntime::requireStaffTable(HostDatabase& database)
{
    // Only SQLite files are checked; a server database is used as given.
    if (db::resolveConnectionString(database.connectionString()).kind !=
        db::ConnectionTarget::Kind::Sqlite)
        return;
    const QueryResult tables = database.runReadOnly(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'BCE1'"));
    // No row, or a count of 0, means no BCE1 table.
    if (tables.rows.empty() || tables.rows.front().front().toInt() == 0)
        throw Exception(QStringLiteral("数据库%1不是演示数据库（没有职工表BCE1），宿主不能使用它。")
                            .arg(db::resolveConnectionString(database.connectionString()).target));
}

void HostRuntime::loadModule(const QString& path)
{
    // The loader is kept even if the next check throws, so releaseModule can still call
    // ReleaseInstance.
    m_loader = std::make_unique<ModuleLoader>(path);
    m_extension = m_loader->createInstance(m_host.application().get());
    if (!m_extension)
        throw Exception(QStringLiteral("The module returned no extension."));
}

std::int32_t HostRuntime::releaseModule()
{
    // With no module loaded there is nothing to release, and 0 is answered.
    if (!m_loader)
        return 0;
    m_extension.reset();
    return m_loader->releaseInstance();
}

bool HostRuntime::initialized() const
{
    // False when there is no extension, when the call fails, or when the module answers 0.
    CvWordBool value = 0;
    return m_extension && CvSucceeded(m_extension->GetInitialized(&value)) && value != 0;
}

QString HostRuntime::lastError() const
{
    WideString text;
    // Without an extension the text stays empty.
    if (m_extension)
        m_extension->GetLastError(text.put());
    return text.toQString();
}

bool HostRuntime::commandGranted(int command)
{
    WideString name;
    // The grant is tied to the module's own name, so a module that cannot give it gets no command.
    if (!m_extension || !CvSucceeded(m_extension->GetName(name.put())))
        return false;
    try {
        return commandGrantedTo(*m_database, m_host.config().userId, command, name.toQString());
    } catch (const Exception&) {
        return false; // a grant that cannot be read is not held
    }
}

HostRuntime::ExecResult HostRuntime::refuseCommand(int command)
{
    const HostConfig& config = m_host.config();
    ExecResult out;
    // The status keeps its default CV_OK; only the result reports the refusal, as the module
    // would.
    out.result = ResultFailed;
    out.lastError =
        QStringLiteral("用户[%1]没有权限打开命令[%2].").arg(config.userName).arg(command);
    m_host.state().log.append({LogFailure, QStringLiteral("corvelian-host"),
                               QStringLiteral("命令权限"), QStringLiteral("拒绝打开命令"),
                               out.lastError});
    return out;
}

HostRuntime::ExecResult HostRuntime::execute(const ExecRequest& request)
{
    ExecResult out;
    // Without an extension nothing is called: the status is CV_E_POINTER and result stays 0.
    if (!m_extension) {
        out.status = CV_E_POINTER;
        return out;
    }
    // Codes of 0 or below are not checked for grants; they go straight to the module.
    if (request.code > 0 && !commandGranted(request.code))
        return refuseCommand(request.code);
    // The text is passed in and out, so the module may replace it; what it leaves there is read
    // back.
    WideString text(request.text);
    std::int32_t result = 0;
    // The status of the call and the module's own result are kept apart; either can mark a
    // failure.
    out.status = m_extension->Execute(request.code, request.param, text.inOut(), &result);
    out.result = result;
    out.text = text.toQString();
    out.lastError = lastError();
    // The host keeps why a command did not open, as its own log entry.
    if (out.result == ResultFailed || out.status != CV_OK)
        m_host.state().log.append(
            {LogFailure, QStringLiteral("corvelian-host"), QStringLiteral("宿主"),
             QStringLiteral("命令执行失败"),
             QStringLiteral("Execute(%1): %2").arg(request.code).arg(out.lastError)});
    return out;
}

} // namespace cv::host
