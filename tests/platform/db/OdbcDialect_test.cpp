/*
 * Checks the OdbcDialect text helpers on plain strings, with no database. portableStatement
 * rewrites the module's T-SQL procedure calls and conditional rollbacks into ODBC forms.
 * spelledAsInStatement restores the case a folded column name has in the statement text.
 * serverMessage strips the driver's wrapping from a server error. portableStatement and
 * serverMessage take a sqlServer flag, and with it set they return the text unchanged.
 */
#include "platform/db/OdbcDialect.h"

#include <gtest/gtest.h>

using namespace cv::db;

TEST(OdbcDialect, TheModulesTSqlShapesBecomeOdbcsPortableFormsOffSqlServer)
{
    struct Case {
        const char* text;
        const char* portable;
    };
    // Exec, exec and EXECUTE all become a {call} escape. dbo. and brackets are dropped, a trailing
    // semicolon is removed, arguments are joined with ', ', and a procedure with no arguments
    // still gets ().
    const Case cases[] = {
        {"Exec CVDoctorMedicationApply :XML", "{call CVDoctorMedicationApply(:XML)}"},
        {"exec CvDocMedApply_VFK1_Edit :lxml,:operate,:lbce01,:lbce03",
         "{call CvDocMedApply_VFK1_Edit(:lxml, :operate, :lbce01, :lbce03)}"},
        {"EXECUTE dbo.[CVOperationApproval] :XML;", "{call CVOperationApproval(:XML)}"},
        {"Exec p", "{call p()}"},
        {"IF @@TRANCOUNT>0 ROLLBACK TRAN", "ROLLBACK"},
        {"if @@trancount > 0 rollback tran;", "ROLLBACK"},
        // What the call escape cannot say, and everything else, goes as it is.
        {"EXEC p @a = 1", "EXEC p @a = 1"},
        {"SELECT 'Exec p :XML'", "SELECT 'Exec p :XML'"},
        {"ROLLBACK TRAN", "ROLLBACK TRAN"},
    };
    for (const Case& c : cases) {
        // Each case is run both ways: off SQL Server the text must be rewritten, and on SQL Server
        // it must come back exactly as given.
        EXPECT_EQ(portableStatement(QString::fromUtf8(c.text), {.sqlServer = false}),
                  QString::fromUtf8(c.portable))
            << c.text;
        EXPECT_EQ(portableStatement(QString::fromUtf8(c.text), {.sqlServer = true}),
                  QString::fromUtf8(c.text))
            << c.text;
    }
}

TEST(OdbcDialect, FoldedColumnNamesTakeTheStatementsSpelling)
{
    // VAF01 is a column and vaf01x a longer word. ParentID appears only inside a literal and
    // Hidden only inside a comment, so only whole words of code can supply a spelling.
    const QString sql = QStringLiteral("SELECT a.VAF01, a.vaf01x, ReportCode, 'ParentID' AS x, "
                                       "count(*) -- Hidden\nFROM VAF1 a");
    EXPECT_EQ(spelledAsInStatement(QStringLiteral("vaf01"), sql), QStringLiteral("VAF01"));
    EXPECT_EQ(spelledAsInStatement(QStringLiteral("reportcode"), sql),
              QStringLiteral("ReportCode"));
    // Not a word of the code: literals, comments and parts of longer words.
    EXPECT_EQ(spelledAsInStatement(QStringLiteral("parentid"), sql), QStringLiteral("parentid"));
    EXPECT_EQ(spelledAsInStatement(QStringLiteral("hidden"), sql), QStringLiteral("hidden"));
    EXPECT_EQ(spelledAsInStatement(QStringLiteral("vaf0"), sql), QStringLiteral("vaf0"));
    // The alias names the column, wherever the same word stands before it.
    EXPECT_EQ(spelledAsInStatement(QStringLiteral("id"), u"SELECT id AS ID FROM t WHERE id > 0"),
              QStringLiteral("ID"));
    // With no AS, the qualified alias.Name supplies the spelling over the plain name that follows
    // it.
    EXPECT_EQ(spelledAsInStatement(QStringLiteral("name"), u"SELECT alias.Name, name FROM t"),
              QStringLiteral("Name"));
}

TEST(OdbcDialect, ServerErrorsReadAsTheServerWordedThem)
{
    // The server's text sits between 'ERROR: ' and ';', followed by the driver's trailer. Off SQL
    // Server only that text remains, and a message without this wrapping passes unchanged.
    const QString decorated = QStringLiteral(
        "ERROR: 保存用药申请失败：第1行患者不能为空。;\nError while executing the query");
    EXPECT_EQ(serverMessage(decorated, {.sqlServer = false}),
              QStringLiteral("保存用药申请失败：第1行患者不能为空。"));
    EXPECT_EQ(serverMessage(decorated, {.sqlServer = true}), decorated);
    EXPECT_EQ(serverMessage(QStringLiteral("could not connect to server"), {.sqlServer = false}),
              QStringLiteral("could not connect to server"));
}
