#pragma once

#include <QAbstractButton>
#include <QCoreApplication>

// A round control of the player's floating bar that draws its glyph in white over the dark bar.
class VideoControlButton : public QAbstractButton {
    Q_DECLARE_TR_FUNCTIONS(VideoControlButton)

public:
    enum class Glyph { play, pause, enterFullScreen, exitFullScreen };

    explicit VideoControlButton(Glyph glyph, QWidget *parent = nullptr);

    Glyph glyph() const { return m_glyph; }
    void setGlyph(Glyph glyph);

    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_glyph = Glyph::play;
};
