#include "video/views/ProjectVideoOverlay.h"

#include "platform/MotionSetting.h"
#include "style/AppButtonStyle.h"
#include "style/Symbols.h"
#include "style/Theme.h"
#include "video/VideoCaching.h"
#include "video/views/EaseOutAnimation.h"
#include "video/views/ProjectVideoView.h"
#include "video/views/SpringAnimation.h"
#include "widgets/AccessibleHeading.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr qreal videoAspectRatio = 16.0 / 9.0;
constexpr qreal cardMargin = 20;
constexpr qreal cardCornerRadius = 20;
constexpr int cardSpacing = 16;
constexpr int headerSpacing = 16;
constexpr int titleToButtonSpace = 8;
constexpr qreal backdropFullOpacity = 0.38;
constexpr qreal shadowOpacity = 0.25;
constexpr qreal shadowRadius = 32;
constexpr qreal shadowOffsetY = 16;
constexpr int reducedMotionMs = 150;

constexpr Qt::KeyboardModifiers blockingModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Blurs the alpha of a black, premultiplied image with three box passes each way (close to a Gaussian of the
// given standard deviation).
void blurAlpha(QImage &image, qreal sigma)
{
    const int boxRadius = std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0)));
    const int width = image.width();
    const int height = image.height();
    std::vector<int> alpha(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * width + x] = qAlpha(line[x]);
    }
    std::vector<int> buffer(std::max(width, height));
    const auto pass = [&](int count, int length, auto index) {
        const int window = 2 * boxRadius + 1;
        for (int i = 0; i < count; ++i) {
            int sum = 0;
            for (int k = -boxRadius; k <= boxRadius; ++k)
                sum += (k >= 0 && k < length) ? alpha[index(i, k)] : 0;
            for (int j = 0; j < length; ++j) {
                buffer[j] = sum / window;
                const int out = j - boxRadius;
                const int in = j + boxRadius + 1;
                sum += (in < length ? alpha[index(i, in)] : 0) - (out >= 0 ? alpha[index(i, out)] : 0);
            }
            for (int j = 0; j < length; ++j)
                alpha[index(i, j)] = buffer[j];
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(height, width, [width](int y, int x) { return size_t(y) * width + x; });
        pass(width, height, [width](int x, int y) { return size_t(y) * width + x; });
    }
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgba(0, 0, 0, alpha[size_t(y) * width + x]);
    }
}

} // namespace

// Draws the card scaled about its centre, moved and faded, from a picture of the card and its children (the
// video surface included, since it is a plain widget). At rest, fully open, the overlay switches it off so
// that the card paints directly.
class CardTransitionEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setTransition(qreal scale, QPointF offset, qreal opacity)
    {
        if (m_scale == scale && m_offset == offset && m_opacity == opacity)
            return;
        m_scale = scale;
        m_offset = offset;
        m_opacity = opacity;
        updateBoundingRect();
        update();
    }

    QRectF boundingRectFor(const QRectF &rect) const override { return transform(rect).mapRect(rect) | rect; }

protected:
    void draw(QPainter *painter) override
    {
        if (m_opacity <= 0)
            return;
        if (m_scale == 1 && m_offset.isNull() && m_opacity >= 1) {
            drawSource(painter);
            return;
        }
        QPoint origin;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
        if (picture.isNull())
            return;
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(painter->opacity() * std::min<qreal>(m_opacity, 1));
        painter->setTransform(transform(sourceBoundingRect(Qt::LogicalCoordinates)), true);
        painter->drawPixmap(origin, picture);
        painter->restore();
    }

private:
    QTransform transform(const QRectF &source) const
    {
        const QPointF centre = source.center();
        return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(m_scale, m_scale) *
               QTransform::fromTranslate(centre.x() + m_offset.x(), centre.y() + m_offset.y());
    }

    qreal m_scale = 1;
    QPointF m_offset;
    qreal m_opacity = 1;
};

namespace {

// The card: a rounded rectangle of the window's material with a faint inner border. Qt cannot blur what lies
// behind a widget, so the material is opaque: see-through without the blur reads as a glitch.
class OverlayCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Clicks on the card itself stay here: only the backdrop closes the demo.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette &colours = palette();
        const QColor material = Theme::cardBackground(colours);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cardCornerRadius, cardCornerRadius);
        painter.fillPath(shape, material);
        QColor border = Theme::label(colours);
        border.setAlphaF(0.08f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardCornerRadius - 0.5,
                                cardCornerRadius - 0.5);
    }
};

// The video's title in the headline font: plain text, at most two lines, the second elided when the title
// needs more.
class OverlayTitleLabel : public QWidget {
public:
    OverlayTitleLabel(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
    {
        Theme::applyTextStyle(this, TextStyle::headline);
        setAccessibleName(text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QString text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(lines(width).size()) * lineHeight(); }
    QSize sizeHint() const override
    {
        return {std::min(fontMetrics().horizontalAdvance(m_text) + 1, 560), lineHeight()};
    }
    QSize minimumSizeHint() const override { return {40, lineHeight()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        const QStringList shown = lines(width());
        const int top = (height() - int(shown.size()) * lineHeight()) / 2;
        for (int i = 0; i < shown.size(); ++i) {
            const QRect line(0, top + i * lineHeight(), width(), lineHeight());
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown.at(i));
        }
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange)
            updateGeometry();
        QWidget::changeEvent(event);
    }

private:
    int lineHeight() const { return fontMetrics().height(); }

    // The text broken into at most two lines for the width.
    QStringList lines(int width) const
    {
        if (m_text.isEmpty() || width <= 0)
            return {m_text};
        QTextLayout layout(m_text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList result;
        layout.beginLayout();
        while (result.size() < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            if (result.size() == 1) {
                // The last line shown takes the rest of the text, elided.
                const QString rest = m_text.mid(line.textStart()).simplified();
                result << fontMetrics().elidedText(rest, Qt::ElideRight, width);
                break;
            }
            result << m_text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return result.isEmpty() ? QStringList{m_text} : result;
    }

    QString m_text;
};

} // namespace

ProjectVideoOverlay::ProjectVideoOverlay(const ProjectVideo &video, QRectF sourceFrame, QSizeF availableSize,
                                         std::function<void()> onDismiss, VideoCaching &cache,
                                         MotionSetting *motion, QWidget *parent)
    : QWidget(parent), m_video(video), m_sourceFrame(sourceFrame), m_availableSize(availableSize),
      m_onDismiss(std::move(onDismiss)), m_reduceMotion(motion && motion->reduceMotion()),
      m_card(new OverlayCard(this)), m_effect(new CardTransitionEffect(m_card)),
      m_closeButton(new QToolButton(m_card)), m_spring(new SpringAnimation(0.38, 0.86, this)),
      m_fade(new EaseOutAnimation(reducedMotionMs, this))
{
    setObjectName(QStringLiteral("projectVideoOverlay"));
    markAccessibleModal(this);
    setAccessibleName(video.title);
    setAccessibleDescription(tr("Demo video"));
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_NoSystemBackground);

    m_card->setObjectName(QStringLiteral("demoCard"));
    m_card->setGraphicsEffect(m_effect);

    auto *title = new OverlayTitleLabel(video.title, m_card);
    title->setObjectName(QStringLiteral("demoTitle"));
    markAccessibleHeading(title);

    m_closeButton->setObjectName(QStringLiteral("closeDemoButton"));
    m_closeButton->setText(tr("Close Demo"));
    m_closeButton->setIcon(symbolIcon(QStringLiteral("xmark")));
    appButtonStyle(m_closeButton, AppButtonStyle::icon);
    m_closeButton->setToolTip(tr("Close demo (Escape)"));
    m_closeButton->setAccessibleName(tr("Close Demo"));
    m_closeButton->setFocusPolicy(Qt::StrongFocus);
    connect(m_closeButton, &QToolButton::clicked, this, &ProjectVideoOverlay::closeDemo);

    m_videoView = new ProjectVideoView(
        video, false, true, [this] { closeDemo(); }, cache, m_card);

    auto *header = new QHBoxLayout;
    header->setSpacing(headerSpacing);
    header->addWidget(title, 1, Qt::AlignVCenter);
    // The flexible space between the two keeps at least titleToButtonSpace.
    header->addSpacing(titleToButtonSpace);
    header->addWidget(m_closeButton, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(int(cardMargin), int(cardMargin), int(cardMargin), int(cardMargin));
    column->setSpacing(cardSpacing);
    column->addLayout(header);
    column->addWidget(m_videoView);

    if (motion)
        connect(motion, &MotionSetting::reduceMotionChanged, this, &ProjectVideoOverlay::setReduceMotion);
    connect(m_spring, &SpringAnimation::valueChanged, this, &ProjectVideoOverlay::setExpansion);
    connect(m_spring, &SpringAnimation::logicallyComplete, this, &ProjectVideoOverlay::logicallyComplete);
    connect(m_spring, &QAbstractAnimation::finished, this, &ProjectVideoOverlay::finishMotion);
    connect(m_fade, &EaseOutAnimation::valueChanged, this, &ProjectVideoOverlay::setExpansion);
    connect(m_fade, &EaseOutAnimation::logicallyComplete, this, &ProjectVideoOverlay::logicallyComplete);
    connect(m_fade, &QAbstractAnimation::finished, this, &ProjectVideoOverlay::finishMotion);

    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    } else {
        resize(m_availableSize.toSize());
    }
    updateCardInteraction();
    layoutCard();
    setExpansion(0);
}

ProjectVideoOverlay::~ProjectVideoOverlay()
{
    restoreContentBeneath();
    m_spring->stop();
    m_fade->stop();
}

qreal ProjectVideoOverlay::cardWidth(const QSizeF &availableSize)
{
    const qreal byWidth = std::max<qreal>(availableSize.width() - 64, 280);
    const qreal byHeight =
        std::max<qreal>(availableSize.height() - 160, 120) * videoAspectRatio + 2 * cardMargin;
    return std::min({byWidth, byHeight, qreal(900)});
}

qreal ProjectVideoOverlay::collapsedScale(const QRectF &sourceFrame, qreal cardWidth)
{
    if (sourceFrame.isEmpty() || cardWidth <= 0)
        return 0.85;
    return std::clamp<qreal>(sourceFrame.width() / cardWidth, 0.08, 0.35);
}

void ProjectVideoOverlay::setAvailableSize(const QSizeF &size)
{
    if (m_availableSize == size)
        return;
    m_availableSize = size;
    layoutCard();
    setExpansion(m_expansion);
}

void ProjectVideoOverlay::setReduceMotion(bool reduceMotion)
{
    if (m_reduceMotion == reduceMotion)
        return;
    const bool moving = isAnimating();
    m_reduceMotion = reduceMotion;
    if (moving)
        animateExpansion(m_isExpanded ? 1 : 0, m_completion);
    else
        setExpansion(m_expansion);
}

bool ProjectVideoOverlay::isAnimating() const
{
    return m_spring->state() == QAbstractAnimation::Running || m_fade->state() == QAbstractAnimation::Running;
}

qreal ProjectVideoOverlay::cardScale() const
{
    if (m_reduceMotion)
        return 1;
    const qreal collapsed = collapsedScale();
    return collapsed + (1 - collapsed) * m_expansion;
}

QPointF ProjectVideoOverlay::cardOffset() const
{
    if (m_reduceMotion || m_sourceFrame.isEmpty())
        return {};
    const QPointF start =
        m_sourceFrame.center() - QPointF(m_availableSize.width() / 2, m_availableSize.height() / 2);
    return start * (1 - m_expansion);
}

qreal ProjectVideoOverlay::cardOpacity() const
{
    return std::clamp<qreal>(m_expansion, 0, 1);
}

qreal ProjectVideoOverlay::backdropOpacity() const
{
    return backdropFullOpacity * cardOpacity();
}

void ProjectVideoOverlay::present()
{
    if (m_presented || m_isClosing)
        return;
    m_presented = true;
    m_isExpanded = true;
    updateCardInteraction();
    animateExpansion(1, Completion::presented);
}

void ProjectVideoOverlay::closeDemo()
{
    if (m_isClosing)
        return;
    m_isClosing = true;
    if (m_playbackRequested) {
        m_playbackRequested = false;
        emit playbackRequestedChanged(false);
    }
    m_videoView->setPlaysVideo(false);
    m_isExpanded = false;
    updateCardInteraction();
    animateExpansion(0, Completion::closed);
}

void ProjectVideoOverlay::animateExpansion(qreal target, Completion completion)
{
    m_completion = completion;
    if (m_reduceMotion) {
        m_spring->stop();
        m_fade->setValue(m_expansion);
        m_fade->animateTo(target);
    } else {
        m_fade->stop();
        if (m_spring->state() != QAbstractAnimation::Running)
            m_spring->setValue(m_expansion);
        m_spring->animateTo(target);
    }
    setExpansion(m_expansion);
}

void ProjectVideoOverlay::setExpansion(qreal value)
{
    m_expansion = value;
    m_effect->setTransition(cardScale(), cardOffset(), cardOpacity());
    // Fully open and at rest, the card paints directly (video frames then cost one paint of the surface).
    m_effect->setEnabled(!(m_expansion == 1 && m_isExpanded && !m_isClosing && !isAnimating()));
    update();
}

void ProjectVideoOverlay::finishMotion()
{
    setExpansion(m_expansion);
}

void ProjectVideoOverlay::logicallyComplete()
{
    const Completion completion = std::exchange(m_completion, Completion::none);
    switch (completion) {
    case Completion::none:
        break;
    case Completion::presented:
        if (m_isExpanded && !m_isClosing) {
            m_playbackRequested = true;
            m_videoView->setPlaysVideo(true);
            m_closeButton->setFocus(Qt::OtherFocusReason);
            emit playbackRequestedChanged(true);
        }
        break;
    case Completion::closed:
        if (!m_dismissed) {
            m_dismissed = true;
            // From the event loop: the host removes (deletes) the overlay in onDismiss, and this runs inside
            // one of the overlay's own animations.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const auto dismiss = m_onDismiss;
                    if (dismiss)
                        dismiss();
                },
                Qt::QueuedConnection);
        }
        break;
    }
}

void ProjectVideoOverlay::updateCardInteraction()
{
    m_card->setAttribute(Qt::WA_TransparentForMouseEvents, !(m_isExpanded && !m_isClosing));
}

void ProjectVideoOverlay::layoutCard()
{
    const int width = int(std::lround(cardWidth()));
    m_card->setFixedWidth(width);
    const int height = std::max(m_card->heightForWidth(width), 0);
    m_card->setFixedHeight(height);
    m_card->move((this->width() - width) / 2, (this->height() - height) / 2);
    m_shadow = QImage();
}

QTransform ProjectVideoOverlay::cardTransform(const QPointF &centre) const
{
    const qreal scale = cardScale();
    const QPointF offset = cardOffset();
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(scale, scale) *
           QTransform::fromTranslate(centre.x() + offset.x(), centre.y() + offset.y());
}

const QImage &ProjectVideoOverlay::shadowImage()
{
    if (m_shadow.isNull() || m_shadowCardSize != m_card->size()) {
        m_shadowCardSize = m_card->size();
        const qreal sigma = shadowRadius / 2;
        const int margin = int(std::ceil(3 * sigma));
        QImage image(m_shadowCardSize + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, int(std::lround(255 * shadowOpacity))));
            painter.drawRoundedRect(QRectF(QPointF(margin, margin), QSizeF(m_shadowCardSize)),
                                    cardCornerRadius, cardCornerRadius);
        }
        blurAlpha(image, sigma);
        m_shadow = image;
    }
    return m_shadow;
}

void ProjectVideoOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal backdrop = backdropOpacity();
    if (backdrop > 0)
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, float(backdrop)));

    const qreal opacity = cardOpacity();
    if (opacity <= 0 || m_card->size().isEmpty())
        return;
    const QImage &shadow = shadowImage();
    const QRectF card(m_card->geometry());
    const QPointF margin((shadow.width() - card.width()) / 2, (shadow.height() - card.height()) / 2);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity);
    painter.setTransform(cardTransform(card.center()));
    painter.drawImage(card.topLeft() - margin + QPointF(0, shadowOffsetY), shadow);
}

void ProjectVideoOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    raise();
    hideContentBeneath();
    if (!m_presented) {
        setFocus(Qt::OtherFocusReason);
        present();
    }
}

void ProjectVideoOverlay::hideEvent(QHideEvent *event)
{
    restoreContentBeneath();
    QWidget::hideEvent(event);
}

void ProjectVideoOverlay::hideContentBeneath()
{
    if (!parentWidget())
        return;
    for (QObject *child : parentWidget()->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget == this || widget->isWindow() || isHiddenFromAccessibility(widget))
            continue;
        setHiddenFromAccessibility(widget, true);
        m_hiddenBeneath.append(widget);
    }
}

void ProjectVideoOverlay::restoreContentBeneath()
{
    for (const QPointer<QWidget> &widget : std::exchange(m_hiddenBeneath, {})) {
        if (widget)
            setHiddenFromAccessibility(widget, false);
    }
}

void ProjectVideoOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

bool ProjectVideoOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        setAvailableSize(QSizeF(parentWidget()->size()));
    }
    return QWidget::eventFilter(watched, event);
}

void ProjectVideoOverlay::keyPressEvent(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & blockingModifiers);
    bool exitCommand = event->key() == Qt::Key_Escape && plain;
#ifdef Q_OS_MACOS
    // Command-period, the other exit command.
    exitCommand = exitCommand || (event->key() == Qt::Key_Period &&
                                  (event->modifiers() & blockingModifiers) == Qt::ControlModifier);
#endif
    if (exitCommand) {
        event->accept();
        closeDemo();
        return;
    }
    // Keys stop here: nothing below the overlay reacts while it is shown.
    QWidget::keyPressEvent(event);
    event->accept();
}

void ProjectVideoOverlay::mousePressEvent(QMouseEvent *event)
{
    // Only clicks outside the card reach the overlay itself: the backdrop closes the demo.
    event->accept();
    if (event->button() == Qt::LeftButton)
        closeDemo();
}

void ProjectVideoOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ProjectVideoOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void ProjectVideoOverlay::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void ProjectVideoOverlay::closeEvent(QCloseEvent *event)
{
    // QWidget::close() on the overlay animates it away; the host removes it in onDismiss.
    event->ignore();
    closeDemo();
}

bool ProjectVideoOverlay::focusNextPrevChild(bool next)
{
    // Tab cycles through the overlay's own controls only.
    QList<QWidget *> chain;
    for (QWidget *widget = nextInFocusChain(); widget && widget != this;
         widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && widget->window() == window() && widget->isVisibleTo(this) &&
            widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            chain << widget;
    }
    if (chain.isEmpty())
        return true;
    const qsizetype current = chain.indexOf(QApplication::focusWidget());
    const qsizetype count = chain.size();
    qsizetype target = 0;
    if (current < 0)
        target = next ? 0 : count - 1;
    else
        target = next ? (current + 1) % count : (current - 1 + count) % count;
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
