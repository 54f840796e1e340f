#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class WindowRouter;

// The help item of the Help menu, "Velmora’s Duvazuda Help". Opens the help window; disabled while no help
// window is registered with the router.
class AppHelpCommands : public QObject {
    Q_OBJECT

public:
    explicit AppHelpCommands(WindowRouter *router, QObject *parent = nullptr);

    QAction *helpAction() const { return m_help; }

private:
    void updateEnabled();

    QPointer<WindowRouter> m_router;
    QAction *m_help;
};
