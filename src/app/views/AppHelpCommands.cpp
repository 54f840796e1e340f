/*
 * Builds the Help-menu action, which asks the router to open the help window; the action is
 * enabled only while the router has a help window registered.
 */
#include "app/views/AppHelpCommands.h"

#include "app/views/WindowRouter.h"
#include "style/AppBrand.h"

#include <QAction>

AppHelpCommands::AppHelpCommands(WindowRouter *router, QObject *parent)
    : QObject(parent), m_router(router), m_help(new QAction(tr("%1 Help").arg(AppBrand::name), this))
{
    m_help->setObjectName(QStringLiteral("helpCommand"));
    // NoRole keeps the macOS menu bar from moving the item by its text.
    m_help->setMenuRole(QAction::NoRole);

    connect(m_help, &QAction::triggered, this, [this] {
        if (m_router)
            m_router->open(WindowIdentifier::help);
    });
    if (m_router) {
        connect(m_router, &WindowRouter::registrationChanged, this, [this](const QString &identifier) {
            if (identifier == WindowIdentifier::help)
                updateEnabled();
        });
    }
    updateEnabled();
}

void AppHelpCommands::updateEnabled()
{
    // A destroyed router leaves the action disabled.
    m_help->setEnabled(m_router && m_router->isRegistered(WindowIdentifier::help));
}
