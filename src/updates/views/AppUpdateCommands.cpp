/*
 * Wraps the application's manual-check callback in a menu action that follows the store's checking
 * state. The action is enabled only while a store is attached and no check runs, and each trigger
 * repeats that test before calling back.
 */
#include "updates/views/AppUpdateCommands.h"

#include "updates/AppUpdateStore.h"

#include <QAction>

AppUpdateCommands::AppUpdateCommands(AppUpdateStore *store, CheckForUpdates checkForUpdates, QObject *parent)
    : QObject(parent), m_store(store), m_checkForUpdatesCall(std::move(checkForUpdates)),
      m_checkForUpdates(new QAction(tr("Check for Updates…"), this))
{
    m_checkForUpdates->setObjectName(QStringLiteral("checkForUpdatesAction"));
    m_checkForUpdates->setMenuRole(QAction::ApplicationSpecificRole);
    connect(m_checkForUpdates, &QAction::triggered, this, [this] {
        // The disabled state is not relied on alone: a gone store or a running check drops the
        // trigger silently.
        if (!m_store || m_store->isChecking())
            return;
        if (m_checkForUpdatesCall)
            m_checkForUpdatesCall();
    });
    // With no store there is no signal to follow, so the action stays disabled after the first
    // update.
    if (m_store)
        connect(m_store, &AppUpdateStore::isCheckingChanged, this, &AppUpdateCommands::updateEnabled);
    updateEnabled();
}

void AppUpdateCommands::updateEnabled()
{
    m_checkForUpdates->setEnabled(m_store && !m_store->isChecking());
}
