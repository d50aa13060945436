/*
 * Loads the audit's tables and sends the audit. A report run keeps its parameter answers in a
 * ListSource so ReloadList can rerun it without a dialog. SaveAudit posts any pending edit and
 * filters the list to ticked rows. It then turns those rows into an XML document carrying a save
 * key, writes a copy to the temporary folder and executes the stored procedure once. Only a
 * successful send confirms the key. Once the XML document exists, build and send failures come
 * back as text in the outcome.
 */
#include "AuditStore.h"

#include "AuditRules.h"

#include "data/DataSetXml.h"
#include "data/ReportQuery.h"
#include "data/TCoreDM.h"
#include "shell/TCvApplication.h"
#include "ui/CVUserInfo.h"
#include "ui/TCvForm.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/Exception.h"
#include "platform/abi/WideString.h"
#include "platform/text/Format.h"

#include <QStringList>

namespace cv::modules::rx_audit {

namespace {

// Whether the table was rebuilt while the watch lived: every load of a
// result rebuilds the structure, which tells its views to reset.
class ReloadWatch {
public:
    explicit ReloadWatch(MemTable& table) : m_table(table)
    {
        // The listener captures this, so the watch is not copyable and unregisters by id when it
        // ends.
        m_id = table.addChangeListener([this](const MemTable::DataChange& change) {
            if (change.kind == MemTable::DataChange::Kind::Reset)
                m_reloaded = true;
        });
    }
    ~ReloadWatch() { m_table.removeChangeListener(m_id); }
    ReloadWatch(const ReloadWatch&) = delete;
    ReloadWatch& operator=(const ReloadWatch&) = delete;

    bool reloaded() const { return m_reloaded; }

private:
    MemTable& m_table;
    int m_id = 0;
    bool m_reloaded = false;
};

const QString kLineBreak = QStringLiteral("\r\n");

// The parameter lines of a script answer: every line but the statement.
QString parameterLines(const QString& answer)
{
    // Example: "$SQL=select ...\r\nDays=7\r\nWard=3" gives "Days=7\r\nWard=3". The key before the
    // first "=" is trimmed and compared without case.
    QStringList lines = answer.split(kLineBreak);
    lines.removeIf([](const QString& line) {
        return line.section(QLatin1Char('='), 0, 0)
                   .trimmed()
                   .compare(QStringLiteral("$SQL"), Qt::CaseInsensitive) == 0;
    });
    return lines.join(kLineBreak);
}

} // namespace

void LoadReportList(MemTable& reports)
{
    data::RequireCoreDM().OpenSQLToTable(reports, ui::TCvForm::ScriptByNumber(ReportTreeScript),
                                         {.keepReadOnly = true});
}

std::optional<ListSource> RunCurrentReport(const MemTable& reports, MemTable& list)
{
    if (!reports.active() || reports.isEmpty())
        return std::nullopt;
    if (reports.asString(QStringLiteral("ReportCode")).isEmpty())
        return std::nullopt;
    const int reportId = reports.asInteger(QStringLiteral("ID"));
    QString answer;
    // An empty answer is taken as a cancelled dialog; the list keeps its data and its read-only
    // rule.
    data::Report_Query::FetchScript(reportId, true, false, QString(), answer);
    if (answer.isEmpty()) // the parameter dialog was cancelled
        return std::nullopt;
    data::Report_Query::FillDataSet(&list, answer + kLineBreak);
    ApplyEditableRule(list, reportId);
    // The parameter lines, without the statement, are kept so ReloadList can pass them back.
    return ListSource{ListSource::Kind::Report, reportId, parameterLines(answer)};
}

bool LoadCommandList(MemTable& list)
{
    const int scriptId = shell::CvApp().LookupScriptId(CommandListCode);
    QString answer;
    data::Report_Query::FetchScript(scriptId, true, true, QString(), answer);
    if (answer.isEmpty())
        return false;
    data::Report_Query::FillDataSet(&list, answer);
    return true;
}

bool ReloadList(const ListSource& source, MemTable& list)
{
    // None loads nothing, and the command list is fetched again in full since it has no stored
    // answers.
    switch (source.kind) {
    case ListSource::Kind::None:
        return false;
    case ListSource::Kind::CommandList:
        return LoadCommandList(list);
    case ListSource::Kind::Report:
        break;
    }
    bool reloaded = false;
    {
        const ReloadWatch watch(list);
        // The stored answers go back with true. The rule is applied again only when a Reset was
        // seen during the call.
        data::Report_Query::OpenScriptById(&list, source.reportId, source.answers, true);
        reloaded = watch.reloaded();
    }
    if (reloaded)
        ApplyEditableRule(list, source.reportId);
    return reloaded;
}

void LoadPrescriptionDetails(MemTable& lines, MemTable& diagnoses, int prescriptionId, int scope)
{
    using text::FormatArg;
    data::TCoreDM& dm = data::RequireCoreDM();
    dm.OpenSQLToTable(lines,
                      text::format(ui::TCvForm::ScriptByNumber(PrescriptionLinesScript),
                                   {FormatArg::integer(prescriptionId), FormatArg::integer(scope)}),
                      {.keepReadOnly = false});
    dm.OpenSQLToTable(diagnoses,
                      text::format(ui::TCvForm::ScriptByNumber(PrescriptionDiagnosesScript),
                                   {FormatArg::integer(prescriptionId)}),
                      {.keepReadOnly = true});
}

// ---------------------------------------------------------------- the audit

namespace {

using corvelian::ICVXMLDocument;

// The rows of the list as they pass the filter "FCheck = 1".
class TickedRowsOnly {
public:
    // The filter is turned off, replaced by "FCheck = 1" and turned on. The destructor turns it
    // off again on every way out of SaveAudit, including throws.
    explicit TickedRowsOnly(MemTable& list) : m_list(list), m_freeze(list)
    {
        m_list.setFiltered(false);
        m_list.setFilter(CheckField + QStringLiteral(" = 1"));
        m_list.setFiltered(true);
    }
    ~TickedRowsOnly() { m_list.setFiltered(false); }
    TickedRowsOnly(const TickedRowsOnly&) = delete;
    TickedRowsOnly& operator=(const TickedRowsOnly&) = delete;

private:
    MemTable& m_list;
    DisplayFreeze m_freeze;
};

void bind(db::Query& query, QStringView name, FieldType type, const QVariant& value)
{
    db::Parameter& parameter = query.parameter(name);
    parameter.type = type;
    parameter.setValue(value);
}

QString send(const QString& xml, int operation)
{
    // Any failure in setting up, binding or executing is caught and turned into error text; an
    // empty return means the call went through.
    const std::unique_ptr<db::Query> query = data::RequireCoreDM().NewQuery(true);
    try {
        query->setSql(AuditCall);
        bind(*query, u"lxml", FieldType::WideString, xml);
        bind(*query, u"operate", FieldType::Integer, operation);
        // The signed-in user's id and name fill the last two parameters.
        bind(*query, u"lbce01", FieldType::Integer, ui::CVUserInfo::Empid());
        bind(*query, u"lbce03", FieldType::String, ui::CVUserInfo::EmpName());
        data::ExecDataSet(*query);
        return {};
    } catch (...) {
        return ErrorText(std::current_exception());
    }
}

} // namespace

AuditDocument BuildAuditXml(MemTable& list, data::SaveKey& key, int operation)
{
    shell::TCvApplication& app = shell::CvApp();
    // A missing document object raises; later failures in this function are returned as text
    // instead.
    const ComPtr<ICVXMLDocument> document = app.CreateXMLDocument();
    if (!document)
        throw Exception(QStringLiteral("创建XML文档失败."));
    try {
        checkHost(document->NewDocument(wideArg(QStringLiteral("Root"))), document.get());
        data::DataSetToXML(list, document.get(), QStringLiteral("/Root/VFK1"));
        // The XML comes from WriteSaveKey with "operate=N", for example "operate=2" for a
        // rejection. If saving the file then fails, this XML is dropped and only the error is
        // returned.
        AuditDocument result{
            data::WriteSaveKey(*document, key, QStringLiteral("operate=%1").arg(operation)), {}};
        const QString file = app.GetPathInfo().tempPath + AuditFileName;
        checkHost(document->SaveToFile(wideArg(file)), document.get());
        return result;
    } catch (...) {
        return {{}, ErrorText(std::current_exception())};
    }
}

AuditOutcome SaveAudit(MemTable& list, int operation, data::SaveKey& key)
{
    if (!list.active())
        return {};
    // A row still in edit is posted first, so its tick is seen by the filter below.
    if (list.state() != MemTable::State::Browse)
        list.post();
    const TickedRowsOnly ticked(list);
    // With the filter on, empty means no ticked row; returning here still removes the filter.
    if (list.isEmpty())
        return {};
    const AuditDocument document = BuildAuditXml(list, key, operation);
    if (!document.error.isEmpty())
        return {AuditOutcome::Kind::BuildFailed, document.error};
    // A blank document counts as nothing to send, not as an error.
    if (document.xml.trimmed().isEmpty())
        return {};
    const QString error = send(document.xml, operation);
    if (!error.isEmpty())
        return {AuditOutcome::Kind::SendFailed, error};
    // The key is confirmed only after the call succeeded; build or send failures leave it
    // unconfirmed.
    key.confirm();
    return {AuditOutcome::Kind::Sent, {}};
}

} // namespace cv::modules::rx_audit
