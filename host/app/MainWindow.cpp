/*
 * Shows the host's main window: ClientArea turns every non-window widget the module parents to it
 * into a tabbed page, and MainWindow drives the module only through runtime.execute. The command
 * menu comes from the module's form list filtered by grants; the window menu asks for open forms
 * each time it shows; the settings dialog writes the host config and then asks the module to apply
 * it; closing asks the module first and releases it before the window goes. A chosen visit
 * supplies launch text for command 1, and module message requests become modal message boxes.
 * publishHandles must run once the window can have native handles.
 */
#include "MainWindow.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpinBox>
#include <QStackedLayout>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include "platform/abi/Exception.h"

#include <corvelian/Protocol.h>

namespace cv::host {

using namespace corvelian;

// --- ClientArea ---------------------------------------------------------------------

ClientArea::ClientArea(QWidget* parent)
    : QWidget(parent), m_tabs(new QTabBar(this)), m_pages(new QWidget(this))
{
    setObjectName(QStringLiteral("ClientWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pages, 1);
    m_tabs->setDocumentMode(true);
    m_tabs->setExpanding(false);
    // Filtering the pages widget lets every form be resized with it.
    m_pages->installEventFilter(this);
    connect(m_tabs, &QTabBar::currentChanged, this, &ClientArea::showPage);
}

// Forms still open go with the client area; their tabs need no tending then.
ClientArea::~ClientArea()
{
    // Forms are destroyed after this body; without disconnecting, their destroyed signals would
    // reach removePage on a client area already being torn down.
    for (QObject* form : m_pages->children())
        disconnect(form, nullptr, this, nullptr);
}

void ClientArea::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // ChildPolished comes once the child is set up, so its window title is already known for the
    // tab.
    if (event->type() != QEvent::ChildPolished)
        return;
    auto* widget = qobject_cast<QWidget*>(event->child());
    // A widget handed to the client area itself is moved under m_pages by adopt, so it is not seen
    // here again.
    if (widget && widget != m_tabs && widget != m_pages && !widget->isWindow())
        adopt(widget);
}

void ClientArea::adopt(QWidget* form)
{
    // Reparenting hides the widget, which is why show() is called again below.
    form->setParent(m_pages);
    const int page = m_tabs->addTab(form->windowTitle());
    m_tabs->setTabData(page, QVariant::fromValue<QObject*>(form));
    // A page follows the client area's size, whatever state it had as a window.
    form->setWindowState(Qt::WindowNoState);
    form->setMinimumSize(0, 0);
    form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    form->setGeometry(m_pages->rect());
    form->installEventFilter(this);
    // A form that closes and is deleted takes its tab with it.
    connect(form, &QObject::destroyed, this, &ClientArea::removePage);
    form->show();
    // The new page becomes the current tab, which runs showPage for it as well.
    m_tabs->setCurrentIndex(page);
    form->raise();
}

QWidget* ClientArea::pageAt(int index) const
{
    // A tab whose form is gone or not a widget gives nullptr.
    return qobject_cast<QWidget*>(m_tabs->tabData(index).value<QObject*>());
}

QWidget* ClientArea::currentForm() const
{
    return m_tabs->currentIndex() < 0 ? nullptr : pageAt(m_tabs->currentIndex());
}

void ClientArea::showPage(int index)
{
    QWidget* form = index < 0 ? nullptr : pageAt(index);
    if (!form)
        return;
    form->show(); // a form that hid itself (minimized) comes back
    form->raise();
}

bool ClientArea::eventFilter(QObject* watched, QEvent* event)
{
    // Every page takes the full rect of m_pages whenever that rect changes.
    if (watched == m_pages && event->type() == QEvent::Resize) {
        for (int i = 0; i < m_tabs->count(); ++i)
            if (QWidget* form = pageAt(i))
                form->setGeometry(m_pages->rect());
    } else if (event->type() == QEvent::ZOrderChange && watched != m_pages) {
        // A form brought to the front by the module takes its tab along.
        const QObjectList& children = m_pages->children();
        // Raising a widget puts it last among its parent's children, so the last child is the form
        // on top; a form that only sank is ignored.
        if (!children.isEmpty() && children.last() == watched)
            for (int i = 0; i < m_tabs->count(); ++i)
                if (pageAt(i) == watched && m_tabs->currentIndex() != i)
                    m_tabs->setCurrentIndex(i);
    }
    return QWidget::eventFilter(watched, event);
}

void ClientArea::removePage(QObject* form)
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        // Only the pointer is compared, since the form is being destroyed when this runs.
        if (m_tabs->tabData(i).value<QObject*>() == form) {
            m_tabs->removeTab(i);
            return;
        }
    }
}

// --- form list ------------------------------------------------------------------------

std::vector<CommandEntry> parseFormList(const QString& xml)
{
    std::vector<CommandEntry> commands;
    QXmlStreamReader reader(xml);
    // readNextStartElement enters FormList, whose children are read next; each Item is read from
    // its attributes and skipped, and any other element is skipped whole. Example: <FormList><Item
    // ID="3" FormClass="F" Caption="C"/></FormList> gives {3, "F", "C"}; a missing ID gives 0, and
    // malformed XML ends the list at what was read.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("FormList"))
            continue;
        if (reader.name() == QLatin1String("Item")) {
            const auto attributes = reader.attributes();
            commands.push_back({attributes.value(QLatin1String("ID")).toInt(),
                                attributes.value(QLatin1String("FormClass")).toString(),
                                attributes.value(QLatin1String("Caption")).toString()});
        }
        reader.skipCurrentElement();
    }
    return commands;
}

// --- MainWindow -------------------------------------------------------------------------

MainWindow::MainWindow(HostRuntime& runtime) : m_runtime(runtime), m_client(new ClientArea(this))
{
    setObjectName(QStringLiteral("CorvelianMainWindow"));
    setWindowTitle(runtime.host().config().title);
    setCentralWidget(m_client);
    resize(1200, 780);
    buildMenus();
    auto* user = new QLabel(QStringLiteral("用户：%1").arg(runtime.host().config().userName));
    user->setObjectName(QStringLiteral("userLabel"));
    m_patientLabel = new QLabel(this);
    m_patientLabel->setObjectName(QStringLiteral("patientLabel"));
    statusBar()->addWidget(user);
    statusBar()->addWidget(m_patientLabel, 1);
    setVisit(std::nullopt);
    // Every module message is shown modally and answered with 1.
    runtime.host().state().messageHandler = [this](const MessageRequest& request) {
        int answer = 1;
        showMessageFromModule(request, answer);
        return answer;
    };
}

void MainWindow::publishHandles()
{
    HostConfig& config = m_runtime.host().config();
    // winId() creates the native window if there is none yet; the application handle is the main
    // window's.
    config.mainWindow = corvelian::CvHandle(winId());
    config.clientWindow = corvelian::CvHandle(m_client->winId());
    config.applicationHandle = config.mainWindow;
}

void MainWindow::buildMenus()
{
    m_commandMenu = menuBar()->addMenu(QStringLiteral("命令(&C)"));
    QMenu* patient = menuBar()->addMenu(QStringLiteral("病人(&P)"));
    patient->setObjectName(QStringLiteral("patientMenu"));
    patient->addAction(QStringLiteral("选择就诊…"), this, &MainWindow::chooseVisit)
        ->setObjectName(QStringLiteral("chooseVisit"));
    patient->addAction(QStringLiteral("清除病人"), this, [this] { setVisit(std::nullopt); })
        ->setObjectName(QStringLiteral("clearVisit"));
    m_windowMenu = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainWindow::fillWindowMenu);
    QMenu* settings = menuBar()->addMenu(QStringLiteral("系统(&S)"));
    settings->addAction(QStringLiteral("界面设置..."), this, &MainWindow::showSettings);
    settings->addSeparator();
    settings->addAction(QStringLiteral("退出(&X)"), this, &QWidget::close);
}

void MainWindow::loadCommands()
{
    m_commandMenu->clear();
    const HostRuntime::ExecResult list =
        m_runtime.execute({int(ExecuteCode::FormList), 0, QString()});
    m_commands.clear();
    // The menu lists what the signed-in user may open.
    if (list.result == ResultDone)
        for (const CommandEntry& command : parseFormList(list.text))
            if (command.formClass == QLatin1String("Separator") ||
                m_runtime.commandGranted(command.id))
                m_commands.push_back(command);
    for (const CommandEntry& command : m_commands) {
        if (command.formClass == QLatin1String("Separator")) {
            m_commandMenu->addSeparator();
            continue;
        }
        QAction* action = m_commandMenu->addAction(command.caption);
        action->setObjectName(QStringLiteral("command%1").arg(command.id));
        connect(action, &QAction::triggered, this, [this, id = command.id] { openCommand(id); });
    }
    // An empty menu shows one disabled entry with the module's last error, so the reason is
    // visible.
    if (m_commands.empty())
        m_commandMenu
            ->addAction(QStringLiteral("（模块未提供命令：%1）").arg(m_runtime.lastError()))
            ->setEnabled(false);
}

QString MainWindow::commandText(int id) const
{
    // Only command 1 gets launch text, and only with a chosen visit; every other command gets
    // empty text.
    return id == 1 && m_visit ? m_visit->launchText() : QString();
}

void MainWindow::setVisit(std::optional<Visit> visit)
{
    m_visit = std::move(visit);
    m_patientLabel->setText(m_visit ? QStringLiteral("病人：") + m_visit->description()
                                    : QStringLiteral("病人：（未选择，用药申请以审批方式打开）"));
}

void MainWindow::chooseVisit()
{
    std::vector<Visit> visits;
    try {
        // A failure to read visits is shown and leaves the current visit as it was.
        visits = loadVisits(m_runtime.database());
    } catch (const Exception& e) {
        QMessageBox::warning(this, windowTitle(), e.message());
        return;
    }
    VisitDialog dialog(std::move(visits), this);
    // When visitChooser is set it answers the dialog in place of exec().
    const int answer = visitChooser ? visitChooser(dialog) : dialog.exec();
    if (answer == QDialog::Accepted)
        if (std::optional<Visit> chosen = dialog.currentVisit())
            setVisit(chosen);
}

void MainWindow::openCommand(int id)
{
    // Failure is shown both when the module reports Failed and when the call's status is not
    // CV_OK, as with a refused command.
    const HostRuntime::ExecResult r = m_runtime.execute({id, ShowNormal, commandText(id)});
    if (r.result == ResultFailed || r.status != corvelian::CV_OK)
        QMessageBox::warning(this, windowTitle(),
                             r.lastError.isEmpty() ? QStringLiteral("命令执行失败。")
                                                   : r.lastError);
}

void MainWindow::fillWindowMenu()
{
    // The list is asked for on each showing; its entries are disabled, so they only list the open
    // forms.
    m_windowMenu->clear();
    const HostRuntime::ExecResult list =
        m_runtime.execute({int(ExecuteCode::OpenFormList), 0, QString()});
    const auto forms =
        list.result == ResultDone ? parseFormList(list.text) : std::vector<CommandEntry>{};
    if (forms.empty())
        m_windowMenu->addAction(QStringLiteral("（没有打开的窗口）"))->setEnabled(false);
    for (const CommandEntry& form : forms)
        m_windowMenu->addAction(form.caption)->setEnabled(false);
}

void MainWindow::showSettings()
{
    HostConfig& config = m_runtime.host().config();
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("界面设置"));
    auto* form = new QFormLayout(&dialog);
    auto* font = new QFontComboBox(&dialog);
    font->setCurrentFont(QFont(config.fontName));
    auto* size = new QSpinBox(&dialog);
    size->setRange(6, 30);
    size->setValue(config.fontSize);
    auto* look = new QComboBox(&dialog);
    look->addItems({QStringLiteral("平面"), QStringLiteral("Office 2003"), QStringLiteral("标准"),
                    QStringLiteral("超平面")});
    // The item order of these two combo boxes must match the numbering of lookAndFeel and
    // colorScheme, since the indices are stored as they are.
    look->setCurrentIndex(config.lookAndFeel);
    auto* scheme = new QComboBox(&dialog);
    scheme->addItems({QStringLiteral("蓝色"), QStringLiteral("橄榄绿"), QStringLiteral("银色"),
                      QStringLiteral("经典"), QStringLiteral("系统")});
    scheme->setCurrentIndex(config.colorScheme);
    form->addRow(QStringLiteral("字体"), font);
    form->addRow(QStringLiteral("字号"), size);
    form->addRow(QStringLiteral("外观"), look);
    form->addRow(QStringLiteral("配色方案"), scheme);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    config.fontName = font->currentFont().family();
    config.fontSize = size->value();
    // Accepting marks the host font as in use, even if the font was not changed.
    config.useHostFont = true;
    config.lookAndFeel = look->currentIndex();
    config.colorScheme = scheme->currentIndex();
    // The config is written before the module is told to apply it; the module's answer is not
    // checked.
    m_runtime.execute({int(ExecuteCode::ApplySettings), SettingAll, QString()});
}

void MainWindow::showMessageFromModule(const MessageRequest& request, int& answer)
{
    // The critical icon is chosen when the flags have the 16 bit set, otherwise the information
    // icon.
    const auto icon = (request.flags & 16) ? QMessageBox::Critical : QMessageBox::Information;
    QMessageBox box(icon, request.caption, request.text, QMessageBox::Ok, this);
    box.setAccessibleName(request.text);
    box.setAccessibleDescription(request.caption);
    box.exec();
    // The answer is 1 whatever the box returns.
    answer = 1;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    const HostRuntime::ExecResult query =
        m_runtime.execute({int(ExecuteCode::QueryClose), 0, QString()});
    // Only a Failed result keeps the window open; any other result, or a missing extension, lets
    // it close.
    if (query.result == ResultFailed) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("模块还有对话框未关闭。"));
        event->ignore();
        return;
    }
    // The module is released while the window and its forms still exist, so it can close its forms
    // first.
    m_runtime.releaseModule();
    event->accept();
}

} // namespace cv::host
