/*
 * Builds and applies an operation approval. The approver goes into one Ie element under
 * /Root/Param, then the header, item and operation tables are written under their own paths in the
 * same document. ApplyApproval hands the document's text to the stored procedure as the XML
 * parameter of one statement.
 */
#include "ApprovalDocument.h"

#include "ApprovalLoads.h"

#include "data/DataSetXml.h"
#include "data/TCoreDM.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/ComPtr.h"
#include "platform/abi/Exception.h"
#include "platform/abi/Variant.h"
#include "platform/abi/WideString.h"

#include <corvelian/Interfaces.h>

namespace cv::modules::approval {

using namespace corvelian;

namespace {

void setAttribute(TCVXMLNode& node, const QString& name, const QVariant& value)
{
    // The variant is cleared before the status is checked, so it is released even when setting the
    // attribute failed.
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
    // ForceNodeByPath creates the path when needed. A null node despite a good status is still
    // raised as an error.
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
    // The approver comes first, then the three tables in the order of the document layout.
    writeApprover(document, approver);
    data::DataSetToXML(tables.header, &document, QStringLiteral("/Root/VEI1"));
    data::DataSetToXML(tables.items, &document, QStringLiteral("/Root/VEJ1"));
    data::DataSetToXML(tables.operations, &document, QStringLiteral("/Root/VEK1"));
}

void ApplyApproval(const QString& xml)
{
    std::unique_ptr<db::Query> query = CoreData().NewQuery(true);
    query->setSql(ApprovalStatement);
    // The parameter name matches :XML in ApprovalStatement.
    query->parameter(u"XML").setValue(xml);
    data::ExecDataSet(*query);
}

} // namespace cv::modules::approval
