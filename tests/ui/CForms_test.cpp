/*
 * Exercises the form base classes inside a package: TCForm and TDForm subclasses, each finishing
 * its constructor with CompleteConstruction. The tests check that the icon is looked up from
 * program settings only when the command id changes, that forms log their creation, show and
 * close, that a dialog stays open when its close validation throws, and they save a screenshot of
 * a toolbar-over-grid child form. The icon test installs the standard resource module and the
 * CvResStage callback before createPackage so that an icon index can resolve.
 */
#include "common/PackageFixture.h"

#include "platform/abi/Exception.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/TdxBarManager.h"
#include "ui/TCForm.h"
#include "ui/TCvRes.h"
#include "ui/TDForm.h"

#include "host/resources/HostResourceModule.h"
#include "host/resources/StandardResources.h"

#include <QDir>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

using namespace cv;

namespace {

class CountingForm : public ui::TCForm {
    Q_OBJECT
public:
    CountingForm()
    {
        setWindowTitle(QStringLiteral("计数窗体"));
        CompleteConstruction();
    }
    // Counts CommandIdChanged calls, which the icon test uses to see when SetCommandId treats an
    // id as new.
    int changes = 0;

protected:
    void CommandIdChanged() override { ++changes; }
};

class ValidatingDialog : public ui::TDForm {
    Q_OBJECT
public:
    ValidatingDialog()
    {
        setWindowTitle(QStringLiteral("审批"));
        CompleteConstruction();
    }
    // While this is true, ValidateClose throws and never sets accept.
    bool refuse = true;

protected:
    void ValidateClose(bool& accept) override
    {
        if (refuse)
            throw Exception(QStringLiteral("请选择手术医生."));
        accept = true;
    }
};

// A child form as the command forms are built: a toolbar over a grid.
class GridForm : public ui::TCForm {
    Q_OBJECT
public:
    explicit GridForm(MemTable& table)
    {
        setWindowTitle(QStringLiteral("医生用药申请管理"));
        auto* layout = new QVBoxLayout(this);
        auto* bars = new widgets::TdxBarManager(this);
        QToolBar* bar = bars->addBar(QStringLiteral("dxBarManager1Bar1"), QStringLiteral("工具栏"));
        bars->addButton(bar, QStringLiteral("btn_Add"), QStringLiteral("新增"));
        bars->addButton(bar, QStringLiteral("btn_Save"), QStringLiteral("保存"));
        bars->addButton(bar, QStringLiteral("btn_Delete"), QStringLiteral("删除"));
        layout->addWidget(bar);
        auto* grid = new widgets::DataGrid(this);
        grid->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
        grid->addColumn(QStringLiteral("ColumnCheck"), QStringLiteral("选择"),
                        QStringLiteral("FCheck"))
            ->setCheckBox(1, 0);
        grid->addColumn(QStringLiteral("ColumnName"), QStringLiteral("病人姓名"),
                        QStringLiteral("VAA05"));
        grid->addColumn(QStringLiteral("ColumnDrug"), QStringLiteral("药品名称"),
                        QStringLiteral("BBY05"));
        grid->addColumn(QStringLiteral("ColumnDays"), QStringLiteral("天数"),
                        QStringLiteral("VDZ06"));
        // The table is bound before CompleteConstruction, like the toolbar.
        grid->setTable(table);
        layout->addWidget(grid, 1);
        CompleteConstruction();
    }
};

class CFormsTest : public cv::test::PackageFixture {};

TEST_F(CFormsTest, SetCommandIdLooksUpTheIconOnlyForANewId)
{
    // The resource module is passed as ICVResourceModule and stored as the base ICVUnknown
    // pointer.
    host.state().resourceModule = ComPtr<corvelian::ICVUnknown>(
        static_cast<corvelian::ICVResourceModule*>(host::createStandardResourceModule().get()));
    app().RegisterLifecycleCallback(ui::CvResStage);
    createPackage();
    const QString name = QStringLiteral(".Programs CV.DoctorMedicationApply;1");
    CountingForm form;
    const qint64 iconBefore = form.windowIcon().cacheKey();
    // The second number is the icon index: 0 leaves the window icon and IconHandle unchanged.
    host.config().settings.insert(name, QStringLiteral("0;0"));
    form.SetCommandId(1);
    EXPECT_EQ(form.changes, 1);
    EXPECT_EQ(form.IconIndex(), 0);
    EXPECT_EQ(form.windowIcon().cacheKey(), iconBefore);
    EXPECT_EQ(form.IconHandle(), 0u);

    host.config().settings.insert(name, QStringLiteral("0;1116"));
    form.SetCommandId(1); // the same id: nothing is looked up
    EXPECT_EQ(form.changes, 1);
    EXPECT_EQ(form.IconIndex(), 0);

    // Id 2 has no setting but is still a change, so changes reaches 3 when id 3 brings index 1116.
    form.SetCommandId(2);
    host.config().settings.insert(QStringLiteral(".Programs CV.DoctorMedicationApply;3"),
                                  QStringLiteral("0;1116"));
    form.SetCommandId(3);
    EXPECT_EQ(form.changes, 3);
    EXPECT_EQ(form.IconIndex(), 1116);
    EXPECT_FALSE(form.windowIcon().isNull());
    EXPECT_NE(form.IconHandle(), 0u); // what the "shown" notice carries
}

TEST_F(CFormsTest, FormsLogCreationShowAndClose)
{
    createPackage();
    auto* form = new CountingForm;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->close();
    QStringList titles;
    // Forms log under their class name, so filtering on CountingForm keeps only this form's
    // entries, in order.
    for (const auto& e : host.log().entries())
        if (e.source == QStringLiteral("CountingForm"))
            titles << e.title + QLatin1Char('|') + e.text;
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("创建窗体|计数窗体"), QStringLiteral("显示窗体|计数窗体"),
                           QStringLiteral("关闭窗体|计数窗体")}));
}

TEST_F(CFormsTest, AFailingValidateCloseKeepsTheDialogOpenAndTellsTheHost)
{
    createPackage();
    ValidatingDialog dialog;
    dialog.show();
    // accept runs ValidateClose; the exception reaches the host as a message with flags 16, and
    // the dialog stays visible.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(host.state().messages.size(), 1u);
    EXPECT_EQ(host.state().messages[0].text, QStringLiteral("请选择手术医生."));
    EXPECT_EQ(host.state().messages[0].flags, 16);
    dialog.refuse = false;
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The dialog base gives a 42-pixel bottom band and reports itself as a dialog form.
    EXPECT_EQ(dialog.BottomBandHeight(), 42);
    EXPECT_TRUE(dialog.IsDialogForm());
}

TEST_F(CFormsTest, ChildFormWithToolbarAndGridScreenshot)
{
    createPackage();
    MemTable table;
    table.defineFields({{QStringLiteral("FCheck"), FieldType::Integer},
                        {QStringLiteral("VAA05"), FieldType::WideString, 20},
                        {QStringLiteral("BBY05"), FieldType::WideString, 40},
                        {QStringLiteral("VDZ06"), FieldType::Integer}});
    table.open();
    const struct {
        int check;
        const char* patient;
        const char* drug;
        int days;
    } rows[] = {{1, "王秀英", "注射用头孢曲松钠", 7},
                {0, "李建国", "阿莫西林胶囊", 5},
                {1, "陈美玲", "盐酸左氧氟沙星片", 3}};
    for (const auto& r : rows) {
        table.append();
        table.setValue(QStringLiteral("FCheck"), r.check);
        table.setValue(QStringLiteral("VAA05"), QString::fromUtf8(r.patient));
        table.setValue(QStringLiteral("BBY05"), QString::fromUtf8(r.drug));
        table.setValue(QStringLiteral("VDZ06"), r.days);
        table.post();
    }
    GridForm form(table);
    form.resize(640, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // BarManager returns the TdxBarManager the constructor created.
    EXPECT_EQ(QString::fromLatin1(form.BarManager()->metaObject()->className()),
              QStringLiteral("cv::widgets::TdxBarManager"));
    // The image goes to the working directory, and the test only checks that it was saved.
    const QString file = QDir::current().filePath(QStringLiteral("child_form_grid.png"));
    EXPECT_TRUE(form.grab().save(file));
}

} // namespace

#include "CForms_test.moc"
