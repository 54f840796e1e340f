/*
 * Draws a spinner of twelve spokes around the centre, each fading with its distance behind the
 * brightest. A looping animation runs from 0 to twelve once a second, but only while the widget is
 * shown. Its valueChanged handler reduces each value to a whole phase and repaints only when that
 * phase changes, so a spinner repaints about twelve times a second.
 */
#include "widgets/ActivityIndicator.h"

#include "style/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int spokeCount = 12;

} // namespace

ActivityIndicator::ActivityIndicator(Size size, QWidget *parent)
    : QWidget(parent), m_size(size), m_animation(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("In progress"));
    m_animation->setStartValue(0);
    m_animation->setEndValue(spokeCount);
    m_animation->setDuration(1000);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The end value 12 wraps to phase 0.
        const int phase = value.toInt() % spokeCount;
        if (phase != m_phase) {
            m_phase = phase;
            update();
        }
    });
}

QSize ActivityIndicator::sizeHint() const
{
    return m_size == Size::small ? QSize(16, 16) : QSize(28, 28);
}

bool ActivityIndicator::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ActivityIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void ActivityIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_animation->stop();
}

void ActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.48;
    // Never thinner than 1.5; for example, the 16 px size gives 1.36, raised to 1.5, and the 28 px
    // size gives 2.38.
    const qreal thickness = std::max<qreal>(1.5, side * 0.085);
    painter.translate(width() / 2.0, height() / 2.0);

    const QColor accent = isEnabled() ? Theme::accent(palette()) : Theme::tertiaryLabel(palette());
    for (int i = 0; i < spokeCount; ++i) {
        // The spoke at the phase is the brightest; the ones behind it fade out.
        const int age = (m_phase - i + spokeCount) % spokeCount;
        QColor colour = accent;
        colour.setAlphaF(float(1.0 - 0.75 * age / (spokeCount - 1)));
        painter.setPen(QPen(colour, thickness, Qt::SolidLine, Qt::RoundCap));
        // Spoke 0 points straight up, and the spokes go clockwise because y grows downward.
        const qreal angle = 2 * M_PI * i / spokeCount - M_PI / 2;
        // The outer end is pulled in by half the thickness, so the round cap stays inside the
        // widget.
        painter.drawLine(
            QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
            QPointF(std::cos(angle) * (outer - thickness / 2), std::sin(angle) * (outer - thickness / 2)));
    }
}
