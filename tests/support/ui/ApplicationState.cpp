#include "support/ui/ApplicationState.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>

namespace ApplicationState {

void activateAnotherApplication()
{
    // What the platform reports when the focus leaves for another application's window: the focus window
    // becomes none (where the platform reports no application state, Qt derives it from that), and the
    // application is inactive.
    QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(nullptr);
    QWindowSystemInterface::handleApplicationStateChanged<QWindowSystemInterface::SynchronousDelivery>(
        Qt::ApplicationInactive);
}

bool activate(QWidget *window)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        QWindowSystemInterface::handleApplicationStateChanged<QWindowSystemInterface::SynchronousDelivery>(
            Qt::ApplicationActive);
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void deliverPlatformEvents()
{
    QWindowSystemInterface::flushWindowSystemEvents();
}

} // namespace ApplicationState
