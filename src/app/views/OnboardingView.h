#pragma once

#include "app/views/ScenePhaseTracker.h"
#include "platform/MotionSetting.h"

#include <QPointer>
#include <QSequentialAnimationGroup>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class BrandLogoArtwork;
class LineSpacedLabel;
class QPushButton;

// The welcome screen shown in the main window until onboarding is done: the brand picture, a greeting, one
// sentence about the application, and two buttons, "Visit Website" (opens the website, leaves the screen
// as it is) and "Explore Projects" (the Return key too), which calls `onFinish`. The screen keeps no state:
// the root view decides what finishing means and replaces the screen.
//
// The picture takes half of the available height, at most 420 points. It pulses (0 → 1 → 0, 1.8 seconds
// per change, ease-in-ease-out) while `animatesArtwork` is true, reduce motion is off and the window is
// active; otherwise it is still, and it starts again from rest when the conditions hold again.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumPictureHeight = 420;
    static constexpr int pulseChangeMilliseconds = 1800;
    static constexpr int maximumTextWidth = 600;
    static constexpr int textSidePadding = 32;

    // "Visit Website" opens `website`; `motion` null: full motion.
    OnboardingView(bool animatesArtwork, std::function<void()> onFinish, MotionSetting *motion, QUrl website,
                   QWidget *parent = nullptr);

    // The picture's height in a screen `availableHeight` points high: half of it, at most 420.
    static int pictureHeight(int availableHeight);

    bool animatesArtwork() const { return m_animatesArtwork; }
    void setAnimatesArtwork(bool animates);

    // Whether the picture is pulsing now.
    bool isPulsing() const;

    BrandLogoArtwork *artwork() const { return m_artwork; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updatePulse();
    void updateSizes();

    bool m_animatesArtwork;
    std::function<void()> m_onFinish;
    QPointer<MotionSetting> m_motion;
    BrandLogoArtwork *m_artwork;
    QWidget *m_text = nullptr;
    LineSpacedLabel *m_subtitle;
    QPushButton *m_visitWebsite;
    QPushButton *m_exploreProjects;
    QSequentialAnimationGroup m_pulse;
    // Last, so that it goes first: closing the window while the widget is destroyed changes the phase.
    std::unique_ptr<ScenePhaseTracker> m_scenePhase;
};
