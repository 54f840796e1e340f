/*
 * Places a symbol image before a plain-text label, with both sized from one font. The text-style
 * constructor looks up that font in the theme and passes it to the font constructor.
 */
#include "widgets/SymbolLabel.h"

#include "widgets/SymbolImage.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

SymbolLabel::SymbolLabel(const QString &symbol, const QString &title, TextStyle style, Foreground foreground,
                         QWidget *parent)
    : SymbolLabel(symbol, title, Theme::font(style), foreground, parent)
{
}

SymbolLabel::SymbolLabel(const QString &symbol, const QString &title, const QFont &font,
                         Foreground foreground, QWidget *parent)
    : QWidget(parent)
{
    const QFontMetrics metrics(font);
    // The symbol side is 95 % of the font's line height, so a 20-pixel line gives 19.
    const int side = int(std::lround(metrics.height() * 0.95));
    m_symbol = new SymbolImage(symbol, side, foreground, this);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(font);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Theme::applyForeground(m_title, foreground);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The gap is 35 % of the line height and never less than 4. A 20-pixel line gives 7, and an
    // 8-pixel line gives 3, which is raised to 4.
    layout->setSpacing(std::max(4, int(std::lround(metrics.height() * 0.35))));
    // Top alignment keeps the symbol beside the first line when the title wraps.
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    layout->addWidget(m_title, 1);
    setAccessibleName(title);
}

QString SymbolLabel::text() const
{
    return m_title->text();
}

void SymbolLabel::setText(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

void SymbolLabel::setWordWrap(bool wrap)
{
    m_title->setWordWrap(wrap);
}
