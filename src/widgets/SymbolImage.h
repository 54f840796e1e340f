#pragma once

#include "style/Theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

// A named symbol drawn at a fixed size in a foreground role of the palette (or a fixed colour of the
// style module), repainted in the current palette whenever it is drawn. Decorative: it takes no focus
// and no clicks.
class SymbolImage : public QWidget {
    Q_OBJECT

public:
    SymbolImage(const QString &symbol, int side, Foreground foreground = Foreground::primary,
                QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setForeground(Foreground foreground);
    // Draws the symbol in this colour instead of a foreground role; none returns to the role.
    void setColourOverride(std::optional<QColor> colour);
    void setSide(int side);

    QSize sizeHint() const override { return QSize(m_side, m_side); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_side;
    Foreground m_foreground;
    std::optional<QColor> m_colour;
};
