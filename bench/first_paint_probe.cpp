// Preloaded into a Qt widgets program (LD_PRELOAD) by bench_startup: notes the moment the list named
// "projectList" has first painted with rows, writes the time since DUVAZUDA_PROBE_T0 (CLOCK_MONOTONIC
// nanoseconds, taken by the launcher just before exec) and the peak resident memory to the file named
// by DUVAZUDA_PROBE_OUT, and ends the process. The program itself knows nothing of it.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

QByteArray peakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).simplified().split(' ').value(0);
    }
    return "?";
}

class FirstPaintProbe : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *view = qobject_cast<QAbstractItemView *>(watched->parent());
        if (!view || view->objectName() != QLatin1String("projectList") || view->viewport() != watched ||
            !view->model() || view->model()->rowCount() == 0)
            return false;
        // Let the paint happen first, then note the time.
        QCoreApplication::instance()->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        const long long elapsed =
            monotonicNanoseconds() - qEnvironmentVariable("DUVAZUDA_PROBE_T0").toLongLong();
        const QByteArray line =
            QByteArray::number(double(elapsed) / 1e6, 'f', 2) + ' ' + peakResident() + '\n';
        QFile out(qEnvironmentVariable("DUVAZUDA_PROBE_OUT"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Append))
            out.write(line);
        out.close();
        std::fflush(nullptr);
        std::_Exit(0);
    }
};

void install()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaintProbe);
}

struct Registration {
    Registration() { qAddPreRoutine(install); }
} registration;

} // namespace
