// The built module driven by corvelian-host from outside, as a script or a
// check would run it.
#include "host/demo/DemoDatabase.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <pugixml.hpp>

namespace {

// The outcome of one host process: the exit code, each non-blank line of standard output parsed as
// a JSON object in output order, and standard error as text. Tests read answers through exec() and
// log lines through logWithTitle().
struct HostRun {
    int exitCode = -1;
    // One entry per non-blank output line. A line that is not a JSON object still adds an empty
    // object after the failed expectation in host(), so positions keep matching the output.
    std::vector<QJsonObject> lines;
    // Printed after a failed exit-code assertion, and searched for messages the host writes to
    // standard error.
    QString errors;

    // The JSON line answering an Execute request with that code, n-th of them.
    QJsonObject exec(int code, int nth = 0) const
    {
        // nth is decremented only on lines whose code matches, because && stops at the first false
        // test. With nth = 1, the first code-2 line turns nth into 0 and is skipped, and the
        // second code-2 line is returned.
        for (const QJsonObject& line : lines)
            if (line.contains(QStringLiteral("code")) &&
                line[QStringLiteral("code")].toInt() == code && nth-- == 0)
                return line;
        // When fewer than nth + 1 lines match, the result is an empty object, whose fields read as
        // 0 and an empty string.
        return {};
    }
    // Every line whose "title" equals the given one, in output order; a line without a title reads
    // as an empty string.
    std::vector<QJsonObject> logWithTitle(const QString& title) const
    {
        std::vector<QJsonObject> found;
        for (const QJsonObject& line : lines)
            if (line[QStringLiteral("title")].toString() == title)
                found.push_back(line);
        return found;
    }
};

// Each test gets its own temporary directory, removed with the fixture, and host() runs the built
// executable once per call.
class HeadlessHostTest : public ::testing::Test {
protected:
    // Starts the host with --headless first, waits for it to end, and parses its output. The
    // argument list is taken by value so the defaults below can be appended to it.
    HostRun host(QStringList arguments)
    {
        // Without a database option, every call in one test points at the same demo.db in the
        // test's directory.
        if (!arguments.contains(QStringLiteral("--db")) &&
            !arguments.contains(QStringLiteral("--demo")))
            arguments << QStringLiteral("--demo") << dir.filePath(QStringLiteral("demo.db"));
        // The log file also stays inside the temporary directory.
        if (!arguments.contains(QStringLiteral("--log-file")))
            arguments << QStringLiteral("--log-file") << dir.filePath(QStringLiteral("host.log"));
        QProcess process;
        // CV_HOST_PATH is a macro that must expand to the host executable's path when this test is
        // built.
        process.setProgram(QStringLiteral(CV_HOST_PATH));
        process.setArguments(QStringList{QStringLiteral("--headless")} + arguments);
        process.start();
        // A timeout records a failure but does not stop the test, so whatever the process wrote is
        // still parsed below.
        EXPECT_TRUE(process.waitForFinished(60000));
        HostRun run;
        run.exitCode = process.exitCode();
        run.errors = QString::fromUtf8(process.readAllStandardError());
        // Standard output carries one JSON object per line. Splitting leaves an empty piece after
        // a final newline, and blank pieces are skipped.
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonDocument json = QJsonDocument::fromJson(line);
            EXPECT_TRUE(json.isObject()) << line.toStdString();
            run.lines.push_back(json.object());
        }
        return run;
    }

    // Turns each request into an "--exec" pair in the given order: {"-1", "2"} gives --exec -1
    // --exec 2. The result is a QStringList so callers can append more options with <<.
    static QStringList execs(std::initializer_list<const char*> requests)
    {
        QStringList arguments;
        for (const char* r : requests)
            arguments << QStringLiteral("--exec") << QString::fromUtf8(r);
        return arguments;
    }

    // Holds every database, log, picture and broken file a test creates.
    QTemporaryDir dir;
};

// Command -1 alone; its answer carries the command list as XML in "text".
TEST_F(HeadlessHostTest, CommandListNamesTheThreeForms)
{
    const HostRun run = host(execs({"-1"}));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QJsonObject answer = run.exec(-1);
    EXPECT_EQ(answer[QStringLiteral("result")].toInt(), 1);
    pugi::xml_document document;
    ASSERT_TRUE(
        document.load_string(answer[QStringLiteral("text")].toString().toStdString().c_str()));
    const pugi::xml_node root = document.child("FormList");
    EXPECT_STREQ(root.attribute("Ver").value(), "2.8");
    // Only the file name is compared, so the directory the module was loaded from does not matter.
    EXPECT_EQ(QFileInfo(QString::fromUtf8(root.attribute("Cmd").value())).fileName(),
              QStringLiteral("libCVDoctorMedicationApply.so"));
    // Each item is flattened to "ID FormClass Caption [text]". One comparison then checks the
    // order, all three attributes, and that no item carries element text.
    std::vector<std::string> items;
    for (const pugi::xml_node item : root.children("Item"))
        items.push_back(std::string(item.attribute("ID").value()) + " " +
                        item.attribute("FormClass").value() + " " +
                        item.attribute("Caption").value() + " [" + item.text().get() + "]");
    EXPECT_EQ(items, (std::vector<std::string>{"1 Tfrm_DoctorMedicationApply 医生用药申请管理 []",
                                               "2 TFrmOperationApproval 围手术期审批管理 []",
                                               "3 TfrmDoctorRxAudit 药师处方审核管理 []"}));
}

TEST_F(HeadlessHostTest, OpenFormsAndSimpleCodes)
{
    // Answers come back in request order: -3 before any form, command 2 twice, -3 again, then -10,
    // 9 and the two -2 forms.
    const HostRun run = host(execs({"-3", "2", "2", "-3", "-10", "9", "-2:0", "-2:9"}));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The first -3 runs before anything is opened, so it gives result 0 and empty text.
    EXPECT_EQ(run.exec(-3)[QStringLiteral("result")].toInt(), 0);
    EXPECT_EQ(run.exec(-3)[QStringLiteral("text")].toString(), QString());
    EXPECT_EQ(run.exec(2, 0)[QStringLiteral("result")].toInt(), 1);
    EXPECT_EQ(run.exec(2, 1)[QStringLiteral("result")].toInt(), 1);

    // The second -3 comes after command 2 was opened twice, and must list exactly one item, of the
    // approval form class.
    const QJsonObject open = run.exec(-3, 1);
    EXPECT_EQ(open[QStringLiteral("result")].toInt(), 1);
    pugi::xml_document document;
    ASSERT_TRUE(
        document.load_string(open[QStringLiteral("text")].toString().toStdString().c_str()));
    int forms = 0;
    for (const pugi::xml_node item : document.child("FormList").children("Item")) {
        EXPECT_STREQ(item.attribute("FormClass").value(), "TFrmOperationApproval");
        ++forms;
    }
    EXPECT_EQ(forms, 1);

    EXPECT_EQ(run.exec(-10)[QStringLiteral("text")].toString(), QStringLiteral("130"));
    EXPECT_EQ(run.exec(9)[QStringLiteral("result")].toInt(), 3);
    // A command nobody holds a grant for never reaches the module.
    EXPECT_EQ(run.exec(9)[QStringLiteral("lastError")].toString(),
              QStringLiteral("用户[张伟]没有权限打开命令[9]."));
    // exec(-2, 0) and exec(-2, 1) are the "-2:0" and "-2:9" requests, in that order.
    EXPECT_EQ(run.exec(-2, 0)[QStringLiteral("result")].toInt(), 1);
    EXPECT_EQ(run.exec(-2, 1)[QStringLiteral("result")].toInt(), 1);
}

TEST_F(HeadlessHostTest, ReleasingWithOpenFormsClosesThemAndLogsWhatIsLeft)
{
    // Commands 1 and 3 are still open when the host ends. --log puts the host's log lines into the
    // output that logWithTitle() searches.
    const HostRun run = host(execs({"1", "3"}) << QStringLiteral("--log"));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The release must log exactly one line, at level 0, whose text is only the heading of the
    // list of windows left open.
    const auto released = run.logWithTitle(QStringLiteral("释放接口"));
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0][QStringLiteral("level")].toInt(), 0);
    EXPECT_EQ(released[0][QStringLiteral("source")].toString(), QStringLiteral("CaseCore核心接口"));
    EXPECT_EQ(released[0][QStringLiteral("text")].toString(), QStringLiteral("未释放的窗口："));
    EXPECT_EQ(run.logWithTitle(QStringLiteral("关闭窗体")).size(), 0u); // released, not closed
    // The flag follows the last line carrying "releaseInstance", so it holds only if the final
    // release answered 0.
    bool releaseLine = false;
    for (const QJsonObject& line : run.lines)
        if (line.contains(QStringLiteral("releaseInstance")))
            releaseLine = line[QStringLiteral("releaseInstance")].toInt() == 0;
    EXPECT_TRUE(releaseLine);
}

TEST_F(HeadlessHostTest, ACommandWithoutTheUsersGrantIsRefusedAndLogged)
{
    // 1002 is a doctor: applications yes, the pharmacists' audit no.
    const HostRun run =
        host(execs({"3", "1", "-3"})
             << QStringLiteral("--user") << QStringLiteral("1002") << QStringLiteral("--log"));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // Command 3 is refused with result 3 and the refusal text in lastError, while command 1 still
    // opens in the same run.
    EXPECT_EQ(run.exec(3)[QStringLiteral("result")].toInt(), 3);
    EXPECT_EQ(run.exec(3)[QStringLiteral("lastError")].toString(),
              QStringLiteral("用户[李娜]没有权限打开命令[3]."));
    EXPECT_EQ(run.exec(1)[QStringLiteral("result")].toInt(), 1);
    // The refused command's form must not appear among the open forms listed by -3.
    EXPECT_FALSE(run.exec(-3)[QStringLiteral("text")].toString().contains(
        QStringLiteral("TfrmDoctorRxAudit")));
    const auto refused = run.logWithTitle(QStringLiteral("拒绝打开命令"));
    // Exactly one refusal is logged, with the same text as the answer's lastError.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0][QStringLiteral("text")].toString(),
              QStringLiteral("用户[李娜]没有权限打开命令[3]."));
}

TEST_F(HeadlessHostTest, LaunchTextWithLineBreaksOpensTheMedicationFormForThatVisit)
{
    // The C++ escape "\\n" puts a backslash and an n into the argument, not a newline character.
    // The text after "1:0:" must still open command 1.
    const HostRun run =
        host(execs({"1:0:vaa01=12\\nvaa07=34\\nacf01=2", "-3"}) << QStringLiteral("--log"));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.exec(1)[QStringLiteral("result")].toInt(), 1)
        << run.exec(1)[QStringLiteral("lastError")].toString().toStdString();
    EXPECT_TRUE(run.exec(-3)[QStringLiteral("text")].toString().contains(
        QStringLiteral("Tfrm_DoctorMedicationApply")));
    // Application mode loads the applicant's own list.
    bool ownList = false;
    // No --user is given, so the logged list must be employee 1001's. Any one SQL log line
    // containing the filter is enough.
    for (const QJsonObject& e : run.logWithTitle(QStringLiteral("SQL执行")))
        ownList = ownList || e[QStringLiteral("text")].toString().contains(
                                 QStringLiteral("WHERE d.BCE01 = 1001"));
    EXPECT_TRUE(ownList);
}

// Nobody can answer a modal window of a headless host: each is closed as it
// shows, with a log line naming it, and the command answers at once.
TEST_F(HeadlessHostTest, ModalWindowsAreClosedAndLoggedInsteadOfWaitedFor)
{
    // A database without the applications' table: opening command 1 fails in
    // the form's first showing, and the module shows the error in a message box.
    const QString broken = dir.filePath(QStringLiteral("broken.db"));
    // A first run with --demo and no request only builds the demo database at that path.
    ASSERT_EQ(host({QStringLiteral("--demo"), broken}).exitCode, 0);
    {
        // The table is dropped directly through the database layer; the block limits the
        // connection to this one edit.
        cv::db::Connection connection(QStringLiteral("Provider=SQLite;Data Source=") + broken);
        connection.open();
        cv::db::Query drop(&connection, false);
        drop.setSql(QStringLiteral("DROP TABLE VDZ1"));
        drop.execSql();
    }
    // One way a modal window appears: the requests, the command whose answer is checked, its
    // expected result, and the text the log line must contain.
    struct Case {
        const char* scenario;
        QStringList arguments;
        int code;
        int result;
        const char* closed; // what the log line names
    };
    // The ":1" suffix opens a form modally, and the command answers 2. The message box case opens
    // command 1 normally on the broken file and still answers 1.
    const Case cases[] = {
        {"a form opened modally", execs({"1:1"}), 1, 2, "Tfrm_DoctorMedicationApply"},
        {"the approval list opened modally", execs({"2:1"}), 2, 2, "TFrmOperationApproval"},
        {"a message box", execs({"1"}) << QStringLiteral("--db") << broken, 1, 1, "VDZ1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // --log is appended to a copy, since the cases are const.
        const HostRun run = host(QStringList(c.arguments) << QStringLiteral("--log"));
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.exec(c.code)[QStringLiteral("result")].toInt(), c.result);
        const auto closed = run.logWithTitle(QStringLiteral("关闭模态窗口"));
        // Exactly one window is closed per run. Its text must start with the fixed headless prefix
        // and must also appear on standard error.
        ASSERT_EQ(closed.size(), 1u);
        const QString text = closed[0][QStringLiteral("text")].toString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.closed))) << text.toStdString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("无界面运行，已关闭模态窗口")));
        EXPECT_TRUE(run.errors.contains(text)) << "reported on standard error too";
    }
}

TEST_F(HeadlessHostTest, ScriptsAndQueriesOfTheHost)
{
    // --script prints the stored text of script 86 as one line. --sql prints one object per result
    // row, keyed by column name, in that order.
    const HostRun run =
        host({QStringLiteral("--script"), QStringLiteral("86"), QStringLiteral("--sql"),
              QStringLiteral("SELECT BCE03 FROM BCE1 WHERE BCE01 = 1001")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_EQ(run.lines.size(), 2u);
    // The %s placeholder is printed as stored, not filled in.
    EXPECT_EQ(run.lines[0][QStringLiteral("text")].toString(),
              QStringLiteral("SELECT id AS ID FROM cv_scripts WHERE code = %s"));
    EXPECT_EQ(run.lines[1][QStringLiteral("BCE03")].toString(), QStringLiteral("张伟"));
}

TEST_F(HeadlessHostTest, AModuleThatCannotBeLoadedEndsWithExitCodeOne)
{
    // The module path names a file that was never created, so loading fails before the -1 request
    // can run.
    const HostRun run =
        host({QStringLiteral("--module"), dir.filePath(QStringLiteral("missing.so")),
              QStringLiteral("--exec"), QStringLiteral("-1")});
    // Exit code 1 means the module could not load; the first output line carries an "error" naming
    // the path.
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_TRUE(
        run.lines[0][QStringLiteral("error")].toString().contains(QStringLiteral("missing.so")));
}

TEST_F(HeadlessHostTest, DemoRefusesToReplaceAFileThatIsNoDemoDatabase)
{
    // A non-empty file that is not a demo database; --demo must leave it byte for byte as written.
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("月报");
    }
    const HostRun run =
        host({QStringLiteral("--demo"), path, QStringLiteral("--exec"), QStringLiteral("-1")});
    // Exit code 2 here, as for the database without the staff table further down.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("不是演示数据库"))) << run.errors.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("月报"));
}

// A path opens the file it names, also with ';' in it; --sql writes only
// with --sql-write; a file without the staff table is refused at start.
TEST_F(HeadlessHostTest, TheDatabaseOptionsOpenWhatTheyNameAndWriteOnlyWhenAsked)
{
    // ';' also separates the parts of a connection string. Had the path been split there, a file
    // named "new" would appear, which the check after the first run rules out.
    const QString path = dir.filePath(QStringLiteral("new;demo.db"));
    const QString count = QStringLiteral("SELECT count(*) AS n FROM cv_grants");
    HostRun run = host({QStringLiteral("--demo"), path, QStringLiteral("--sql"), count});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_EQ(run.lines.size(), 1u);
    // The grant count of the fresh database, which the later runs compare against.
    const int grants = run.lines[0][QStringLiteral("n")].toInt();
    EXPECT_GT(grants, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new"))));

    const QString remove = QStringLiteral("DELETE FROM cv_grants WHERE employee_id = 1001");
    // Both later runs use --db on the same file, so they see the grants the first run created.
    // Without --sql-write, the DELETE answers with an "error" and the count in the second line
    // stays equal.
    run = host({QStringLiteral("--db"), path, QStringLiteral("--user"), QStringLiteral("1002"),
                QStringLiteral("--sql"), remove, QStringLiteral("--sql"), count});
    ASSERT_EQ(run.lines.size(), 2u) << run.errors.toStdString();
    EXPECT_FALSE(run.lines[0][QStringLiteral("error")].toString().isEmpty());
    EXPECT_EQ(run.lines[1][QStringLiteral("n")].toInt(), grants);

    // With --sql-write, the DELETE answers "done" and the count drops below the first one.
    run = host({QStringLiteral("--db"), path, QStringLiteral("--sql-write"),
                QStringLiteral("--sql"), remove, QStringLiteral("--sql"), count});
    ASSERT_EQ(run.lines.size(), 2u) << run.errors.toStdString();
    EXPECT_TRUE(run.lines[0][QStringLiteral("done")].toBool());
    EXPECT_LT(run.lines[1][QStringLiteral("n")].toInt(), grants);

    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    // The QFile temporary closes at the end of the statement, leaving a zero-length file.
    QFile(empty).open(QIODevice::WriteOnly);
    run = host({QStringLiteral("--db"), empty, QStringLiteral("--user"), QStringLiteral("1002"),
                QStringLiteral("--exec"), QStringLiteral("1")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("不是演示数据库（没有职工表BCE1）")))
        << run.errors.toStdString();
}

TEST_F(HeadlessHostTest, ScreenshotTourSavesOnePicturePerCommand)
{
    const QString pictures = dir.filePath(QStringLiteral("shots"));
    // No --exec is given; the tour alone must write command-1.png to command-3.png.
    const HostRun run = host({QStringLiteral("--screenshot"), pictures});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // A missing picture has size 0, so this check also fails when a file was never written.
    for (int id : {1, 2, 3})
        EXPECT_TRUE(
            QFileInfo(QDir(pictures).filePath(QStringLiteral("command-%1.png").arg(id))).size() >
            1000)
            << id;
}

// Who may do what, as the host shows it: every demo user opens each command
// (opened, or refused by the host before the module sees it), and for the
// commands that open, the module binds each named action to the user's
// privileges (the privilege trace logs "name:True -> granted").
TEST_F(HeadlessHostTest, PrivilegesOfEveryDemoUserForEveryCommandAndAction)
{
    // The database is built in-process rather than by the host, so the trace setting can be
    // inserted before any host run reads it.
    const QString database = dir.filePath(QStringLiteral("privileges.db"));
    cv::host::buildDemoDatabase(database);
    {
        cv::db::Connection connection(QStringLiteral("Provider=SQLite;Data Source=") + database);
        connection.open();
        cv::db::Query query(&connection, false);
        query.setSql(QStringLiteral(
            "INSERT INTO cv_settings (name, value) VALUES ('Cv.PrivilegeTrace', '1')"));
        query.execSql();
    }
    // Short names for the table below. n, an empty string, stands for an action with no trace
    // line, as when command 1 is refused.
    const QString o = QStringLiteral("opened"), r = QStringLiteral("refused"),
                  s = QStringLiteral("shown"), h = QStringLiteral("hidden"), n = QString();
    // user → command 1, 2, 3; the actions of command 1: Action_Approval, Action1.
    const std::map<int, QStringList> expected = {
        {1000, {o, o, o, s, s}}, {1001, {o, o, o, s, h}}, {1002, {o, r, r, h, h}},
        {1003, {o, r, r, h, h}}, {1004, {o, o, r, s, h}}, {1021, {o, o, r, s, h}},
        {1011, {r, r, o, n, n}}, {1012, {r, r, o, n, n}},
    };
    // The map must hold as many users as the demo. Each user's row is then fetched by employee id
    // with at(), which throws when an id is missing.
    ASSERT_EQ(expected.size(), cv::host::demoUsers().size());
    for (const cv::host::DemoUser& user : cv::host::demoUsers()) {
        SCOPED_TRACE(user.employeeId);
        // Every user runs against the same prebuilt database with the trace setting, so each run
        // logs the privilege lines.
        const HostRun run = host(execs({"1", "2", "3"})
                                 << QStringLiteral("--db") << database << QStringLiteral("--user")
                                 << QString::number(user.employeeId) << QStringLiteral("--log"));
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        QStringList seen;
        for (int command : {1, 2, 3}) {
            const QJsonObject answer = run.exec(command);
            const int result = answer[QStringLiteral("result")].toInt();
            // Result 1 means opened and 3 means refused. Any other result records the lastError
            // text, so a mismatch prints the cause.
            seen << (result == 1   ? o
                     : result == 3 ? r
                                   : answer[QStringLiteral("lastError")].toString());
        }
        for (const QString& action :
             {QStringLiteral("Action_Approval"), QStringLiteral("Action1")}) {
            QString state;
            // The last trace line for the action wins: "Action1:True -> True" gives shown,
            // "Action1:True -> False" gives hidden, and no line at all leaves the empty string.
            for (const QJsonObject& line : run.logWithTitle(QStringLiteral("设置权限节点"))) {
                const QString text = line[QStringLiteral("text")].toString();
                if (text.startsWith(action + QLatin1String(":True -> ")))
                    state = text.endsWith(QLatin1String("True")) ? s : h;
            }
            seen << state;
        }
        // The failure message prints the row seen, joined by spaces, next to the expected one.
        EXPECT_EQ(seen, expected.at(user.employeeId)) << seen.join(u' ').toStdString();
    }
}

} // namespace
