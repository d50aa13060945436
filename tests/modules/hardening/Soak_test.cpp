// A long session on a shared terminal: each command opened and closed many
// times, the audit list refreshed by its timer many times (fired, not waited
// for). After warm-up the heap grows by less than 5%, no statement stays open
// between actions, and once the module is released none of its windows and
// none of the host objects it was handed are left.
//
// CV_SOAK_CYCLES and CV_SOAK_REFRESHES set the counts (scripts/soak.sh runs
// 1,000 cycles and 10,000 refreshes); CTest runs the defaults below.
#include "RxAuditFixture.h"

#include "medication_apply/Tfrm_DoctorMedicationApply.h"
#include "operation_approval/TFrmOperationApproval.h"

#include "data/TCoreDM.h"

#include <QAction>
#include <QPixmapCache>
#include <QPointer>
#include <QScopeGuard>

#include <sqlite3.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes the program holds (GCC ships
// the runtime without its header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <cstdlib>
#include <iostream>

namespace cv::test {
namespace {

constexpr int kDefaultCycles = 150;
constexpr int kDefaultRefreshes = 400;
constexpr double kGrowthLimit = 0.05;

int count(const char* variable, int fallback)
{
    const char* text = std::getenv(variable);
    return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// Bytes the program holds on the heap now (not what the allocator keeps).
// The toolkit's pixmap cache is emptied first: it keeps the drawn pictures of
// every icon a form made, up to its own limit (10 MB), which is a bound, not
// growth.
std::size_t liveHeapBytes()
{
    QPixmapCache::clear();
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The statements still prepared on a connection: their SQL, one each.
QStringList openStatements(std::uintptr_t handle)
{
    QStringList open;
    auto* db = reinterpret_cast<sqlite3*>(handle);
    for (sqlite3_stmt* s = db ? sqlite3_next_stmt(db, nullptr) : nullptr; s;
         s = sqlite3_next_stmt(db, s))
        open << QString::fromUtf8(sqlite3_sql(s));
    return open;
}

class SoakTest : public RxAuditFixture {
protected:
    void SetUp() override
    {
        RxAuditFixture::SetUp();
        cycles = count("CV_SOAK_CYCLES", kDefaultCycles);
        // Warm-up fills the host's bounded records (three form notices a
        // cycle) and the module's caches.
        warmUp = std::max(100, cycles / 10);
    }

    // Signs in and takes what the host holds before the module binds.
    void start(int employee)
    {
        TearDown();
        startHost(employee);
        // A small ring reaches its bound during warm-up; its bound is what
        // keeps the log from growing over a session.
        host().state().log.setCapacity(200);
        hostObjects = host().state().faults.use_count();
        widgets = QApplication::allWidgets().size();
        bindModule();
        collectMessages();
    }

    // Statements left open on the module's and the host's connections.
    QStringList leftOpen() const
    {
        QStringList open;
        if (data::TCoreDM* dm = data::CoreDM())
            open << openStatements(dm->ADOConnection1().nativeHandle());
        open << openStatements(runtime->database().connection().nativeHandle());
        return open;
    }

    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens and closes a command `cycles` times; answers the heap's growth
    // from the end of warm-up to the end.
    template <class Form> double cycle(int command, const char* closeAction, const QString& text)
    {
        std::size_t warm = 0;
        for (int i = 0; i < cycles; ++i) {
            EXPECT_EQ(execute(command, 0, text).result, 1) << lastError().toStdString();
            settle();
            Form* opened = findForm<Form>();
            if (!opened)
                return -1;
            opened->template findChild<QAction*>(QString::fromLatin1(closeAction))->trigger();
            settle();
            EXPECT_EQ(findForm<Form>(), nullptr) << "cycle " << i;
            const QStringList open = leftOpen();
            EXPECT_TRUE(open.isEmpty()) << "cycle " << i << ": " << open.join(u'\n').toStdString();
            if (i + 1 == warmUp)
                warm = liveHeapBytes();
        }
        return double(liveHeapBytes()) / double(warm) - 1.0;
    }

    // Releases the module as the host ends it: its windows and every host
    // object it was handed must go.
    void releaseAndCheck()
    {
        extension.reset();
        settle();
        shell::TCvApplication::destroyInstance();
        settle();
        EXPECT_EQ(host().state().faults.use_count(), hostObjects) << "host objects still held";
        EXPECT_EQ(QApplication::allWidgets().size(), widgets) << "windows left";
    }

    void report(const char* what, int times, double growth)
    {
        std::cout << "[ SOAK     ] " << what << ": " << times << " times, heap " << (growth * 100.0)
                  << "% after warm-up" << std::endl;
        EXPECT_LT(growth, kGrowthLimit) << what;
        EXPECT_GE(growth, -1.0) << what << ": the form did not open";
    }

    int cycles = 0;
    int warmUp = 0;
    long hostObjects = 0;
    qsizetype widgets = 0;
};

TEST_F(SoakTest, OpeningAndClosingEachCommandHoldsTheHeapAndLeavesNothing)
{
    struct Case {
        const char* name;
        int employee;
        std::function<double()> run;
    };
    const Case cases[] = {
        {"command 1", 1001,
         [this] {
             return cycle<modules::Tfrm_DoctorMedicationApply>(
                 1, "Btn_Close", QStringLiteral("vaa01=12\r\nvaa07=12\r\nacf01=2"));
         }},
        {"command 2", 1001,
         [this] { return cycle<modules::TFrmOperationApproval>(2, "Btn_Close", QString()); }},
        {"command 3", kPharmacist,
         [this] {
             answerParameterDialogs();
             return cycle<modules::TfrmDoctorRxAudit>(3, "btn2", QString());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.employee);
        report(c.name, cycles, c.run());
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        releaseAndCheck();
    }
}

TEST_F(SoakTest, TheAuditTimerRefreshesTheListWithoutGrowthOrOpenStatements)
{
    const int refreshes = count("CV_SOAK_REFRESHES", kDefaultRefreshes);
    const int warm = std::max(10, refreshes / 10);
    start(kPharmacist);
    answerParameterDialogs();
    ASSERT_TRUE(open());
    runReport(kPendingReport);
    const int rows = list().recordCount();
    ASSERT_GT(rows, 0);
    tick(0);
    std::size_t warmBytes = 0;
    const int dialogsBefore = parameterDialogs;
    // A tick that loads the list anew resets it.
    bool reset = false;
    int reloads = 0;
    const int listener = list().addChangeListener([&](const MemTable::DataChange& change) {
        reset = reset || change.kind == MemTable::DataChange::Kind::Reset;
    });
    const QPointer<modules::TfrmDoctorRxAudit> owner(form); // the table ends with it
    const auto unlisten = qScopeGuard([&] {
        if (owner)
            list().removeChangeListener(listener);
    });
    for (int i = 0; i < refreshes; ++i) {
        reset = false;
        fireTimer();
        reloads += reset;
        if (i + 1 == warm)
            warmBytes = liveHeapBytes();
        if (i % 50 == 0) {
            const QStringList open = leftOpen();
            ASSERT_TRUE(open.isEmpty())
                << "refresh " << i << ": " << open.join(u'\n').toStdString();
        }
    }
    EXPECT_EQ(reloads, refreshes) << "each tick refreshes the list";
    EXPECT_EQ(parameterDialogs, dialogsBefore) << "with the answers given when it was chosen";
    EXPECT_EQ(list().recordCount(), rows);
    EXPECT_EQ(at(0, QStringLiteral("FCheck")).toInt(), 1) << "the tick survives the refreshes";
    EXPECT_TRUE(leftOpen().isEmpty());
    report("audit refresh", refreshes, double(liveHeapBytes()) / double(warmBytes) - 1.0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    releaseAndCheck();
}

} // namespace
} // namespace cv::test
