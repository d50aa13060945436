// The common search window as the module drives it: settings, value lists,
// Show with a search text, and the picked record's fields by name.
#include "ServicesFixture.h"

#include "host/services/DataPicker.h"
#include "host/services/SearchDialog.h"

#include "platform/abi/Variant.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace cv;
using namespace cv::host;
using namespace cv::host::testing;
using namespace corvelian;

namespace {

// Typing Chinese goes through the input method, as a real keyboard's would.
void commitText(QWidget* widget, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(widget, &event);
}

QString cell(const SearchDialog& dialog, int row, const QString& column)
{
    const int c = int(dialog.columns().indexOf(column));
    return dialog.grid()->model()->index(row, c).data().toString();
}

// Each test gets a fresh picker from the fixture's create helper, and the ASSERT stops the test at
// once if none could be made, so no test body runs against a null picker.
class DataPickerTest : public ServicesFixture {
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        picker = create<ICVDataPicker>(QStringLiteral("ICVDataPicker"), true);
        ASSERT_TRUE(picker);
    }

    // The flag starts nonzero, so a Show that never wrote it would read as picked and the cases
    // that expect a rejection would catch that; any nonzero answer counts as picked.
    bool show(int script, const QString& text)
    {
        CvWordBool picked = 7;
        EXPECT_EQ(picker->Show(0, script, 1, wideArg(text), &picked), CV_OK);
        return picked != 0;
    }

    // Fetches the picked record again on every call and looks the name up in it. An unknown name
    // still returns CV_OK with an empty pointer, which the NoSuchField check and the cancelled
    // gesture cases rely on when they test the result for emptiness.
    ComPtr<ICVField> field(const char16_t* name)
    {
        ComPtr<ICVDataRecord> record;
        EXPECT_EQ(picker->GetRecord(record.put()), CV_OK);
        ComPtr<ICVField> f;
        EXPECT_EQ(record->FindField(name, f.put()), CV_OK);
        return f;
    }

    ComPtr<ICVDataPicker> picker;
};

TEST_F(DataPickerTest, FindsADrugByPartOfItsChineseNameAndAnswersItsFieldsByName)
{
    int seenRows = -1;
    // The chooser receives the prepared dialog, and whatever it returns is taken as the dialog's
    // result. Here it inspects the window Show built and picks a row without the dialog ever being
    // shown.
    services.context->searchChooser = [&](SearchDialog& dialog) {
        seenRows = dialog.rowCount();
        EXPECT_EQ(dialog.searchEdit()->text(), QStringLiteral("头孢"));
        // A screen reader names the field and the results.
        EXPECT_EQ(
            QAccessible::queryAccessibleInterface(dialog.searchEdit())->text(QAccessible::Name),
            QStringLiteral("检索内容"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(
                      dialog.findChild<QTableView*>(QStringLiteral("resultGrid")))
                      ->text(QAccessible::Name),
                  QStringLiteral("检索结果"));
        for (int row = 0; row < dialog.rowCount(); ++row)
            EXPECT_TRUE(
                cell(dialog, row, QStringLiteral("BBY05")).contains(QStringLiteral("头孢")));
        // Row 1 is the second of the two matches; the checks after Show trace it to the record
        // whose bby01 is 3.
        dialog.setCurrentRow(1);
        return int(QDialog::Accepted);
    };

    // Show fills the search box with the text before the chooser runs, so the grid already holds
    // only the two rows whose BBY05 contains it.
    ASSERT_TRUE(show(16820, QStringLiteral("头孢")));

    EXPECT_EQ(seenRows, 2);
    std::int32_t id = 0;
    ASSERT_TRUE(field(u"bby01"));
    EXPECT_EQ(field(u"bby01")->GetAsInteger(&id), CV_OK);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(text(field(u"BBY05").get()), QStringLiteral("注射用头孢曲松钠"));
    EXPECT_EQ(text(field(u"BBY08").get()), QStringLiteral("支"));
    EXPECT_FALSE(field(u"NoSuchField"));
    // The record fetched here is used only to pass a null out pointer, which FindField refuses
    // with CV_E_POINTER before any lookup.
    ComPtr<ICVDataRecord> record;
    ASSERT_EQ(picker->GetRecord(record.put()), CV_OK);
    EXPECT_EQ(record->FindField(u"BBY05", nullptr), CV_E_POINTER);
    // A text is not an integer.
    EXPECT_NE(field(u"BBY05")->GetAsInteger(&id), CV_OK);
}

TEST_F(DataPickerTest, TypingSearchesAgainAndTheKeyboardAndMousePickOrCancel)
{
    // One gesture per case; drug is left null only for escape, where no field text is compared.
    struct Case {
        const char* gesture;
        bool picked;
        const char* drug;
    };
    const Case cases[] = {
        {"enter in the box", true, "注射用美罗培南"},
        {"down then enter", true, "注射用亚胺培南西司他丁钠"},
        {"double click", true, "注射用亚胺培南西司他丁钠"},
        {"escape", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        const QString gesture = QString::fromUtf8(c.gesture);
        // The lambda captures the loop's gesture by reference and is assigned again on every pass,
        // so each Show runs the current case.
        services.context->searchChooser = [&](SearchDialog& dialog) {
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            // Show passes no search text here, and the grid starts with more than ten rows before
            // anything is typed.
            EXPECT_GT(dialog.rowCount(), 10);
            // Committing text starts a delayed search rather than an immediate one, which
            // searchPending confirms on the next line.
            commitText(dialog.searchEdit(), QStringLiteral("培南"));
            // The keys search the text as typed even before the typing pauses;
            // the mouse works on what the grid shows.
            EXPECT_TRUE(dialog.searchPending());
            // Double click and escape first wait for the delayed search to narrow the grid to two
            // rows, so the mouse lands on a filtered row. The key gestures skip the wait to prove
            // that Enter and Down act on the typed text without it.
            if (gesture == QLatin1String("double click") || gesture == QLatin1String("escape")) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.rowCount() == 2; }));
            }
            if (gesture == QLatin1String("enter in the box")) {
                QTest::keyClick(dialog.searchEdit(), Qt::Key_Return);
            } else if (gesture == QLatin1String("down then enter")) {
                QTest::keyClick(dialog.searchEdit(), Qt::Key_Down);
                QTest::keyClick(dialog.searchEdit(), Qt::Key_Return);
            } else if (gesture == QLatin1String("double click")) {
                QTableView* grid = dialog.grid();
                // The first click selects row 1 at column 2, and the double click on the same
                // point then accepts it.
                const QRect rect = grid->visualRect(grid->model()->index(1, 2));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
            } else {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            }
            // The dialog's own result, set by the gesture, becomes Show's answer.
            return dialog.result();
        };
        EXPECT_EQ(show(16820, QString()), c.picked);
        if (c.picked && field(u"BBY05"))
            EXPECT_EQ(text(field(u"BBY05").get()), QString::fromUtf8(c.drug));
        else
            EXPECT_FALSE(field(u"BBY05")) << "a cancelled search leaves no record";
    }
}

TEST_F(DataPickerTest, TypedTextIsSearchedOnceThePauseComesAndEnterDoesNotWaitForIt)
{
    QStringList searched;
    // The dialog is built directly with a query function that records every search text and
    // returns one row in a single column T holding that text. currentValues therefore shows which
    // text the last search used.
    SearchDialog dialog(SearchDefinition{}, [&](const QString& text, int) {
        searched << text;
        return QueryResult{{QStringLiteral("T")}, {{text}}};
    });
    // Setting the text through setSearchText searches at once, while the setText calls below only
    // leave a search pending.
    dialog.setSearchText(QStringLiteral("a"));
    EXPECT_EQ(searched, QStringList{QStringLiteral("a")});
    // Each edit replaces the pending search, so the count stays at one until the pause passes.
    for (const char* typed : {"ab", "abc", "abcd"}) {
        dialog.searchEdit()->setText(QString::fromLatin1(typed));
        EXPECT_TRUE(dialog.searchPending());
    }
    EXPECT_EQ(searched.size(), 1);
    // QTRY_COMPARE runs the event loop until the pause has passed; exactly one more search runs,
    // and it uses only the last text.
    QTRY_COMPARE(searched.size(), 2);
    EXPECT_EQ(searched.last(), QStringLiteral("abcd"));
    EXPECT_FALSE(dialog.searchPending());

    dialog.show();
    // The committed e makes the text abcde. Enter then runs that search at once, without waiting
    // for the pause, and accepts the row it returns.
    commitText(dialog.searchEdit(), QStringLiteral("e"));
    QTest::keyClick(dialog.searchEdit(), Qt::Key_Return);
    EXPECT_EQ(searched.last(), QStringLiteral("abcde"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.currentValues(), std::vector<QVariant>{QStringLiteral("abcde")});
}

TEST_F(DataPickerTest, ASearchFetchesAPageOfRowsAndMoreOnRequestKeepingTheCurrentRow)
{
    // The search's SQL counts 1 to 450 with a recursive query and keeps the ids that begin with
    // the search text; quotes inside the SQL literal are doubled.
    sql(QStringLiteral(
        "INSERT INTO cv_searches VALUES (90002, '序号', 'WITH RECURSIVE n(ID) AS (SELECT 1 UNION "
        "ALL SELECT ID + 1 FROM n WHERE ID < 450) SELECT ID FROM n WHERE ID LIKE :SearchText || "
        "''%''', 'ID', 'ID:序号')"));
    // The first fetch stops after one page of rows, so more rows remain and the More button shows.
    const int page = SearchDialog::kPageRows;
    services.context->searchChooser = [&](SearchDialog& dialog) {
        EXPECT_EQ(dialog.rowCount(), page);
        EXPECT_TRUE(dialog.hasMoreRows());
        EXPECT_TRUE(dialog.moreButton()->isVisibleTo(&dialog));
        // The last row of the first page is made current before fetching more, to prove that
        // appending rows does not move the current row.
        dialog.setCurrentRow(page - 1);
        dialog.moreButton()->click();
        EXPECT_EQ(dialog.rowCount(), 2 * page);
        EXPECT_EQ(dialog.currentRow(), page - 1);
        // Scrolling to the grid's end fetches the rest.
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The screenshot is written to the working directory.
        EXPECT_TRUE(dialog.grab().save(QStringLiteral("search_window_more.png")));
        QScrollBar* bar = dialog.grid()->verticalScrollBar();
        // Moving the scroll bar to its end fetches every remaining row: 450 in all, after which no
        // more remain and the button hides.
        bar->setValue(bar->maximum());
        EXPECT_EQ(dialog.rowCount(), 450);
        EXPECT_FALSE(dialog.hasMoreRows());
        EXPECT_FALSE(dialog.moreButton()->isVisible());
        // Ids start at 1 and run in order, so row 400 holds id 401, as the check after Show
        // expects.
        dialog.setCurrentRow(400);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(show(90002, QString()));
    std::int32_t id = 0;
    ASSERT_TRUE(field(u"ID"));
    EXPECT_EQ(field(u"ID")->GetAsInteger(&id), CV_OK);
    EXPECT_EQ(id, 401);
}

TEST_F(DataPickerTest, KeepsSettingsAndValueListsAndBindsTheirFirstItems)
{
    // The search's SQL echoes its bound parameters back as columns V1, V2 and T, so the picked
    // record shows exactly what was bound.
    sql(QStringLiteral("INSERT INTO cv_searches VALUES (90001, '测试', "
                       "'SELECT :Value1 AS V1, :Value2 AS V2, :SearchText AS T', 'V1', 'V1:值')"));
    // Cast to the concrete class to read the stored settings back directly.
    auto* host = dynamic_cast<DataPicker*>(picker.get());
    ASSERT_TRUE(host);
    ASSERT_EQ(picker->SetSetting(7, u"1"), CV_OK);
    ASSERT_EQ(picker->SetSetting(8, u"BLK04"), CV_OK);
    EXPECT_EQ(host->setting(7), QStringLiteral("1"));
    EXPECT_EQ(host->setting(8), QStringLiteral("BLK04"));

    ComPtr<ICVParams> first, second;
    ASSERT_EQ(picker->GetFirstValues(first.put()), CV_OK);
    ASSERT_EQ(picker->GetSecondValues(second.put()), CV_OK);
    // Each list is sized with SetCount before any SetValue; valid indexes then run from 0 to count
    // minus 1.
    ASSERT_EQ(first->SetCount(1), CV_OK);
    ASSERT_EQ(second->SetCount(2), CV_OK);
    CvVariant value{};
    // The variant is cleared after each SetValue. Yet GetValue later still returns S, so the list
    // keeps its own value.
    toCvVariant(QStringLiteral("失眠"), &value);
    ASSERT_EQ(first->SetValue(0, value), CV_OK);
    CvVariantClear(&value);
    toCvVariant(QStringLiteral("'失眠%'"), &value);
    ASSERT_EQ(second->SetValue(0, value), CV_OK);
    CvVariantClear(&value);
    toCvVariant(QStringLiteral("S"), &value);
    ASSERT_EQ(second->SetValue(1, value), CV_OK);
    CvVariantClear(&value);

    std::int32_t count = 0;
    ASSERT_EQ(second->GetCount(&count), CV_OK);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(second->GetValue(1, &value), CV_OK);
    EXPECT_EQ(fromCvVariant(value).toString(), QStringLiteral("S"));
    CvVariantClear(&value);
    // Index 2 lies past a count of 2 and is refused.
    EXPECT_NE(second->GetValue(2, &value), CV_OK);

    services.context->searchChooser = [](SearchDialog&) { return int(QDialog::Accepted); };
    // Only each list's first item is bound: V1 gets the first list's item and V2 the second's,
    // with its quotes and percent sign kept as plain text. S is never used, and T receives the
    // search text.
    ASSERT_TRUE(show(90001, QStringLiteral("失")));
    EXPECT_EQ(text(field(u"V1").get()), QStringLiteral("失眠"));
    EXPECT_EQ(text(field(u"V2").get()), QStringLiteral("'失眠%'"));
    EXPECT_EQ(text(field(u"T").get()), QStringLiteral("失"));
}

TEST_F(DataPickerTest, AnUnknownSearchFailsWithItsNumber)
{
    services.context->searchChooser = [](SearchDialog&) { return int(QDialog::Accepted); };
    CvWordBool picked = 0;
    // Show fails for a search number it cannot find; the flag stays 0, and the last error names
    // the number.
    EXPECT_NE(picker->Show(0, 4711, 1, u"x", &picked), CV_OK);
    EXPECT_EQ(picked, 0);
    EXPECT_TRUE(dynamic_cast<DataPicker*>(picker.get())->lastError().contains(u"4711"));
}

TEST_F(DataPickerTest, ScreenshotOfTheSearchWindowWithResults)
{
    services.context->searchChooser = [](SearchDialog& dialog) {
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(dialog.grab().save(QStringLiteral("search_window.png")));
        return int(QDialog::Rejected);
    };
    // The chooser returns Rejected, so Show reports that nothing was picked.
    EXPECT_FALSE(show(16820, QStringLiteral("注射")));
}

} // namespace

// The module passes GetValue's variant as [out] and may leave it uninitialised; a count
// from the module must not make the host reserve gigabytes.
TEST(ValueListBoundary, OutVariantIsNotFreedAndAHugeCountIsRefused)
{
    // The list is built directly rather than through a picker.
    ComPtr<ValueList> list(new ValueList(nullptr));
    ASSERT_EQ(list->SetCount(1), CV_OK);
    CvVariant value{};
    toCvVariant(QStringLiteral("x"), &value);
    ASSERT_EQ(list->SetValue(0, value), CV_OK);
    CvVariantClear(&value);

    // The variant is tagged as a string but holds a pointer that was never allocated. GetValue
    // must overwrite it without freeing it, or the call would crash.
    CvVariant garbage;
    garbage.vt = CV_VT_BSTR;
    garbage.bstr = reinterpret_cast<CvBStr>(std::uintptr_t(0xDEADBEE0));
    ASSERT_EQ(list->GetValue(0, &garbage), CV_OK);
    EXPECT_EQ(fromCvVariant(garbage).toString(), QStringLiteral("x"));
    CvVariantClear(&garbage);

    // The huge count is refused before any storage is reserved. The error text carries the count,
    // and the one existing value survives.
    EXPECT_NE(list->SetCount(INT32_MAX), CV_OK);
    WideString error;
    list->GetLastError(error.put());
    EXPECT_EQ(error.toQString(), QStringLiteral("List count out of bounds (2147483647)"));
    EXPECT_EQ(list->values().size(), 1u);
}
