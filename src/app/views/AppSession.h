#pragma once

#include "app/views/ScenePhaseTracker.h"
#include "async/BoundTask.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class AppUpdateStore;
class ProjectViewModel;

// The work the application does because its windows are in use, in one place. It watches the
// application's state and the scene phase of the main window and the settings window, owns the stop
// sources of that work and calls the stores:
//
// - each time the main window becomes active, one project refresh (the view model's refresh policy
//   decides whether anything is read or fetched); it is cancelled when the main window stops being
//   active before it ends;
// - while the main window or the settings window is active, the update store's automatic schedule. The
//   two windows share one schedule, so that both being active never runs two schedules side by side;
//   it is cancelled when neither is active any more.
//
// The saved projects can be read ahead of all this (readSavedProjects). The main window's automatic
// schedule starts once the list read from the cache is on screen, so that
// start-up paints before the network is touched.
//
// A window of our own in front of another (settings over the main window, the help or update window
// over either) changes nothing: only another application in front, minimising, hiding or closing does.
// Main thread only; the stores must outlive the session.
class AppSession : public QObject {
    Q_OBJECT

public:
    AppSession(ProjectViewModel *projectViewModel, AppUpdateStore *appUpdates, QObject *parent = nullptr);
    ~AppSession() override;

    // Starts the first read of the saved projects now instead of at the main window's first activation.
    // Start-up calls it before it builds the main window, so that the read overlaps the window's
    // construction and the first paint already shows the saved list.
    void readSavedProjects();

    // Follows `window` as the main window (replacing an earlier one); null stops following it.
    void setMainWindow(QWidget *window);
    // Follows `window` as the settings window (replacing an earlier one); null stops following it.
    void setSettingsWindow(QWidget *window);

    ScenePhase mainPhase() const;
    ScenePhase settingsPhase() const;

    // A project refresh started by an activation of the main window is still running.
    bool isRefreshingProjects() const { return m_projectRefresh.isRunning(); }
    // The automatic update schedule is running.
    bool isRunningAutomaticChecks() const { return m_automaticChecks.isRunning(); }

signals:
    void mainPhaseChanged(ScenePhase phase);
    void settingsPhaseChanged(ScenePhase phase);

protected:
    void customEvent(QEvent *event) override;

private:
    static QEvent::Type afterRepaintEvent();
    void update();

    QPointer<ProjectViewModel> m_projectViewModel;
    QPointer<AppUpdateStore> m_appUpdates;
    std::unique_ptr<ScenePhaseTracker> m_main;
    std::unique_ptr<ScenePhaseTracker> m_settings;

    ScenePhase m_workPhase = ScenePhase::background; // the main window's phase the work last followed
    int m_activations = 0;
    async::BoundTask m_savedProjectsRead;
    async::BoundTask m_projectRefresh;
    async::BoundTask m_automaticChecks;
};
