#pragma once

#include <QTextDocument>
#include <QWidget>

// Plain, wrapping, non-selectable text with extra space between its lines (QLabel has no line spacing).
// Takes the height it needs for its width and never truncates. Colour and font come from the widget
// (Theme::applyTextStyle works on it); for assistive technologies it is static text named by its text.
class LineSpacedLabel : public QWidget {
    Q_OBJECT

public:
    explicit LineSpacedLabel(const QString &text, qreal extraLineSpacing, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    QString m_text;
    qreal m_extraLineSpacing;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    mutable QTextDocument m_document;
};
