/*
 * Drives the case package through the fixture's execute entry point. Negative codes ask for lists
 * or settings, and positive codes open the registered command forms. The default createPackage
 * registers the module's three command forms, while createPackage(false) starts with none, and
 * registerPlainForms fills that in with three PlainForm commands. Each test parses the XML answer
 * with pugixml, then checks the package's OpenForms list, the host's recorded form notices and
 * log, and the services' call trace. Looping tests reset the extension and recreate the
 * TCvApplication singleton before each package, so no state carries over between cases.
 */
#include "common/PackageFixture.h"

#include "shell/ModuleForm.h"
#include "ui/TCForm.h"

#include <QSignalSpy>
#include <QTest>

#include <pugixml.hpp>

using namespace cv;
using namespace cv::shell;

namespace {

// Components as the forms' toolkit offers them: plain ones with an ImeName
// property, and grid-toolkit editors whose property object carries it.
class ImeEdit : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ImeName MEMBER imeName)
public:
    using QObject::QObject;
    // Declared as the ImeName property through MEMBER, so a property write by name lands directly
    // in this field; SettingsKinds reads it to see whether the package set the input method.
    QString imeName;
};

class TcxTextEdit : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* Properties READ properties)
public:
    // The ImeEdit is parented to the editor, so Qt frees it with the editor; it is the object the
    // Properties property hands out.
    explicit TcxTextEdit(QObject* parent) : QObject(parent), m_properties(new ImeEdit(this)) {}
    QObject* properties() const { return m_properties; }
    ImeEdit* m_properties;
};

// A command form that needs nothing of the host: what the package does with
// its forms, whatever the module's own command forms need to open.
class PlainForm : public ui::TCForm {
    Q_OBJECT
public:
    // The caption is set before CompleteConstruction, which every form in these tests calls last
    // in its constructor.
    explicit PlainForm(const QString& caption)
    {
        setWindowTitle(caption);
        CompleteConstruction();
    }
};

// Commands 1 to 3 open plain forms.
TCasePackage& registerPlainForms(TCasePackage& package)
{
    // For id 2, for example, the caption is 命令2 and the form class is PlainForm2; the lambda
    // captures the caption by value because the loop variable dies after each pass.
    for (int id : {1, 2, 3}) {
        const QString caption = QStringLiteral("命令%1").arg(id);
        package.RegisterForm(std::uint16_t(id),
                             FormClass{QStringLiteral("PlainForm%1").arg(id),
                                       [caption] { return new PlainForm(caption); }},
                             caption, true, QString());
    }
    // Returning the same reference lets a test wrap createPackage(false) in a single expression.
    return package;
}

pugi::xml_document parse(const QString& text)
{
    pugi::xml_document document;
    // EXPECT instead of ASSERT because ASSERT macros need a void function; a failed parse still
    // returns an empty document and puts the raw text in the failure message.
    EXPECT_TRUE(document.load_string(text.toStdString().c_str())) << text.toStdString();
    return document;
}

class PackageTest : public cv::test::PackageFixture {};

TEST_F(PackageTest, FormListNamesTheThreeCommands)
{
    createPackage();
    // Code -1 answers with the registered form list: result 1 and the XML text.
    const Answer a = execute(-1);
    ASSERT_EQ(a.result, 1);
    const auto document = parse(a.text);
    const pugi::xml_node root = document.child("FormList");
    EXPECT_STREQ(root.attribute("Ver").value(), "2.8");
    EXPECT_FALSE(QString::fromUtf8(root.attribute("Cmd").value()).isEmpty());
    // Item i is expected to carry ID i + 1, so these arrays follow command ids 1, 2, 3.
    const char* classes[] = {"Tfrm_DoctorMedicationApply", "TFrmOperationApproval",
                             "TfrmDoctorRxAudit"};
    const char* captions[] = {"医生用药申请管理", "围手术期审批管理", "药师处方审核管理"};
    int i = 0;
    for (const pugi::xml_node item : root.children("Item")) {
        // Guards the three-entry arrays against a fourth Item.
        ASSERT_LT(i, 3);
        EXPECT_EQ(item.attribute("ID").as_int(), i + 1);
        EXPECT_STREQ(item.attribute("FormClass").value(), classes[i]);
        EXPECT_STREQ(item.attribute("Caption").value(), captions[i]);
        // Items have no text here; the separator test shows the text comes from the last
        // RegisterForm argument.
        EXPECT_STREQ(item.text().get(), "");
        ++i;
    }
    EXPECT_EQ(i, 3);
}

TEST_F(PackageTest, EmptyRegistryAndSeparators)
{
    TCasePackage& package = createPackage(false);
    // An empty registry answers 0 with empty text, not with an empty FormList.
    EXPECT_EQ(execute(-1).result, 0);
    EXPECT_EQ(execute(-1).text, QString());

    package.RegisterForm(TCasePackage::kSeparatorId, FormClass{}, QStringLiteral("-"), false,
                         QStringLiteral("sep"));
    const Answer a = execute(-1);
    ASSERT_EQ(a.result, 1);
    const auto document = parse(a.text);
    const pugi::xml_node item = document.child("FormList").child("Item");
    // kSeparatorId is written as the unsigned 16-bit value 65535.
    EXPECT_STREQ(item.attribute("ID").value(), "65535");
    EXPECT_STREQ(item.attribute("FormClass").value(), "Separator");
    EXPECT_STREQ(item.text().get(), "sep");
}

TEST_F(PackageTest, FailedConstructionRegistersNothing)
{
    // With a host name the package does not accept, construction fails and even the module's own
    // forms stay unregistered.
    host.config().name = QStringLiteral("Other");
    createPackage();
    EXPECT_EQ(execute(-1).result, 0);
    EXPECT_EQ(execute(-1).text, QString());
}

TEST_F(PackageTest, OpeningACommandTwiceKeepsOneForm)
{
    TCasePackage& package = createPackage();
    // Code -3 lists the open forms; with none open it answers 0 and no text.
    EXPECT_EQ(execute(-3).result, 0);
    EXPECT_EQ(execute(-3).text, QString());

    EXPECT_EQ(execute(2).result, 1);
    ASSERT_EQ(package.OpenForms().size(), 1u);
    QWidget* form = package.OpenForms()[0];
    form->hide();
    // Running command 2 again reuses the hidden form instead of creating a second one.
    EXPECT_EQ(execute(2).result, 1);
    EXPECT_EQ(package.OpenForms().size(), 1u);
    QTRY_VERIFY(form->isVisible()); // the posted 3023 brings it back

    const Answer list = execute(-3);
    ASSERT_EQ(list.result, 1);
    const auto document = parse(list.text);
    const pugi::xml_node item = document.child("FormList").child("Item");
    // IDs in the open-form list count from 0 by position, so the form for command 2 shows ID 0,
    // and Handle is the form's window id.
    EXPECT_STREQ(item.attribute("ID").value(), "0");
    EXPECT_STREQ(item.attribute("FormClass").value(), "TFrmOperationApproval");
    EXPECT_STREQ(item.attribute("Caption").value(), "围手术期审批管理");
    EXPECT_STREQ(item.attribute("Visible").value(), "True");
    EXPECT_EQ(item.attribute("Handle").as_ullong(), quint64(form->winId()));
    // Unlike the registered list, which carries Ver and Cmd, this root has no attributes.
    EXPECT_TRUE(document.child("FormList").attributes().empty());
}

TEST_F(PackageTest, AnUnknownCommandFails)
{
    createPackage();
    // Id 9 was never registered, so execute returns 3 and lastError names the id.
    EXPECT_EQ(execute(9).result, 3);
    EXPECT_EQ(lastError(), QStringLiteral("命令(9)不存在或没有注册窗口"));
}

TEST_F(PackageTest, AClosedFormIsFreedAndLeavesTheList)
{
    TCasePackage& package = registerPlainForms(createPackage(false));
    execute(1);
    // QPointer clears itself when the widget is deleted; deletion after close happens later, so
    // QTRY_VERIFY spins the event loop until it does.
    QPointer<QWidget> form = package.OpenForms()[0].data();
    form->close();
    QTRY_VERIFY(form.isNull());
    EXPECT_TRUE(package.OpenForms().empty());
    // Closing removes the form from OpenForms and sends the host a notice whose kind is checked
    // here.
    EXPECT_EQ(host.state().formNotices.back().kind, 2);
}

TEST_F(PackageTest, FinalizeClosesEveryFormAndLogsWhatIsLeft)
{
    TCasePackage& package = registerPlainForms(createPackage(false));
    execute(1);
    execute(3);
    ASSERT_EQ(package.OpenForms().size(), 2u);
    host.state().formNotices.clear();
    // Resetting the extension releases the package, which closes both open forms and sends one
    // notice per form.
    extension.reset();

    ASSERT_EQ(host.state().formNotices.size(), 2u);
    for (const auto& notice : host.state().formNotices)
        EXPECT_EQ(notice.kind, 2);
    // The release writes a single log entry at level 0 under the core interface source.
    const auto entries = logWithTitle(QStringLiteral("释放接口"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, 0);
    EXPECT_EQ(entries[0].source, QStringLiteral("CaseCore核心接口"));
    EXPECT_EQ(entries[0].text, QStringLiteral("未释放的窗口："));
    // The release also detaches the database connection.
    EXPECT_TRUE(services->calls.contains(QStringLiteral("DetachConnection")));
}

TEST_F(PackageTest, InitializeConfiguresTheConnection)
{
    struct Case {
        const char* name;
        int mode;
        const char* timeout; // null: no setting
        const char* expected;
    };
    // Mode 1 uses the host's connection; mode 0 configures its own, taking the time-out from
    // .TimeOut, and both "abc" and a missing setting fall back to 30.
    const Case cases[] = {
        {"shared connection", 1, nullptr, "UseHostConnection|1"},
        {"own connection", 0, "45",
         "ConfigureConnection|Provider=SQLite;Data Source=\":memory:\"|45"},
        {"bad time-out", 0, "abc",
         "ConfigureConnection|Provider=SQLite;Data Source=\":memory:\"|30"},
        {"no time-out", 0, nullptr,
         "ConfigureConnection|Provider=SQLite;Data Source=\":memory:\"|30"},
    };
    for (const Case& c : cases) {
        // The package is released before the singleton is recreated, so no form outlives the
        // application object it was built against.
        extension.reset();
        TCvApplication::destroyInstance();
        TCvApplication::createInstance();
        host.config().connectionMode = c.mode;
        if (c.timeout)
            host.config().settings.insert(QStringLiteral(".TimeOut"), QString::fromUtf8(c.timeout));
        else
            host.config().settings.remove(QStringLiteral(".TimeOut"));
        createPackage();
        ASSERT_FALSE(services->calls.isEmpty()) << c.name;
        EXPECT_EQ(services->calls.first().toStdString(), c.expected) << c.name;
        // Whatever the mode, the last service call is ApplyDateTimeFormats.
        EXPECT_EQ(services->calls.last(), QStringLiteral("ApplyDateTimeFormats")) << c.name;
    }
}

TEST_F(PackageTest, SettingsKinds)
{
    host.config().fontName = QStringLiteral("宋体");
    host.config().fontSize = 11;
    host.config().lookAndFeel = 3;
    TCasePackage& package = registerPlainForms(createPackage(false));
    execute(1);
    QWidget* form = package.OpenForms()[0];
    // Both components are children of the open form, which is where the settings commands reach
    // them.
    auto* plain = new ImeEdit(form);
    auto* editor = new TcxTextEdit(form);

    services->calls.clear();
    // Settings kind 0 applies the host font (宋体, size 11) and lookAndFeel 3 as the edit button
    // style, and leaves the input method alone.
    EXPECT_EQ(execute(-2, 0).result, 1);
    EXPECT_EQ(services->calls, (QStringList{QStringLiteral("ApplyEditorFont|宋体|11"),
                                            QStringLiteral("SetEditButtonStyle|3")}));
    EXPECT_TRUE(plain->imeName.isEmpty());

    services->calls.clear();
    // Kind 9 makes no service calls and writes the IME name into the plain component and into the
    // editor's Properties object.
    EXPECT_EQ(execute(-2, 9).result, 1);
    EXPECT_TRUE(services->calls.isEmpty());
    EXPECT_EQ(plain->imeName, QStringLiteral("中文输入法"));
    EXPECT_EQ(editor->m_properties->imeName, QStringLiteral("中文输入法"));

    // The call trace is not cleared first because kind 9 left it empty, so Reconnect is kind 10's
    // only call.
    EXPECT_EQ(execute(-2, 10).result, 1);
    EXPECT_EQ(services->calls, QStringList{QStringLiteral("Reconnect")});
}

TEST_F(PackageTest, ModeTwoLeavesTheFormOutsideTheHost)
{
    QWidget client;
    client.show();
    // The fixture's host gets this widget's window handle as its client window, where embedded
    // forms go.
    host.config().clientWindow = corvelian::CvHandle(client.winId());
    struct Case {
        int formMode;
        bool embedded;
    };
    // Form mode 1 should embed the form in the client widget, and mode 2 should leave it outside.
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        extension.reset();
        QApplication::processEvents();
        TCvApplication::destroyInstance();
        TCvApplication::createInstance();
        host.config().formMode = c.formMode;
        host.state().formNotices.clear();
        TCasePackage& package = createPackage();
        // Command 3 opens the form captioned 药师处方审核管理, which the first notice must name.
        execute(3, 2);
        QWidget* form = package.OpenForms()[0];
        QTRY_VERIFY(form->isVisible());
        EXPECT_EQ(form->parentWidget() == &client, c.embedded) << c.formMode;
        ASSERT_FALSE(host.state().formNotices.empty());
        EXPECT_EQ(host.state().formNotices.front().kind, 0);
        EXPECT_EQ(host.state().formNotices.front().caption, QStringLiteral("药师处方审核管理"));
    }
}

TEST_F(PackageTest, MinimizeHidesAndShowCommandBringsBack)
{
    TCasePackage& package = registerPlainForms(createPackage(false));
    execute(1);
    QWidget* form = package.OpenForms()[0];
    QTRY_VERIFY(form->isVisible());
    // sendEvent is synchronous, so visibility can be checked on the next line without waiting.
    SystemCommandEvent minimize(SystemCommandEvent::kMinimize);
    QCoreApplication::sendEvent(form, &minimize);
    EXPECT_FALSE(form->isVisible());
    SystemCommandEvent show(SystemCommandEvent::kShowForm);
    QCoreApplication::sendEvent(form, &show);
    EXPECT_TRUE(form->isVisible());
}

} // namespace

#include "TCasePackage_test.moc"
