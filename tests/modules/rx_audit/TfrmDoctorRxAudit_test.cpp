// The audit window as a pharmacist uses it: reports from the tree, ticks and
// reasons, approving and rejecting in one call, and the five-minute refresh
// that keeps the pharmacist's unsaved work.
#include "RxAuditFixture.h"

#include "platform/widgets/DataTree.h"

#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <map>

namespace cv::test {
namespace {

using Attributes = std::map<QString, QString>;

// The "Ie" elements of an audit document, attribute by attribute.
std::vector<Attributes> rowsOf(const QString& xml)
{
    // Walks the whole document and keeps each start element named "Ie" at any depth, in document
    // order; other elements are skipped. The attributes go into a sorted map, so two rows compare
    // equal whatever order their attributes were written in. An empty or malformed string gives
    // the rows read before the end or the error.
    std::vector<Attributes> rows;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QLatin1String("Ie"))
            continue;
        Attributes row;
        for (const QXmlStreamAttribute& a : reader.attributes())
            row[a.name().toString()] = a.value().toString();
        rows.push_back(row);
    }
    return rows;
}

// The save's key on the root element of a document.
QString saveKeyOf(const QString& xml)
{
    // Stops at the first start element, the root, and reads its SaveKey. With no element or no
    // such attribute the result is an empty string, so two documents without a key also compare
    // equal.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    return reader.attributes().value(QLatin1String("SaveKey")).toString();
}

// Adds helpers that read what an audit left behind: the host's log, the copy saved in the test
// directory and the VFK1 table. Each test compares these before and after a button is triggered.
class TfrmDoctorRxAuditTest : public RxAuditFixture {
protected:
    // The audit calls the module sent, as logged before each ran.
    QStringList auditCalls() const
    {
        // Only entries titled "执行详情" that name CvDocMedApply_VFK1_Edit are kept, in log order, so
        // the size of the list is the number of audit calls sent.
        QStringList calls;
        for (const host::LogEntry& entry : runtime->host().log().entries())
            if (entry.title == QStringLiteral("执行详情") &&
                entry.text.contains(QStringLiteral("CvDocMedApply_VFK1_Edit")))
                calls << entry.text;
        return calls;
    }

    static QString documentOf(const QString& call)
    {
        // Captures the quoted SQL literal after SET @Debug_lxml, where a doubled quote stands for
        // one quote, then turns each '' back into '. For example "SET @Debug_lxml = '<r
        // a=''x''/>'" yields <r a='x'/>. With no match the result is empty.
        static const QRegularExpression lxml(QStringLiteral("SET @Debug_lxml = '((?:[^']|'')*)'"));
        return lxml.match(call).captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
    }

    QString savedFile()
    {
        // A missing or unreadable SaveVFK1.Xml gives an empty string, for which rowsOf returns no
        // rows.
        QFile file(dir.filePath(QStringLiteral("SaveVFK1.Xml")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString dumpAudits() const
    {
        // Writes every VFK1 row ordered by VFK01, one line each, with NULL spelled out so it
        // differs from an empty string. Two dumps are equal only if nothing in the table changed.
        QStringList lines;
        for (const auto& row :
             runtime->database().run(QStringLiteral("SELECT * FROM VFK1 ORDER BY VFK01")).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            lines << cells.join(u'|');
        }
        return lines.join(u'\n');
    }

    bool editable(int row, const QString& column)
    {
        // The tick column counts as editable when it is user-checkable, and the reason column when
        // it is editable, so one helper covers both.
        return grid()->model()->flags(cell(row, column)).testFlag(Qt::ItemIsEditable) ||
               grid()->model()->flags(cell(row, column)).testFlag(Qt::ItemIsUserCheckable);
    }
};

TEST_F(TfrmDoctorRxAuditTest, OnlyTheEditableReportLetsTicksAndReasonsChange)
{
    ASSERT_TRUE(open());
    auto* tree = form->findChild<widgets::DataTree*>(QStringLiteral("tvReportList"));
    ASSERT_TRUE(tree && tree->isVisible());
    EXPECT_GT(form->kbmReportList().recordCount(), 5);

    // A folder of the tree has no report: "刷新" leaves the list alone.
    runReport(1);
    // runReport(1) selects a folder of the tree, so no list opens and no parameter dialog appears.
    EXPECT_FALSE(list().active());
    EXPECT_EQ(parameterDialogs, 0);

    runReport(kPendingReport);
    EXPECT_EQ(parameterDialogs, 1);
    ASSERT_GT(list().recordCount(), 3);
    EXPECT_TRUE(editable(0, checkColumn()));
    EXPECT_TRUE(editable(0, reasonColumn()));

    // The same rows under kAllPendingReport are read-only, while under kPendingReport they could
    // be edited.
    runReport(kAllPendingReport);
    ASSERT_GT(list().recordCount(), 3);
    EXPECT_FALSE(editable(0, checkColumn()));
    EXPECT_FALSE(editable(0, reasonColumn()));

    // A picked reason and the header's tick-all fail with the read-only error
    // and change no row.
    pickFirstSearchRow();
    // The signals are emitted directly rather than clicked, because the cells are read-only and no
    // editor can open. Each of the two attempts must report "不能修改" once, which gives two messages.
    grid()->setCurrentIndex(cell(0, reasonColumn()));
    emit grid()->buttonClicked(columnIndex(reasonColumn()));
    emit grid()->columnHeaderClicked(columnIndex(checkColumn()),
                                     grid()->headerGlyphRect(columnIndex(checkColumn())).center());
    ASSERT_EQ(messages.size(), 2);
    for (const QString& message : messages)
        EXPECT_TRUE(message.contains(QStringLiteral("不能修改"))) << message.toStdString();
    for (int row = 0; row < list().recordCount(); ++row) {
        EXPECT_EQ(at(row, QStringLiteral("FCheck")).toInt(), 0);
        EXPECT_TRUE(at(row, QStringLiteral("VFK13")).isNull());
    }
    // Still in Browse: neither failed attempt left the list in edit.
    EXPECT_EQ(list().state(), MemTable::State::Browse);
}

TEST_F(TfrmDoctorRxAuditTest, RowClickLoadsLinesAndDiagnosesAndTickAllTicksEveryRow)
{
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    const int row = rowOf(QStringLiteral("CBM01"), 172);
    ASSERT_GE(row, 0);
    // Clicking the patient name loads the prescription's lines and diagnoses and moves the current
    // cell to the reason column.
    clickCell(row, QStringLiteral("Grid1DBTableView1VAA05"));
    EXPECT_EQ(form->kbm_G1().recordCount(), 2);
    EXPECT_EQ(form->kbm_G2().recordCount(), 2);
    EXPECT_TRUE(form->kbm_G1().locate(QStringLiteral("VAF22"), QStringLiteral("布洛芬缓释胶囊"),
                                      {.partialKey = true}));
    EXPECT_EQ(grid()->currentIndex().column(), columnIndex(reasonColumn()));

    // The same point is clicked twice: the first click ticks every row and the second unticks them
    // all.
    const QPoint glyph = grid()->headerGlyphRect(columnIndex(checkColumn())).center();
    QTest::mouseClick(grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, glyph);
    for (int r = 0; r < list().recordCount(); ++r)
        EXPECT_EQ(at(r, QStringLiteral("FCheck")).toInt(), 1) << r;
    QTest::mouseClick(grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, glyph);
    for (int r = 0; r < list().recordCount(); ++r)
        EXPECT_EQ(at(r, QStringLiteral("FCheck")).toInt(), 0) << r;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(TfrmDoctorRxAuditTest, RejectingThreeRowsSendsOneDocumentAndTheListShowsTheirNewStatus)
{
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    ASSERT_GT(list().recordCount(), 4);
    const QStringList typed = {QStringLiteral("用量"), QStringLiteral("重复"),
                               QStringLiteral("皮试")};
    QStringList records;
    for (int row = 0; row < 3; ++row) {
        // Picking a reason also ticks the row, as the two checks below show.
        pickReason(row, typed[row]);
        EXPECT_EQ(at(row, QStringLiteral("FCheck")).toInt(), 1);
        EXPECT_TRUE(at(row, QStringLiteral("VFK13")).toString().contains(typed[row]));
        records << at(row, QStringLiteral("VFK01")).toString();
    }

    trigger("btn3");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const QStringList calls = auditCalls();
    ASSERT_EQ(calls.size(), 1);
    // A single call carries all three rows, with operate 2 and the signed-in pharmacist's id 1011.
    EXPECT_TRUE(calls[0].contains(QStringLiteral("SET @Debug_operate =2")));
    EXPECT_TRUE(calls[0].contains(QStringLiteral("SET @Debug_lbce01 =1011")));
    const std::vector<Attributes> sent = rowsOf(documentOf(calls[0]));
    ASSERT_EQ(sent.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // RecordID numbers the sent rows from 1 in the order of the list.
        EXPECT_EQ(sent[i].at(QStringLiteral("RecordID")), QString::number(i + 1));
        EXPECT_EQ(sent[i].at(QStringLiteral("VFK01")), records[i]);
        EXPECT_EQ(sent[i].at(QStringLiteral("FCheck")), QStringLiteral("1"));
    }
    EXPECT_EQ(rowsOf(savedFile()), sent);
    // The document and its copy carry the key that makes the audit exactly-once.
    EXPECT_EQ(saveKeyOf(documentOf(calls[0])).size(), 36);
    EXPECT_EQ(saveKeyOf(savedFile()), saveKeyOf(documentOf(calls[0])));

    for (const QString& record : records) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT VFK12 || '|' || BCE01B FROM VFK1 WHERE VFK01 = ") +
                         record)
                      .toString(),
                  QStringLiteral("2|1011"));
        // Once saved, the records are no longer pending, and the refreshed list drops them.
        EXPECT_EQ(rowOf(QStringLiteral("VFK01"), record.toInt()), -1) << "still pending";
    }
}

TEST_F(TfrmDoctorRxAuditTest, ARefusedAuditChangesNothingAndKeepsTheTicks)
{
    struct Case {
        const char* scenario;
        const char* action;
        // The %1 in beforeSending is replaced by the first record's VFK01; an empty string means
        // nothing is run.
        const char* beforeSending; // SQL run on the database meanwhile, %1 the first record
        const char* error;
    } cases[] = {
        {"rejection without reason", "btn3", "", "审核不通过必须填写不通过原因"},
        {"audited meanwhile by another pharmacist", "btn1",
         "UPDATE VFK1 SET VFK12 = 1, BCE01B = 1012, BCE03B = '孙涛' WHERE VFK01 = %1",
         "处方已由孙涛审核通过，只能审核待审核的处方"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        signIn(kPharmacist);
        answerParameterDialogs();
        ASSERT_TRUE(open());
        runReport(kPendingReport);
        tick(0);
        tick(1);
        const QVariant first = at(0, QStringLiteral("VFK01"));
        const QVariant second = at(1, QStringLiteral("VFK01"));
        // In the second case, another pharmacist approves the first record after the ticks are
        // set, so the server refuses the whole call.
        if (*c.beforeSending)
            exec(QString::fromUtf8(c.beforeSending).arg(first.toInt()));
        const QString before = dumpAudits();

        trigger(c.action);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("保存记录错误：")));
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.error))) << messages[0].toStdString();
        // An unchanged dump shows that the refused call saved no row, not even the second one,
        // which the server did not object to.
        EXPECT_EQ(dumpAudits(), before);
        // Nothing was saved: the ticks of the rows still listed stay.
        const int row = rowOf(QStringLiteral("VFK01"), second);
        ASSERT_GE(row, 0);
        EXPECT_EQ(at(row, QStringLiteral("FCheck")).toInt(), 1);
        messages.clear();
    }
}

TEST_F(TfrmDoctorRxAuditTest, ADocumentThatCannotBeKeptIsNotSent)
{
    // tempPath points to a directory that does not exist, so the document cannot be written. The
    // audit must stop before it sends anything.
    host().config().tempPath = dir.filePath(QStringLiteral("missing/"));
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    tick(0);
    const QString before = dumpAudits();
    trigger("btn1");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("提取保存文档错误：")))
        << messages[0].toStdString();
    EXPECT_TRUE(auditCalls().isEmpty());
    EXPECT_EQ(dumpAudits(), before);
    // The tick survives because nothing was saved.
    EXPECT_EQ(at(0, QStringLiteral("FCheck")).toInt(), 1);
}

TEST_F(TfrmDoctorRxAuditTest, WithoutATickNothingIsSentAndNothingShown)
{
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    trigger("btn1");
    trigger("btn3");
    EXPECT_TRUE(auditCalls().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    // With no ticked row, no document file is even written.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("SaveVFK1.Xml"))));
}

TEST_F(TfrmDoctorRxAuditTest, ACommandTextOpensThePendingListWithoutTheTree)
{
    ASSERT_TRUE(open(QStringLiteral("提醒")));
    // A command text hides the report tree and lists every pending record without a parameter
    // dialog.
    EXPECT_FALSE(form->findChild<QWidget*>(QStringLiteral("tvReportList"))->isVisible());
    EXPECT_EQ(list().recordCount(),
              scalar(QStringLiteral("SELECT count(*) FROM VFK1 WHERE VFK12 = 0")).toInt());
    EXPECT_EQ(parameterDialogs, 0);
    // The list can be worked on at once.
    tick(0);
    EXPECT_EQ(at(0, QStringLiteral("FCheck")).toInt(), 1);
}

TEST_F(TfrmDoctorRxAuditTest, TheTimerRefreshKeepsUnsavedTicksAndReasonsButRefreshDoesNot)
{
    ASSERT_TRUE(open());
    auto* timer = form->findChild<QTimer*>(QStringLiteral("tmrRefresh"));
    EXPECT_TRUE(timer->isActive());
    // 300000 ms is the five-minute refresh interval.
    EXPECT_EQ(timer->interval(), 300000);

    runReport(kPendingReport);
    tick(0);
    pickReason(2, QStringLiteral("用量"));
    // Leaving the row closes the reason editor and posts the reason. An open editor would hold the
    // refresh back, as the last test shows.
    clickCell(3, QStringLiteral("Grid1DBTableView1VAA05")); // the reason's editor closes
    const QVariant ticked = at(0, QStringLiteral("VFK01"));
    const QVariant reasoned = at(2, QStringLiteral("VFK01"));
    const QString reason = at(2, QStringLiteral("VFK13")).toString();
    // Meanwhile another pharmacist audits row 1, and a new prescription arrives.
    const QVariant gone = at(1, QStringLiteral("VFK01"));
    exec(QStringLiteral("UPDATE VFK1 SET VFK12 = 1, BCE01B = 1012 WHERE VFK01 = %1")
             .arg(gone.toInt()));
    exec(QStringLiteral(
        "INSERT INTO VFK1 (CBM01, VAA01, VAA07, ACF01, VFK08, VFK12, BCE01A, BCE03A) "
        "SELECT CBM01, VAA01, VAA07, ACF01, datetime('now', 'localtime'), 0, BCE01, BCE03 "
        "FROM CBM1 WHERE CBM01 = 101"));
    // The new record takes the largest VFK01, which is how the test finds it in the refreshed
    // list.
    const int newRecord = scalar(QStringLiteral("SELECT max(VFK01) FROM VFK1")).toInt();

    // The timer reruns the report: the record audited elsewhere leaves the list, the new one
    // appears, and ticks and reasons come back by VFK01.
    fireTimer();
    EXPECT_EQ(parameterDialogs, 1) << "the timer reruns the report with the answers given";
    EXPECT_GE(rowOf(QStringLiteral("VFK01"), newRecord), 0);
    EXPECT_EQ(rowOf(QStringLiteral("VFK01"), gone), -1);
    const int tickedRow = rowOf(QStringLiteral("VFK01"), ticked);
    const int reasonedRow = rowOf(QStringLiteral("VFK01"), reasoned);
    ASSERT_GE(tickedRow, 0);
    ASSERT_GE(reasonedRow, 0);
    EXPECT_EQ(at(tickedRow, QStringLiteral("FCheck")).toInt(), 1);
    EXPECT_EQ(at(reasonedRow, QStringLiteral("FCheck")).toInt(), 1);
    EXPECT_EQ(at(reasonedRow, QStringLiteral("VFK13")).toString(), reason);

    // A manual refresh rebuilds the list without the unsaved work.
    trigger("btn14");
    for (int row = 0; row < list().recordCount(); ++row) {
        EXPECT_EQ(at(row, QStringLiteral("FCheck")).toInt(), 0);
        EXPECT_TRUE(at(row, QStringLiteral("VFK13")).isNull());
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(TfrmDoctorRxAuditTest, ATickWaitsForAnOpenReasonSearchAndForARowInEdit)
{
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    const int rows = list().recordCount();
    const QVariant record = at(1, QStringLiteral("VFK01"));
    // A record that will be listed first from the next refresh on.
    exec(QStringLiteral(
        "INSERT INTO VFK1 (CBM01, VAA01, VAA07, ACF01, VFK08, VFK12, VFK14, BCE01A, BCE03A) "
        "SELECT CBM01, VAA01, VAA07, ACF01, "
        "datetime('now', 'localtime', 'start of day', '-6 days', '+1 minutes'), 0, '测试', "
        "BCE01, BCE03 FROM CBM1 WHERE CBM01 = 101"));

    // The timer fires while the search window is open: the list stays put
    // under it, and the picked reason lands on the row it was picked for.
    int rowsDuringSearch = -1;
    // The chooser fires the timer while the search window is still open, then accepts its first
    // row. The list must not be rebuilt under the open dialog.
    services().searchChooser = [&](host::SearchDialog& dialog) {
        fireTimer();
        rowsDuringSearch = list().recordCount();
        dialog.setCurrentRow(0);
        return int(QDialog::Accepted);
    };
    widgets::ButtonLineEdit* editor = typeReason(1, QStringLiteral("重复"));
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->button(), Qt::LeftButton);
    EXPECT_EQ(rowsDuringSearch, rows);
    QApplication::processEvents();
    EXPECT_EQ(list().recordCount(), rows) << "the reason's editor is still open";
    // Leaving the row posts the picked reason and lets the deferred refresh run.
    clickCell(3, QStringLiteral("Grid1DBTableView1VAA05"));

    QApplication::processEvents();
    ASSERT_EQ(list().recordCount(), rows + 1);
    const int row = rowOf(QStringLiteral("VFK01"), record);
    // The new record now sorts first, so the record that was on row 1 moves to row 2 and keeps its
    // reason and tick.
    EXPECT_EQ(row, 2);
    EXPECT_EQ(at(row, QStringLiteral("VFK13")).toString(), QStringLiteral("重复给药"));
    EXPECT_EQ(at(row, QStringLiteral("FCheck")).toInt(), 1);

    // A reason typed into a row and not yet posted holds the refresh back too.
    editor = typeReason(4, QStringLiteral("手写的原因"));
    ASSERT_NE(editor, nullptr);
    const QVariant typedRecord = at(4, QStringLiteral("VFK01"));
    // The editor on row 4 is still open, so the timer changes nothing and the count stays at rows
    // + 1.
    fireTimer();
    EXPECT_EQ(list().recordCount(), rows + 1);
    // The test record is deleted before the editor closes, so the deferred refresh brings the
    // count back to rows and keeps the typed reason.
    exec(QStringLiteral("DELETE FROM VFK1 WHERE VFK14 = '测试'"));
    clickCell(3, QStringLiteral("Grid1DBTableView1VAA05")); // leaves the row: it is posted
    QApplication::processEvents();
    EXPECT_EQ(list().recordCount(), rows);
    const int typedRow = rowOf(QStringLiteral("VFK01"), typedRecord);
    ASSERT_GE(typedRow, 0);
    EXPECT_EQ(at(typedRow, QStringLiteral("VFK13")).toString(), QStringLiteral("手写的原因"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

} // namespace
} // namespace cv::test
