/*
 * Measures and draws one project row: the name over any number of lines, the summary over at most
 * summaryLineLimit lines, and, for a project in progress, a badge line with a hammer symbol.
 * rowHeight and paint step through the same margins, spacing and layOut calls, so a measured
 * height equals the drawn one. layOut always measures, and it also draws when it is given a
 * painter. Both functions first cut the name and summary with shown, which bounds the cost of long
 * texts.
 */
#include "browser/views/ProjectRowPainter.h"

#include "browser/ProjectRowText.h"
#include "style/Symbols.h"
#include "style/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr int verticalMargin = 5;
constexpr int spacing = 5;
constexpr int summaryLineLimit = 2;

// Line breaks of data text become line separators, which text layout honours.
QString layoutText(QString text)
{
    // The "\r\n" pair is replaced first, so that it becomes one separator rather than two.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

// Lays `text` out at `width`, at most `maxLines` lines (0: no limit). With a painter, draws it at
// `origin` in `colour`, cutting the last line with an ellipsis when text is left over. Returns the
// height. An empty text still takes one line.
int layOut(const QString &rawText, const QFont &font, int width, int maxLines, QPainter *painter = nullptr,
           QPointF origin = {}, const QColor &colour = {})
{
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.height();
    // An empty text gets one line height, rounded up, without building a layout.
    if (rawText.isEmpty())
        return int(std::ceil(lineHeight));

    const QString text = layoutText(rawText);
    QTextLayout layout(text, font);
    QTextOption option;
    // An unbroken run wider than the row breaks mid-word instead of overflowing.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    int lines = 0;
    qreal y = 0;
    bool truncated = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Clamped to 1, so a zero or negative width still gives each line a positive width.
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        // Lines advance by the font's height, so the result is lines × height: 2 lines of 16.4
        // give 32.8, returned as 33.
        y += lineHeight;
        ++lines;
        if (maxLines > 0 && lines == maxLines) {
            // The text counts as truncated only when the last allowed line ends before the text
            // does.
            truncated = line.textStart() + line.textLength() < text.size();
            break;
        }
    }
    layout.endLayout();

    if (painter) {
        painter->save();
        painter->setPen(colour);
        painter->setFont(font);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const bool last = i == layout.lineCount() - 1;
            if (last && truncated) {
                QString rest = text.mid(line.textStart());
                rest.replace(QChar::LineSeparator, QLatin1Char(' '));
                // The cut line draws everything left from its start as a single line. Separators
                // become blanks, simplified collapses runs of white space, and the ellipsis fits
                // the result to the width. The baseline sits at the line's top plus the ascent.
                const QString elided = metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
                painter->drawText(QPointF(origin.x(), origin.y() + line.y() + metrics.ascent()), elided);
            } else {
                line.draw(painter, origin);
            }
        }
        painter->restore();
    }
    return int(std::ceil(y));
}

QFont nameFont()
{
    return Theme::font(TextStyle::headline);
}
QFont summaryFont()
{
    return Theme::font(TextStyle::subheadline);
}
QFont badgeFont()
{
    return Theme::font(TextStyle::caption);
}

// The name and summary as laid out: cut to their shown lengths, so that a row costs the same to
// measure and paint however long its project's texts are.
ProjectRowPainter::Content shown(const ProjectRowPainter::Content &content)
{
    return {ProjectRowText::shownName(content.name), ProjectRowText::shownSummary(content.summary),
            content.isCurrent};
}

} // namespace

namespace ProjectRowPainter {

int rowHeight(const Content &content, int width)
{
    const Content project = shown(content);
    // Example: a 1-line name of 20 and a 2-line summary of 34 give 5 + 20 + 5 + 34 + 5 = 69. A
    // project in progress whose caption height is 15 adds 5 + 15, for 89.
    int height = verticalMargin;
    height += layOut(project.name, nameFont(), width, 0);
    height += spacing + layOut(project.summary, summaryFont(), width, summaryLineLimit);
    if (project.isCurrent)
        height += spacing + QFontMetrics(badgeFont()).height();
    return height + verticalMargin;
}

void paint(QPainter *painter, const QRect &rect, const Content &content, const QPalette &palette,
           bool highlighted)
{
    const Content project = shown(content);
    QColor primary =
        highlighted ? palette.color(QPalette::Active, QPalette::HighlightedText) : Theme::label(palette);
    QColor secondary = highlighted ? primary : Theme::secondaryLabel(palette);
    // On the accent, secondary text uses the highlighted text colour at 82% opacity instead of the
    // palette's secondary label.
    if (highlighted)
        secondary.setAlphaF(0.82f);

    const int width = rect.width();
    qreal y = rect.top() + verticalMargin;
    y += layOut(project.name, nameFont(), width, 0, painter, QPointF(rect.left(), y), primary);
    y += spacing;
    y += layOut(project.summary, summaryFont(), width, summaryLineLimit, painter, QPointF(rect.left(), y),
                secondary);
    if (project.isCurrent) {
        y += spacing;
        const QFontMetricsF metrics(badgeFont());
        // The symbol is 90% of the caption line height, rounded, and centred vertically in that
        // line. The text starts 4 pixels after it and is elided to the rest of the width.
        const qreal side = std::round(metrics.height() * 0.9);
        const QRectF iconRect(rect.left(), y + (metrics.height() - side) / 2, side, side);
        symbolIcon(QStringLiteral("hammer"), secondary).paint(painter, iconRect.toAlignedRect());
        painter->save();
        painter->setPen(secondary);
        painter->setFont(badgeFont());
        painter->drawText(
            QPointF(rect.left() + side + 4, y + metrics.ascent()),
            metrics.elidedText(ProjectRowText::inProgressText(), Qt::ElideRight, width - side - 4));
        painter->restore();
    }
}

} // namespace ProjectRowPainter
