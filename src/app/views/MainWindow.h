#pragma once

#include "app/MainWindowValue.h"

#include <QMainWindow>

class RootView;

// The main window: titled with the selected project's name (the application's name while nothing is
// selected), 1060 × 720 when it opens, never smaller than its
// root view's minimum of 800 × 600. Its menu bar is filled by the application.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1060, 720};

    // Takes ownership of `rootView`.
    explicit MainWindow(RootView *rootView, MainWindowValue value = MainWindowValue::portfolio,
                        QWidget *parent = nullptr);

    RootView *rootView() const { return m_rootView; }
    MainWindowValue value() const { return m_value; }

signals:
    // The window has painted for the first time; sent once, after that paint has been shown.
    void firstPaintFinished();

protected:
    bool event(QEvent *event) override;

private:
    bool m_hasPainted = false;
    RootView *m_rootView;
    MainWindowValue m_value;
};
