// The host's last-resort guard: an exception that leaves an event handler is
// reported and the event loop goes on.
#include "host/app/GuardedApplication.h"

#include "platform/abi/Exception.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

// Throws a different exception type for each of two user event types, so the test can check that
// both the library's own exception and a standard one are caught and reported; any other event
// goes to QObject unchanged.
class FailingHandler : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw cv::Exception(QStringLiteral("处理失败"));
        if (event->type() == QEvent::User + 1)
            throw std::runtime_error("standard failure");
        return QObject::event(event);
    }
};

TEST(GuardedApplicationTest, AnExceptionFromAHandlerIsReportedAndTheLoopGoesOn)
{
    // The cast holds only because main constructs a GuardedApplication before any test runs.
    auto* app = static_cast<cv::host::GuardedApplication*>(QCoreApplication::instance());
    QStringList reported;
    app->setErrorHandler([&reported](const QString& text) { reported << text; });
    FailingHandler handler;
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::Type(QEvent::User + 1)));
    bool later = false;
    // QTRY_VERIFY keeps the event loop turning until this callback runs; that it runs at all shows
    // the loop survived both throws.
    QTimer::singleShot(0, [&later] { later = true; });
    QTRY_VERIFY(later);
    EXPECT_EQ(reported,
              (QStringList{QStringLiteral("处理失败"), QStringLiteral("standard failure")}));
    // Clears the handler so nothing keeps calling a lambda that captures the test's local list
    // after it goes out of scope.
    app->setErrorHandler({});
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults to the offscreen platform only when none is set, so the test runs without a display
    // but a chosen platform still wins.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    cv::host::GuardedApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
