#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Where a window's scene stands: in front and taking input, visible but behind another window or
// application, or not on screen at all (minimised or hidden).
enum class ScenePhase { active, inactive, background };

// Follows the scene phase of the window that holds `view`: active while that window (or a dialog or sheet
// that belongs to it) is the application's active window, inactive while it is shown behind another
// window, background while it is minimised or hidden. Follows the view into another window when it is
// reparented.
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
