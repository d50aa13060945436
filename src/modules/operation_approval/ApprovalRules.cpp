/*
 * Row rules of the approval dialog over its memory tables: defaults for newly inserted item and
 * operation rows, the item text a category yields, which committed cell values open a search, and
 * copying a search window's picked row into the current row. Each writer first puts a browsing row
 * into edit state through editRow, so callers may invoke it whether or not the row is already
 * being edited.
 */
#include "ApprovalRules.h"

#include "platform/text/Format.h"

namespace cv::modules::approval {

namespace {

void editRow(MemTable& table)
{
    // Only a browsing row is switched to edit; a row already in insert or edit state is written as
    // it is and keeps that state.
    if (table.state() == MemTable::State::Browse)
        table.edit();
}

} // namespace

void SetNewItemDefaults(MemTable& items, int applicationId)
{
    items.setValue(QStringLiteral("VAF01"), applicationId);
    items.setValue(QStringLiteral("BCE01"), 0);
    items.setValue(QStringLiteral("ACE01"), QStringLiteral("--"));
}

void SetNewOperationDefaults(MemTable& operations, const MemTable& header, int applicationId)
{
    operations.setValue(QStringLiteral("VAF01A"), applicationId);
    for (const QString& field :
         {QStringLiteral("VAA01"), QStringLiteral("VAF06"), QStringLiteral("VAF04")})
        operations.setValue(field, header.asInteger(field));
    operations.setValue(QStringLiteral("VAF01"), 0);
}

bool IsStaffCategory(const QString& code)
{
    return code == QLatin1String("01") || code == QLatin1String("A2") ||
           code == QLatin1String("B2") || code == QLatin1String("C2");
}

void ApplyCategory(MemTable& items, MemTable& categories, const QString& code)
{
    QString name;
    if (categories.active() && categories.locate(QStringLiteral("ACE01"), code))
        name = categories.asString(QStringLiteral("ACE02"));
    editRow(items);
    // The staff case comes from the category the row holds now, not from `code`: a row whose ACE01
    // is "01" gets an empty BCE02 even when the list names the category.
    const bool staff = IsStaffCategory(items.asString(QStringLiteral("ACE01")));
    items.setValue(QStringLiteral("BCE02"), staff ? QString() : name);
}

bool OpensSearch(const QVariant& value)
{
    return !value.isNull() && !value.toString().isEmpty();
}

bool OpensOperationSearch(const QVariant& value)
{
    // Unlike OpensSearch, a null value opens the search here; only an empty string keeps it
    // closed.
    return value.isNull() || !value.toString().isEmpty();
}

services::TCVDataPicker::Values OperationSearchValues(const QString& text)
{
    // Example: the text "胃" gives the quoted literal '胃%' as the first value, then the character S
    // as the second.
    return {text::FormatArg::ansiString(text::quotedStr(text + QLatin1Char('%'))),
            text::FormatArg::character('S')};
}

bool RunSearch(services::TCVDataPicker& picker, QObject* control, int search, const QString& text,
               const services::TCVDataPicker::Values& secondValues)
{
    services::SearchRequest request;
    request.control = control;
    request.script = search;
    request.searchText = text.trimmed();
    request.secondValues = secondValues;
    return picker.Execute(request);
}

void TakePickedStaff(services::TCVDataPicker& picker, MemTable& items)
{
    editRow(items);
    items.setValue(QStringLiteral("BCE03"), picker.PickedString(QStringLiteral("BCE03")));
    items.setValue(QStringLiteral("BCE02"), picker.PickedString(QStringLiteral("BCE02")));
    items.setValue(QStringLiteral("BCE01"), picker.PickedInteger(QStringLiteral("BCE01")));
}

void TakePickedOperation(services::TCVDataPicker& picker, MemTable& operations)
{
    editRow(operations);
    operations.setValue(QStringLiteral("BBX01"), picker.PickedInteger(QStringLiteral("BBX01")));
    operations.setValue(QStringLiteral("VAF22"), picker.PickedString(QStringLiteral("BBX05")));
    // Posting ends the edit, so the picked operation is stored in the table at once; staff picks
    // are not posted.
    operations.post();
}

void TakePickedDepartment(services::TCVDataPicker& picker, MemTable& operations)
{
    editRow(operations);
    operations.setValue(QStringLiteral("BCK01B"), picker.PickedInteger(QStringLiteral("BCk01")));
    operations.setValue(QStringLiteral("BCK03B"), picker.PickedString(QStringLiteral("BCk03")));
    operations.post();
}

} // namespace cv::modules::approval
