#include "app/views/AppSession.h"

#include "projects/ProjectViewModel.h"
#include "updates/AppUpdateStore.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

QCoro::Task<void> refreshOnce(QPointer<ProjectViewModel> projects, std::stop_token token)
{
    if (projects)
        co_await projects->refreshProjects(token);
}

QCoro::Task<void> readCache(QPointer<ProjectViewModel> projects, std::stop_token token)
{
    if (projects)
        co_await projects->loadCache(token);
}

QCoro::Task<void> runAutomaticChecks(QPointer<AppUpdateStore> updates, std::stop_token token)
{
    if (updates)
        co_await updates->runAutomaticChecks(token);
}

} // namespace

AppSession::AppSession(ProjectViewModel *projectViewModel, AppUpdateStore *appUpdates, QObject *parent)
    : QObject(parent), m_projectViewModel(projectViewModel), m_appUpdates(appUpdates)
{
    // Posted behind the repaint that the list read from the cache has asked for (repaints are posted at
    // low priority), so that the list is on screen before the schedule starts.
    if (projectViewModel) {
        connect(projectViewModel, &ProjectViewModel::didLoadCacheChanged, this, [this] {
            QCoreApplication::postEvent(this, new QEvent(afterRepaintEvent()), Qt::LowEventPriority);
        });
    }
}

QEvent::Type AppSession::afterRepaintEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void AppSession::customEvent(QEvent *event)
{
    if (event->type() == afterRepaintEvent())
        update();
}

AppSession::~AppSession()
{
    // Stop following the windows first, so that nothing starts while the work is stopped.
    m_main.reset();
    m_settings.reset();
    m_savedProjectsRead.stop();
    m_projectRefresh.stop();
    m_automaticChecks.stop();
}

void AppSession::readSavedProjects()
{
    m_savedProjectsRead.start(++m_activations, [projects = m_projectViewModel](std::stop_token token) {
        return readCache(projects, std::move(token));
    });
}

void AppSession::setMainWindow(QWidget *window)
{
    m_main.reset();
    if (window) {
        m_main = std::make_unique<ScenePhaseTracker>(window);
        connect(m_main.get(), &ScenePhaseTracker::phaseChanged, this, &AppSession::mainPhaseChanged);
        connect(m_main.get(), &ScenePhaseTracker::phaseChanged, this, &AppSession::update);
    }
    update();
}

void AppSession::setSettingsWindow(QWidget *window)
{
    m_settings.reset();
    if (window) {
        m_settings = std::make_unique<ScenePhaseTracker>(window);
        connect(m_settings.get(), &ScenePhaseTracker::phaseChanged, this, &AppSession::settingsPhaseChanged);
        connect(m_settings.get(), &ScenePhaseTracker::phaseChanged, this, &AppSession::update);
    }
    update();
}

ScenePhase AppSession::mainPhase() const
{
    return m_main ? m_main->phase() : ScenePhase::background;
}

ScenePhase AppSession::settingsPhase() const
{
    return m_settings ? m_settings->phase() : ScenePhase::background;
}

void AppSession::update()
{
    // One refresh for each activation of the main window; leaving the active phase cancels it.
    const ScenePhase main = mainPhase();
    if (main != m_workPhase) {
        const bool activated = main == ScenePhase::active;
        m_workPhase = main;
        if (activated) {
            m_projectRefresh.start(++m_activations, [projects = m_projectViewModel](std::stop_token token) {
                return refreshOnce(projects, std::move(token));
            });
        } else {
            m_projectRefresh.stop();
        }
    }

    // One automatic schedule while either window is active. The store would make two schedules share
    // each check, but one is all the work there is.
    // For the main window it starts once the list read from the cache is on screen.
    const bool mainScheduled =
        main == ScenePhase::active && (!m_projectViewModel || m_projectViewModel->didLoadCache());
    const bool scheduled = mainScheduled || settingsPhase() == ScenePhase::active;
    if (scheduled && !m_automaticChecks.isRunning()) {
        m_automaticChecks.start(++m_activations, [updates = m_appUpdates](std::stop_token token) {
            return runAutomaticChecks(updates, std::move(token));
        });
    } else if (!scheduled) {
        m_automaticChecks.stop();
    }
}
