#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class AppUpdateStore;
class QAction;

// The "Check for Updates…" item of the application menu (placed right after the About item; on macOS it
// moves into the application menu by its role). Disabled while a check runs; choosing it calls the
// application's manual check: open the software update window and check there.
class AppUpdateCommands : public QObject {
    Q_OBJECT

public:
    // Opens the software update window (or brings it forward) and runs a manual check in it.
    using CheckForUpdates = std::function<void()>;

    AppUpdateCommands(AppUpdateStore *store, CheckForUpdates checkForUpdates, QObject *parent = nullptr);

    QAction *checkForUpdatesAction() const { return m_checkForUpdates; }

private:
    void updateEnabled();

    QPointer<AppUpdateStore> m_store;
    CheckForUpdates m_checkForUpdatesCall;
    QAction *m_checkForUpdates;
};
