/*
 * Builds the Settings action with the platform's preferences role and shortcut. When triggered, it
 * asks the router to open the settings window. The action is enabled only while the router has a
 * settings window registered, and this is checked again whenever that registration changes.
 */
#include "app/views/AppSettingsCommands.h"

#include "app/views/WindowRouter.h"

#include <QAction>
#include <QKeySequence>

AppSettingsCommands::AppSettingsCommands(WindowRouter *router, QObject *parent)
    : QObject(parent), m_router(router), m_settings(new QAction(tr("Settings…"), this))
{
    m_settings->setObjectName(QStringLiteral("settingsCommand"));
    // PreferencesRole lets Qt move the item into the macOS application menu.
    m_settings->setMenuRole(QAction::PreferencesRole);
    // The platform's preferences shortcut; where the platform names none, the common Ctrl+, (comma).
    QList<QKeySequence> shortcuts = QKeySequence::keyBindings(QKeySequence::Preferences);
    if (shortcuts.isEmpty())
        shortcuts.append(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setShortcuts(shortcuts);
    // ApplicationShortcut makes the shortcut work from any of the application's windows, not only
    // the one that holds the menu.
    m_settings->setShortcutContext(Qt::ApplicationShortcut);

    connect(m_settings, &QAction::triggered, this, [this] {
        if (m_router)
            m_router->open(WindowIdentifier::settings);
    });
    if (m_router) {
        connect(m_router, &WindowRouter::registrationChanged, this, [this](const QString &identifier) {
            if (identifier == WindowIdentifier::settings)
                updateEnabled();
        });
    }
    updateEnabled();
}

void AppSettingsCommands::updateEnabled()
{
    // A destroyed router leaves the action disabled.
    m_settings->setEnabled(m_router && m_router->isRegistered(WindowIdentifier::settings));
}
