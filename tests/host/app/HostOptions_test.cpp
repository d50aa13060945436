// The host's options: each keeps its meaning, a terminal's configuration file
// fills what the command line leaves open, and a password never comes from
// the command line or from a file others may read.
#include "host/app/HostOptions.h"

#include "platform/abi/Exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace cv::host;

namespace {

// Returns the message of the library exception parsing throws, or an empty string when parsing
// succeeds.
QString failureOf(const QStringList& arguments)
{
    try {
        parseHostOptions(arguments);
    } catch (const cv::Exception& e) {
        return e.message();
    }
    return {};
}

// Writes the file and then sets its mode with chmod, so the requested mode does not depend on the
// process umask; the default 0600 is owner read and write.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& text,
              mode_t mode = 0600)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

} // namespace

TEST(HostOptions, EveryOptionKeepsItsMeaning)
{
    // Every option at once, two of them repeated, to check each lands in its own field and
    // repeated ones accumulate.
    const HostOptions o = parseHostOptions({"--module",
                                            "m.so",
                                            "--db",
                                            "a.db",
                                            "--connection",
                                            "DSN=x",
                                            "--connection-mode",
                                            "1",
                                            "--demo",
                                            "d.db",
                                            "--demo-server",
                                            "DSN=y",
                                            "--user",
                                            "1002",
                                            "--headless",
                                            "--exec",
                                            "1:0:vaa01=12\\nvaa07=34",
                                            "--exec",
                                            "-1",
                                            "--log",
                                            "--log-file",
                                            "l.txt",
                                            "--script",
                                            "16817",
                                            "--script",
                                            "86",
                                            "--sql",
                                            "SELECT 1",
                                            "--sql",
                                            "SELECT 2",
                                            "--screenshot",
                                            "shots",
                                            "--config",
                                            "c.conf",
                                            "--password-file",
                                            "pw"});
    EXPECT_EQ(o.modulePath, "m.so");
    EXPECT_EQ(o.databasePath, "a.db");
    EXPECT_EQ(o.connectionString, "DSN=x");
    EXPECT_EQ(o.connectionMode, 1);
    EXPECT_EQ(o.demoPath, "d.db");
    EXPECT_EQ(o.demoServer, "DSN=y");
    EXPECT_EQ(o.user, 1002);
    EXPECT_TRUE(o.headless);
    ASSERT_EQ(o.execs.size(), 2u);
    EXPECT_EQ(o.execs[0].code, 1);
    EXPECT_EQ(o.execs[0].param, 0);
    // The literal backslash-n given on the command line becomes a CR LF pair in the exec text.
    EXPECT_EQ(o.execs[0].text, "vaa01=12\r\nvaa07=34");
    // An exec given only as a code is accepted.
    EXPECT_EQ(o.execs[1].code, -1);
    EXPECT_TRUE(o.printLog);
    EXPECT_EQ(o.logFile, "l.txt");
    EXPECT_EQ(o.scripts, (std::vector<int>{16817, 86}));
    EXPECT_EQ(o.sqls, (QStringList{"SELECT 1", "SELECT 2"}));
    EXPECT_EQ(o.screenshotDir, "shots");
    EXPECT_EQ(o.configFile, "c.conf");
    EXPECT_EQ(o.passwordFile, "pw");

    // With no arguments the user stays unset, and the headless flag and exec list keep their empty
    // defaults.
    const HostOptions none = parseHostOptions({});
    EXPECT_FALSE(none.user.has_value());
    EXPECT_FALSE(none.headless);
    EXPECT_TRUE(none.execs.empty());
}

TEST(HostOptions, WhatItDoesNotUnderstandFailsWithTheGeneratedUsage)
{
    // Each bad argument pairs with the piece of text its failure must quote: the unknown option,
    // the option missing its value, the value that is not a number, or the stray word.
    const struct {
        QStringList arguments;
        const char* says;
    } cases[] = {
        {{"--bogus"}, "bogus"},
        {{"--user"}, "user"},
        {{"--user", "zhang"}, "'zhang' is not a number"},
        {{"--exec", "1:x"}, "'x' is not a number"},
        {{"stray"}, "stray"},
    };
    for (const auto& c : cases) {
        const QString failure = failureOf(c.arguments);
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.says))) << failure.toStdString();
        // Every failure also carries the full usage, checked here by an option that appears in it.
        EXPECT_TRUE(failure.contains(QStringLiteral("--password-file"))) << failure.toStdString();
    }
}

TEST(HostOptions, HelpIsARequestNotAFailure)
{
    EXPECT_TRUE(parseHostOptions({"--help"}).help);
    // -h sets the help flag even after other valid options.
    EXPECT_TRUE(parseHostOptions({"--db", "x.db", "-h"}).help);
    EXPECT_FALSE(parseHostOptions({"--db", "x.db"}).help);
    EXPECT_TRUE(hostUsage().contains(QStringLiteral("--demo-server")));
    EXPECT_TRUE(hostUsage().contains(QStringLiteral("--password-file")));
}

TEST(HostOptions, APasswordIsRefusedOnTheCommandLine)
{
    // Three spellings of a password key, PWD, pwd and Password, across different connection-string
    // syntaxes; each one is refused.
    for (const QStringList& arguments :
         {QStringList{"--connection", "DRIVER={PostgreSQL Unicode};Uid=1001;PWD=secret"},
          QStringList{"--demo-server", "DSN=x;pwd=secret"},
          QStringList{"--connection", "Provider=SQLOLEDB.1;User ID=sa;Password=secret"}}) {
        const QString failure = failureOf(arguments);
        EXPECT_TRUE(failure.contains(QStringLiteral("口令"))) << arguments.join(' ').toStdString();
        // The failure message must never echo the password it refuses.
        EXPECT_FALSE(failure.contains(QStringLiteral("secret")));
    }
}

TEST(HostOptions, TheConfigurationFileFillsWhatTheCommandLineLeavesOpen)
{
    QTemporaryDir dir;
    // Sets four options: connection, user, password file and module.
    const QString conf = write(dir, "host.conf",
                               "[host]\nconnection=\"DSN=site;Server=h,5432;Uid=1002\"\nuser=1002\n"
                               "password_file=/home/x/pw\nmodule=/usr/lib/m.so\n");
    HostOptions fromFile = parseHostOptions({"--config", conf});
    // Parsing alone leaves the fields unset; applyHostConfig then fills each one the command line
    // did not give.
    applyHostConfig(fromFile);
    EXPECT_EQ(fromFile.connectionString, "DSN=site;Server=h,5432;Uid=1002");
    EXPECT_EQ(fromFile.user, 1002);
    EXPECT_EQ(fromFile.passwordFile, "/home/x/pw");
    EXPECT_EQ(fromFile.modulePath, "/usr/lib/m.so");

    HostOptions given = parseHostOptions(
        {"--config", conf, "--demo", "d.db", "--user", "1001", "--password-file", "mine"});
    applyHostConfig(given);
    // Choosing --demo on the command line picks the database, so the file's connection string is
    // not applied.
    EXPECT_EQ(given.connectionString, "") << "the command line chose the database";
    // Values given on the command line win over those in the file.
    EXPECT_EQ(given.user, 1001);
    EXPECT_EQ(given.passwordFile, "mine");

    HostOptions missing = parseHostOptions({"--config", dir.filePath("none.conf")});
    // A named configuration file that does not exist is an error, not an empty configuration.
    EXPECT_THROW(applyHostConfig(missing), cv::Exception);

    const QString withPassword =
        write(dir, "pw.conf", "[host]\nconnection=\"DSN=site;PWD=secret\"\n");
    HostOptions refused = parseHostOptions({"--config", withPassword});
    // A password in the configuration file is refused, just as it is on the command line.
    EXPECT_THROW(applyHostConfig(refused), cv::Exception);
}

TEST(HostOptions, APasswordFileOthersMayReadIsRefused)
{
    QTemporaryDir dir;
    // Only the first line is read, and characters such as ';' and '}' are kept as they are.
    EXPECT_EQ(readPasswordFile(write(dir, "own", "p;w}x\nignored\n", 0600)), "p;w}x");
    // Mode 0400, read-only for the owner, is accepted too.
    EXPECT_EQ(readPasswordFile(write(dir, "readonly", "pw", 0400)), "pw");
    // Any read or write bit for group or others is refused, and the message names the chmod that
    // would make the file acceptable.
    for (const mode_t mode : {0640, 0604, 0660, 0606}) {
        const QString path = write(dir, QStringLiteral("open-%1").arg(mode, 0, 8), "pw", mode);
        try {
            readPasswordFile(path);
            ADD_FAILURE() << "mode " << std::oct << mode;
        } catch (const cv::Exception& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("chmod 600"))) << e.what();
        }
    }
    // A missing password file throws.
    EXPECT_THROW(readPasswordFile(dir.filePath("none")), cv::Exception);

    // The password is wrapped in braces, each '}' inside it is doubled and a ';' is appended:
    // "p;w}x" becomes "PWD={p;w}}x};".
    EXPECT_EQ(withPassword("DRIVER={PostgreSQL Unicode};Uid=1001", "p;w}x"),
              "DRIVER={PostgreSQL Unicode};Uid=1001;PWD={p;w}}x};");
    // A string that already ends with ';' still gives a password hasPassword detects.
    EXPECT_TRUE(hasPassword(withPassword("DSN=x;Uid=1001;", "pw")));
    EXPECT_TRUE(hasPassword(withPassword("Provider=SQLOLEDB.1;User ID=sa", "p;w")));
    // A string with no password key is not reported as having one.
    EXPECT_FALSE(hasPassword("DSN=x;Uid=1001"));
}
