/*
 * Tracks the scene phase of the window that holds a view. It filters events on the view and on its
 * top-level window, and listens to the application's focus-window and state changes. Every trigger
 * leads to update, which recomputes the phase with phaseOf and emits phaseChanged only when the
 * result differs from the stored one. watchWindow keeps the second filter on whichever window
 * currently holds the view.
 */
#include "app/ScenePhase.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

ScenePhaseTracker::ScenePhaseTracker(QWidget *view, QObject *parent) : QObject(parent), m_view(view)
{
    // The view's own show, hide and parent-change events reach eventFilter, and watchWindow adds
    // the window's events unless the view is itself the window.
    view->installEventFilter(this);
    watchWindow();
    // Activation moves between windows without every window hearing of it (a dialog of ours taking over,
    // another application coming to the front); the focus window always changes.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ScenePhaseTracker::update);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ScenePhaseTracker::update);
    // Set without emitting, so listeners only hear of later changes.
    m_phase = phaseOf(view);
}

ScenePhase ScenePhaseTracker::phaseOf(const QWidget *view)
{
    if (!view)
        return ScenePhase::background;
    const QWidget *window = view->window();
    if (!window->isVisible() || window->isMinimized() || !view->isVisible())
        return ScenePhase::background;
    // Climbs from the active window through the windows of its parents, so a dialog parented to
    // this window still counts as active; with no active window the loop ends at once and the
    // phase is inactive.
    for (const QWidget *active = QApplication::activeWindow(); active;
         active = active->parentWidget() ? active->parentWidget()->window() : nullptr) {
        if (active == window)
            return ScenePhase::active;
    }
    return ScenePhase::inactive;
}

bool ScenePhaseTracker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // A reparented view may now sit in another window, so the window filter is moved before
        // the phase is recomputed.
        if (watched == m_view)
            watchWindow();
        update();
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
    case QEvent::WindowStateChange:
        update();
        break;
    default:
        break;
    }
    // Returning false lets every event still reach its target.
    return false;
}

void ScenePhaseTracker::watchWindow()
{
    QWidget *window = m_view ? m_view->window() : nullptr;
    if (window == m_window)
        return;
    // When the view is its own window, the filter is the one the constructor put on the view, so
    // it is left in place.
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
