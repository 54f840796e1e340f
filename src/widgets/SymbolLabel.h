#pragma once

#include "style/Theme.h"

#include <QString>
#include <QWidget>

class QLabel;
class SymbolImage;

// A title with a leading symbol, in one text style and foreground ("In progress" with a hammer). The
// title is fixed application text, not data; the symbol is hidden from assistive technologies, so the
// label reads as its title.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(const QString &symbol, const QString &title, TextStyle style,
                Foreground foreground = Foreground::primary, QWidget *parent = nullptr);
    SymbolLabel(const QString &symbol, const QString &title, const QFont &font,
                Foreground foreground = Foreground::primary, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &title);
    // Lets the title wrap over several lines (for data text such as technology names).
    void setWordWrap(bool wrap);

    QLabel *titleLabel() const { return m_title; }
    SymbolImage *symbolImage() const { return m_symbol; }

private:
    SymbolImage *m_symbol;
    QLabel *m_title;
};
