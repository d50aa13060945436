// A person at the desk: clicks and keys go in through the window system, as
// a real display delivers them (focus, activation and modal windows behave
// as they do there), and a modal window is worked inside its own loop once it
// is active. The same steps run offscreen and under Xvfb with the xcb
// platform; only the latter shows what a modal window does to cell editors.
#pragma once

#include "platform/widgets/DataGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace cv::test::desk {

inline bool onRealDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

inline QWindow* windowOf(QWidget* widget)
{
    QWidget* top = widget->window();
    top->winId(); // a window-system window exists from now on
    return top->windowHandle();
}

// A click makes its window the active one, as a window manager does.
inline void activate(QWidget* widget)
{
    QWidget* top = widget->window();
    if (top->isActiveWindow())
        return;
    top->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(top, 2000)) << "the window did not become active";
}

// A left click at `at` (the widget's centre when null), through the window.
inline void click(QWidget* widget, QPoint at = {})
{
    ASSERT_NE(widget, nullptr);
    activate(widget);
    const QPoint local = at.isNull() ? widget->rect().center() : at;
    QTest::mouseClick(windowOf(widget), Qt::LeftButton, {}, widget->mapTo(widget->window(), local));
}

inline void doubleClick(QWidget* widget, QPoint at)
{
    ASSERT_NE(widget, nullptr);
    activate(widget);
    const QPoint pos = widget->mapTo(widget->window(), at);
    QWindow* window = windowOf(widget);
    QTest::mouseClick(window, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(window, Qt::LeftButton, {}, pos);
}

// A key to whatever has the focus in the widget's window.
inline void key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    ASSERT_NE(widget, nullptr);
    QTest::keyClick(windowOf(widget), key, modifiers);
}

// Text as an input method commits it (Chinese included) to the focus widget.
inline void type(const QString& text)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(focus, &commit);
}

// A click in the middle of a cell of a view.
inline void clickCell(QAbstractItemView* view, const QModelIndex& index)
{
    ASSERT_TRUE(index.isValid());
    view->scrollTo(index);
    if (auto* grid = qobject_cast<widgets::DataGrid*>(view)) // a frozen cell is on its own view
        view = grid->cellView(index.column());
    click(view->viewport(), view->visualRect(index).center());
}

// Lets the event loop run until `done` holds (at most `ms`).
inline bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    return QTest::qWaitFor(done, ms);
}

// Tab, through the window, until `target` (or the widget it is the focus
// proxy of) has the focus; a failure lists where the focus went.
inline testing::AssertionResult tabTo(QWidget* target, int most = 60)
{
    QStringList passed;
    for (int i = 0; i < most; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == target || focus->focusProxy() == target))
            return testing::AssertionSuccess();
        passed << (focus ? focus->objectName() + u'/' + focus->accessibleName() : u"-"_qs);
        QTest::keyClick(windowOf(target), Qt::Key_Tab);
    }
    return testing::AssertionFailure() << "Tab passed " << passed.join(u", ").toStdString();
}

// Works the next modal window of class W (a name of a class when the class
// is out of reach) inside its modal loop, once it is showing and active:
// `act` should close it. Check ran() afterwards; the destructor stops
// waiting.
template <class W> class OnModal {
public:
    explicit OnModal(std::function<void(W&)> act, const char* className = nullptr)
        : m_act(std::move(act)), m_className(className), m_timer(std::make_unique<QTimer>())
    {
        m_clock.start();
        m_timer->setInterval(10);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { poll(); });
        m_timer->start();
    }
    OnModal(const OnModal&) = delete;
    OnModal& operator=(const OnModal&) = delete;

    bool ran() const { return m_ran; }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        W* window = qobject_cast<W*>(modal);
        if (!window && modal && m_className && modal->inherits(m_className))
            window = static_cast<W*>(modal);
        // A window manager activates the window a moment after it shows.
        if (!window || !window->isVisible() ||
            (!window->isActiveWindow() && m_clock.elapsed() < 3000))
            return;
        m_timer->stop();
        m_ran = true;
        m_act(*window);
    }

    std::function<void(W&)> m_act;
    const char* m_className;
    std::unique_ptr<QTimer> m_timer;
    QElapsedTimer m_clock;
    bool m_ran = false;
};

} // namespace cv::test::desk
