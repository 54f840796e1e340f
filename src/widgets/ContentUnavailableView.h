#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class SymbolImage;

// The standard placeholder for content that is not there: a large symbol, a title and a description,
// centred, without buttons ("No projects yet", "Explore my projects"). The texts are shown as plain
// text, so a title that names a search text shows it verbatim.
class ContentUnavailableView : public QWidget {
    Q_OBJECT

public:
    ContentUnavailableView(const QString &symbol, const QString &title, const QString &description,
                           QWidget *parent = nullptr);

    void setContent(const QString &symbol, const QString &title, const QString &description);
    // Draws the symbol in the accent colour instead of the secondary one.
    void setSymbolAccented(bool accented);

    QString symbol() const;
    QString title() const;
    QString description() const;

private:
    SymbolImage *m_symbol;
    QLabel *m_title;
    QLabel *m_description;
};
