#pragma once

#include <QWidget>

class QVariantAnimation;

// An indeterminate progress indicator: a ring of spokes that turns while the indicator is on screen,
// drawn in the accent colour. It animates only while visible, so a hidden indicator costs nothing.
class ActivityIndicator : public QWidget {
    Q_OBJECT

public:
    enum class Size { small, regular };

    explicit ActivityIndicator(Size size = Size::regular, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Size m_size;
    int m_phase = 0;
    QVariantAnimation *m_animation;
};
