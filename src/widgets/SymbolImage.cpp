/*
 * Draws a named symbol icon centred in the widget, at most m_side pixels square. The colour is the
 * fixed override when one is set, or else the palette colour of the foreground role. Each setter
 * stores its value and schedules a repaint, and setSide also asks the layout to fetch the new size
 * hint.
 */
#include "widgets/SymbolImage.h"

#include "style/Symbols.h"

#include <QPainter>

SymbolImage::SymbolImage(const QString &symbol, int side, Foreground foreground, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_side(side), m_foreground(foreground)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolImage::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolImage::setForeground(Foreground foreground)
{
    m_foreground = foreground;
    update();
}

void SymbolImage::setColourOverride(std::optional<QColor> colour)
{
    m_colour = std::move(colour);
    update();
}

void SymbolImage::setSide(int side)
{
    m_side = side;
    updateGeometry();
    update();
}

void SymbolImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor colour = m_colour ? *m_colour : Theme::foreground(m_foreground, palette());
    // A disabled widget is drawn in the tertiary label colour, which replaces both the override
    // and the role.
    const QIcon icon = symbolIcon(m_symbol, isEnabled() ? colour : Theme::tertiaryLabel(palette()));
    const int side = std::min({m_side, width(), height()});
    const QRect target((width() - side) / 2, (height() - side) / 2, side, side);
    icon.paint(&painter, target);
}
