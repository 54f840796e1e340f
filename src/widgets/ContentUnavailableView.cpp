/*
 * Builds a centred placeholder from a symbol image and two wrapping labels. It fills them through
 * setContent, which the constructor and later callers share, so that the texts, the description's
 * visibility and the accessible name and description stay in step. The object names let style
 * sheets address the title and description.
 */
#include "widgets/ContentUnavailableView.h"

#include "style/Theme.h"
#include "widgets/SymbolImage.h"

#include <QLabel>
#include <QVBoxLayout>

ContentUnavailableView::ContentUnavailableView(const QString &symbol, const QString &title,
                                               const QString &description, QWidget *parent)
    : QWidget(parent)
{
    m_symbol = new SymbolImage(symbol, 44, Foreground::secondary, this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("placeholderTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    m_title->setFont(Theme::font(TextStyle::title2, QFont::Bold));
    Theme::applyForeground(m_title, Foreground::primary);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("placeholderDescription"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setAlignment(Qt::AlignHCenter);
    m_description->setWordWrap(true);
    m_description->setFont(Theme::font(TextStyle::body));
    Theme::applyForeground(m_description, Foreground::secondary);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    // The equal stretches above and below centre the block vertically; with spacing 0, only the
    // explicit gaps of 14 below the symbol and 6 below the title separate the parts.
    layout->addStretch(1);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addSpacing(14);
    layout->addWidget(m_title);
    layout->addSpacing(6);
    layout->addWidget(m_description);
    layout->addStretch(1);
    // Going through setContent applies the empty-description rule at construction too.
    setContent(symbol, title, description);
}

void ContentUnavailableView::setContent(const QString &symbol, const QString &title,
                                        const QString &description)
{
    m_symbol->setSymbol(symbol);
    m_title->setText(title);
    m_description->setText(description);
    // An empty description hides its label; the 6-pixel spacing above it remains.
    m_description->setVisible(!description.isEmpty());
    setAccessibleName(title);
    setAccessibleDescription(description);
}

void ContentUnavailableView::setSymbolAccented(bool accented)
{
    // Turning accenting off returns the symbol to the secondary colour it was given at
    // construction.
    m_symbol->setForeground(accented ? Foreground::accent : Foreground::secondary);
}

QString ContentUnavailableView::symbol() const
{
    return m_symbol->symbol();
}
QString ContentUnavailableView::title() const
{
    return m_title->text();
}
QString ContentUnavailableView::description() const
{
    return m_description->text();
}
