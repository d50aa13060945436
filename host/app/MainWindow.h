// The reference host's main window: the module's commands in a menu, their
// forms inside the client area, the open-window list, a settings dialog, and
// the module's close query before the window closes.
#pragma once

#include "HostRuntime.h"
#include "VisitDialog.h"

#include <QMainWindow>
#include <QTabBar>

#include <functional>
#include <optional>

class QLabel;

namespace cv::host {

// The client area module forms are re-parented into: each arriving form
// becomes a page with a tab showing its caption. Pages lie on top of each
// other like the child windows of the real host's client area: choosing a
// tab raises its form, and a form is never hidden on behalf of another (a
// form reloads its lists whenever it is shown again).
class ClientArea : public QWidget {
    Q_OBJECT
public:
    explicit ClientArea(QWidget* parent = nullptr);
    ~ClientArea() override;

    // The form of the current tab; null when there is none.
    QWidget* currentForm() const;

protected:
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void adopt(QWidget* form);
    void removePage(QObject* form);
    void showPage(int index);
    QWidget* pageAt(int index) const;

    QTabBar* m_tabs;
    QWidget* m_pages;
};

struct CommandEntry {
    int id = 0;
    QString formClass;
    QString caption;
};

// The commands of a "FormList" document.
std::vector<CommandEntry> parseFormList(const QString& xml);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(HostRuntime& runtime);

    // The host's handles; set before the module is loaded.
    void publishHandles();
    // Fills the command menu from the module's list (code -1).
    void loadCommands();
    const std::vector<CommandEntry>& commands() const { return m_commands; }
    // Opens a command; command 1 gets the chosen visit as its launch text.
    void openCommand(int id);
    QString commandText(int id) const;
    ClientArea* clientArea() const { return m_client; }

    // The patient context: the visit chosen in "病人 → 选择就诊…".
    const std::optional<Visit>& visit() const { return m_visit; }
    void setVisit(std::optional<Visit> visit);
    void chooseVisit();
    // Runs the built visit dialog instead of its exec() (tests); answers a
    // QDialog::DialogCode.
    std::function<int(VisitDialog&)> visitChooser;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void fillWindowMenu();
    void showSettings();
    void showMessageFromModule(const MessageRequest& request, int& answer);

    HostRuntime& m_runtime;
    ClientArea* m_client;
    QMenu* m_commandMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QLabel* m_patientLabel = nullptr;
    std::vector<CommandEntry> m_commands;
    std::optional<Visit> m_visit;
};

} // namespace cv::host
