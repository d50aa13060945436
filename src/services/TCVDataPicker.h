// The host's common search window: obtained once, filled with settings and
// two value lists, shown for a host script; the picked record's fields are
// read by name afterwards.
#pragma once

#include "platform/abi/ComPtr.h"
#include "platform/text/Format.h"

#include <corvelian/Interfaces.h>

#include <QString>
#include <QVariant>

#include <vector>

class QObject;

namespace cv::services {

// What one showing of the search window asks for, set by name at the call.
struct SearchRequest {
    using Values = std::vector<text::FormatArg>;

    // The editor the search is for: a control publishing a TCVEditStyle as
    // "Style" shows the search style meanwhile; its top-level window owns
    // the search window (none for objects that are not widgets).
    QObject* control = nullptr;
    int script = 0; // the host's search definition
    QString searchText;
    int options = 1;
    QString keyText; // setting 8
    Values firstValues;
    Values secondValues;
    QVariant initialValue; // setting 6, with options 2
    QString text;          // setting 4
};

class TCVDataPicker {
public:
    using Values = SearchRequest::Values;

    // ownRequest: ask for the service by interface name with flags 1 (the
    // module's own search window); otherwise take the facade's picker.
    explicit TCVDataPicker(bool ownRequest) : m_ownRequest(ownRequest) {}
    TCVDataPicker(const TCVDataPicker&) = delete;
    TCVDataPicker& operator=(const TCVDataPicker&) = delete;

    // The service is requested once, even when that request fails. Without a
    // service every use tells the user "公共检索窗口启动失败." and ends the
    // action with SilentAbort.
    void EnsurePicker();
    // Empties settings 2, 4 and 8 and both value lists; setting 7 := "1".
    void Reset();
    // Shows the search window; true when the user picked a record.
    bool Execute(const SearchRequest& request);
    // A field of the record picked by the last Execute; raises
    // "字段名[name]不存在." when it has none of that name.
    ComPtr<corvelian::ICVField> PickedField(const QString& fieldName);
    // The picked field read as text or as integer.
    QString PickedString(const QString& fieldName);
    int PickedInteger(const QString& fieldName);

    bool Obtained() const { return m_obtained; }

private:
    corvelian::ICVDataPicker& picker();
    void SetSetting(int number, const QString& text);
    void FillValues(bool first, const Values& values);
    ComPtr<corvelian::ICVParams> ValueList(bool first);

    bool m_ownRequest;
    bool m_obtained = false;
    ComPtr<corvelian::ICVDataPicker> m_picker;
};

// The module's picker, from lifecycle stage 0 to stage 1; raises outside.
TCVDataPicker& DataPicker();

} // namespace cv::services
