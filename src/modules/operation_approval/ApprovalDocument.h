// The approval as the database takes it: one document with the approver and
// the application's header, items and additional operations, applied by the
// stored procedure CVOperationApproval in one call.
//
//   <Root><Param><Ie UserID=".." UserName=".."/></Param>
//         <VEI1><Ie RecordID="1" .../></VEI1>      header row
//         <VEJ1><Ie RecordID="1" .../>...</VEJ1>   item rows (element also when empty)
//         <VEK1><Ie RecordID="1" .../>...</VEK1>   operation rows
//   </Root>
#pragma once

#include "platform/memtable/MemTable.h"

#include <QString>

namespace corvelian {
struct ICVXMLDocument;
}

namespace cv::modules::approval {

inline const QString ApprovalStatement = QStringLiteral("Exec CVOperationApproval :XML");

struct Approver {
    int id = 0;
    QString name;
};

struct ApprovalTables {
    MemTable& header;
    MemTable& items;
    MemTable& operations;
};

// Writes the approver and every row of the three tables (a row still being
// edited is posted first) into a new document. Errors of the document or the
// tables are raised.
void WriteApprovalDocument(corvelian::ICVXMLDocument& document, const Approver& approver,
                           const ApprovalTables& tables);

// Runs the procedure with the document; the database's refusal is raised
// (the failure is logged and any open transaction rolled back).
void ApplyApproval(const QString& xml);

} // namespace cv::modules::approval
