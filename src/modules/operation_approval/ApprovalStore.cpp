/*
 * Loads the approval's tables from numbered host scripts chosen by the module-wide mode, and saves
 * an approval through a host XML document that a stored procedure consumes. Every load goes
 * through LoadScript, which freezes display, closes the table and, for a nonzero script, formats
 * the script text with the values and opens it through the core data module. Pending item loads
 * also renumber bare assistant categories and then clear the change log.
 */
#include "ApprovalStore.h"

#include "data/DataSetXml.h"
#include "data/ReportQuery.h"
#include "data/TCoreDM.h"
#include "ui/TCvForm.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/ComPtr.h"
#include "platform/abi/Exception.h"
#include "platform/abi/Variant.h"
#include "platform/abi/WideString.h"
#include "platform/text/FormatSettings.h"

#include <corvelian/Interfaces.h>

#include <algorithm>

namespace cv::modules::approval {

namespace {

const QString kCategory = QStringLiteral("ACE01");
const QString kAssistants = QStringLiteral("02");

void loadById(MemTable& table, ScriptPair scripts, int mode, int id)
{
    // The id is the script's only argument; the one-element span views this local, which stays
    // alive until LoadScript returns.
    const text::FormatArg value = text::FormatArg::integer(id);
    LoadScript(table, ScriptOf(scripts, mode), std::span(&value, 1));
}

} // namespace

int& ApprovalMode()
{
    // Function-local static: one mode for the whole process, starting as pending and changed
    // through the returned reference.
    static int mode = ModePending;
    return mode;
}

int ScriptOf(ScriptPair scripts, int mode)
{
    switch (mode) {
    case ModePending:
        return scripts.pending;
    case ModeApproved:
        return scripts.approved;
    default:
        return 0;
    }
}

QString DateLiteral(QDate date)
{
    return text::quotedStr(text::dateToText(date));
}

QString ToDateLiteral(QDate to)
{
    return DateLiteral(to.addDays(1));
}

void LoadScript(MemTable& table, int number, std::span<const text::FormatArg> values)
{
    DisplayFreeze freeze(table);
    table.close();
    // A mode other than 1 or 2 yields script 0 through ScriptOf, so the table is left closed and
    // empty.
    if (number == 0)
        return;
    const QString statement = text::format(ui::TCvForm::ScriptByNumber(number), values);
    data::RequireCoreDM().OpenSQLToTable(table, statement);
}

void LoadApplications(MemTable& table, int mode, int departmentId, QDate from, QDate to)
{
    const text::FormatArg values[] = {
        text::FormatArg::integer(departmentId),
        text::FormatArg::ansiString(DateLiteral(from)),
        text::FormatArg::ansiString(ToDateLiteral(to)),
    };
    LoadScript(table, ScriptOf(ApplicationsScripts, mode), values);
}

void LoadApplicationItems(MemTable& items, int mode, int applicationId)
{
    loadById(items, ItemsScripts, mode, applicationId);
    if (mode == ModePending) {
        RenumberAssistants(items);
        items.clearChanges(); // the numbering is how the list shows, not the user's work
    }
}

void LoadOperations(MemTable& operations, int mode, int applicationId)
{
    loadById(operations, OperationsScripts, mode, applicationId);
}

void LoadHeader(MemTable& header, int mode, int applicationId)
{
    loadById(header, HeaderScripts, mode, applicationId);
}

void LoadCategories(MemTable& categories)
{
    DisplayFreeze freeze(categories);
    categories.close();
    data::Report_Query::OpenScriptByCode(&categories, CategoriesScriptCode, QString(), false);
}

void RenumberAssistants(MemTable& items)
{
    // A closed table, or one without an ACE01 field, is left as it is, with its cursor unmoved.
    if (!items.active() || items.fieldIndex(kCategory) < 0)
        return;
    // Assistants numbered already keep their numbers; the others follow them.
    int highest = 0;
    for (items.first(); !items.eof(); items.next()) {
        const QString code = items.asString(kCategory);
        bool numbered = false;
        // Only codes longer than "02" with digits after it count: "023" gives 3 and can raise the
        // highest; "02" itself and "02x" give nothing.
        const int number = code.startsWith(kAssistants) && code.size() > kAssistants.size()
                               ? code.mid(kAssistants.size()).toInt(&numbered)
                               : 0;
        if (numbered)
            highest = std::max(highest, number);
    }
    // With no numbered assistant present, highest stays 0, so the first bare "02" becomes "021".
    int n = highest + 1;
    for (items.first(); !items.eof(); items.next()) {
        if (items.asString(kCategory) != kAssistants)
            continue;
        // Each renamed row is edited and posted on its own, which records it as a change;
        // LoadApplicationItems clears those changes afterwards.
        items.edit();
        items.setValue(kCategory, kAssistants + QString::number(n++));
        items.post();
    }
    items.first();
}

// ---------------------------------------------------------------- saving

namespace {

using namespace corvelian;

void setAttribute(TCVXMLNode& node, const QString& name, const QVariant& value)
{
    // The variant is initialised before conversion and cleared after the host call but before the
    // status check, so a raised failure leaves nothing held.
    CvVariant variant;
    CvVariantInit(&variant);
    toCvVariant(value, &variant);
    const CvStatus status = node.SetAttributeValue(wideArg(name), &variant);
    CvVariantClear(&variant);
    checkHost(status, &node);
}

void writeApprover(ICVXMLDocument& document, const Approver& approver)
{
    ComPtr<TCVXMLNode> param;
    // The /Root/Param/Ie element is forced into existence; a success status that still returns no
    // node is treated as a failure below.
    checkHost(document.ForceNodeByPath(wideArg(QStringLiteral("/Root/Param/Ie")), param.put()),
              &document);
    if (!param)
        throw Exception(QStringLiteral("创建XML数据集节点失败."));
    setAttribute(*param, QStringLiteral("UserID"), approver.id);
    setAttribute(*param, QStringLiteral("UserName"), approver.name);
}

} // namespace

void WriteApprovalDocument(ICVXMLDocument& document, const Approver& approver,
                           const ApprovalTables& tables)
{
    writeApprover(document, approver);
    data::DataSetToXML(tables.header, &document, QStringLiteral("/Root/VEI1"));
    data::DataSetToXML(tables.items, &document, QStringLiteral("/Root/VEJ1"));
    data::DataSetToXML(tables.operations, &document, QStringLiteral("/Root/VEK1"));
}

void ApplyApproval(const QString& xml)
{
    // The query comes from the core data module; its unique_ptr frees it on every exit, including
    // when ExecDataSet throws.
    std::unique_ptr<db::Query> query = data::RequireCoreDM().NewQuery(true);
    query->setSql(ApprovalStatement);
    query->parameter(u"XML").setValue(xml);
    data::ExecDataSet(*query);
}

} // namespace cv::modules::approval
