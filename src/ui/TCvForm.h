// The module form: logs its creation, first show and closing to the host,
// takes the host's input-method name, remembers the command that opened it,
// and frees itself when a non-modal instance is closed.
#pragma once

#include "TCvBaseForm.h"

#include "shell/ModuleForm.h"

#include "platform/memtable/MemTable.h"

#include <corvelian/Types.h>

#include <QIcon>

#include <deque>
#include <exception>

namespace cv::ui {

class TCvForm : public TCvBaseForm, public shell::ModuleForm {
    Q_OBJECT
public:
    explicit TCvForm(QWidget* parent = nullptr);
    ~TCvForm() override;

    int CommandId() const { return m_commandId; }
    int IconIndex() const { return m_iconIndex; }
    // The command's icon as the host's notices carry it: the address of the
    // form's QIcon, valid while the form lives (host and module share one Qt);
    // 0 when the command has no icon of its own.
    corvelian::CvHandle IconHandle() const;

    void SetCommandId(int id) override;
    void SetCommandText(const QString& text) override;
    void GetResultText(QString& text) override;
    bool IsDialogForm() const override { return false; }

    // The host's script of that number; empty without a system library.
    static QString ScriptByNumber(int number);

    // Showing modally (a dialog's exec, or a modal window).
    bool IsShowingModal() const;

    // Unsaved work of the form: rows of its tables inserted, changed or
    // deleted since they were loaded, or a row still in edit.
    virtual bool HasUnsavedChanges() const;
    // True when nothing unsaved would be lost, or the user chose to drop it
    // ("数据已修改，是否放弃修改？"); the open edits are dropped then. False
    // keeps everything as it was.
    bool ConfirmDiscard();
    bool QueryDiscard() override { return ConfirmDiscard(); }

    // Closing without OK (关闭, the window's close button, Escape) asks before
    // unsaved work is lost.
    void reject() override;

protected:
    // A table of the form. The form's tables live until every widget of the
    // form is gone, so no widget bound to a table outlives it.
    MemTable& NewTable();
    // Hands in the open editor of every grid and field editor of the form and
    // posts the rows; every handler that reads or replaces the form's tables
    // calls it first. A new row nobody typed into is dropped. False when a
    // table refused a row (the user has been told; the editor stays).
    bool PostPendingEdits();
    // Drops what is in edit and in the cell editors, without asking.
    void CancelPendingEdits();
    // The tables' rows are what the database holds again (after a save).
    void MarkTablesSaved();

    // The form's loading for a show: runs once each time the form is shown
    // after the program hid it (the first show included, after FirstShow),
    // never when the window system restores it.
    virtual void FormShow() {}
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    // Called by forms as the last step of their most derived constructor,
    // once their components exist: the base form's completion, the host's
    // input-method name on every component, and the creation log entry.
    void CompleteConstruction();

    virtual void CommandIdChanged() {}

    void FirstShow() override;
    // Every close ends here (close() rejects); a non-modal form frees itself.
    void done(int result) override;
    void writeFormLog(const QString& title);
    // A host call of the form's own (a notice, a log entry) that failed. The
    // user is told once per form and the host log gets every one: a box
    // activates the form again, and a refusing host must not make that a loop.
    void ReportHostRefusal(std::exception_ptr error) noexcept;

private:
    std::deque<MemTable> m_tables; // stable addresses; destroyed after the widgets
    int m_showDepth = 0;
    bool m_showLoaded = false; // FormShow ran for the current show
    bool m_hostRefusalShown = false;
    int m_commandId = 0;
    int m_iconIndex = 0;
    QIcon m_commandIcon;
};

} // namespace cv::ui
