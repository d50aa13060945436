// The perioperative approval's loads and saves. Loading: the list of
// applications of a department for a range of dates, and the header, items
// and additional operations of one application, each from a host script
// chosen by the approval mode; the categories of items by script code.
// Saving: the approval as the database takes it, one document with the
// approver and the application's header, items and additional operations,
// applied by the stored procedure CVOperationApproval in one call:
//
//   <Root><Param><Ie UserID=".." UserName=".."/></Param>
//         <VEI1><Ie RecordID="1" .../></VEI1>      header row
//         <VEJ1><Ie RecordID="1" .../>...</VEJ1>   item rows (element also when empty)
//         <VEK1><Ie RecordID="1" .../>...</VEK1>   operation rows
//   </Root>
#pragma once

#include "platform/memtable/MemTable.h"
#include "platform/text/Format.h"

#include <QDate>
#include <QString>

#include <span>

namespace corvelian {
struct ICVXMLDocument;
}

namespace cv::modules::approval {

// The approval mode of the list: 1 pending ("待审批"), 2 approved ("已审批").
// It belongs to the module, not to a window: it outlives the list form, is
// handed to the approval dialog and chooses the scripts of every load.
inline constexpr int ModePending = 1;
inline constexpr int ModeApproved = 2;
int& ApprovalMode();

// Host scripts of one load: the first serves the pending mode, the second
// the approved mode.
struct ScriptPair {
    int pending;
    int approved;
};
inline constexpr ScriptPair ApplicationsScripts{16937, 16941};
inline constexpr ScriptPair ItemsScripts{16938, 16942};
inline constexpr ScriptPair OperationsScripts{16939, 16943};
inline constexpr ScriptPair HeaderScripts{16940, 16944};
// The script of the mode; 0 for any other mode.
int ScriptOf(ScriptPair scripts, int mode);

inline const QString CategoriesScriptCode = QStringLiteral("CV.Clinical.YS.ZLJHTC.000002");

// A date as the lists' scripts take it: "YYYY-MM-DD" in single quotes.
QString DateLiteral(QDate date);
// The end of a range: the day after `to`, so that the whole last day counts.
QString ToDateLiteral(QDate to);

// Closes the table and, with a script number, loads that host script filled
// with the values, every field writable; the table's display is frozen
// meanwhile and released also when the load fails. Number 0 only closes.
void LoadScript(MemTable& table, int number, std::span<const text::FormatArg> values);

// The applications of a department in [from, to].
void LoadApplications(MemTable& table, int mode, int departmentId, QDate from, QDate to);
// The items of an application; pending ones number their assistants.
void LoadApplicationItems(MemTable& items, int mode, int applicationId);
void LoadOperations(MemTable& operations, int mode, int applicationId);
void LoadHeader(MemTable& header, int mode, int applicationId);
// The category list, through the host's script package (which may ask the
// user for the script's parameters); left closed when the package declines.
void LoadCategories(MemTable& categories);

// Walking from the first row, each item of category "02" becomes "02" and
// the next number after the highest one present ("021" present: "022",
// "023", ...); other categories stay. The cursor ends on the first row.
void RenumberAssistants(MemTable& items);

// ---------------------------------------------------------------- saving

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
