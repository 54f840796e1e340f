#pragma once

#include <QLayout>
#include <QList>

// A grid whose number of columns adapts to the width: as many columns as fit with each at least
// `minimumColumnWidth` wide, all of equal width, filled row by row in the order the items were
// added. Items are leading-aligned, fill their cell's width and sit at the top of their row; a row
// is as tall as its tallest item at the column width.
class AdaptiveGridLayout : public QLayout {
public:
    AdaptiveGridLayout(int minimumColumnWidth, int columnSpacing, int rowSpacing, QWidget *parent = nullptr);
    ~AdaptiveGridLayout() override;

    // The number of columns for a content width (margins excluded); at least one.
    static int columnCount(int width, int minimumColumnWidth, int columnSpacing);
    int columnCountForWidth(int width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_minimumColumnWidth;
    int m_columnSpacing;
    int m_rowSpacing;
};
