/*
 * Works out which phase a view's window is in from its visibility, whether it is minimised and the
 * application state, and emits phaseChanged only when that result differs from the stored phase.
 * The view's own events and its top-level window's events feed update(). watchWindow() moves the
 * second filter after a reparent puts the view in another window.
 */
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
    // This is set directly, so construction emits nothing. Later changes go through update().
    m_phase = phaseOf(view);
}

ScenePhase ScenePhaseTracker::phaseOf(const QWidget *view)
{
    if (!view)
        return ScenePhase::background;
    const QWidget *window = view->window();
    // A hidden view inside a shown window that is not minimised still counts as background.
    if (!window->isVisible() || window->isMinimized() || !view->isVisible())
        return ScenePhase::background;
    return QGuiApplication::applicationState() == Qt::ApplicationActive ? ScenePhase::active
                                                                        : ScenePhase::inactive;
}

bool ScenePhaseTracker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == m_view)
            watchWindow();
        update();
        break;
    case QEvent::Show:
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
    // When the view is itself the top-level window, the filter installed by the constructor must
    // stay. So it is neither removed here nor installed a second time.
    if (m_window && m_window != m_view)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window && m_window != m_view)
        m_window->installEventFilter(this);
}

void ScenePhaseTracker::update()
{
    const ScenePhase phase = phaseOf(m_view);
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged(phase);
}
