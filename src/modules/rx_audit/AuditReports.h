// The lists of the prescription audit: the tree of audit reports, the
// prescriptions a report finds (one row per audit record), the lines and
// diagnoses of one prescription, and the pharmacist's ticks and reasons on
// the list. Plain functions over the form's in-memory tables.
#pragma once

#include "platform/memtable/MemTable.h"

#include <QString>

namespace cv::modules::rx_audit {

// Only in the result of this report may the tick and the reason be changed.
constexpr int EditableReportId = 1661;
// Host scripts by number: the report tree, the lines and the diagnoses.
constexpr int ReportTreeScript = 18328;
constexpr int PrescriptionLinesScript = 18330;
constexpr int PrescriptionDiagnosesScript = 18331;
// The common search of rejection reasons, its options and the field it answers.
constexpr int ReasonSearch = 18329;
constexpr int ReasonSearchOptions = 131073;
inline const QString ReasonKeyField = QStringLiteral("BLK04");
// The list the host opens the command with when it passes a text.
inline const QString CommandListCode = QStringLiteral("CV.DocMedApply.Q.001");

inline const QString CheckField = QStringLiteral("FCheck");
inline const QString ReasonField = QStringLiteral("VFK13");

// kbmReportList from host script 18328 (fields read-only as the result has them).
void LoadReportList(MemTable& reports);

// Runs the report of the current row of `reports` into `list`: nothing when
// there is no row or its ReportCode is empty; otherwise the host runs the
// script of its ID (and may ask for its parameters first) and the tick and
// reason become read-only unless it is the editable report. Answers whether
// the list was reloaded (the user may cancel the host's parameter dialog).
bool RunCurrentReport(const MemTable& reports, MemTable& list);

// The tick and the reason are writable only in the result of the editable report.
void ApplyEditableRule(MemTable& list, int reportId);

// The list of "CV.DocMedApply.Q.001", all fields writable; false when the
// host answered nothing.
bool LoadCommandList(MemTable& list);

// The lines (host script 18330) and diagnoses (18331) of one prescription.
void LoadPrescriptionDetails(MemTable& lines, MemTable& diagnoses, int prescriptionId, int scope);

// Ticks (or clears) every row; the cursor returns to its row, also on error.
void CheckAll(MemTable& list, bool checked);

// A reason chosen for the current row, which it also ticks. A failure leaves
// the row as it was.
void ApplyReason(MemTable& list, const QString& reason);

} // namespace cv::modules::rx_audit
