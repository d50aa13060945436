// Every window of the reference host read as a screen reader reads it: each
// control that takes input has a name, each table reads the columns it shows.
#include "common/AccessibleWalk.h"

#include "host/app/HostRuntime.h"
#include "host/app/MainWindow.h"
#include "host/services/ReportDesignDialog.h"
#include "host/services/ReportPreviewDialog.h"
#include "host/services/SearchDialog.h"
#include "host/system/ScriptParameterDialog.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

using namespace cv::host;

namespace {

// Shows the window and waits until it is exposed before walking it. SCOPED_TRACE tags each failure
// with `what`, so a fault names the window it came from. The walk's faults are joined one per line
// into a single failure message, so one run lists every unnamed control at once.
void expectReadable(QWidget& window, const char* what)
{
    SCOPED_TRACE(what);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QStringList faults = cv::test::accessibilityFaults(&window);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// A drug search keyed on BBY01 whose shown columns are parsed from "field:caption" pairs, giving
// the search window named columns to expose.
SearchDefinition drugSearch()
{
    SearchDefinition search;
    search.id = 1;
    search.name = QStringLiteral("药品");
    search.keyField = QStringLiteral("BBY01");
    search.columns =
        SearchDefinition::parseColumns(QStringLiteral("BBY01:编码,BBY05:药品名称,BBY06:规格"));
    return search;
}

// Returns the same two rows for any search text and number. The rows match the three columns of
// drugSearch(), so the search table has cells to read without a database.
QueryResult twoDrugs(const QString&, int)
{
    return {{QStringLiteral("BBY01"), QStringLiteral("BBY05"), QStringLiteral("BBY06")},
            {{1, QStringLiteral("利奈唑胺注射液"), QStringLiteral("300ml:600mg")},
             {2, QStringLiteral("头孢曲松钠"), QStringLiteral("1g")}}};
}

// Every window except the visit chooser is built on its own here. The chooser exists only inside
// chooseVisit(), so it is checked through the visitChooser hook while it is open.
TEST(HostWindowsRead, EveryHostWindowNamesItsControlsAndReadsWhatItShows)
{
    QTemporaryDir dir;
    HostOptions options;
    options.demoPath = dir.filePath(QStringLiteral("demo.db"));
    options.user = 1001;
    HostRuntime runtime(options);
    runtime.loadModule(HostRuntime::defaultModulePath());
    MainWindow main(runtime);
    main.publishHandles();
    main.loadCommands();
    expectReadable(main, "main window");

    bool chooserRead = false;
    // Returning Rejected ends the chooser without a choice. chooserRead proves the hook ran at
    // all.
    main.visitChooser = [&](VisitDialog& chooser) {
        expectReadable(chooser, "visit chooser");
        chooserRead = true;
        return int(QDialog::Rejected);
    };
    main.chooseVisit();
    EXPECT_TRUE(chooserRead);

    SearchDialog search(drugSearch(), twoDrugs);
    // A search text is set before the check, so the window is read with its query filled in rather
    // than empty.
    search.setSearchText(QStringLiteral("l"));
    expectReadable(search, "search window");

    // Three parameters, one of each kind (date, integer, text), the last with no default, so each
    // kind of editor is checked for a name.
    ScriptParameterDialog parameters(
        QStringLiteral("待审核处方"),
        {{QStringLiteral("开始日期"), QStringLiteral("开始日期"), ScriptParameter::Kind::Date,
          QStringLiteral("2026-12-01"), QString()},
         {QStringLiteral("科室"), QStringLiteral("科室"), ScriptParameter::Kind::Integer,
          QStringLiteral("1"), QString()},
         {QStringLiteral("医生"), QStringLiteral("医生"), ScriptParameter::Kind::Text, QString(),
          QString()}});
    expectReadable(parameters, "parameter dialog");

    QTextDocument document;
    document.setHtml(QStringLiteral("<h1>手术申请单</h1><p>患者：王秀英</p>"));
    // The preview reads from `document`, which is declared first and so outlives the dialog.
    ReportPreviewDialog preview(&document, QStringLiteral("手术申请单"), true, [] { return true; });
    expectReadable(preview, "print preview");

    ReportFormat format;
    format.id = 1;
    format.name = QStringLiteral("手术申请单");
    format.templateText = QStringLiteral("<h1>手术申请单</h1>");
    // The designer's callback hands its text back unchanged, so no database or formatting is
    // needed to show it.
    ReportDesignDialog design(format, [](const QString& text) { return text; });
    expectReadable(design, "report designer");
}

} // namespace
