// Preloaded into the application (LD_PRELOAD) by bench_playback: counts the paints of the frame view
// (the widget whose object name is PlaybackProbe::frameView, or the one DUVAZUDA_PLAYBACK_FRAME_VIEW
// names) and notes where the first list row and the demo button were last painted, in the block that
// DUVAZUDA_PLAYBACK_PROBE names (see PlaybackProbe.h). The program itself knows nothing of it; the probe
// adds an event filter that looks at paint events only and never a timer.
#include "PlaybackProbe.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

PlaybackProbe::Shared *shared = nullptr;

void note(PlaybackProbe::Point &point, const QPoint &global)
{
    point.x.store(global.x());
    point.y.store(global.y());
    point.valid.store(1);
}

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QByteArray frameViewName) : m_frameViewName(std::move(frameViewName)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const QString name = widget->objectName();
        if (name == QLatin1String(m_frameViewName)) {
            shared->framePaints.fetch_add(1);
        } else if (name == QLatin1String(PlaybackProbe::watchDemoButton)) {
            note(shared->watchDemo, widget->mapToGlobal(widget->rect().center()));
            shared->window.store(widget->window()->winId());
        } else if (auto *view = qobject_cast<QAbstractItemView *>(widget->parent());
                   view && view->viewport() == widget &&
                   view->objectName() == QLatin1String(PlaybackProbe::projectList) && view->model() &&
                   view->model()->rowCount() > 0) {
            const QRect row = view->visualRect(view->model()->index(0, 0));
            if (row.isValid()) {
                note(shared->firstRow, widget->mapToGlobal(row.center()));
                shared->window.store(widget->window()->winId());
            }
        }
        return false;
    }

private:
    QByteArray m_frameViewName;
};

void install()
{
    const QByteArray path = qgetenv(PlaybackProbe::fileVariable);
    const int fd = path.isEmpty() ? -1 : open(path.constData(), O_RDWR);
    void *block =
        fd < 0 ? MAP_FAILED
               : mmap(nullptr, sizeof(PlaybackProbe::Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (fd >= 0)
        close(fd);
    if (block == MAP_FAILED) {
        std::fprintf(stderr, "playback probe: cannot map %s=%s\n", PlaybackProbe::fileVariable,
                     path.constData());
        return;
    }
    shared = static_cast<PlaybackProbe::Shared *>(block);
    QByteArray frameView = qgetenv(PlaybackProbe::frameViewVariable);
    if (frameView.isEmpty())
        frameView = PlaybackProbe::frameView;
    QCoreApplication::instance()->installEventFilter(new PaintCounter(frameView));
}

struct Registration {
    Registration() { qAddPreRoutine(install); }
} registration;

} // namespace
