// The reference host's options: the command line, and for a terminal of a
// site its configuration file (Qt settings, INI):
// clang-format off
//   [host]
//   connection="DRIVER={PostgreSQL Unicode};Server=db.example;Port=5432;Database=corvelian;Uid=1001"
//   user=1001
//   password_file=/home/zhang/.config/corvelian-host/password
//   module=/usr/lib/corvelian-host/libCVDoctorMedicationApply.so
// clang-format on
// What the command line gives wins over the file. A password is never taken
// from the command line, where `ps` shows it to every user of the terminal:
// it comes from a file only its owner may read, or the host asks for it.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace cv::host {

// One Execute request: CODE[:PARAM[:TEXT]].
struct ExecRequest {
    int code = 0;
    int param = 0;
    QString text;
};

struct HostOptions {
    QString modulePath;
    QString databasePath;     // --db: an SQLite file
    QString connectionString; // --connection: an ADO-form string
    QString demoPath;         // --demo: build a fresh demo database there
    QString demoServer;       // --demo-server: build the demo on this server and use it
    std::optional<int> user;  // --user
    bool headless = false;
    std::vector<ExecRequest> execs;
    bool printLog = false;
    QString logFile;          // --log-file: where the log's older entries go
    std::vector<int> scripts; // --script
    QStringList sqls;         // --sql: read-only unless sqlWrite
    bool sqlWrite = false;    // --sql-write: the --sql statements may write
    QString screenshotDir;
    int connectionMode = 0; // --connection-mode
    QString configFile;     // --config, or the first of hostConfigPaths() that exists
    QString passwordFile;   // --password-file or the file's password_file
    bool help = false;      // --help: print hostUsage() and do nothing else
};

// Parses the arguments (without the program name); throws cv::Exception
// with a usage message for anything it does not understand.
HostOptions parseHostOptions(const QStringList& arguments);
ExecRequest parseExecRequest(const QString& text);
QString hostUsage();

// Where a terminal's configuration file is looked for, in order:
// ~/.config/corvelian-host/host.conf, then /etc/corvelian-host/host.conf.
QStringList hostConfigPaths();

// Fills what the command line left open from the configuration file (the
// options' configFile, else the first of hostConfigPaths() that exists).
// Throws cv::Exception when a named file is missing or a value is invalid.
void applyHostConfig(HostOptions& options);

// The password in `path` (its first line). Refuses a file that its group or
// others may read or write, or that is not the user's own.
// Throws cv::Exception.
QString readPasswordFile(const QString& path);

// The connection string, which carries no password, with `password` added
// (ODBC's PWD, or ADO's Password).
QString withPassword(const QString& connectionString, const QString& password);

// Whether the string carries a password (PWD or Password).
bool hasPassword(const QString& connectionString);

} // namespace cv::host
