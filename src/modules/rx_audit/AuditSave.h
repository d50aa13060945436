// The audit of the ticked prescriptions: the ticked rows of the list as one
// XML document (Root/VFK1/Ie, also kept as "SaveVFK1.Xml" in the host's
// temporary folder) sent with the operation and the pharmacist to
// CvDocMedApply_VFK1_Edit in one call.
#pragma once

#include "data/SaveKey.h"
#include "platform/memtable/MemTable.h"

#include <QString>

namespace cv::modules::rx_audit {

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
