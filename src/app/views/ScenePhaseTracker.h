#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Where a window's scene stands: on screen while the application is in front, on screen while another
// application is in front, or not on screen at all (minimised or hidden).
enum class ScenePhase { active, inactive, background };

// Follows the scene phase of the window that holds `view`: active while the application is active (one of
// its own windows has the focus) and that window is shown and not minimised; inactive while it is shown
// but another application is in front; background while it is minimised or hidden, or once it is gone.
// Another window of the application in front does not make it inactive. Follows the view into another
// window when it is reparented.
class ScenePhaseTracker : public QObject {
    Q_OBJECT

public:
    explicit ScenePhaseTracker(QWidget *view, QObject *parent = nullptr);

    ScenePhase phase() const { return m_phase; }

    // The phase of the window that holds `view`, as it is now.
    static ScenePhase phaseOf(const QWidget *view);

signals:
    void phaseChanged(ScenePhase phase);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow();
    void update();

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_window;
    ScenePhase m_phase = ScenePhase::background;
};
