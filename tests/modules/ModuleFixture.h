// The module wired as the library entry wires it, in process, on a reference
// host with a fresh demo database and a signed-in demo user: what the command
// forms' tests drive. Modal windows of the host (search, preview, design) and
// the module's message boxes are answered through their seams.
#pragma once

#include "data/TCoreDM.h"
#include "library/ModuleWiring.h"
#include "shell/TCasePackage.h"
#include "shell/TCvApplication.h"
#include "ui/TMsgBoxEx.h"

#include "common/ServerDemo.h"
#include "host/app/HostRuntime.h"
#include "host/services/SearchDialog.h"

#include "platform/abi/ComPtr.h"
#include "platform/abi/Exception.h"
#include "platform/abi/WideString.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace cv::test {

class ModuleFixture : public ::testing::Test {
protected:
    void SetUp() override { signIn(1001); }

    void TearDown() override
    {
        extension.reset();
        QApplication::processEvents();
        runtime.reset();
        shell::TCvApplication::destroyInstance();
        library::UnwireModule();
        for (const QString& server : std::exchange(m_serverDatabases, {}))
            ServerDemo::shared().dropDatabase(server);
    }

    // A fresh host and demo database with `employeeId` signed in, and the
    // module's extension on it (replacing any earlier one).
    void signIn(int employeeId)
    {
        TearDown();
        startHost(employeeId);
        if (IsSkipped() || HasFatalFailure())
            return;
        bindModule();
    }

    // What signIn does in two steps: the host with `employeeId` signed in on
    // a fresh demo database (or on a copy of `database`) and the module
    // loaded, then the module bound to the host as CreateInstance binds it
    // (throws where binding fails). With CV_TEST_DATABASE=postgres the fresh
    // database is a copy of the demo's server edition, and the login is the
    // employee's.
    void startHost(int employeeId, const QString& database = QString())
    {
        ASSERT_TRUE(dir.isValid());
        host::HostOptions options;
        const QString path = dir.filePath(QStringLiteral("demo-%1.db").arg(++databases));
        if (onServerDatabase()) {
            ASSERT_TRUE(database.isEmpty()) << "a copy of a database file is SQLite's";
            ServerDemo& demo = ServerDemo::shared();
            if (demo.missing())
                GTEST_SKIP() << demo.problem();
            ASSERT_EQ(demo.problem(), "");
            m_serverDatabases << demo.freshDatabase();
            options.connectionString = ServerDemo::asLogin(m_serverDatabases.last(), employeeId);
        } else if (!database.isEmpty() && QFile::copy(database, path)) {
            options.databasePath = path;
        } else {
            EXPECT_TRUE(database.isEmpty()) << "cannot copy " << database.toStdString();
            options.demoPath = path;
        }
        options.user = employeeId;
        options.logFile = dir.filePath(QStringLiteral("host.log"));
        runtime = std::make_unique<host::HostRuntime>(options);
        runtime->host().config().tempPath = dir.path() + QLatin1Char('/');
        shell::TCvApplication::createInstance();
        library::WireModule(app());
    }
    void bindModule()
    {
        app().BindHost(runtime->host().application().get());
        extension = ComPtr<corvelian::ICVExtention>(library::CreateCasePackage().get());
    }

    shell::TCvApplication& app() { return shell::CvApp(); }
    host::ReferenceHost& host() { return runtime->host(); }
    host::HostDatabase& database() { return runtime->database(); }
    host::ServiceContext& services() { return *runtime->services().context; }

    struct Answer {
        int result = -1;
        QString text;
    };

    Answer execute(int code, int param = 0, const QString& text = QString())
    {
        WideString value(text);
        std::int32_t result = -1;
        EXPECT_EQ(extension->Execute(code, param, value.inOut(), &result), corvelian::CV_OK);
        return {result, value.toQString()};
    }

    QString lastError()
    {
        WideString text;
        extension->GetLastError(text.put());
        return text.toQString();
    }

    // Opens a command as the host does (shown non-modally inside the host)
    // and answers its form, or null when it did not open.
    template <class Form> Form* openCommand(int command, const QString& text = QString())
    {
        const Answer answer = execute(command, 0, text);
        EXPECT_EQ(answer.result, 1) << lastError().toStdString();
        return findForm<Form>();
    }

    template <class Form> static Form* findForm()
    {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* form = qobject_cast<Form*>(widget))
                return form;
        return nullptr;
    }

    // The first value of a query on the demo database.
    QVariant scalar(const QString& sql) { return database().run(sql).rows.at(0).at(0); }

    // Every message box from now on is answered with its default button and
    // its text collected here.
    void collectMessages()
    {
        m_answer.reset(); // the answerer it set goes before the next is set
        m_answer = std::make_unique<ui::TMsgBoxEx::ScopedAutoAnswer>([this](ui::TMsgBoxEx& box) {
            messages << box.MessageText();
            ui::TMsgBoxEx::AnswerWithDefault(box);
        });
    }

    // The next stored-procedure call commits and then the connection drops
    // before its answer arrives, as when the network fails between server and
    // terminal: the work stays in the database and the module hears that the
    // connection is lost. Every other command runs and is logged as usual.
    void dropConnectionAfterNextCommit()
    {
        data::TCoreDM* dm = data::CoreDM();
        ASSERT_NE(dm, nullptr);
        auto command = std::make_shared<QString>();
        auto dropped = std::make_shared<bool>(false);
        db::Connection& connection = dm->ADOConnection1();
        connection.setWillExecute([dm, command](const QString& text) {
            *command = text;
            dm->ADOConnection1WillExecute(text);
        });
        connection.setExecuteComplete([dm, command, dropped](const db::DbError* error) {
            if (!error && !*dropped &&
                command->trimmed().startsWith(QLatin1String("exec"), Qt::CaseInsensitive)) {
                *dropped = true;
                dm->ADOConnection1().close();
                throw Exception(QStringLiteral("[DBNETLIB]一般性网络错误。请检查网络文档。"),
                                db::kConnectionError);
            }
            dm->ADOConnection1ExecuteComplete(error);
        });
    }

    // The database server ends every session on this test's database, as
    // an administrator (or a failing server) does: the host's and the
    // module's connections are lost. The host's own connection (the test's
    // window on the data) reconnects at its next statement. Only on the
    // server edition.
    void endServerSessions()
    {
        ASSERT_FALSE(m_serverDatabases.isEmpty()) << "only a server ends sessions";
        db::Connection admin(m_serverDatabases.last());
        admin.open();
        db::Query query(&admin, false);
        query.setSql(
            QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                           "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
        query.open();
        EXPECT_GT(query.records().value(0).toInt(), 0);
        database().connection().close();
    }

    // The search window picks the first row it lists (or is cancelled when
    // it lists none), and remembers what it was asked for.
    void pickFirstSearchRow()
    {
        services().searchChooser = [](host::SearchDialog& dialog) {
            if (dialog.rowCount() == 0)
                return int(QDialog::Rejected);
            dialog.setCurrentRow(0);
            return int(QDialog::Accepted);
        };
    }

    QTemporaryDir dir;
    int databases = 0;
    std::unique_ptr<host::HostRuntime> runtime;
    ComPtr<corvelian::ICVExtention> extension;
    QStringList messages;

private:
    std::unique_ptr<ui::TMsgBoxEx::ScopedAutoAnswer> m_answer;
    QStringList m_serverDatabases;
};

} // namespace cv::test
