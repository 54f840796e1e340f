#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class WindowRouter;

// The "Settings…" item (the platform's preferences item: Ctrl+, on Linux, Command-, on macOS, where it moves
// to the application menu). Opens the settings window; disabled while no settings window is registered with
// the router.
class AppSettingsCommands : public QObject {
    Q_OBJECT

public:
    explicit AppSettingsCommands(WindowRouter *router, QObject *parent = nullptr);

    QAction *settingsAction() const { return m_settings; }

private:
    void updateEnabled();

    QPointer<WindowRouter> m_router;
    QAction *m_settings;
};
