/*
 * Draws text through a QTextDocument held by the widget. rebuild loads the text, font, line
 * spacing and alignment into it. Every size query and every paint first sets the document's text
 * width and then reads it, so the const queries change that shared document; paint always resets
 * the width to the widget's own. A font change triggers a rebuild, while palette and enabled
 * changes only repaint.
 */
#include "widgets/LineSpacedLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include <cmath>

LineSpacedLabel::LineSpacedLabel(const QString &text, qreal extraLineSpacing, QWidget *parent)
    : QWidget(parent), m_text(text), m_extraLineSpacing(extraLineSpacing)
{
    // The height-for-width flag makes layouts call heightForWidth. The vertical Minimum policy
    // keeps the label from getting shorter than its hint.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_document.setDocumentMargin(0);
    m_document.setUndoRedoEnabled(false);
    rebuild();
}

void LineSpacedLabel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    rebuild();
}

void LineSpacedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    rebuild();
}

QSize LineSpacedLabel::sizeHint() const
{
    // A width of -1 turns wrapping off, so idealWidth is the width of the longest unwrapped line.
    m_document.setTextWidth(-1);
    const int width = int(std::ceil(m_document.idealWidth()));
    return {width, heightForWidth(width)};
}

QSize LineSpacedLabel::minimumSizeHint() const
{
    // As narrow as the longest word.
    QTextDocument probe;
    probe.setDocumentMargin(0);
    probe.setDefaultFont(font());
    probe.setPlainText(m_text);
    probe.setTextWidth(0);
    const int width = int(std::ceil(probe.idealWidth()));
    return {width, heightForWidth(width)};
}

int LineSpacedLabel::heightForWidth(int width) const
{
    m_document.setTextWidth(width);
    return int(std::ceil(m_document.size().height()));
}

void LineSpacedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_document.setTextWidth(width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(
        QPalette::Text,
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    m_document.documentLayout()->draw(&painter, context);
}

void LineSpacedLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        rebuild();
    else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        update();
}

void LineSpacedLabel::rebuild()
{
    m_document.setDefaultFont(font());
    // One paragraph whose lines break where the text says, so that the spacing is the same everywhere.
    m_document.setPlainText(QString(m_text).replace(QLatin1Char('\n'), QChar::LineSeparator));
    QTextCursor cursor(&m_document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    // LineDistanceHeight adds m_extraLineSpacing pixels between lines instead of scaling the line
    // height.
    format.setLineHeight(m_extraLineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setAlignment(m_alignment);
    cursor.mergeBlockFormat(format);
    // Newlines become spaces in the accessible name.
    setAccessibleName(QString(m_text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    // updateGeometry tells layouts that the size hints changed.
    updateGeometry();
    update();
}
