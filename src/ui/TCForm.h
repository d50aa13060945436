// The child form that lives inside the host's main window: the three
// command forms derive from it.
#pragma once

#include "TCvForm.h"

#include <corvelian/Types.h>

namespace cv::ui {

class TCForm : public TCvForm {
    Q_OBJECT
public:
    explicit TCForm(QWidget* parent = nullptr);
    ~TCForm() override;

    // The handle the host knows the form by: its window once it is placed
    // in the host (embedding replaces the window the form was created with).
    corvelian::CvHandle HostHandle();

protected:
    void FirstShow() override;
    void done(int result) override;
    void changeEvent(QEvent* event) override;
    void customEvent(QEvent* event) override;

    // The window-system commands the host and the package send.
    void SystemCommand(int command);

private:
    void EmbedInHost();
    bool HostPlacesForms() const;
    void NotifyHost(int kind);
    // An embedded form gets no window activation: focus entering it is its activation.
    void FocusChanged(QWidget* from, QWidget* to);
    void Activated();
    void ActivateHostMainWindow();

    QMetaObject::Connection m_focusConnection;
};

} // namespace cv::ui
