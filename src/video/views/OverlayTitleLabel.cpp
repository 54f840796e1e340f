/*
 * Draws a fixed title as one or two lines. lines() breaks the text with QTextLayout at word
 * boundaries, or inside a word too wide for a line. The second line takes all the remaining text,
 * collapsed to single spaces and elided at the right. heightForWidth and paintEvent both go
 * through lines(), so the height reported to layouts matches what is painted. A font change calls
 * updateGeometry so layouts ask for the size again.
 */
#include "video/views/OverlayTitleLabel.h"

#include "style/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

OverlayTitleLabel::OverlayTitleLabel(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    Theme::applyTextStyle(this, TextStyle::headline);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int OverlayTitleLabel::heightForWidth(int width) const
{
    // The height is the line count times the font height; a title that wraps at this width gives 2
    // × lineHeight(), never more.
    return int(lines(width).size()) * lineHeight();
}

QSize OverlayTitleLabel::sizeHint() const
{
    // The preferred size is the unwrapped text's width plus one pixel, capped at 560, and one line
    // tall; narrower widths get their height from heightForWidth.
    return {std::min(fontMetrics().horizontalAdvance(m_text) + 1, 560), lineHeight()};
}

QSize OverlayTitleLabel::minimumSizeHint() const
{
    return {40, lineHeight()};
}

int OverlayTitleLabel::lineHeight() const
{
    return fontMetrics().height();
}

void OverlayTitleLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QStringList shown = lines(width());
    // Centres the block of lines vertically, splitting any height beyond what the lines need
    // between top and bottom.
    const int top = (height() - int(shown.size()) * lineHeight()) / 2;
    for (int i = 0; i < shown.size(); ++i) {
        const QRect line(0, top + i * lineHeight(), width(), lineHeight());
        // TextSingleLine keeps drawText from breaking a line again, since lines() has already
        // decided the breaks.
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown.at(i));
    }
}

void OverlayTitleLabel::changeEvent(QEvent *event)
{
    // A new font changes both line height and wrapping, so the cached size hints are invalidated
    // before the base class handles the event.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

QStringList OverlayTitleLabel::lines(int width) const
{
    // With empty text or no width yet (before the first layout), the result is one line holding
    // the whole text, so heightForWidth still reports one line.
    if (m_text.isEmpty() || width <= 0)
        return {m_text};
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList result;
    layout.beginLayout();
    // The loop stops after two lines, or earlier when the layout runs out of text.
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
        // trimmed() drops the space left at the break.
        result << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // If the layout made no valid line, the whole text is returned so the count is at least one.
    return result.isEmpty() ? QStringList{m_text} : result;
}
