/*
 * Builds the menu action for a manual update check and keeps it enabled only while the store
 * exists and no check is running. Triggering it asks the store for a manual check and then calls
 * the window opener; isCheckingChanged re-runs updateEnabled.
 */
#include "updates/AppUpdateCommands.h"

#include "updates/AppUpdateStore.h"

#include <QAction>

AppUpdateCommands::AppUpdateCommands(AppUpdateStore *store, OpenWindow openWindow, QObject *parent)
    : QObject(parent), m_store(store), m_openWindow(std::move(openWindow)),
      m_checkForUpdates(new QAction(tr("Check for Updates…"), this))
{
    m_checkForUpdates->setObjectName(QStringLiteral("checkForUpdatesAction"));
    m_checkForUpdates->setMenuRole(QAction::ApplicationSpecificRole);
    // Checks the store again on every trigger: a destroyed store (the QPointer reads null) or a
    // running check makes the trigger do nothing, and the window opens only after the request.
    connect(m_checkForUpdates, &QAction::triggered, this, [this] {
        if (!m_store || m_store->isChecking())
            return;
        m_store->requestManualCheck();
        if (m_openWindow)
            m_openWindow(QStringLiteral("duvazuda-updates"));
    });
    if (m_store)
        connect(m_store, &AppUpdateStore::isCheckingChanged, this, &AppUpdateCommands::updateEnabled);
    // Sets the initial state, since isCheckingChanged reports only later changes.
    updateEnabled();
}

void AppUpdateCommands::updateEnabled()
{
    m_checkForUpdates->setEnabled(m_store && !m_store->isChecking());
}
