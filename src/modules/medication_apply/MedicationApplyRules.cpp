/*
 * Applies the medication list's rules directly to a MemTable's current row and cursor, with no
 * window involved. The editing functions other than FillNewRow enter edit state through
 * editCurrentRow. Only CopyDoseToApprovedQuantity posts; the others leave that to the caller.
 * ColumnEditable sorts captions into fixed, applicant and approver lists. CheckRows applies
 * checkRow to the rows a save would send, and MarkCurrentRow and ReturnToRow pair up around a
 * reload.
 */
#include "MedicationApplyRules.h"

#include "platform/text/NameValueList.h"

#include <QStringList>

#include <algorithm>

namespace cv::modules::medication {

namespace {

// Missing, blank or non-integer text yields 0; spaces are trimmed first, so " 42 " gives 42 while
// "42a" gives 0.
int launchNumber(const text::NameValueList& lines, const QString& name)
{
    bool ok = false;
    const int value = lines.value(name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

void editCurrentRow(MemTable& table)
{
    // A row in insert or edit state is already writable, so it keeps that state.
    if (table.state() == MemTable::State::Browse)
        table.edit();
}

// Columns of what the doctor applied for and of what the approver granted.
const QStringList& applicantColumns()
{
    static const QStringList captions = {
        QStringLiteral("药品"),     QStringLiteral("药品规格"),     QStringLiteral("药品单位"),
        QStringLiteral("药品用量"), QStringLiteral("申请用药天数"),
    };
    return captions;
}

const QStringList& approverColumns()
{
    static const QStringList captions = {
        QStringLiteral("审批用药开始时间"),
        QStringLiteral("审批用药终止时间"),
        QStringLiteral("审批用药天数"),
    };
    return captions;
}

// Set by the host or the form and never edited in the grid: what the row is
// about, who applied when, who approved.
const QStringList& fixedColumns()
{
    static const QStringList captions = {
        QStringLiteral("状态"),     QStringLiteral("业务范围"),   QStringLiteral("患者"),
        QStringLiteral("就诊ID"),   QStringLiteral("申请医生ID"), QStringLiteral("申请医生姓名"),
        QStringLiteral("申请日期"), QStringLiteral("审批人ID"),   QStringLiteral("审批人姓名"),
    };
    return captions;
}

// A number the save sends: present and positive.
std::optional<QString> checkAmount(const MemTable& table, const QString& field,
                                   const QString& caption)
{
    // Null is tested before the sign: an empty field gets caption + 不能为空, and a value of 0 or -1
    // gets caption + 必须大于0.
    if (table.isNull(field))
        return caption + QStringLiteral("不能为空");
    if (table.asFloat(field) <= 0)
        return caption + QStringLiteral("必须大于0");
    return std::nullopt;
}

std::optional<QString> checkRow(const MemTable& table)
{
    // The first failure is the one reported, in the order visit, drug, days, dose; a visit of 0
    // counts as missing.
    if (table.isNull(QStringLiteral("VAA07")) || table.asInt64(QStringLiteral("VAA07")) == 0)
        return QStringLiteral("就诊ID不能为空");
    if (table.isNull(QStringLiteral("BBY01")))
        return QStringLiteral("药品名称不能为空");
    if (table.isNull(QStringLiteral("VDZ09")))
        return QStringLiteral("申请用药天数不能为空");
    if (auto dose = checkAmount(table, QStringLiteral("VDZ18"), QStringLiteral("药品用量")))
        return dose;
    // A row whose VDZ17 is not 1 passes here; only approved rows also need the approved quantity
    // and period checked.
    if (table.asInteger(QStringLiteral("VDZ17")) != 1)
        return std::nullopt;
    if (auto quantity = checkAmount(table, QStringLiteral("VDZ20"), QStringLiteral("审批用药数量")))
        return quantity;
    // The period check is skipped when either column is absent (index -1) or either value is null;
    // an end equal to the start passes.
    const int from = table.fieldIndex(QStringLiteral("VDZ12"));
    const int until = table.fieldIndex(QStringLiteral("VDZ13"));
    if (from >= 0 && until >= 0 && !table.isNull(from) && !table.isNull(until) &&
        table.asDateTime(until) < table.asDateTime(from))
        return QStringLiteral("审批用药终止时间不能早于开始时间");
    return std::nullopt;
}

} // namespace

LaunchParameters ParseLaunchText(const QString& text)
{
    const text::NameValueList lines = text::NameValueList::fromText(text);
    LaunchParameters launch;
    launch.patientId = launchNumber(lines, QStringLiteral("vaa01"));
    launch.visitId = launchNumber(lines, QStringLiteral("vaa07"));
    launch.scope = launchNumber(lines, QStringLiteral("acf01"));
    launch.mode = text.isEmpty() ? Mode::Approval : Mode::Application;
    return launch;
}

void FillNewRow(MemTable& table, const LaunchParameters& launch, const Employee& user,
                const QDateTime& now)
{
    table.setValue(QStringLiteral("VDZ17"), 0);
    table.setValue(QStringLiteral("VAA01"), launch.patientId);
    table.setValue(QStringLiteral("VAA07"), launch.visitId);
    table.setValue(QStringLiteral("ACF01"), launch.scope);
    table.setValue(QStringLiteral("BCE01"), user.id);
    table.setValue(QStringLiteral("BCE03"), user.name);
    table.setValue(QStringLiteral("VDZ08"), now);
    table.setValue(QStringLiteral("VDZ15"), now);
}

void ApplyApprovalTick(MemTable& table, const Employee& user, const QDateTime& now)
{
    editCurrentRow(table);
    // VDZ17 already holds the box's new value; a tick overwrites BCE01A and BCE03A and restamps
    // VDZ15, while clearing only writes VDZ17.
    if (table.asInteger(QStringLiteral("VDZ17")) == 1) {
        table.setValue(QStringLiteral("BCE01A"), user.id);
        table.setValue(QStringLiteral("BCE03A"), user.name);
        table.setValue(QStringLiteral("VDZ15"), now);
        table.setValue(QStringLiteral("VDZ17"), 1);
    } else {
        table.setValue(QStringLiteral("VDZ17"), 0);
    }
}

void CopyDoseToApprovedQuantity(MemTable& table)
{
    editCurrentRow(table);
    table.setValue(QStringLiteral("VDZ20"), table.value(QStringLiteral("VDZ18")));
    table.post();
}

void WriteDrug(MemTable& table, const DrugChoice& drug)
{
    editCurrentRow(table);
    table.setValue(QStringLiteral("BBY01"), drug.id);
    table.setValue(QStringLiteral("BBY05"), drug.name);
    table.setValue(QStringLiteral("BBY06"), drug.strength);
    table.setValue(QStringLiteral("VDZ19"), drug.unit);
}

void RestoreDrugName(MemTable& table, const QVariant& name)
{
    const QVariant current = table.value(QStringLiteral("BBY05"));
    // Nullness is compared as well as text, so a null name and an empty one differ; an unchanged
    // name returns before editCurrentRow, leaving a browsing row out of edit state.
    if (current.isNull() == name.isNull() && current.toString() == name.toString())
        return;
    editCurrentRow(table);
    table.setValue(QStringLiteral("BBY05"), name);
}

bool ColumnEditable(const QString& caption, bool approvedRow, Mode mode, ApprovalRight right)
{
    // The order of the tests decides overlaps. In approval mode without the grant, or on the
    // user's own application, nothing is editable, not even 选择审批. 审批用药数量 is tested before
    // approvedRow, so an approver can still change it on an approved row. Example: 药品 on a pending
    // row is editable in Application mode but not in Approval mode, and on an approved row it is
    // locked in both.
    const bool approval = mode == Mode::Approval;
    if (approval && (!right.granted || right.ownRow))
        return false;
    if (caption == QStringLiteral("选择审批"))
        return true;
    if (fixedColumns().contains(caption))
        return false;
    if (caption == QStringLiteral("审批用药数量"))
        return approval;
    if (approvedRow)
        return false;
    if (applicantColumns().contains(caption))
        return !approval;
    if (approverColumns().contains(caption))
        return approval;
    return true; // 备注
}

bool RowApproved(const MemTable& table)
{
    return table.active() && table.recNo() > 0 && table.asInteger(QStringLiteral("VDZ17")) == 1;
}

std::optional<QString> CheckRows(MemTable& table)
{
    for (table.first(); !table.eof(); table.next()) {
        if (!table.rowChanged())
            continue;
        if (auto problem = checkRow(table))
            return problem;
    }
    return std::nullopt;
}

DeleteVerdict JudgeDelete(const MemTable& table, int employeeId)
{
    // Any non-zero VDZ17 refuses first, even for the applicant's own row. A null VDZ01 then means
    // Unsaved, whoever applied. Only a saved pending row compares BCE01 with employeeId.
    if (table.asInteger(QStringLiteral("VDZ17")) != 0)
        return DeleteVerdict::Refused;
    if (table.isNull(QStringLiteral("VDZ01")))
        return DeleteVerdict::Unsaved;
    return table.asInteger(QStringLiteral("BCE01")) == employeeId ? DeleteVerdict::Saved
                                                                  : DeleteVerdict::Refused;
}

RowMark MarkCurrentRow(const MemTable& table)
{
    // With no current row the mark has a null id and recNo 0, which ReturnToRow treats like a new
    // row and sends to the last row.
    if (!table.active() || table.recNo() == 0)
        return {};
    return {table.value(QStringLiteral("VDZ01")), table.recNo()};
}

void ReturnToRow(MemTable& table, const RowMark& mark)
{
    if (!table.active() || table.isEmpty())
        return;
    if (mark.id.isNull()) {
        table.last();
        return;
    }
    // When the id is not found, the old position is clamped to the new row count: recNo 7 in a
    // list now of 5 rows lands on row 5.
    if (!table.locate(QStringLiteral("VDZ01"), mark.id))
        table.moveTo(std::clamp(mark.recNo, 1, table.recordCount()));
}

} // namespace cv::modules::medication
