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
    ComPtr<corvelian::ICVXMLDocument> document = shell::CvApp().CreateXMLDocument();
    if (!document)
        throw Exception(QStringLiteral("宿主没有提供XML文档."));
    data::DataSetToXML(table, document.get(), QStringLiteral("/Root/VDZ1"),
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

void DeleteSavedApplication(int applicationId)
{
    data::TCoreDM& dm = data::RequireCoreDM();
    dm.RunStatement(&dm.queDataSet1(), scriptWithId(DeleteApplication, applicationId), true);
}

} // namespace cv::modules::medication
