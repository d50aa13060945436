// The save path end to end: form-shaped in-memory tables written into a host
// XML document, the document handed to the saving procedure through CoreDM,
// and the effect read back from a fresh demo database.
#include "common/ShellFixture.h"

#include "data/DataSetXml.h"
#include "data/TCoreDM.h"

#include "host/HostDatabase.h"
#include "host/demo/DemoDatabase.h"
#include "host/xml/XmlDocument.h"
#include "platform/abi/Boundary.h"
#include "platform/abi/Exception.h"
#include "platform/abi/Variant.h"
#include "platform/abi/WideString.h"
#include "platform/text/Format.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

// Readable failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << text.toStdString();
}
QT_END_NAMESPACE

using namespace cv;
using namespace cv::data;

namespace {

using Params = std::vector<std::pair<QString, QVariant>>;
using Edit = std::function<void(MemTable&)>;

// The three saving statements. The name after each ':' is the parameter save() binds, so the XML
// goes to "XML" for the first two and to "lxml" for the audit.
const QString kApplyCall = QStringLiteral("Exec CVDoctorMedicationApply :XML");
const QString kApprovalCall = QStringLiteral("Exec CVOperationApproval :XML");
const QString kAuditCall =
    QStringLiteral("exec CvDocMedApply_VFK1_Edit :lxml,:operate,:lbce01,:lbce03");

// The applicant, the ward's director and two pharmacists of the demo.
constexpr int kApplicant = 1002;
constexpr int kDirector = 1001;
constexpr int kMedicalAffairs = 1021;
constexpr int kPharmacist = 1011;
constexpr int kOtherPharmacist = 1012;

// NULL is written out so that a null cell and an empty string stay distinct when table rows and
// database rows are compared as text.
QString cellText(const QVariant& value)
{
    return value.isNull() ? QStringLiteral("NULL") : value.toString();
}

// Sets one field of the current row, editing it first when it is not yet.
void put(MemTable& table, const QString& field, const QVariant& value)
{
    // Only a browsing row is put into edit; in insert or edit state the value goes to the pending
    // row. The caller posts.
    if (table.state() == MemTable::State::Browse)
        table.edit();
    table.setValue(field, value);
}

// Converts the value to the host's variant and sets the attribute. The variant is cleared before
// the status is checked, so it is released even when checkHost throws.
void setAttribute(corvelian::TCVXMLNode* node, const QString& name, const QVariant& value)
{
    corvelian::CvVariant variant;
    corvelian::CvVariantInit(&variant);
    toCvVariant(value, &variant);
    const corvelian::CvStatus status = node->SetAttributeValue(wideArg(name), &variant);
    corvelian::CvVariantClear(&variant);
    checkHost(status, node);
}

// Each test gets a fresh demo database in its own directory, installed as the host's database,
// with XML documents and scripts served from it. The module's CoreDM is then connected as the
// director.
class SaveRoundTripTest : public cv::test::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("demo.db"));
        host::buildDemoDatabase(path);
        database =
            std::make_shared<host::HostDatabase>(host::HostDatabase::sqliteConnectionString(path));
        host::HostDatabase::install(host.state(), database);
        host.state().xmlDocumentFactory = [] {
            return ComPtr<corvelian::ICVXMLDocument>::adopt(host::createXmlDocument());
        };
        // A script number with no row yields an empty string.
        host.state().scriptSource = [db = database](int number) {
            const host::QueryResult r =
                db->run(QStringLiteral("SELECT body FROM cv_scripts WHERE id = %1").arg(number));
            return r.rows.empty() ? QString() : r.rows.front()[0].toString();
        };
        // The module's own connection to the demo file (connection mode 0).
        app().RegisterLifecycleCallback(CoreDMStage);
        startHost();
        ASSERT_NE(CoreDM(), nullptr);
        // Tests that act as someone else call signIn again before saving.
        signIn(kDirector);
    }

    // The module connects as `employee`, the user the procedures act for.
    void signIn(int employee)
    {
        // The host's connection string plus ";User ID=n". It is reopened on every call, so a later
        // signIn replaces the earlier user.
        db::Connection& connection = CoreDM()->ADOConnection1();
        connection.setConnectionString(database->connectionString() +
                                       QStringLiteral(";User ID=%1").arg(employee));
        connection.open();
    }

    // Rows of a statement on the host's connection, one "a|b|c" line each.
    QStringList rows(const QString& sql) const
    {
        // Cells are joined by '|' with NULL spelled out: a row (3, null, "x") becomes "3|NULL|x".
        QStringList lines;
        for (const auto& row : database->run(sql).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << cellText(v);
            lines << cells.join(QLatin1Char('|'));
        }
        return lines;
    }

    // Only the first row, or an empty string when the statement returns none.
    QString value(const QString& sql) const { return rows(sql).value(0); }

    // Each table name followed by all its rows, ordered by the first column, so two dumps compare
    // whole tables.
    QStringList dump(const QStringList& tables) const
    {
        QStringList lines;
        for (const QString& t : tables)
            lines << t << rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(t));
        return lines;
    }

    // A form table loaded as the forms load theirs: a host script filled with
    // one id (or none), all fields writable.
    void loadScript(MemTable& table, int number, std::optional<int> id = std::nullopt)
    {
        // Without an id the span has length 0 and the script gets no argument; the 0 in arg is
        // then never used.
        const text::FormatArg arg = text::FormatArg::integer(id.value_or(0));
        CoreDM()->OpenSQLToTable(table, app().FormatScript(number, std::span(&arg, id ? 1 : 0)));
    }

    // The document: parameter element (if any), then each table under its path;
    // the result is the root element's text.
    QString buildDocument(const std::vector<std::pair<QString, MemTable*>>& tables,
                          const Params& param = {})
    {
        // Params become attributes of /Root/Param/Ie, which ForceNodeByPath creates. The tables
        // follow in the order given, so the list's order is the document's order.
        ComPtr<corvelian::ICVXMLDocument> document = app().CreateXMLDocument();
        if (!param.empty()) {
            ComPtr<corvelian::TCVXMLNode> node;
            checkHost(
                document->ForceNodeByPath(wideArg(QStringLiteral("/Root/Param/Ie")), node.put()),
                document.get());
            for (const auto& [name, v] : param)
                setAttribute(node.get(), name, v);
        }
        for (const auto& [path, table] : tables)
            DataSetToXML(*table, document.get(), path);
        ComPtr<corvelian::TCVXMLNode> root;
        checkHost(document->GetRootElement(root.put()), document.get());
        WideString xml;
        checkHost(root->GetXML(xml.put()), root.get());
        return xml.toQString();
    }

    // Uses the query from NewQuery(true). The XML and any extra parameters are bound by name
    // before ExecDataSet runs it.
    static void save(const QString& statement, const QString& xmlName, const QString& xml,
                     const Params& more = {})
    {
        std::unique_ptr<db::Query> query = CoreDM()->NewQuery(true);
        query->setSql(statement);
        query->parameter(xmlName).setValue(xml);
        for (const auto& [name, v] : more)
            query->parameter(name).setValue(v);
        ExecDataSet(*query);
    }

    // The save is refused with `message`, the tables keep every row as it was,
    // and the failure was logged before and rolled back after.
    void expectRefused(const std::function<void()>& run, const QString& statement,
                       const QString& message, const QStringList& tables)
    {
        // A snapshot before the save. The log is cleared so that only this save's entries are
        // checked below.
        const QStringList before = dump(tables);
        host.state().log.clear();
        try {
            run();
            // Reached only when run() returned without throwing.
            ADD_FAILURE() << "the procedure accepted the document";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(message)) << e.what();
        }
        EXPECT_EQ(dump(tables), before);

        QStringList titles;
        QString rollbackText;
        for (const auto& e : host.log().entries()) {
            // Every entry must come from CoreDm, and the titles must be exactly these five in this
            // order.
            EXPECT_EQ(e.source, QStringLiteral("CoreDm")) << e.title.toStdString();
            titles << e.title;
            if (e.title == QStringLiteral("回滚事物"))
                rollbackText = e.text;
        }
        EXPECT_EQ(titles, (QStringList{QStringLiteral("执行详情"), QStringLiteral("SQL执行"),
                                       QStringLiteral("SQL执行失败"), QStringLiteral("回滚事物"),
                                       QStringLiteral("SQL执行")}));
        // The rollback entry must quote the call with each ':' turned into "@Debug_": "Exec
        // CVOperationApproval :XML" becomes "Exec CVOperationApproval @Debug_XML".
        QString debugCall = statement;
        debugCall.replace(QLatin1Char(':'), QStringLiteral("@Debug_"));
        EXPECT_TRUE(rollbackText.contains(debugCall)) << rollbackText.toStdString();
    }

    QTemporaryDir dir;
    std::shared_ptr<host::HostDatabase> database;
};

// --- medication applications -------------------------------------------------

const QDateTime kApplied(QDate(2024, 3, 5), QTime(9, 15, 30, 250));

class MedicationApplyTest : public SaveRoundTripTest {
protected:
    // The applicant's own list, emptied, with two new applications appended
    // as the form fills them: two of the applicant's visits, two drugs that
    // need approval.
    void fillNewApplications(MemTable& table)
    {
        // The applicant's loaded list gives the table its fields; emptying it leaves only the
        // appended rows to send.
        loadScript(table, 16817, kApplicant);
        table.emptyTable();
        // The applicant's first two visits by VAA07; the assertion below stops the test if the
        // demo has fewer.
        const QStringList visits =
            rows(QStringLiteral(
                     "SELECT ACF01, VAA01, VAA07 FROM VAC1 WHERE BCE01 = %1 ORDER BY VAA07 LIMIT 2")
                     .arg(kApplicant));
        const QStringList drugs = rows(QStringLiteral(
            "SELECT BBY01, BBY05, BBY06, BBY08, BBY10 FROM BBY1 WHERE BBY15 = 2 ORDER BY BBY01"));
        const QString applicantName =
            value(QStringLiteral("SELECT BCE03 FROM BCE1 WHERE BCE01 = %1").arg(kApplicant));
        ASSERT_EQ(visits.size(), 2);
        ASSERT_GE(drugs.size(), 2);
        // Row i takes visit i and drug i. VDZ09 is 3 for the first row and 4 for the second. VDZ16
        // holds a quote, an ampersand and angle brackets in the first row and null in the second,
        // so XML escaping and null both make the round trip.
        for (int i = 0; i < 2; ++i) {
            const QStringList visit = visits[i].split(QLatin1Char('|'));
            const QStringList drug = drugs[i].split(QLatin1Char('|'));
            table.append();
            table.setValue(QStringLiteral("VDZ17"), 0);
            table.setValue(QStringLiteral("ACF01"), visit[0].toInt());
            table.setValue(QStringLiteral("VAA01"), visit[1].toInt());
            table.setValue(QStringLiteral("VAA07"), visit[2].toInt());
            table.setValue(QStringLiteral("BCE01"), kApplicant);
            table.setValue(QStringLiteral("BCE03"), applicantName);
            table.setValue(QStringLiteral("VDZ08"), kApplied);
            table.setValue(QStringLiteral("VDZ15"), kApplied);
            table.setValue(QStringLiteral("BBY01"), drug[0].toInt());
            table.setValue(QStringLiteral("BBY05"), drug[1]);
            table.setValue(QStringLiteral("BBY06"), drug[2]);
            table.setValue(QStringLiteral("VDZ19"), drug[3]);
            // VDZ18 and VDZ20 both take the drug's BBY10.
            table.setValue(QStringLiteral("VDZ18"), drug[4].toDouble());
            table.setValue(QStringLiteral("VDZ20"), drug[4].toDouble());
            table.setValue(QStringLiteral("VDZ09"), 3 + i);
            table.setValue(QStringLiteral("VDZ16"),
                           i == 0 ? QVariant(QStringLiteral("术后感染 'A&B' <1>")) : QVariant());
            table.post();
        }
        // Leaves the cursor on the first row.
        table.first();
    }

    // The new applications as the table holds them, in the columns compared.
    static QStringList expectedRows(MemTable& table)
    {
        // The same columns, in the same order, as the SELECT in
        // NewApplicationsLandWithTheirValues. BCE01A is never set by fillNewApplications, so it
        // reads NULL.
        QStringList lines;
        for (table.first(); !table.eof(); table.next()) {
            QStringList cells;
            for (const char* f : {"ACF01", "VAA01", "VAA07", "BBY01", "VDZ09", "VDZ16", "VDZ17",
                                  "VDZ18", "VDZ19", "VDZ20", "BCE01", "BCE03", "BCE01A"})
                cells << cellText(table.value(QString::fromLatin1(f)));
            // Applied now, by the database's clock, whatever the row says.
            cells << QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
            lines << cells.join(QLatin1Char('|'));
        }
        return lines;
    }
};

TEST_F(MedicationApplyTest, NewApplicationsLandWithTheirValues)
{
    MemTable table;
    fillNewApplications(table);
    // New rows are those above the highest VDZ01 found before the save.
    const QString lastBefore = value(QStringLiteral("SELECT max(VDZ01) FROM VDZ1"));
    // The list was filled as the director; the save itself runs as the applicant.
    signIn(kApplicant);

    save(kApplyCall, QStringLiteral("XML"),
         buildDocument({{QStringLiteral("/Root/VDZ1"), &table}}));

    EXPECT_EQ(rows(QStringLiteral("SELECT ACF01, VAA01, VAA07, BBY01, VDZ09, VDZ16, VDZ17, VDZ18, "
                                  "VDZ19, VDZ20, BCE01, BCE03, BCE01A, substr(VDZ08, 1, 10) "
                                  "FROM VDZ1 "
                                  "WHERE VDZ01 > %1 ORDER BY VDZ01")
                       .arg(lastBefore)),
              expectedRows(table));
}

TEST_F(MedicationApplyTest, SavingTheLoadedListUnchangedChangesNothing)
{
    // Dates, money and approved rows go out and come back as they were.
    const QStringList before = dump({QStringLiteral("VDZ1")});
    // Each employee saves the list exactly as loaded for them. The whole of VDZ1 must then match
    // the dump taken before either save.
    for (int employee : {kApplicant, kDirector}) {
        SCOPED_TRACE(employee);
        signIn(employee);
        MemTable table;
        loadScript(table, 16817, employee);
        ASSERT_FALSE(table.isEmpty());
        save(kApplyCall, QStringLiteral("XML"),
             buildDocument({{QStringLiteral("/Root/VDZ1"), &table}}));
    }
    EXPECT_EQ(dump({QStringLiteral("VDZ1")}), before);
}

TEST_F(MedicationApplyTest, ARefusedDocumentLeavesTheApplicationsAsTheyWere)
{
    // One way to spoil the second row, and the message that must name it.
    struct Case {
        const char* name;
        Edit secondRow;
        const char* message;
    };
    const Case cases[] = {
        {"no days", [](MemTable& t) { put(t, QStringLiteral("VDZ09"), 0); },
         "保存用药申请失败：第2行申请用药天数必须在1到365之间。"},
        {"approving one's own application",
         [](MemTable& t) {
             put(t, QStringLiteral("VDZ17"), 1);
             put(t, QStringLiteral("BCE01A"), kApplicant);
         },
         "保存用药申请失败：第2行不能审批本人提交的用药申请。"},
        {"unknown drug", [](MemTable& t) { put(t, QStringLiteral("BBY01"), 9999); },
         "保存用药申请失败：第2行药品不存在（BBY01=9999）。"},
    };
    signIn(kApplicant);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable table;
        fillNewApplications(table);
        // Rows count from 1 here, so this is the second of the two new rows, the row the messages
        // name.
        table.moveTo(2);
        c.secondRow(table);
        table.post();
        const QString xml = buildDocument({{QStringLiteral("/Root/VDZ1"), &table}});
        // Each case starts from a fresh pair of rows, and the table must be unchanged after the
        // refusal.
        expectRefused([&] { save(kApplyCall, QStringLiteral("XML"), xml); }, kApplyCall,
                      QString::fromUtf8(c.message), {QStringLiteral("VDZ1")});
    }
}

// The lost update: the doctor changes the drug of a pending application
// after the approver loaded the list. The approver's stale row would write
// the old drug back, approved; it is refused and asks for a reload, and after
// the reload the approval goes through with the doctor's drug.
TEST_F(MedicationApplyTest, AnApprovalOfAnApplicationChangedSinceLoadingIsRefused)
{
    // The applicant's lowest pending application, which both lists below work on.
    const int id = value(QStringLiteral("SELECT min(VDZ01) FROM VDZ1 "
                                        "WHERE VDZ17 = 0 AND BCE01 = %1")
                             .arg(kApplicant))
                       .toInt();
    // Marks the row approved by the medical-affairs user, with the current time in VDZ15, and
    // posts it.
    const auto tick = [&](MemTable& list) {
        ASSERT_TRUE(list.locate(QStringLiteral("VDZ01"), id));
        put(list, QStringLiteral("VDZ17"), 1);
        put(list, QStringLiteral("BCE01A"), kMedicalAffairs);
        put(list, QStringLiteral("BCE03A"), QStringLiteral("梁晨"));
        put(list, QStringLiteral("VDZ15"), QDateTime::currentDateTime());
        list.post();
    };
    // Loaded before the applicant's change, which is what makes this copy stale.
    MemTable approverList;
    loadScript(approverList, 16822);

    signIn(kApplicant);
    MemTable own;
    loadScript(own, 16817, kApplicant);
    ASSERT_TRUE(own.locate(QStringLiteral("VDZ01"), id));
    // Always a different drug: 5 becomes 6, and anything else becomes 5.
    const int newDrug = own.asInteger(QStringLiteral("BBY01")) == 5 ? 6 : 5;
    put(own, QStringLiteral("BBY01"), newDrug);
    own.post();
    save(kApplyCall, QStringLiteral("XML"), buildDocument({{QStringLiteral("/Root/VDZ1"), &own}}));
    const QString changed =
        value(QStringLiteral("SELECT BBY01, VDZ17 FROM VDZ1 WHERE VDZ01 = %1").arg(id));
    // The change landed and the row is still pending (VDZ17 = 0).
    ASSERT_EQ(changed, QStringLiteral("%1|0").arg(newDrug));

    signIn(kMedicalAffairs);
    tick(approverList);
    const QString stale = buildDocument({{QStringLiteral("/Root/VDZ1"), &approverList}});
    expectRefused([&] { save(kApplyCall, QStringLiteral("XML"), stale); }, kApplyCall,
                  QStringLiteral("（VDZ01=%1）在加载后已被修改，请刷新后重试").arg(id),
                  {QStringLiteral("VDZ1")});

    // A reload picks up the doctor's drug, and the same tick on it is then accepted.
    loadScript(approverList, 16822);
    tick(approverList);
    save(kApplyCall, QStringLiteral("XML"),
         buildDocument({{QStringLiteral("/Root/VDZ1"), &approverList}}));
    EXPECT_EQ(
        value(QStringLiteral("SELECT BBY01, VDZ17, BCE01A FROM VDZ1 WHERE VDZ01 = %1").arg(id)),
        QStringLiteral("%1|1|%2").arg(newDrug).arg(kMedicalAffairs));
}

// Two approvers load the same pending application: the first approves it,
// the second is refused and nothing of the first's approval changes.
TEST_F(MedicationApplyTest, TheSecondOfTwoApproversIsRefused)
{
    const int id =
        value(QStringLiteral("SELECT min(VDZ01) FROM VDZ1 WHERE VDZ17 = 0 AND BCE01 = %1")
                  .arg(kApplicant))
            .toInt();
    MemTable first;
    MemTable second;
    // Both lists are loaded before either save, so each holds the row as pending.
    loadScript(first, 16822);
    loadScript(second, 16822);
    const auto approve = [&](MemTable& list, int approver, const QString& name) {
        ASSERT_TRUE(list.locate(QStringLiteral("VDZ01"), id));
        put(list, QStringLiteral("VDZ17"), 1);
        put(list, QStringLiteral("BCE01A"), approver);
        put(list, QStringLiteral("BCE03A"), name);
        list.post();
        // The sign-in comes after posting, so the save that follows runs as this approver.
        signIn(approver);
    };
    approve(first, kDirector, QStringLiteral("张伟"));
    save(kApplyCall, QStringLiteral("XML"),
         buildDocument({{QStringLiteral("/Root/VDZ1"), &first}}));
    approve(second, kMedicalAffairs, QStringLiteral("梁晨"));
    const QString late = buildDocument({{QStringLiteral("/Root/VDZ1"), &second}});
    expectRefused([&] { save(kApplyCall, QStringLiteral("XML"), late); }, kApplyCall,
                  QStringLiteral("该申请已由张伟审批"), {QStringLiteral("VDZ1")});
    // The first approver's values are still in place.
    EXPECT_EQ(value(QStringLiteral("SELECT VDZ17, BCE01A FROM VDZ1 WHERE VDZ01 = %1").arg(id)),
              QStringLiteral("1|%1").arg(kDirector));
}

// --- operation approval ------------------------------------------------------

// The three tables of the approval dialog for one application, as it loads
// them (assistants numbered "021", "022", …).
struct Approval {
    MemTable header;
    MemTable items;
    MemTable operations;
};

class OperationApprovalTest : public SaveRoundTripTest {
protected:
    // Loads the header, items and operations of one application with scripts 16940, 16938 and
    // 16939. Items whose ACE01 is "02" are then renumbered in table order, so three such items
    // become "021", "022" and "023".
    void load(Approval& a, int application)
    {
        loadScript(a.header, 16940, application);
        loadScript(a.items, 16938, application);
        loadScript(a.operations, 16939, application);
        int assistant = 0;
        for (a.items.first(); !a.items.eof(); a.items.next()) {
            if (a.items.asString(QStringLiteral("ACE01")) == QStringLiteral("02")) {
                put(a.items, QStringLiteral("ACE01"), QStringLiteral("02%1").arg(++assistant));
                a.items.post();
            }
        }
        a.items.first();
    }

    // The approver's document, and the module connected as the approver.
    QString document(Approval& a, int approver)
    {
        // Signs in as the approver before building, and passes the approver's id and name as
        // UserID and UserName.
        signIn(approver);
        const QString name =
            value(QStringLiteral("SELECT BCE03 FROM BCE1 WHERE BCE01 = %1").arg(approver));
        return buildDocument(
            {{QStringLiteral("/Root/VEI1"), &a.header},
             {QStringLiteral("/Root/VEJ1"), &a.items},
             {QStringLiteral("/Root/VEK1"), &a.operations}},
            {{QStringLiteral("UserID"), approver}, {QStringLiteral("UserName"), name}});
    }

    // The tables dumped to check that a refused approval changes nothing.
    static QStringList approvalTables()
    {
        return {QStringLiteral("VAF1"), QStringLiteral("VEI1"), QStringLiteral("VEJ1")};
    }
};

// Fails when the text is not well-formed XML.
void expectWellFormed(const QString& xml)
{
    // xmllint must be on the PATH. "-" reads the document from standard input and --noout prints
    // only errors, so exit code 0 means well formed.
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")});
    ASSERT_TRUE(lint.waitForStarted());
    lint.write(xml.toUtf8());
    // Closing the write side ends the input; without it xmllint would keep waiting for more.
    lint.closeWriteChannel();
    ASSERT_TRUE(lint.waitForFinished());
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST_F(OperationApprovalTest, TheApprovalAndItsApproverAreRecorded)
{
    constexpr int application = 2; // pending, applied for by 1003
    // The application must start with VAF10 = 1; after the approval it must read 2.
    ASSERT_EQ(value(QStringLiteral("SELECT VAF10 FROM VAF1 WHERE VAF01 = 2")), QStringLiteral("1"));
    // VAF14 must survive the save unchanged.
    const QString appliedAt = value(QStringLiteral("SELECT VAF14 FROM VAF1 WHERE VAF01 = 2"));
    Approval a;
    load(a, application);
    // The ampersand and angle brackets must be escaped in the document, which expectWellFormed
    // checks before the save.
    put(a.header, QStringLiteral("VAF23"), QStringLiteral("术前禁食8小时 & 备血 <400ml>"));
    put(a.header, QStringLiteral("VAF35"), 1);
    a.header.post();
    // One more operation, as the dialog adds it.
    a.operations.append();
    // VAF01 is 0 for a row not yet in the database, linked to the application through VAF01A.
    // VAA01, VAF06 and VAF04 are copied from the header.
    a.operations.setValue(QStringLiteral("VAF01"), 0);
    a.operations.setValue(QStringLiteral("VAF01A"), application);
    for (const char* f : {"VAA01", "VAF06", "VAF04"})
        a.operations.setValue(QString::fromLatin1(f), a.header.value(QString::fromLatin1(f)));
    a.operations.setValue(QStringLiteral("BBX01"), 35);
    a.operations.setValue(QStringLiteral("VAF22"), QStringLiteral("肠粘连松解术"));
    a.operations.setValue(QStringLiteral("BCK01B"), 32);
    a.operations.setValue(QStringLiteral("BCK03B"), QStringLiteral("手术室"));
    a.operations.post();

    // The expected VEJ1 rows: VEJ02 numbered 1, 2, … in table order, followed by ACE01, BCE01,
    // BCE02 and BCE03.
    QStringList items;
    int n = 0;
    for (a.items.first(); !a.items.eof(); a.items.next())
        items << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(++n)
                     .arg(a.items.asString(QStringLiteral("ACE01")),
                          a.items.asString(QStringLiteral("BCE01")),
                          cellText(a.items.value(QStringLiteral("BCE02"))),
                          cellText(a.items.value(QStringLiteral("BCE03"))));
    // There must be at least two "02" items, so the renumbering reached "022".
    ASSERT_TRUE(items.join(QLatin1Char(',')).contains(QStringLiteral("|022|")));

    const QString xml = document(a, kDirector);
    expectWellFormed(xml);
    save(kApprovalCall, QStringLiteral("XML"), xml);

    // The approval row must hold the director and a non-null VEI04; the IS NOT NULL test reads 1
    // when true.
    EXPECT_EQ(value(QStringLiteral("SELECT BCE01, BCE03, VEI04 IS NOT NULL FROM VEI1 "
                                   "WHERE VAF01 = 2")),
              QStringLiteral("%1|张伟|1").arg(kDirector));
    EXPECT_EQ(value(QStringLiteral("SELECT VAF10, VAF14, VAF23, VAF35 FROM VAF1 WHERE VAF01 = 2")),
              QStringLiteral("2|%1|术前禁食8小时 & 备血 <400ml>|1").arg(appliedAt));
    EXPECT_EQ(rows(QStringLiteral("SELECT VEJ02, ACE01, BCE01, BCE02, BCE03 FROM VEJ1 "
                                  "WHERE VAF01 = 2 ORDER BY VEJ02")),
              items);
    // Both operations of the application, the existing one and the one added with BBX01 35, must
    // end with VAF10 = 2.
    EXPECT_EQ(rows(QStringLiteral("SELECT VAF10, BBX01, VAF22, BCK01B FROM VAF1 "
                                  "WHERE VAF01A = 2 ORDER BY VAF01")),
              (QStringList{QStringLiteral("2|31|全身麻醉(气管插管)|31"),
                           QStringLiteral("2|35|肠粘连松解术|32")}));
}

TEST_F(OperationApprovalTest, ARefusedApprovalChangesNothing)
{
    struct Case {
        const char* name;
        int application;
        int approver;
        Edit header;
        const char* message;
    };
    const Case cases[] = {
        {"approver is the applicant",
         6,
         kDirector,
         {},
         "手术审批失败：不能审批本人提交的手术申请。"},
        {"applicant without the grant",
         2,
         1003,
         {},
         "手术审批失败：用户王强没有围手术期审批管理的权限。"},
        {"approved by someone else",
         7,
         1004,
         {},
         "手术审批失败：该手术申请已由张伟审批，不能再次审批。"},
        {"no planned operation", 2, kDirector,
         [](MemTable& t) { put(t, QStringLiteral("VAF22"), QVariant()); },
         "手术审批失败：拟施手术不能为空。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Approval a;
        load(a, c.application);
        // An empty std::function is false, so only the cases that change the header edit and post
        // it.
        if (c.header) {
            c.header(a.header);
            a.header.post();
        }
        const QString xml = document(a, c.approver);
        expectRefused([&] { save(kApprovalCall, QStringLiteral("XML"), xml); }, kApprovalCall,
                      QString::fromUtf8(c.message), approvalTables());
    }
}

// --- prescription audit ------------------------------------------------------

class RxAuditTest : public SaveRoundTripTest {
protected:
    // The audit list of the records in one status, the first two ticked (with
    // the reason, if any), the third not.
    void loadTicked(MemTable& table, int status, const QVariant& reason)
    {
        // FCheck starts at 0 on every row, like the form's tick column. Only three rows of the
        // given status are taken, ordered by VFK01.
        CoreDM()->OpenSQLToTable(
            table,
            QStringLiteral(
                "SELECT 0 AS FCheck, f.VFK12, f.ACF01, p.VAA05, f.VAA07, f.CBM01, f.VFK13, "
                "f.VFK14, f.VFK08, f.BCE01A, f.BCE03A, c.CBM06, f.VFK01, f.BCE03B, f.VFK15, "
                "f.RowVersion "
                "FROM VFK1 f JOIN CBM1 c ON c.CBM01 = f.CBM01 JOIN VAA1 p ON p.VAA01 = f.VAA01 "
                "WHERE f.VFK12 = %1 ORDER BY f.VFK01 LIMIT 3")
                .arg(status));
        ASSERT_EQ(table.recordCount(), 3);
        // Rows 1 and 2 get the tick and the reason; row 3 is left as loaded.
        for (int row = 1; row <= 2; ++row) {
            table.moveTo(row);
            put(table, QStringLiteral("FCheck"), 1);
            put(table, QStringLiteral("VFK13"), reason);
            table.post();
        }
    }

    // Only the ticked rows go into the document.
    QString document(MemTable& table)
    {
        // With the filter on, DataSetToXML sees only the ticked rows. It is switched off again so
        // that moveTo and ids() reach all three rows.
        table.setFilter(QStringLiteral("FCheck = 1"));
        table.setFiltered(true);
        const QString xml = buildDocument({{QStringLiteral("/Root/VFK1"), &table}});
        table.setFiltered(false);
        return xml;
    }

    // VFK01 of rows from through to, joined by ',' for an IN list: ids 4 and 7 give "4,7".
    QString ids(MemTable& table, int from, int to)
    {
        QStringList list;
        for (int row = from; row <= to; ++row) {
            table.moveTo(row);
            list << table.asString(QStringLiteral("VFK01"));
        }
        return list.join(QLatin1Char(','));
    }

    // The three parameters of kAuditCall besides lxml, in the order the statement names them.
    static Params pharmacist(int operate, int employee, const QString& name)
    {
        return {{QStringLiteral("operate"), operate},
                {QStringLiteral("lbce01"), employee},
                {QStringLiteral("lbce03"), name}};
    }
};

TEST_F(RxAuditTest, TickedRecordsGetTheStatusTheAuditorAndTheTime)
{
    struct Case {
        const char* name;
        int operate;
        QVariant reason;
    };
    // Operate 1 approves without a reason; operate 2 rejects with one.
    const Case cases[] = {
        {"approve", 1, QVariant()},
        {"reject", 2, QStringLiteral("用药疗程过长")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable table;
        loadTicked(table, 0, c.reason);
        const QString ticked = ids(table, 1, 2);
        const QString unticked = ids(table, 3, 3);
        const QStringList untickedBefore =
            rows(QStringLiteral("SELECT * FROM VFK1 WHERE VFK01 = %1").arg(unticked));
        // A window from one second before the save to one second after. VFK15 is compared as text
        // with BETWEEN, so it must be stored in the same yyyy-MM-dd HH:mm:ss form.
        const QString from = QDateTime::currentDateTime().addSecs(-1).toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss"));

        signIn(kPharmacist);
        save(kAuditCall, QStringLiteral("lxml"), document(table),
             pharmacist(c.operate, kPharmacist, QStringLiteral("郑丽")));

        const QString to =
            QDateTime::currentDateTime().addSecs(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // operate|reason|pharmacist|name|1, where the last column is the BETWEEN test and a null
        // reason reads NULL.
        const QString expected = QStringLiteral("%1|%2|%3|郑丽|1")
                                     .arg(c.operate)
                                     .arg(cellText(c.reason))
                                     .arg(kPharmacist);
        EXPECT_EQ(rows(QStringLiteral("SELECT VFK12, VFK13, BCE01B, BCE03B, "
                                      "VFK15 BETWEEN '%1' AND '%2' FROM VFK1 "
                                      "WHERE VFK01 IN (%3) ORDER BY VFK01")
                           .arg(from, to, ticked)),
                  (QStringList{expected, expected}));
        // The unticked third row must keep every column.
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM VFK1 WHERE VFK01 = %1").arg(unticked)),
                  untickedBefore);
    }
}

TEST_F(RxAuditTest, ARefusedAuditChangesNothing)
{
    struct Case {
        const char* name;
        int status;
        int operate;
        int employee;
        QVariant reason;
        const char* message;
    };
    // The first case works on rows in status 0; the second acts on rows in status 1 as a different
    // pharmacist.
    const Case cases[] = {
        {"rejection without a reason", 0, 2, kPharmacist, QVariant(),
         "审核不通过必须填写不通过原因。"},
        {"audited by another pharmacist", 1, 2, kOtherPharmacist, QStringLiteral("用药疗程过长"),
         "处方已由郑丽审核通过，只能审核待审核的处方。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable table;
        loadTicked(table, c.status, c.reason);
        const QString xml = document(table);
        // The acting employee's name from BCE1, sent as lbce03.
        const QString name =
            value(QStringLiteral("SELECT BCE03 FROM BCE1 WHERE BCE01 = %1").arg(c.employee));
        signIn(c.employee);
        expectRefused(
            [&] {
                save(kAuditCall, QStringLiteral("lxml"), xml,
                     pharmacist(c.operate, c.employee, name));
            },
            kAuditCall, QString::fromUtf8(c.message), {QStringLiteral("VFK1")});
    }
}

} // namespace
