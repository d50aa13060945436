/*
 * Implements the module form's life on top of the base form. The destructor leaves the case
 * package and deletes the widgets while the deque of tables still exists. The pending-edit helpers
 * walk every DataGrid below the form and every table to post, cancel or detect unsaved work, and
 * reject goes through ConfirmDiscard. showEvent counts nested shows so that FormShow runs once per
 * show the program starts, and hideEvent rearms it. Creation, first show and closing are logged to
 * the host through writeFormLog, whose failures go to ReportHostRefusal. SetCommandId looks up the
 * command's icon through the host's settings and TCvRes.
 */
#include "TCvForm.h"

#include "HandlerGuard.h"
#include "TCvRes.h"
#include "TMsgBoxEx.h"

#include "platform/abi/Exception.h"
#include "platform/widgets/DataGrid.h"

#include "shell/TCasePackage.h"
#include "shell/TCvApplication.h"

#include <corvelian/Protocol.h>

#include <QShowEvent>

#include <utility>

namespace cv::ui {

TCvForm::TCvForm(QWidget* parent) : TCvBaseForm(parent) {}

// The widgets go before the tables they are bound to; the form's handlers on
// the tables are gone already.
TCvForm::~TCvForm()
{
    // The case package is told before anything of the form is torn down.
    if (shell::TCasePackage* package = shell::CasePackage())
        package->RemoveOpenForm(this);
    // Table handlers are emptied before any child widget is deleted, so a widget's teardown that
    // touches a table cannot reach them.
    for (MemTable& table : m_tables)
        table.events() = {};
    // Direct children are deleted here because QObject's own destructor would delete them only
    // after m_tables is destroyed at the end of this destructor. Deleting a parent also deletes
    // its own children.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
}

MemTable& TCvForm::NewTable()
{
    // A deque keeps the address of every earlier table valid when a new one is appended, so
    // returned references stay usable.
    return m_tables.emplace_back();
}

// ---------------------------------------------------------------- pending edits

namespace {

const QString kDiscardQuestion = QStringLiteral("数据已修改，是否放弃修改？");

bool inEdit(const MemTable& table)
{
    return table.state() == MemTable::State::Edit || table.state() == MemTable::State::Insert;
}

} // namespace

bool TCvForm::PostPendingEdits()
{
    // Grids hand in their open cell editors first, so a typed value reaches its table before the
    // tables are checked. findChildren searches the whole widget tree, not only direct children.
    for (widgets::DataGrid* grid : findChildren<widgets::DataGrid*>())
        if (!grid->postPending())
            return false;
    for (MemTable& table : m_tables) {
        if (!inEdit(table))
            continue;
        try {
            // The first table that refuses its open row stops the loop. The error is shown, and
            // later tables stay in edit.
            table.checkBrowseMode();
        } catch (...) {
            ShowHandlerError(this, ErrorText(std::current_exception()));
            return false;
        }
    }
    return true;
}

void TCvForm::CancelPendingEdits()
{
    for (widgets::DataGrid* grid : findChildren<widgets::DataGrid*>())
        grid->discardEditor();
    // Only tables in Edit or Insert drop their open row; tables in any other state are left alone.
    for (MemTable& table : m_tables)
        if (inEdit(table))
            table.cancel();
}

void TCvForm::MarkTablesSaved()
{
    for (MemTable& table : m_tables)
        table.clearChanges();
}

bool TCvForm::HasUnsavedChanges() const
{
    for (const MemTable& table : m_tables)
        if (table.hasChanges() || (inEdit(table) && table.modified()))
            return true;
    // Text typed in a cell but not yet handed to its table counts too.
    for (const widgets::DataGrid* grid : findChildren<widgets::DataGrid*>())
        if (grid->editorModified())
            return true;
    return false;
}

bool TCvForm::ConfirmDiscard()
{
    // The question is asked only when something is unsaved, and any answer but Yes returns before
    // anything is cancelled. With nothing unsaved, the open edits are still cancelled.
    if (HasUnsavedChanges() &&
        ShowMsgBox(kDiscardQuestion, msgbox::YesNo | msgbox::IconQuestion) != msgbox::AnswerYes)
        return false;
    CancelPendingEdits();
    return true;
}

void TCvForm::reject()
{
    // Without confirmation the base reject is never reached, so the window stays open.
    if (ConfirmDiscard())
        TCvBaseForm::reject();
}

// ---------------------------------------------------------------- showing

// Placing the form in the host hides and shows it again inside the first
// show: the loading runs once, when the outermost show is done.
void TCvForm::showEvent(QShowEvent* event)
{
    ++m_showDepth;
    TCvBaseForm::showEvent(event);
    --m_showDepth;
    // Trace: the outer show raises the depth to 1. A nested show inside its base handler raises it
    // to 2, drops back to 1 and returns here. Only the outer call, back at 0, goes on, and
    // spontaneous shows never load.
    if (m_showDepth > 0 || event->spontaneous() || m_showLoaded)
        return;
    // The flag is set before FormShow runs, so a show started from inside FormShow does not load
    // again.
    m_showLoaded = true;
    RunHandler(this, [this] { FormShow(); });
}

void TCvForm::hideEvent(QHideEvent* event)
{
    TCvBaseForm::hideEvent(event);
    // Only a program hide outside a nested show rearms loading.
    if (!event->spontaneous() && m_showDepth == 0)
        m_showLoaded = false;
}

void TCvForm::CompleteConstruction()
{
    // The base completion runs first, so owner, bar manager and font are in place before the
    // input-method name is applied and the creation is logged.
    TCvBaseForm::CompleteConstruction();
    if (shell::TCasePackage* package = shell::CasePackage())
        package->ApplyImeName(this);
    writeFormLog(QStringLiteral("创建窗体"));
}

// A log the host refuses is told to the user; the form goes on with its life.
void TCvForm::writeFormLog(const QString& title)
{
    try {
        if (auto* app = shell::TCvApplication::instance())
            app->WriteLog(corvelian::LogDetail, shell::FormClassName(this), title, windowTitle());
    } catch (...) {
        ReportHostRefusal(std::current_exception());
    }
}

void TCvForm::ReportHostRefusal(std::exception_ptr error) noexcept
{
    // exchange sets the flag and returns its old value. The first refusal is reported to the user,
    // and every later one is only logged.
    if (std::exchange(m_hostRefusalShown, true))
        LogHandlerError(this, error);
    else
        ReportHandlerError(this, error);
}

void TCvForm::SetCommandId(int id)
{
    // Setting the same id again does nothing, not even CommandIdChanged.
    if (id == m_commandId)
        return;
    m_commandId = id;
    // first only receives a setting that is then discarded; the icon index is what is kept.
    int first = 0;
    if (auto* app = shell::TCvApplication::instance(); app && app->LibraryBound())
        app->GetProgramSetting(id, first, m_iconIndex);
    // An index of 0 or below leaves the window icon and m_commandIcon as they were.
    if (m_iconIndex > 0) {
        if (TCvRes* resources = TCvRes::instance()) {
            QIcon icon;
            // Icons are loaded at 16 pixels; a failed or null load keeps the previous icon.
            if (resources->LoadIcon(icon, m_iconIndex, 16) && !icon.isNull()) {
                m_commandIcon = icon;
                setWindowIcon(icon);
            }
        }
    }
    CommandIdChanged();
}

corvelian::CvHandle TCvForm::IconHandle() const
{
    // The handle is the member's address, so it stays the same for the form's life even when the
    // icon is replaced.
    return m_commandIcon.isNull() ? 0 : corvelian::CvHandle(&m_commandIcon);
}

void TCvForm::SetCommandText(const QString&) {}

void TCvForm::GetResultText(QString&) {}

QString TCvForm::ScriptByNumber(int number)
{
    auto* app = shell::TCvApplication::instance();
    return app ? app->GetScript(number) : QString();
}

bool TCvForm::IsShowingModal() const
{
    return isModal() || windowModality() != Qt::NonModal;
}

void TCvForm::FirstShow()
{
    TCvBaseForm::FirstShow();
    writeFormLog(QStringLiteral("显示窗体"));
}

void TCvForm::done(int result)
{
    // The entry is written before the base done closes the window, while its title is still there.
    writeFormLog(QStringLiteral("关闭窗体"));
    // Modal forms are not marked here; a non-modal one is marked so that Qt deletes it once done
    // closes it.
    if (!IsShowingModal())
        setAttribute(Qt::WA_DeleteOnClose);
    TCvBaseForm::done(result);
}

} // namespace cv::ui
