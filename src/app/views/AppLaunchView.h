#pragma once

#include "async/BoundTask.h"
#include "platform/MotionSetting.h"
#include "style/BrandLogoArtwork.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantAnimation>

#include <chrono>
#include <functional>
#include <stop_token>

// The launch animation over the main window: the brand picture swells once and settles, then the view
// reports that it has finished. With reduce motion the picture stays still and the view finishes at once.
// The sequence starts when the view is first shown and starts again whenever the reduce-motion setting
// changes; a sequence that is interrupted never reports. For assistive technologies the view is one
// element, "Opening Velmora’s Duvazuda".
class AppLaunchView : public BrandLogoArtwork {
    Q_OBJECT

public:
    // The swell and the settle each animate over pulseDuration (ease-in-ease-out); the sequence waits
    // peakWait after starting the swell and settleWait after starting the settle, so the content is
    // revealed 0.68 seconds after the view appeared.
    static constexpr std::chrono::milliseconds pulseDuration{320};
    static constexpr std::chrono::milliseconds peakWait{320};
    static constexpr std::chrono::milliseconds settleWait{360};

    // `onFinish` is called at most once, when the sequence completes.
    explicit AppLaunchView(std::function<void()> onFinish, MotionSetting *motion, QWidget *parent = nullptr);

    // The animated value before reduce motion is applied (the picture shows 0 with reduce motion on).
    qreal statePulse() const { return m_statePulse; }
    bool hasFinished() const { return m_finished; }
    bool isSequenceRunning() const { return m_sequence.isRunning(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startSequence();
    QCoro::Task<void> runSequence(bool reduceMotion, std::stop_token token);
    void animatePulse(qreal target);
    void setStatePulse(qreal pulse);
    void updateShownPulse();
    void finish();

    std::function<void()> m_onFinish;
    QPointer<MotionSetting> m_motion;
    qreal m_statePulse = 0;
    bool m_started = false;
    bool m_finished = false;
    QVariantAnimation m_pulseAnimation;
    async::BoundTask m_sequence;
};
