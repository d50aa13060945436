// The audit list's five-minute refresh. A tick refreshes at once unless the
// user is in the middle of something: a window of the form open over it, a
// row being edited, or a refresh already running. Then the tick waits and its
// refresh runs as soon as the user is free again, so that nothing the user
// is working on moves under their hands.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace cv::modules::rx_audit {

class AuditRefreshTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int Interval = 300000;
    // How often a waiting tick looks again whether the user is free.
    static constexpr int RetryInterval = 1000;

    // `timer` ticks (the form's tmrRefresh); `busy` tells whether the user
    // is in the middle of something besides the holds below; `refresh` runs
    // the refresh. The timer must outlive this object.
    AuditRefreshTimer(QTimer& timer, std::function<bool()> busy, std::function<void()> refresh,
                      QObject* parent = nullptr);

    // Interval five minutes, running.
    void Start();
    // What a tick of the timer does.
    void Tick();
    // A tick is waiting for the user.
    bool Pending() const { return m_pending; }
    // Runs a waiting refresh when the user is free now (from the event loop,
    // so never in the middle of the caller's work).
    void RequestSettle();

    // While a Hold lives a window of the form is open over the list.
    class Hold {
    public:
        explicit Hold(AuditRefreshTimer& owner) : m_owner(&owner) { ++m_owner->m_holds; }
        // A hold kept across a modal window may outlive the form and its timer.
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        QPointer<AuditRefreshTimer> m_owner;
    };

    // Wraps every refresh of the list, whoever asked for it: ticks meanwhile
    // wait, and a tick that was waiting is void once the list is fresh (also
    // when the refresh failed, so that a failure is not repeated at once).
    class Run {
    public:
        explicit Run(AuditRefreshTimer& owner) : m_hold(owner), m_owner(owner) {}
        ~Run() { m_owner.Discard(); }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        Hold m_hold;
        AuditRefreshTimer& m_owner;
    };

private:
    bool Busy() const;
    void Settle();
    void Discard();

    QTimer& m_timer;
    QTimer m_retry;
    std::function<bool()> m_busy;
    std::function<void()> m_refresh;
    int m_holds = 0;
    bool m_pending = false;
};

} // namespace cv::modules::rx_audit
