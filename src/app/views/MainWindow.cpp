#include "app/views/MainWindow.h"

#include "app/views/RootView.h"

#include <QEvent>

MainWindow::MainWindow(RootView *rootView, MainWindowValue value, QWidget *parent)
    : QMainWindow(parent), m_rootView(rootView), m_value(value)
{
    // The title follows the selected project's name, and is the application's name with nothing selected.
    setWindowTitle(rootView->navigationTitle());
    connect(rootView, &RootView::navigationTitleChanged, this, &QWidget::setWindowTitle);
    setCentralWidget(rootView);
    resize(defaultSize);
#ifdef Q_OS_MACOS
    // The content reaches under a transparent title bar, as the window's design has no visible title bar.
    setUnifiedTitleAndToolBarOnMac(true);
#endif
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::Paint && !m_hasPainted) {
        m_hasPainted = true;
        // Queued: the rest of the window paints and is shown first.
        QMetaObject::invokeMethod(this, &MainWindow::firstPaintFinished, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}
