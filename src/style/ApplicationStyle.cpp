/*
 * A proxy style around the desktop style that draws and sizes push and tool buttons tagged by
 * appButtonStyle, and loads two tool-bar overflow icons from the base style only when they are
 * first used. drawControl and drawComplexControl reduce their style option to a ButtonContent and
 * hand it to paint(). paint() takes colours from coloursFor and its geometry from the same
 * constants that sizeFor uses for sizeFromContents, so the drawn shape fits the size hint. A
 * widget without a look, or an option of another type, falls through to the base style. install()
 * makes one such style the application's, and polish turns on hover tracking so the hover colours
 * can change.
 */
#include "style/ApplicationStyle.h"

#include "style/AppButtonStyle.h"
#include "style/Symbols.h"
#include "style/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <optional>

namespace {

// Asks the base style for the icon the first time the icon is used in any way, then answers from it.
class DeferredStandardIconEngine : public QIconEngine {
public:
    // The guarded pointer turns null if the base style is deleted; the icon is then answered as
    // null.
    DeferredStandardIconEngine(QPointer<QStyle> style, QStyle::StandardPixmap which)
        : m_style(std::move(style)), m_which(which)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Every override goes through icon(), so whichever call comes first asks the base style,
        // and later calls reuse that answer.
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The scale is passed as the device pixel ratio of the requested pixmap.
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // Even a null check loads the icon.
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredStandardIconEngine"); }
    // The copy takes the icon if it is already loaded; if it is not, the copy asks the base style
    // on its own first use.
    QIconEngine *clone() const override
    {
        auto *copy = new DeferredStandardIconEngine(m_style, m_which);
        copy->m_icon = m_icon;
        return copy;
    }

private:
    const QIcon &icon()
    {
        // The optional tells "not asked yet" apart from "asked and got a null icon", so a null
        // answer is cached too and not requested again.
        if (!m_icon) {
            m_icon = m_style ? m_style->standardIcon(m_which) : QIcon();
        }
        return *m_icon;
    }

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    std::optional<QIcon> m_icon;
};

// Geometry of the large control size, in device-independent pixels.
constexpr int focusMargin = 3; // room around the shape for the keyboard focus ring
constexpr int controlHeight = 30;
constexpr int horizontalPadding = 16;
constexpr int minimumCapsuleWidth = 72;
constexpr int iconTextSpacing = 6;
constexpr int capsuleIconSize = 16;
constexpr int circleIconSize = 14;

// A per-channel linear mix, where amount is the weight of top: white over black at 0.25 gives a
// grey of 0.25 in each channel. The result is fully opaque.
QColor blend(const QColor &top, const QColor &bottom, qreal amount)
{
    const auto channel = [amount](float a, float b) { return float(a * amount + b * (1.0 - amount)); };
    return QColor::fromRgbF(channel(top.redF(), bottom.redF()), channel(top.greenF(), bottom.greenF()),
                            channel(top.blueF(), bottom.blueF()));
}

// The look of a button given one with appButtonStyle().
std::optional<AppButtonStyle> styleOf(const QWidget *widget)
{
    // Widgets that are not buttons, and buttons never given a look, yield no look.
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    return button ? appButtonStyleOf(button) : std::nullopt;
}

// What a look needs to know about a button, from either kind of style option.
struct ButtonContent {
    QRect rect;
    QStyle::State state;
    QString text;
    QIcon icon;
    QPalette palette;
    // Taken from the option, or built from the tool button option's font, so both kinds of button
    // measure text the same way.
    QFontMetrics metrics;
};

struct Colours {
    QColor fill;
    QColor border; // invalid: none
    QColor text;
};

// The disabled colours apply to all three looks and take precedence over pressed and hovered.
Colours coloursFor(AppButtonStyle style, QStyle::State state, const QPalette &palette)
{
    const bool dark = Theme::isDark(palette);
    const QColor window = Theme::windowBackground(palette);
    const QColor label = Theme::label(palette);
    const bool enabled = state & QStyle::State_Enabled;
    // State_On is included, so a checked toggle button draws as pressed.
    const bool pressed = state & (QStyle::State_Sunken | QStyle::State_On);
    const bool hovered = state & QStyle::State_MouseOver;

    if (!enabled) {
        return {dark ? blend(Qt::white, window, 0.07) : blend(Qt::white, window, 0.55),
                dark ? QColor() : blend(label, window, 0.08), Theme::tertiaryLabel(palette)};
    }
    if (style == AppButtonStyle::primary) {
        const QColor accent = Theme::accent(palette);
        QColor fill = accent;
        if (pressed)
            fill = blend(Qt::black, accent, 0.16);
        else if (hovered)
            fill = blend(Qt::white, accent, 0.14);
        // The primary look has a border only on light backgrounds: the fill mixed with 8% black.
        return {fill, dark ? QColor() : blend(Qt::black, fill, 0.08), Qt::white};
    }
    // The bordered looks: the control colour over the window background.
    if (dark) {
        // On dark backgrounds the bordered looks have no border: the fill is white lifted over the
        // window by 17%, 23% on hover and 30% when pressed.
        const qreal lift = pressed ? 0.30 : hovered ? 0.23 : 0.17;
        return {blend(Qt::white, window, lift), QColor(), label};
    }
    const QColor white(Qt::white);
    // On light backgrounds the fill is white, darkened by 3.5% black on hover and 11% when
    // pressed; the border is the label colour at 17% over the window.
    const QColor fill = pressed   ? blend(Qt::black, white, 0.11)
                        : hovered ? blend(Qt::black, white, 0.035)
                                  : white;
    return {fill, blend(label, window, 0.17), label};
}

// The icon look is a 36-by-36 square (30 plus a 3-pixel margin on each side). For a capsule with a
// 60-pixel title and an icon: 32 + 60 + 16 + 6 = 114, at least 72, plus 6 gives 120 wide. The
// height is 30, or the font height plus 10 if that is larger, plus 6.
QSize sizeFor(AppButtonStyle look, const QString &text, const QIcon &icon, const QFontMetrics &metrics)
{
    if (look == AppButtonStyle::icon)
        return QSize(controlHeight + 2 * focusMargin, controlHeight + 2 * focusMargin);
    int width = 2 * horizontalPadding;
    // Measured as displayed, so a mnemonic '&' adds no width.
    const int textWidth = text.isEmpty() ? 0 : metrics.size(Qt::TextShowMnemonic, text).width();
    width += textWidth;
    if (!icon.isNull())
        width += capsuleIconSize + (textWidth > 0 ? iconTextSpacing : 0);
    width = std::max(width, minimumCapsuleWidth);
    const int height = std::max(controlHeight, metrics.height() + 10);
    return QSize(width + 2 * focusMargin, height + 2 * focusMargin);
}

// Symbol icons are redrawn in the given colour; any other icon uses its own Disabled mode when the
// button is disabled.
QPixmap iconPixmap(const QIcon &icon, int side, const QColor &colour, bool enabled, qreal ratio)
{
    const QString symbol = symbolName(icon);
    if (!symbol.isEmpty())
        return symbolIcon(symbol, colour).pixmap(QSize(side, side), ratio);
    return icon.pixmap(QSize(side, side), ratio, enabled ? QIcon::Normal : QIcon::Disabled);
}

// Draws a button in its look; `style` answers the style hints.
void paint(const QStyle *style, AppButtonStyle look, const ButtonContent &content, QPainter *painter,
           const QWidget *widget)
{
    const Colours colours = coloursFor(look, content.state, content.palette);
    const bool enabled = content.state & QStyle::State_Enabled;
    // The pixel ratio comes from the widget, or from the paint device when there is no widget.
    const qreal ratio = widget ? widget->devicePixelRatioF() : painter->device()->devicePixelRatioF();

    // The shape is inset by the focus margin, which leaves room for the focus ring inside the
    // button's rectangle.
    QRectF shape = QRectF(content.rect).adjusted(focusMargin, focusMargin, -focusMargin, -focusMargin);
    if (look == AppButtonStyle::icon) {
        const qreal side = std::min(shape.width(), shape.height());
        // The icon look is forced to a centred square, so the rounded rectangle drawn below is a
        // circle.
        shape = QRectF(shape.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    }
    const qreal radius = shape.height() / 2;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // A faint drop under bordered controls on light backgrounds gives them their lift.
    if (colours.border.isValid() && enabled && !Theme::isDark(content.palette)) {
        QColor drop(Qt::black);
        drop.setAlphaF(0.05f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(drop);
        // The drop is offset 0.75 pixels down and drawn under the body, so it shows only along the
        // lower edge.
        painter->drawRoundedRect(shape.translated(0, 0.75), radius, radius);
    }

    painter->setBrush(colours.fill);
    if (colours.border.isValid())
        painter->setPen(QPen(colours.border, 1));
    else
        painter->setPen(Qt::NoPen);
    // The half-pixel inset keeps the 1-pixel border inside the shape, centred on whole pixels.
    const QRectF body = colours.border.isValid() ? shape.adjusted(0.5, 0.5, -0.5, -0.5) : shape;
    painter->drawRoundedRect(body, body.height() / 2, body.height() / 2);

    // The ring appears only for focus reached by keyboard, and only on enabled buttons.
    if ((content.state & QStyle::State_HasFocus) && (content.state & QStyle::State_KeyboardFocusChange) &&
        enabled) {
        QColor ring = Theme::accent(content.palette);
        ring.setAlphaF(0.75f);
        painter->setBrush(Qt::NoBrush);
        // Two pixels wide, one pixel clear of the shape, so that it shows on the accent fill too.
        painter->setPen(QPen(ring, 2));
        // The 2-pixel pen centred 2 pixels out covers 1 to 3 pixels outside the shape, inside the
        // 3-pixel focus margin.
        const QRectF outline = shape.adjusted(-2, -2, 2, 2);
        painter->drawRoundedRect(outline, outline.height() / 2, outline.height() / 2);
    }

    if (look == AppButtonStyle::icon) {
        const QIcon icon = content.icon.isNull() ? symbolIcon(QString()) : content.icon;
        const QPixmap pixmap = iconPixmap(icon, circleIconSize, colours.text, enabled, ratio);
        const QRectF target(shape.center() - QPointF(circleIconSize / 2.0, circleIconSize / 2.0),
                            QSizeF(circleIconSize, circleIconSize));
        // toAlignedRect snaps the target to whole pixels, so the pixmap is not drawn across pixel
        // boundaries.
        painter->drawPixmap(target.toAlignedRect(), pixmap);
        painter->restore();
        return;
    }

    // Capsule: the icon (if any) and the title, centred together.
    const QRectF inner = shape.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const bool hasIcon = !content.icon.isNull();
    // The underline follows the style hint, while elision and measuring below always count the
    // text as displayed with mnemonics.
    const int mnemonicFlag = style->styleHint(QStyle::SH_UnderlineShortcut, nullptr, widget)
                                 ? Qt::TextShowMnemonic
                                 : Qt::TextHideMnemonic;
    const qreal iconSpace = hasIcon ? capsuleIconSize + (content.text.isEmpty() ? 0 : iconTextSpacing) : 0;
    // The title is elided to the width left after the icon and spacing, never a negative width.
    const QString text =
        content.metrics.elidedText(content.text, Qt::ElideRight,
                                   int(std::max<qreal>(0, inner.width() - iconSpace)), Qt::TextShowMnemonic);
    const qreal textWidth = text.isEmpty() ? 0 : content.metrics.size(Qt::TextShowMnemonic, text).width();
    // The icon and title are centred as one block: with an inner centre at 100, 22 pixels of icon
    // space and a 50-pixel title, x starts at 64.
    qreal x = inner.center().x() - (iconSpace + textWidth) / 2;
    if (hasIcon) {
        const QPixmap pixmap = iconPixmap(content.icon, capsuleIconSize, colours.text, enabled, ratio);
        const QRectF target(x, shape.center().y() - capsuleIconSize / 2.0, capsuleIconSize, capsuleIconSize);
        painter->drawPixmap(target.toAlignedRect(), pixmap);
        x += iconSpace;
    }
    if (!text.isEmpty()) {
        painter->setPen(colours.text);
        painter->setFont(widget ? widget->font() : painter->font());
        // One extra pixel keeps rounding in the measured width from clipping the last glyph.
        painter->drawText(QRectF(x, shape.top(), textWidth + 1, shape.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | mnemonicFlag, text);
    }
    painter->restore();
}

} // namespace

ApplicationStyle::ApplicationStyle(QStyle *base) : QProxyStyle(base) {}

ApplicationStyle *ApplicationStyle::install()
{
    // An existing application style is returned as is, so repeated calls from appButtonStyle do
    // not stack proxies.
    if (auto *current = qobject_cast<ApplicationStyle *>(QApplication::style()))
        return current;
    // The proxy wraps a new instance created by the current style's name, not the current style
    // object.
    auto *style = new ApplicationStyle(QStyleFactory::create(QApplication::style()->name()));
    QApplication::setStyle(style);
    return style;
}

QIcon ApplicationStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                     const QWidget *widget) const
{
    // Only the two extension-button arrows are deferred; every other standard icon comes straight
    // from the base style.
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton:
    case SP_ToolBarVerticalExtensionButton:
        return QIcon(new DeferredStandardIconEngine(baseStyle(), standardIcon));
    default:
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

void ApplicationStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    // Only a push button with a look and a button option is drawn here; every other element and
    // widget goes to the base style.
    if (element == CE_PushButton) {
        const auto look = styleOf(widget);
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (look && button) {
            // proxy() makes style hints, such as the mnemonic underline, come from the outermost
            // style.
            paint(proxy(), *look,
                  {button->rect, button->state, button->text, button->icon, button->palette,
                   button->fontMetrics},
                  painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ApplicationStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                          QPainter *painter, const QWidget *widget) const
{
    if (control == CC_ToolButton) {
        const auto look = styleOf(widget);
        const auto *button = qstyleoption_cast<const QStyleOptionToolButton *>(option);
        if (look && button) {
            paint(proxy(), *look,
                  {button->rect, button->state, button->text, button->icon, button->palette,
                   QFontMetrics(button->font)},
                  painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QSize ApplicationStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                                         const QWidget *widget) const
{
    // For a tagged button, the size ignores the contents size from the base style and comes only
    // from sizeFor, so the hint matches what paint() draws.
    const auto look = type == CT_PushButton || type == CT_ToolButton ? styleOf(widget) : std::nullopt;
    if (look) {
        QString text;
        QIcon icon;
        QFontMetrics metrics = option->fontMetrics;
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            text = button->text;
            icon = button->icon;
        } else if (const auto *tool = qstyleoption_cast<const QStyleOptionToolButton *>(option)) {
            text = tool->text;
            icon = tool->icon;
            metrics = QFontMetrics(tool->font);
        }
        return sizeFor(*look, text, icon, metrics);
    }
    return QProxyStyle::sizeFromContents(type, option, contents, widget);
}

void ApplicationStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // With hover tracking on, the button gets State_MouseOver and repaints on enter and leave,
    // which the hover colours need.
    if (styleOf(widget))
        widget->setAttribute(Qt::WA_Hover);
}
