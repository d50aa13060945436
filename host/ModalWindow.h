// A modal window of the host over a window it does not own (a module's form,
// whatever window is active): that window may go while the modal loop runs,
// and a window deletes its children with it. So the modal window lives on the
// heap, goes with its owner if it must, and is read afterwards only when it
// is still there.
#pragma once

#include <QDialog>
#include <QPointer>

#include <utility>

namespace cv::host {

template <class Dialog> class ModalWindow {
public:
    template <class... Args>
    explicit ModalWindow(Args&&... args) : m_dialog(new Dialog(std::forward<Args>(args)...))
    {
    }
    ~ModalWindow() { delete m_dialog.data(); }
    ModalWindow(const ModalWindow&) = delete;
    ModalWindow& operator=(const ModalWindow&) = delete;

    Dialog& operator*() const { return *m_dialog; }
    Dialog* operator->() const { return m_dialog.data(); }
    // False once the window went with its owner.
    bool alive() const { return !m_dialog.isNull(); }

    // Runs `run` (the dialog's exec() or a test's stand-in for it) and
    // answers its result; Rejected when the window went meanwhile.
    template <class Run> int exec(Run&& run)
    {
        const int answer = std::forward<Run>(run)(*m_dialog);
        return alive() ? answer : int(QDialog::Rejected);
    }
    int exec()
    {
        return exec([](Dialog& dialog) { return dialog.exec(); });
    }

private:
    QPointer<Dialog> m_dialog;
};

} // namespace cv::host
