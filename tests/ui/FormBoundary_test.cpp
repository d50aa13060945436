// Module forms inside a host that refuses calls, and forms that fail: the
// host process lives on, the user is told once, nothing stays half-built.
#include "common/PackageFixture.h"

#include "platform/abi/Exception.h"
#include "ui/HandlerGuard.h"
#include "ui/TCForm.h"
#include "ui/TMsgBoxEx.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

using namespace cv;
using namespace cv::shell;

namespace {

// The line edit is named "edit" so tests can find it and give it focus.
class PlainForm : public ui::TCForm {
    Q_OBJECT
public:
    PlainForm()
    {
        setWindowTitle(QStringLiteral("测试窗体"));
        auto* layout = new QVBoxLayout(this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edit"));
        layout->addWidget(edit);
        CompleteConstruction();
    }
    // Incremented by FirstActivate; the embedding test expects exactly 1 after the first focus.
    int activations = 0;
    bool failKeys = false;

protected:
    void FirstActivate() override { ++activations; }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Lets a test make an exception escape the form's own key handler.
        if (failKeys)
            throw Exception(QStringLiteral("按键处理失败."));
        TCForm::keyPressEvent(event);
    }
};

// Fails in its constructor as long as `failing` is set.
class FailingForm : public ui::TCForm {
    Q_OBJECT
public:
    // Shared by every instance, so a test that sets it must set it back before expecting a
    // successful construction.
    static inline bool failing = true;
    FailingForm()
    {
        setWindowTitle(QStringLiteral("出错窗体"));
        // Throws before CompleteConstruction, so the form is never fully built.
        if (failing)
            throw std::runtime_error("bad_alloc in layout");
        CompleteConstruction();
    }
};

template <class Form> FormClass formClass(const char* name)
{
    // The captureless lambda builds a new Form on each call.
    return FormClass{QString::fromLatin1(name), [] { return new Form(); }};
}

class FormBoundaryTest : public cv::test::PackageFixture {
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        client.show();
        host.config().clientWindow = corvelian::CvHandle(client.winId());
        host.config().mainWindow = corvelian::CvHandle(client.winId());
        // Every TMsgBoxEx shown during a test has its text added to shown and is answered with its
        // default button, so no modal box blocks the test.
        answer = std::make_unique<ui::TMsgBoxEx::ScopedAutoAnswer>([this](ui::TMsgBoxEx& box) {
            shown << box.MessageText();
            ui::TMsgBoxEx::AnswerWithDefault(box);
        });
    }

    void TearDown() override
    {
        // The fault rule is cleared before the fixture's teardown so the host calls made while
        // releasing are not refused.
        host.state().faults->setRule(nullptr);
        PackageFixture::TearDown();
        // The auto-answer is dropped only after teardown, so boxes raised during release are still
        // answered.
        answer.reset();
    }

    TCasePackage& createTestPackage()
    {
        TCasePackage& package = createPackage(false);
        package.RegisterForm(1, formClass<PlainForm>("PlainForm"), QStringLiteral("测试窗体"), true,
                             QString());
        package.RegisterForm(2, formClass<FailingForm>("FailingForm"), QStringLiteral("出错窗体"),
                             true, QString());
        return package;
    }

    void refuse(const QString& operation)
    {
        // Refuses only the host operation whose name matches; the second argument is ignored.
        host.state().faults->setRule(
            [operation](const QString& name, const QString&) { return name == operation; });
    }

    int logged(const QString& text) const
    {
        int n = 0;
        for (const auto& e : host.log().entries())
            n += e.title == QStringLiteral("事件处理错误") && e.text == text;
        return n;
    }

    QWidget client;
    QStringList shown;
    std::unique_ptr<ui::TMsgBoxEx::ScopedAutoAnswer> answer;
};

TEST_F(FormBoundaryTest, ARefusingHostIsToldOnceAndTheFormLivesAndCloses)
{
    // Each refused operation gets a fresh package and application instance.
    for (const char* operation : {"NotifyForm", "WriteLog", "GetSystemInfo"}) {
        SCOPED_TRACE(operation);
        extension.reset();
        QApplication::processEvents();
        TCvApplication::destroyInstance();
        TCvApplication::createInstance();
        shown.clear();
        TCasePackage& package = createTestPackage();
        // The rule is set after the package is created, so only the calls made from opening onward
        // are refused.
        refuse(QString::fromLatin1(operation));

        EXPECT_EQ(execute(1).result, corvelian::ResultDone) << lastError().toStdString();
        ASSERT_EQ(package.OpenForms().size(), 1u);
        QPointer<PlainForm> form = qobject_cast<PlainForm*>(package.OpenForms()[0].data());
        ASSERT_TRUE(form);
        QTRY_VERIFY(form->isVisible());
        form->findChild<QLineEdit*>(QStringLiteral("edit"))->setFocus();
        form->close();
        QTRY_VERIFY(form.isNull());

        const QString text = QStringLiteral("主程序拒绝了调用 %1.").arg(QLatin1String(operation));
        // However many refused calls occur, the user sees one box with exactly this text.
        EXPECT_EQ(shown, QStringList{text});
        // A refused WriteLog cannot be logged, so the log check is skipped for it.
        if (QLatin1String(operation) != QLatin1String("WriteLog")) {
            EXPECT_GE(logged(text), 1);
        }
        host.state().faults->setRule(nullptr);
    }
}

TEST_F(FormBoundaryTest, HandlerErrorsAreShownAndLoggedAndTheSilentAbortIsNeither)
{
    createTestPackage();
    PlainForm form;
    auto* button = new QPushButton(&form);
    bool silent = false;
    // ConnectHandler runs the lambda so that a thrown Exception is shown and logged instead of
    // escaping the signal.
    ui::ConnectHandler(button, &QPushButton::clicked, &form, [&silent] {
        if (silent)
            throw SilentAbort();
        throw Exception(QStringLiteral("保存失败."));
    });
    button->click();
    EXPECT_EQ(shown, QStringList{QStringLiteral("保存失败.")});
    EXPECT_EQ(logged(QStringLiteral("保存失败.")), 1);

    silent = true;
    button->click();
    EXPECT_EQ(shown.size(), 1);

    form.failKeys = true; // an event handler of the form itself
    // An exception from the form's own keyPressEvent is shown and logged the same way.
    QTest::keyClick(&form, Qt::Key_A);
    EXPECT_EQ(shown.last(), QStringLiteral("按键处理失败."));
    EXPECT_EQ(logged(QStringLiteral("按键处理失败.")), 1);
}

TEST_F(FormBoundaryTest, ReleasingWithARefusedLogStillClosesEveryForm)
{
    TCasePackage& package = createTestPackage();
    execute(1);
    ASSERT_EQ(package.OpenForms().size(), 1u);
    QPointer<QWidget> form = package.OpenForms()[0].data();
    refuse(QStringLiteral("WriteLog"));
    // Releasing still deletes the form and detaches the connection when the log call is refused.
    extension.reset();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(services->calls.contains(QStringLiteral("DetachConnection")));
}

TEST_F(FormBoundaryTest, AFormFailingWithAStandardExceptionLeavesNothingBehind)
{
    TCasePackage& package = createTestPackage();
    FailingForm::failing = true;
    // The standard exception's message becomes lastError, and no form is left open or listed.
    const auto failed = execute(2);
    EXPECT_EQ(failed.result, corvelian::ResultFailed);
    EXPECT_EQ(lastError(), QStringLiteral("bad_alloc in layout"));
    EXPECT_TRUE(package.OpenForms().empty());
    EXPECT_EQ(execute(int(corvelian::ExecuteCode::OpenFormList)).text, QString());

    // Once the constructor stops throwing, the same command opens normally, so the failed attempt
    // left nothing registered.
    FailingForm::failing = false;
    EXPECT_EQ(execute(2).result, corvelian::ResultDone) << lastError().toStdString();
    EXPECT_EQ(package.OpenForms().size(), 1u);
}

TEST_F(FormBoundaryTest, AnEmbeddedFormIsActivatedByFocusAndNamedForAssistiveTechnology)
{
    TCasePackage& package = createTestPackage();
    execute(1);
    auto* form = qobject_cast<PlainForm*>(package.OpenForms()[0].data());
    QTRY_VERIFY(form->isVisible());
    // The fixture's client window makes the package embed the form there.
    ASSERT_EQ(form->parentWidget(), &client);
    EXPECT_EQ(form->accessibleName(), QStringLiteral("测试窗体"));
    ASSERT_FALSE(host.state().formNotices.empty());
    EXPECT_EQ(host.state().formNotices.front().kind, corvelian::FormShown);
    // HostHandle is the handle the shown notice carried.
    EXPECT_EQ(host.state().formNotices.front().handle, form->HostHandle());

    host.state().formNotices.clear();
    // The client is made the active window so that focus inside the form counts as an activation.
    QApplication::setActiveWindow(&client);
    form->findChild<QLineEdit*>(QStringLiteral("edit"))->setFocus();
    QTRY_COMPARE(form->activations, 1);
    ASSERT_FALSE(host.state().formNotices.empty());
    const auto& activated = host.state().formNotices.back();
    EXPECT_EQ(activated.kind, corvelian::FormActivated);
    EXPECT_EQ(activated.handle, form->HostHandle()); // the handle the "shown" notice carried

    const corvelian::CvHandle handle = form->HostHandle();
    form->close();
    // The closed notice can come after close returns, so the test waits for it.
    QTRY_VERIFY(!host.state().formNotices.empty() &&
                host.state().formNotices.back().kind == corvelian::FormClosed);
    EXPECT_EQ(host.state().formNotices.back().handle, handle);
}

} // namespace

#include "FormBoundary_test.moc"
