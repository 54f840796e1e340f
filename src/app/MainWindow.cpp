#include "app/MainWindow.h"

#include "app/RootView.h"
#include "style/AppBrand.h"

MainWindow::MainWindow(RootView *rootView, MainWindowValue value, QWidget *parent)
    : QMainWindow(parent), m_rootView(rootView), m_value(value)
{
    setWindowTitle(AppBrand::name);
    setCentralWidget(rootView);
    resize(defaultSize);
#ifdef Q_OS_MACOS
    // The content reaches under a transparent title bar, as the window's design has no visible title bar.
    setUnifiedTitleAndToolBarOnMac(true);
#endif
}
