/*
 * Moves the medication list between its table and the database through the data module. LoadScript
 * rebuilds the table from a numbered script, optionally formatted with an employee id. A save
 * takes two steps. BuildSaveDocument gathers only the inserted or changed rows into XML and
 * returns an empty string when there is nothing to send. SaveDocument then passes that text as the
 * single parameter of CVDoctorMedicationApply. Deleting runs a numbered script by application id.
 */
#include "MedicationApplyStore.h"

#include "data/DataSetXml.h"
#include "data/TCoreDM.h"
#include "shell/TCvApplication.h"
#include "ui/TCvForm.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/ComPtr.h"
#include "platform/abi/Exception.h"
#include "platform/abi/WideString.h"
#include "platform/text/Format.h"

#include <corvelian/Interfaces.h>

namespace cv::modules::medication {

namespace {

QString scriptWithId(int script, int id)
{
    return text::format(ui::TCvForm::ScriptByNumber(script), {text::FormatArg::integer(id)});
}

// The rows of `from` inserted or changed since its load, in list order, into
// a table of the same fields.
void copyChangedRows(MemTable& from, MemTable& to)
{
    // The field definitions are copied and then made writable, so read-only flags from the load
    // cannot block filling the copy.
    to.defineFields(from.fieldDefs());
    to.makeFieldsWritable();
    to.open();
    const RowLoop loop(from);
    for (from.first(); !from.eof(); from.next()) {
        if (!from.rowChanged())
            continue;
        to.append();
        for (int field = 0; field < from.fieldCount(); ++field)
            if (!from.isNull(field))
                to.setValue(field, from.value(field));
        to.post();
    }
}

} // namespace

void LoadScript(MemTable& table, int script, std::optional<int> employeeId)
{
    table.close();
    const DisplayFreeze freeze(table);
    const QString statement =
        employeeId ? scriptWithId(script, *employeeId) : ui::TCvForm::ScriptByNumber(script);
    data::RequireCoreDM().OpenSQLToTable(table, statement,
                                         {.keepReadOnly = false, .rebuild = true, .direct = false});
}

QString BuildSaveDocument(MemTable& table, data::SaveKey& key)
{
    MemTable changed;
    copyChangedRows(table, changed);
    // No changed rows, or an XML document without a root element, both give an empty string; a
    // host that supplies no XML document throws instead.
    if (changed.isEmpty())
        return {};
    ComPtr<corvelian::ICVXMLDocument> document = shell::CvApp().CreateXMLDocument();
    if (!document)
        throw Exception(QStringLiteral("宿主没有提供XML文档."));
    data::DataSetToXML(changed, document.get(), QStringLiteral("/Root/VDZ1"),
                       {.rowName = QStringLiteral("Ie"),
                        .asAttributes = true,
                        .limit = 0,
                        .advance = true,
                        .visibleOnly = false});
    if (!data::HasRootElement(*document))
        return {};
    return data::WriteSaveKey(*document, key);
}

void SaveDocument(const QString& xml)
{
    // Passing true makes the query parse :XML in the SQL text into the XML parameter that is set
    // next.
    std::unique_ptr<db::Query> query = data::RequireCoreDM().NewQuery(true);
    query->setSql(QStringLiteral("Exec CVDoctorMedicationApply :XML"));
    query->parameter(u"XML").setValue(xml);
    data::ExecDataSet(*query, {.open = false,
                               .level = 0,
                               .remark = {},
                               .logBefore = true,
                               .rollbackOnError = true,
                               .direct = false});
}

bool DeleteSavedApplication(int applicationId)
{
    data::TCoreDM& dm = data::RequireCoreDM();
    dm.RunStatement(&dm.queDataSet1(), scriptWithId(DeleteApplication, applicationId), true);
    return dm.queDataSet1().rowsAffected() != 0; // -1: the driver cannot tell
}

} // namespace cv::modules::medication
