// Where the medication application list meets the database: the host's
// scripts that load it, the document its save sends to the stored procedure,
// and the deletion of one application. Errors are cv::Exception with the
// database's or the host's message.
#pragma once

#include "data/SaveKey.h"
#include "platform/memtable/MemTable.h"

#include <QString>

#include <optional>

namespace cv::modules::medication {

// Host scripts of the list.
enum Script : int {
    OwnApplications = 16817,   // %d: the applicant's employee id
    DeleteApplication = 16818, // %d: VDZ01
    DrugSearch = 16820,        // the common search window's drug search
    OwnApprovals = 16821,      // %d: the approver's employee id
    PendingApprovals = 16822,
    PatientList = 16823,
};

// Replaces structure and rows of `table` with the result of host script
// `script`, its one integer placeholder filled with employeeId when given.
// Every field is writable; the display is frozen meanwhile.
void LoadScript(MemTable& table, int script, std::optional<int> employeeId = std::nullopt);

// The rows inserted or changed in the window since the list was loaded, as
// the save document "/Root/VDZ1" with one "Ie" element per row and the
// save's key on the root: the text of the root element. Empty when no row
// was inserted or changed: rows nobody touched here are never sent back.
QString BuildSaveDocument(MemTable& table, data::SaveKey& key);

// Sends the document to "Exec CVDoctorMedicationApply :XML".
void SaveDocument(const QString& xml);

// Deletes the application of that id with host script 16818; false when
// the script deleted nothing (approved or deleted by someone else since the
// list was loaded).
bool DeleteSavedApplication(int applicationId);

} // namespace cv::modules::medication
