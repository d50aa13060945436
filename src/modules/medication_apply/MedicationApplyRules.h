// The rules of the medication application list, on its in-memory table and
// without a window: launch parameters and mode, the values a new row, an
// approval tick, a dose or a chosen drug bring, which columns may be edited
// on a row, the checks before a save, who may delete a row, and where the
// cursor goes back to after a reload.
#pragma once

#include "platform/memtable/MemTable.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace cv::modules::medication {

// 1: a doctor applies for a patient's visit; 2: an approver grants applications.
enum class Mode { Application = 1, Approval = 2 };

// What the host passed when it opened the command: "vaa01", "vaa07" and
// "acf01" lines (0 when absent or not a number); any text at all means
// application mode.
struct LaunchParameters {
    int patientId = 0;
    int visitId = 0;
    int scope = 0; // 1 门诊, 2 住院
    Mode mode = Mode::Approval;
};

LaunchParameters ParseLaunchText(const QString& text);

// The signed-in user as the applicant or approver of a row.
struct Employee {
    int id = 0;
    QString name;
};

// The defaults of a row just inserted (the table is in insert state).
void FillNewRow(MemTable& table, const LaunchParameters& launch, const Employee& user,
                const QDateTime& now);

// The approval box of the current row changed to what VDZ17 now holds: a
// tick makes the user its approver (over any earlier one) and stamps it;
// clearing it keeps the approver.
void ApplyApprovalTick(MemTable& table, const Employee& user, const QDateTime& now);

// The approved quantity follows the dose, unrounded.
void CopyDoseToApprovedQuantity(MemTable& table);

// A drug picked in the search window.
struct DrugChoice {
    int id = 0;
    QString name;
    QString strength;
    QString unit;
};

// Writes the drug into the current row, editing it first when needed.
void WriteDrug(MemTable& table, const DrugChoice& drug);
// Puts the drug name back to `name` when typing changed it.
void RestoreDrugName(MemTable& table, const QVariant& name);

// What the signed-in user may do to a row in approval mode: approving needs
// the Action_Approval grant, and nobody approves an application of their own.
struct ApprovalRight {
    bool granted = true;
    bool ownRow = false;
};

// Whether the column of this caption may be edited on an approved or pending
// row in the given mode. Decided from the row alone: rows visited before do
// not matter. The applicant's and the approver's identity and the date of
// the application are set by the form, never typed.
bool ColumnEditable(const QString& caption, bool approvedRow, Mode mode, ApprovalRight right = {});
bool RowApproved(const MemTable& table);

// Walks the rows from the first and checks those inserted or changed since
// the list was loaded (the rows a save sends): the visit (0 is none), drug,
// days and dose, and on an approved row the approved quantity and period. On
// the first row that fails the cursor stays there and its message, naming
// the field, is returned. Otherwise the cursor ends on the last row.
std::optional<QString> CheckRows(MemTable& table);

enum class DeleteVerdict {
    Refused, // approved, or another doctor's application
    Unsaved, // a row never saved: it only leaves the grid
    Saved,   // the applicant's pending application: delete it in the database
};

DeleteVerdict JudgeDelete(const MemTable& table, int employeeId);

// The current row, to find again after the list was reloaded.
struct RowMark {
    QVariant id; // VDZ01; null for a row never saved
    int recNo = 0;
};

RowMark MarkCurrentRow(const MemTable& table);
// Back on the row of that id; a row that was new is now the last one; a row
// that left the list gives way to the one now in its place.
void ReturnToRow(MemTable& table, const RowMark& mark);

} // namespace cv::modules::medication
