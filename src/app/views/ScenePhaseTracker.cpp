#include "app/views/ScenePhaseTracker.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

ScenePhaseTracker::ScenePhaseTracker(QWidget *view, QObject *parent) : QObject(parent), m_view(view)
{
    view->installEventFilter(this);
    watchWindow();
    // The application's state is the platform's word on whether one of our windows is in front; where the
    // platform has none, Qt derives it from the focus window (none of ours focused: inactive).
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ScenePhaseTracker::update);
    connect(view, &QObject::destroyed, this, &ScenePhaseTracker::update);
    m_phase = phaseOf(view);
}

ScenePhase ScenePhaseTracker::phaseOf(const QWidget *view)
{
    if (!view)
        return ScenePhase::background;
    const QWidget *window = view->window();
    if (!window->isVisible() || window->isMinimized() || !view->isVisible())
        return ScenePhase::background;
    return QGuiApplication::applicationState() == Qt::ApplicationActive ? ScenePhase::active
                                                                        : ScenePhase::inactive;
}

bool ScenePhaseTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_surface) {
        if (event->type() == QEvent::Expose && m_surface->isExposed())
            notePresented();
        return false;
    }
    switch (event->type()) {
    case QEvent::Paint:
        if (watched == m_window)
            notePresented();
        break;
    case QEvent::ParentChange:
        if (watched == m_view)
            watchWindow();
        update();
        break;
    case QEvent::Show:
        watchSurface();
        update();
        break;
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        update();
        break;
    default:
        break;
    }
    return false;
}

void ScenePhaseTracker::watchWindow()
{
    QWidget *window = m_view ? m_view->window() : nullptr;
    if (window == m_window)
        return;
    if (m_window && m_window != m_view)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window && m_window != m_view)
        m_window->installEventFilter(this);
    watchSurface();
}

void ScenePhaseTracker::watchSurface()
{
    QWindow *surface = m_window ? m_window->windowHandle() : nullptr;
    if (surface == m_surface)
        return;
    if (m_surface)
        m_surface->removeEventFilter(this);
    m_surface = surface;
    if (!m_surface)
        return;
    m_surface->installEventFilter(this);
    if (m_surface->isExposed())
        notePresented();
}

void ScenePhaseTracker::notePresented()
{
    if (m_presented || m_presentedPending)
        return;
    // Exposing a window paints it before the event returns; a queued call runs once that frame is out.
    m_presentedPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_presented = true;
            emit presented();
        },
        Qt::QueuedConnection);
}

void ScenePhaseTracker::update()
{
    const ScenePhase phase = phaseOf(m_view);
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged(phase);
}
