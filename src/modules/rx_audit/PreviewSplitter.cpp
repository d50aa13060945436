/*
 * Gives a horizontal splitter a right-hand panel that can be closed to zero width and reopened at
 * its remembered width. Every handle is a HotZoneHandle, which paints an arrow in its middle and
 * toggles the panel on a left click that moved less than 3 px. AccessibleHandle, installed once
 * through a factory, lets screen readers see and press the same toggle. openPanel() and
 * closePanel() resize the widgets through setSizes() and keep m_open and m_width up to date, while
 * noteMoved() catches drags that change whether the panel has any width. After each change the
 * handles are repainted so their arrow follows m_open, and reaching the open state emits
 * afterOpen().
 */
#include "PreviewSplitter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QSplitterHandle>

#include <algorithm>
#include <mutex>

namespace cv::modules::rx_audit {

namespace {

constexpr int kHandleWidth = 6;
// Height of the shaded zone, which is centred vertically on the handle.
constexpr int kHotZoneHeight = 48;

// A handle with a hot zone in its middle that shows which way a click moves
// the panel; a click anywhere on the handle that does not drag toggles it.
class HotZoneHandle : public QSplitterHandle {
public:
    HotZoneHandle(Qt::Orientation orientation, PreviewSplitter* parent)
        : QSplitterHandle(orientation, parent), m_splitter(parent)
    {
        // The tooltip carries the shortcut in the platform's own key notation.
        setToolTip(QStringLiteral("处方预览 (%1)")
                       .arg(PreviewSplitter::toggleKey().toString(QKeySequence::NativeText)));
        setAccessibleName(QStringLiteral("处方预览"));
    }

    PreviewSplitter* splitter() const { return m_splitter; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base paint goes first, so the zone and the arrow are drawn over it.
        QSplitterHandle::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect zone(0, (height() - kHotZoneHeight) / 2, width(), kHotZoneHeight);
        painter.fillRect(zone, palette().mid());
        // Points right (closing) while the panel is open, left (opening) while closed.
        const bool open = m_splitter->isPanelOpen();
        // The arrow is a triangle 8 px tall that spans the handle from x = 1 to width − 1; on a 6
        // px handle that is 1 to 5.
        const qreal mid = zone.center().y() + 0.5;
        const qreal left = 1, right = width() - 1;
        QPainterPath arrow;
        arrow.moveTo(open ? left : right, mid - 4);
        arrow.lineTo(open ? right : left, mid);
        arrow.lineTo(open ? left : right, mid + 4);
        arrow.closeSubpath();
        painter.fillPath(arrow, palette().windowText());
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // The global press position lets the release tell a click from a drag.
        m_pressedAt = event->globalPosition().toPoint();
        QSplitterHandle::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The base release ends any drag first. A left release that moved less than 3 px in
        // Manhattan length then toggles: a move of (1, 1) measures 2 and toggles, while (2, 2)
        // measures 4 and does not.
        QSplitterHandle::mouseReleaseEvent(event);
        const QPoint moved = event->globalPosition().toPoint() - m_pressedAt;
        if (event->button() == Qt::LeftButton && moved.manhattanLength() < 3)
            m_splitter->togglePanel();
    }

private:
    PreviewSplitter* m_splitter;
    QPoint m_pressedAt;
};

// What a screen reader finds on the handle: a button named as its tooltip,
// expanded while the panel is open, that opens or closes it.
class AccessibleHandle : public QAccessibleWidget {
public:
    explicit AccessibleHandle(HotZoneHandle* handle)
        : QAccessibleWidget(handle, QAccessible::Button), m_handle(handle)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The base state is kept, with expansion taken from the panel rather than from the widget.
        s.expandable = true;
        s.expanded = m_handle->splitter()->isPanelOpen();
        s.collapsed = !s.expanded;
        return s;
    }

    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }

    void doAction(const QString& name) override
    {
        // Both listed actions toggle the panel; any other name is ignored.
        if (name == pressAction() || name == toggleAction())
            m_handle->splitter()->togglePanel();
    }

    QStringList keyBindingsForAction(const QString&) const override
    {
        return {PreviewSplitter::toggleKey().toString(QKeySequence::NativeText)};
    }

private:
    HotZoneHandle* m_handle;
};

QAccessibleInterface* handleFactory(const QString& className, QObject* object)
{
    // HotZoneHandle has no Q_OBJECT, so its meta-object reports QSplitterHandle; the dynamic_cast
    // then returns null for ordinary handles, and the factory declines them.
    if (className != QLatin1String("QSplitterHandle"))
        return nullptr;
    auto* handle = dynamic_cast<HotZoneHandle*>(object);
    return handle ? new AccessibleHandle(handle) : nullptr;
}

} // namespace

PreviewSplitter::PreviewSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    static std::once_flag installed;
    // The static once_flag installs the factory a single time, however many splitters are built.
    std::call_once(installed, [] { QAccessible::installFactory(handleFactory); });
    setHandleWidth(kHandleWidth);
    // No child can be collapsed by dragging except the panel, which setPanel() allows.
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, &PreviewSplitter::noteMoved);
    // Anywhere in the list and the details.
    auto* key = new QShortcut(toggleKey(), this, this, &PreviewSplitter::togglePanel);
    // The shortcut fires while focus is anywhere in the splitter or its children.
    key->setContext(Qt::WidgetWithChildrenShortcut);
}

QKeySequence PreviewSplitter::toggleKey()
{
    return QKeySequence(Qt::Key_F8);
}

QSplitterHandle* PreviewSplitter::createHandle()
{
    // QSplitter asks for a handle for each widget added, so every handle here is a HotZoneHandle.
    return new HotZoneHandle(orientation(), this);
}

void PreviewSplitter::setPanel(QWidget* panel, int width)
{
    m_panel = panel;
    m_width = width;
    addWidget(panel);
    setCollapsible(indexOf(panel), true);
    setStretchFactor(indexOf(panel), 0);
    // The width is also kept in m_width, which openPanel() restores.
    panel->resize(width, panel->height());
}

int PreviewSplitter::panelWidth() const
{
    const QList<int> widths = sizes();
    // The panel is read from the last entry of sizes(); without a panel the width is 0.
    return m_panel && !widths.isEmpty() ? widths.last() : 0;
}

void PreviewSplitter::openPanel()
{
    if (!m_panel || m_open)
        return;
    QList<int> widths = sizes();
    // The first and last widths share the space between list and panel. With a remembered width of
    // 400, sizes 900 and 0 become 500 and 400, and a total of 300 becomes 0 and 300. A total of 0,
    // before layout, uses the splitter's own width and keeps the first entry at least 1.
    const int total = widths.first() + widths.last();
    widths.first() = total > 0 ? std::max(0, total - m_width) : std::max(1, width() - m_width);
    widths.last() = total > 0 ? std::min(m_width, total) : m_width;
    setSizes(widths);
    m_open = true;
    updateHandles();
    emit afterOpen();
}

void PreviewSplitter::closePanel()
{
    if (!m_panel || !m_open)
        return;
    // The width at closing is remembered for the next opening; a zero width keeps the older value.
    if (const int width = panelWidth(); width > 0)
        m_width = width;
    QList<int> widths = sizes();
    // The first widget takes over the panel's whole width.
    widths.first() += widths.last();
    widths.last() = 0;
    setSizes(widths);
    m_open = false;
    updateHandles();
}

void PreviewSplitter::updateHandles()
{
    // Repainting flips every handle's arrow to the new state.
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

void PreviewSplitter::togglePanel()
{
    m_open ? closePanel() : openPanel();
}

void PreviewSplitter::noteMoved()
{
    // After a drag, the panel counts as open when it has any width; only the change to open emits
    // afterOpen().
    const bool open = panelWidth() > 0;
    if (open == m_open)
        return;
    m_open = open;
    updateHandles();
    if (open)
        emit afterOpen();
}

} // namespace cv::modules::rx_audit
