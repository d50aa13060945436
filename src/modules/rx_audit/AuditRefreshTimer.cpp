/*
 * Gates the periodic list refresh. A tick refreshes at once unless a hold is open or the busy
 * callback says so. In that case it marks the refresh pending and m_retry polls every second until
 * Settle finds the user free.
 */
#include "AuditRefreshTimer.h"

namespace cv::modules::rx_audit {

AuditRefreshTimer::AuditRefreshTimer(QTimer& timer, std::function<bool()> busy,
                                     std::function<void()> refresh, QObject* parent)
    : QObject(parent), m_timer(timer), m_busy(std::move(busy)), m_refresh(std::move(refresh))
{
    m_retry.setInterval(RetryInterval);
    connect(&m_retry, &QTimer::timeout, this, &AuditRefreshTimer::Settle);
}

AuditRefreshTimer::Hold::~Hold()
{
    // Only the last hold to end, with a tick pending, schedules Settle. QPointer turns this into a
    // no-op once the timer object is gone.
    if (m_owner && --m_owner->m_holds == 0 && m_owner->m_pending)
        m_owner->RequestSettle();
}

void AuditRefreshTimer::Start()
{
    m_timer.setInterval(Interval);
    m_timer.start();
}

bool AuditRefreshTimer::Busy() const
{
    return m_holds > 0 || (m_busy && m_busy());
}

void AuditRefreshTimer::Tick()
{
    if (Busy()) {
        m_pending = true;
        m_retry.start();
        return;
    }
    m_refresh();
}

void AuditRefreshTimer::RequestSettle()
{
    if (m_pending)
        QMetaObject::invokeMethod(this, &AuditRefreshTimer::Settle, Qt::QueuedConnection);
}

void AuditRefreshTimer::Settle()
{
    if (!m_pending || Busy())
        return;
    // Pending is cleared and polling stopped before the refresh runs.
    Discard();
    m_refresh();
}

void AuditRefreshTimer::Discard()
{
    m_pending = false;
    m_retry.stop();
}

} // namespace cv::modules::rx_audit
