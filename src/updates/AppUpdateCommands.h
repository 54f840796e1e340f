#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class AppUpdateStore;
class QAction;

// The "Check for Updates…" item of the application menu (placed right after the About item; on macOS it
// moves into the application menu by its role). Disabled while a check runs; choosing it raises the store's
// manualCheckRequest and then opens the update window, whose task runs the check.
class AppUpdateCommands : public QObject {
    Q_OBJECT

public:
    // Opens a window by its identifier ("duvazuda-updates").
    using OpenWindow = std::function<void(const QString &identifier)>;

    AppUpdateCommands(AppUpdateStore *store, OpenWindow openWindow, QObject *parent = nullptr);

    QAction *checkForUpdatesAction() const { return m_checkForUpdates; }

private:
    void updateEnabled();

    QPointer<AppUpdateStore> m_store;
    OpenWindow m_openWindow;
    QAction *m_checkForUpdates;
};
