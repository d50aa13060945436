/*
 * Finds the newest installed PostgreSQL server binaries, builds a throwaway cluster in a temporary
 * directory on a free loopback port, and hands out an ODBC connection string for it. shared()
 * creates one instance on first use. The constructor stores in m_missing the first reason the
 * cluster cannot exist, and only when there is none does it call start(), which stores any failure
 * in m_error. Every server command goes through run(), which switches to an unprivileged account
 * when the process is root. The destructor stops a running server and deletes the directory unless
 * starting failed.
 */
#include "PgCluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Of the version directories under the root, keeps the bin directory that holds both initdb and
// pg_ctl and compares greatest as a path, so ".../16/bin" wins over ".../15/bin". Returns empty
// when no entry qualifies.
std::optional<fs::path> serverBinaries()
{
    const fs::path root = "/usr/lib/postgresql";
    std::optional<fs::path> best;
    std::error_code ec;
    // The error_code overload turns a missing root into an empty loop instead of an exception.
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        const fs::path bin = entry.path() / "bin";
        if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && (!best || bin > *best))
            best = bin;
    }
    return best;
}

// Binding to port 0 makes the kernel choose a free port, which getsockname reads back. The socket
// is closed again before the server binds the port. Returns 0 when bind or getsockname fails.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// The unprivileged account that owns the cluster when we run as root.
std::string clusterOwner()
{
    // Returns the first of the two accounts that exists, or an empty string when neither does. The
    // constructor treats that empty result as a reason to skip when running as root.
    for (const char* name : {"postgres", "nobody"})
        if (const passwd* pw = ::getpwnam(name))
            return pw->pw_name;
    return {};
}

} // namespace

// The function-local static is built once, on the first call, so the cluster starts at most once
// per process and is stopped by its destructor at exit.
PgCluster& PgCluster::shared()
{
    static PgCluster cluster;
    return cluster;
}

// The checks run in order and only the first reason is kept. With m_missing set, start() never
// runs and m_bin stays empty.
PgCluster::PgCluster()
{
    const auto bin = serverBinaries();
    if (!bin)
        m_missing = "PostgreSQL server binaries not found under /usr/lib/postgresql";
    else if (!fs::exists(kPsqlOdbcDriver))
        m_missing = std::string("PostgreSQL ODBC driver not found: ") + kPsqlOdbcDriver;
    else if (::geteuid() == 0 && clusterOwner().empty())
        m_missing = "running as root without an unprivileged account for the server";
    if (!m_missing.empty())
        return;
    m_bin = *bin;
    start();
}

// With -m immediate the server does not wait for clients. With -w pg_ctl returns only once the
// server is down, so the directory is no longer in use when it is removed below.
PgCluster::~PgCluster()
{
    if (m_running)
        run("'" + (m_bin / "pg_ctl").string() + "' -D '" + (m_dir / "data").string() +
            "' -m immediate -w stop >/dev/null 2>&1");
    std::error_code ec;
    if (!m_dir.empty() && m_error.empty()) // a failed start keeps its log
        fs::remove_all(m_dir, ec);
}

// As root, the command runs as m_runAs inside a double-quoted sh -c, which is why the commands
// built here quote paths with single quotes. Returns true only on exit status 0.
bool PgCluster::run(const std::string& command) const
{
    const std::string full =
        m_runAs.empty() ? command : "runuser -u " + m_runAs + " -- /bin/sh -c \"" + command + "\"";
    return std::system(full.c_str()) == 0;
}

namespace {

// The driver reads its own settings from the section of its name in odbcinst.ini, where
// Debian turns its communication log on: one file per process in /tmp, left behind. The
// test process reads an odbcinst.ini of its own (the drivers are named by path anyway).
void quietOdbcDriver(const std::filesystem::path& dir)
{
    std::ofstream ini(dir / "odbcinst.ini");
    ini << "[PostgreSQL Unicode]\nDriver=" << kPsqlOdbcDriver << "\nCommLog=0\nDebug=0\n";
    // Closed before setenv so that the file is complete when a driver manager first reads it.
    ini.close();
    ::setenv("ODBCSYSINI", dir.c_str(), 1);
}

} // namespace

// The steps run in order: directory, ODBC settings, ownership, port, initdb, server start. As root
// the server account must own the directory because initdb writes into it and the server puts its
// socket there. Each failure sets m_error and returns with m_running still false.
void PgCluster::start()
{
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/cv_pg_XXXXXX";
    if (!::mkdtemp(pattern)) {
        m_error = "cannot create a temporary directory";
        return;
    }
    m_dir = pattern;
    quietOdbcDriver(m_dir);
    if (::geteuid() == 0) {
        m_runAs = clusterOwner();
        const passwd* pw = ::getpwnam(m_runAs.c_str());
        if (::chown(m_dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            m_error = "cannot hand the temporary directory to " + m_runAs;
            return;
        }
    }
    m_port = freeLoopbackPort();
    const std::string data = (m_dir / "data").string();
    const std::string log = (m_dir / "server.log").string();
    // Trust authentication with superuser cv matches the password-less connection string. The -N
    // flag skips syncing the new files to disk.
    if (!run("'" + (m_bin / "initdb").string() + "' -D '" + data +
             "' -A trust -U cv -E UTF8 --no-locale -N >'" + log + "' 2>&1")) {
        m_error = "initdb failed, see " + log;
        return;
    }
    // -k puts the Unix socket in the temporary directory, and the server listens only on
    // 127.0.0.1.
    const std::string options = "-p " + std::to_string(m_port) + " -k " + m_dir.string() +
                                " -c listen_addresses=127.0.0.1 -c fsync=off";
    m_running = run("'" + (m_bin / "pg_ctl").string() + "' -D '" + data + "' -o '" + options +
                    "' -w -l '" + log + "' start >/dev/null 2>&1");
    if (!m_running)
        m_error = "pg_ctl start failed, see " + log;
}

QString PgCluster::odbcConnectionString() const
{
    return QStringLiteral("DRIVER={%1};Server=127.0.0.1;Port=%2;Database=postgres;Uid=cv;"
                          "CommLog=0;Debug=0;")
        .arg(QString::fromLatin1(kPsqlOdbcDriver))
        .arg(m_port);
}
