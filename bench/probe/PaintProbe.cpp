// A generic plug-in that any Qt Widgets program loads when started with
// QT_QPA_GENERIC_PLUGINS=cvpaintprobe (and QT_PLUGIN_PATH naming this
// plug-in's folder): it tells on standard error, as
// "cv-paint <what> <CLOCK_MONOTONIC in ns>", when the first window has
// painted ("window") and, when CV_PROBE_COMMAND names a menu action, triggers
// that action then and tells when a table view named CV_PROBE_GRID has
// painted ("grid"). Then it ends the program's event loop. The starter reads
// the times against its own clock: the same for every program it starts.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QGenericPlugin>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void tell(const char* what)
{
    std::fprintf(stderr, "cv-paint %s %lld\n", what, monotonicNs());
    std::fflush(stderr);
}

class PaintProbe : public QObject {
public:
    PaintProbe()
        : m_command(qEnvironmentVariable("CV_PROBE_COMMAND")),
          m_grid(qEnvironmentVariable("CV_PROBE_GRID"))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_inside || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const bool window = !m_windowPainted && widget->isWindow();
        const bool grid = m_windowPainted && !m_grid.isEmpty() && isGrid(widget);
        if (!window && !grid)
            return false;
        // The paint itself, then the time.
        m_inside = true;
        static_cast<QObject*>(widget)->event(event); // public in QObject
        m_inside = false;
        if (window) {
            m_windowPainted = true;
            tell("window");
            if (m_command.isEmpty() || !trigger())
                finish();
        } else {
            tell("grid");
            finish();
        }
        return true;
    }

private:
    bool isGrid(QWidget* widget) const
    {
        auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget());
        return view && view->viewport() == widget && view->objectName() == m_grid;
    }

    bool trigger()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QAction* action : top->findChildren<QAction*>())
                if (action->text() == m_command) {
                    QTimer::singleShot(0, action, &QAction::trigger);
                    return true;
                }
        tell("no-command");
        return false;
    }

    void finish()
    {
        QApplication::instance()->removeEventFilter(this);
        QTimer::singleShot(0, QApplication::instance(), &QCoreApplication::quit);
    }

    QString m_command;
    QString m_grid;
    bool m_inside = false;
    bool m_windowPainted = false;
};

class PaintProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "PaintProbe.json")
public:
    QObject* create(const QString&, const QString&) override
    {
        // The application deletes the generic plug-ins' objects as it ends.
        auto* probe = new PaintProbe;
        QCoreApplication::instance()->installEventFilter(probe);
        return probe;
    }
};

} // namespace

#include "PaintProbe.moc"
