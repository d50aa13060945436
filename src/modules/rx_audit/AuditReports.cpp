/*
 * Loads and edits the audit's tables. The report tree and a prescription's lines and diagnoses
 * come from numbered host scripts through the core data module. The audit list comes from the
 * selected report's script or from the command list. Ticks and reasons are written row by row
 * through ChangeRow. RunCurrentReport watches the list for a structural reset to tell a real
 * reload from an unchanged list.
 */
#include "AuditReports.h"

#include "ListScopes.h"

#include "data/ReportQuery.h"
#include "data/TCoreDM.h"
#include "shell/TCvApplication.h"
#include "ui/TCvForm.h"

#include "platform/abi/Exception.h"
#include "platform/text/Format.h"

namespace cv::modules::rx_audit {

namespace {

// Throws instead of handing back null, so every caller can use the module directly.
data::TCoreDM& coreDM()
{
    data::TCoreDM* dm = data::CoreDM();
    if (!dm)
        throw Exception(QStringLiteral("数据模块尚未创建."));
    return *dm;
}

// Whether the table was rebuilt while the watch lived: every load of a
// result rebuilds the structure, which tells its views to reset.
class ReloadWatch {
public:
    // The listener captures this, so copying is deleted, and the destructor unregisters the
    // listener by the id kept here.
    explicit ReloadWatch(MemTable& table) : m_table(table)
    {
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

} // namespace

void LoadReportList(MemTable& reports)
{
    coreDM().OpenSQLToTable(reports, ui::TCvForm::ScriptByNumber(ReportTreeScript),
                            {.keepReadOnly = true});
}

bool RunCurrentReport(const MemTable& reports, MemTable& list)
{
    if (!reports.active() || reports.isEmpty())
        return false;
    if (reports.asString(QStringLiteral("ReportCode")).isEmpty())
        return false;
    const int reportId = reports.asInteger(QStringLiteral("ID"));
    bool reloaded = false;
    {
        const ReloadWatch watch(list);
        // Only a Reset seen during this call counts as a reload; the call may leave the list
        // untouched.
        data::Report_Query::OpenScriptById(&list, reportId, QString(), false);
        reloaded = watch.reloaded();
    }
    // The rule is applied whether or not the list was reloaded.
    ApplyEditableRule(list, reportId);
    return reloaded;
}

void ApplyEditableRule(MemTable& list, int reportId)
{
    // Report 1661 makes both fields writable; every other id makes both read-only.
    const bool readOnly = reportId != EditableReportId;
    list.setReadOnly(ReasonField, readOnly);
    list.setReadOnly(CheckField, readOnly);
}

bool LoadCommandList(MemTable& list)
{
    const int scriptId = shell::CvApp().LookupScriptId(CommandListCode);
    QString answer;
    // An empty answer leaves the list as it was and reports false.
    data::Report_Query::FetchScript(scriptId, true, true, QString(), answer);
    if (answer.isEmpty())
        return false;
    data::Report_Query::FillDataSet(&list, answer);
    return true;
}

void LoadPrescriptionDetails(MemTable& lines, MemTable& diagnoses, int prescriptionId, int scope)
{
    using text::FormatArg;
    data::TCoreDM& dm = coreDM();
    // The lines are opened with writable fields while the diagnoses keep read-only ones. Both
    // scripts take the ids formatted in as integers.
    dm.OpenSQLToTable(lines,
                      text::format(ui::TCvForm::ScriptByNumber(PrescriptionLinesScript),
                                   {FormatArg::integer(prescriptionId), FormatArg::integer(scope)}),
                      {.keepReadOnly = false});
    dm.OpenSQLToTable(diagnoses,
                      text::format(ui::TCvForm::ScriptByNumber(PrescriptionDiagnosesScript),
                                   {FormatArg::integer(prescriptionId)}),
                      {.keepReadOnly = true});
}

void CheckAll(MemTable& list, bool checked)
{
    if (!list.active() || list.isEmpty())
        return;
    const RowLoop loop(list);
    const QString value = checked ? QStringLiteral("1") : QStringLiteral("0");
    // Each row is edited and posted on its own. A failure stops the walk, and the rows before it
    // stay posted.
    for (list.first(); !list.eof(); list.next())
        ChangeRow(list, [&] { list.setValue(CheckField, value); });
}

void ApplyReason(MemTable& list, const QString& reason)
{
    // Reason and tick go in one edit and one post, so a refused assignment undoes both.
    ChangeRow(list, [&] {
        list.setValue(ReasonField, reason);
        list.setValue(CheckField, QStringLiteral("1"));
    });
}

} // namespace cv::modules::rx_audit
