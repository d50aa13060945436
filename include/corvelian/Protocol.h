// The numbers of the host protocol, one name each, shared by module and host:
// Execute codes and their results, how a command's form is shown, the
// settings the host announces as changed, form notices, progress kinds and
// the levels of the host log. Plain C++, no Qt.
#pragma once

#include <cstdint>

namespace corvelian {

// ICVExtention::Execute codes. A positive code opens the command of that id;
// codes not named here are not handled (result NotHandled).
enum class ExecuteCode : std::int32_t {
    Default = 0,           // the extension's default action
    FormList = -1,         // the command list as XML
    ApplySettings = -2,    // param: the SettingKind that changed
    OpenFormList = -3,     // the open forms as XML
    ReservedQuery = -5,    // a query the contract gives no meaning; answered Nothing
    QueryClose = -7,       // may the module close?
    ReservedNotice = -8,   // a notice the contract gives no meaning; acknowledged Done
    PackageId = -10,       // text := the package id in decimal
    CheckHostVersion = -11 // Done when the host's version is supported
};

// ICVExtention::Execute codes of the host package "CV.System".
enum class SystemPackageCode : std::int32_t {
    RunScript = 23 // param: the script's id; text: the request, then the answer
};

// What Execute answers in its result.
enum ExecuteResult : std::int32_t {
    ResultNothing = 0,    // nothing done, nothing to report
    ResultDone = 1,       // done (or confirmed)
    ResultNotHandled = 2, // not handled, or a modal form closed without confirmation
    ResultFailed = 3      // failed; the extension's last error says why
};

// The param of a command's Execute: how its form is shown.
enum ShowMode : std::int32_t {
    ShowNormal = 0,  // non-modal, inside the host
    ShowModal = 1,   // modal; the form's result text comes back in the text
    ShowDetached = 2 // non-modal in a window of its own where the host works that way
};

// ICvConfigInfo::FormMode: how the host places module forms.
enum FormMode : std::int32_t {
    FormModeEmbedded = 0,   // inside the host's client window
    FormModeDetachable = 1, // as FormModeEmbedded, and ShowDetached opens a window of its own
    FormModeUnplaced = 2    // the host leaves module forms where they are
};

// The param of ExecuteCode::ApplySettings.
enum SettingKind : std::int32_t {
    SettingAll = 0, // 0 or less: fonts, look and feel and kind 3
    SettingFonts = 1,
    SettingLookAndFeel = 2,
    SettingReserved3 = 3, // announced with the others; nothing to apply
    SettingImeName = 9,
    SettingReconnect = 10 // the database connection was renewed
};

// ICVFormInfo::Kind of ICvApplication::NotifyForm.
enum FormNotice : std::int32_t { FormShown = 0, FormActivated = 1, FormClosed = 2 };

// The kind of ICvApplication::ShowProgress.
enum ProgressKind : std::int32_t { ProgressShow = 1, ProgressHide = 2, ProgressConnectionLost = 4 };

// Levels of the host log (ICVLibrary::WriteLog).
enum LogLevel : std::int32_t {
    LogDetail = 0,      // statement scripts, forms created, shown and closed, traces
    LogTermination = 2, // the module or the facade shutting down
    LogStatement = 4,   // each statement before it runs
    LogFailure = 5,     // failed statements and script formatting
    LogMessageBox = 7   // every message box shown
};

} // namespace corvelian
