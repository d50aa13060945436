// What the approval dialog does to its rows: the defaults of new item and
// operation rows, the item text a category gives, which committed values
// open a search, and the values and picks of the three searches (staff,
// operations, departments).
#pragma once

#include "services/TCVDataPicker.h"

#include "platform/memtable/MemTable.h"

#include <QString>
#include <QVariant>

namespace cv::modules::approval {

// Search definitions of the host's common search window.
inline constexpr int StaffSearch = 828;
inline constexpr int OperationSearch = 16953;
inline constexpr int DepartmentSearch = 130;

// A new item: the application's id, no member of staff, category "--".
void SetNewItemDefaults(MemTable& items, int applicationId);
// A new operation: not stored yet (VAF01 0), of the application, with the
// patient, visit and source of the header row.
void SetNewOperationDefaults(MemTable& operations, const MemTable& header, int applicationId);

// Categories whose item is a member of staff, chosen with the staff search.
bool IsStaffCategory(const QString& code);
// The category `code` was chosen for the current item row: its item text
// becomes empty for a staff category, else the category's name (empty when
// the list has no such category).
void ApplyCategory(MemTable& items, MemTable& categories, const QString& code);

// Whether a value the user committed in a cell opens that column's search:
// "项目" and "执行科室" when it is neither null nor empty, "手术名称" whenever
// it is not the empty text (null included).
bool OpensSearch(const QVariant& value);
bool OpensOperationSearch(const QVariant& value);

// The second value list of the operation search: the text followed by "%"
// as an SQL literal, and "S" (operations and anaesthesia).
services::TCVDataPicker::Values OperationSearchValues(const QString& text);

// Runs a search of the picker for `control` with the trimmed text, options
// 1, no key text; true when the user picked a row.
bool RunSearch(services::TCVDataPicker& picker, QObject* control, int search, const QString& text,
               const services::TCVDataPicker::Values& secondValues = {});

// The picked row into the current row. Staff leaves the item row in edit
// state; an operation and a department are posted.
void TakePickedStaff(services::TCVDataPicker& picker, MemTable& items);
void TakePickedOperation(services::TCVDataPicker& picker, MemTable& operations);
void TakePickedDepartment(services::TCVDataPicker& picker, MemTable& operations);

} // namespace cv::modules::approval
