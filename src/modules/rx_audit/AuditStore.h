// The prescription audit's loads and saves: the tree of audit reports, the
// prescriptions a report finds (one row per audit record), the lines and
// diagnoses of one prescription; and the audit of the ticked prescriptions,
// sent in one call of the stored procedure: the ticked rows of the list as
// one XML document (Root/VFK1/Ie, also kept as "SaveVFK1.Xml" in the host's
// temporary folder) sent with the operation and the pharmacist to
// CvDocMedApply_VFK1_Edit.
#pragma once

#include "data/SaveKey.h"
#include "platform/memtable/MemTable.h"

#include <QString>

#include <optional>

namespace cv::modules::rx_audit {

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

// kbmReportList from host script 18328 (fields read-only as the result has them).
void LoadReportList(MemTable& reports);

// Where the list came from, so that it can be loaded again without asking:
// a report of the tree with the parameter values the user answered when it
// ran, or the list the host's command text opens.
struct ListSource {
    enum class Kind { None, Report, CommandList };
    Kind kind = Kind::None;
    int reportId = 0;
    QString answers; // "name=value" lines (CR LF) of the report's parameters
};

// Runs the report of the current row of `reports` into `list`: nothing when
// there is no row or its ReportCode is empty; otherwise the host runs the
// script of its ID (and may ask for its parameters first) and the tick and
// reason become read-only unless it is the editable report. Answers where the
// new list came from; nothing when it was not reloaded (the user may cancel
// the host's parameter dialog), and then the list and its rule are as they were.
std::optional<ListSource> RunCurrentReport(const MemTable& reports, MemTable& list);

// The list of "CV.DocMedApply.Q.001", all fields writable; false when the
// host answered nothing.
bool LoadCommandList(MemTable& list);

// Loads the list again from its source without a dialog: the report with the
// answers it was run with, or the command list. False when nothing was loaded.
bool ReloadList(const ListSource& source, MemTable& list);

// The lines (host script 18330) and diagnoses (18331) of one prescription.
void LoadPrescriptionDetails(MemTable& lines, MemTable& diagnoses, int prescriptionId, int scope);

// ---------------------------------------------------------------- the audit

constexpr int AuditApprove = 1; // "审核通过"
constexpr int AuditReject = 2;  // "审核不通过"

inline const QString AuditCall =
    QStringLiteral("exec CvDocMedApply_VFK1_Edit :lxml,:operate,:lbce01,:lbce03");
inline const QString AuditFileName = QStringLiteral("SaveVFK1.Xml");

// The document of the list's rows as they pass its filter (all fields,
// "RecordID" from 1) with the key of the save that sends it with `operation`,
// also written to the host's temporary folder. A failure after the document
// was obtained gives empty xml and the reason in error.
struct AuditDocument {
    QString xml;
    QString error;
};
AuditDocument BuildAuditXml(MemTable& list, data::SaveKey& key, int operation);

struct AuditOutcome {
    enum class Kind {
        NothingSent, // no list, no ticked row, or an empty document
        Sent,
        BuildFailed, // the document could not be made; nothing was sent
        SendFailed,  // the database refused the call and rolled it back
    };
    Kind kind = Kind::NothingSent;
    QString error;
};

// Sends the ticked rows with `operation` (AuditApprove or AuditReject) for
// the signed-in pharmacist, exactly once per `key` (confirmed when sent).
// Any row in edit is posted first; the list's filter is off afterwards.
// Failing to obtain a document raises.
AuditOutcome SaveAudit(MemTable& list, int operation, data::SaveKey& key);

} // namespace cv::modules::rx_audit
