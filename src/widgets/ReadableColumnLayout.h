#pragma once

#include <QLayout>

// Holds one item in a column of limited width: the item gets the available width (inside the
// margins) up to `maximumWidth`, is placed by `alignment` (centred or leading) and sits at the top at
// its height for that width. Wrapped text inside the item therefore wraps at the column's width, and a scroll
// area around the layout's widget learns the height it needs for its width.
class ReadableColumnLayout : public QLayout {
public:
    explicit ReadableColumnLayout(int maximumWidth, Qt::AlignmentFlag alignment = Qt::AlignHCenter,
                                  QWidget *parent = nullptr);
    ~ReadableColumnLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem *itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int columnWidth(int width) const;
    int itemHeight(int columnWidth) const;

    QLayoutItem *m_item = nullptr;
    int m_maximumWidth;
    Qt::AlignmentFlag m_alignment;
};
