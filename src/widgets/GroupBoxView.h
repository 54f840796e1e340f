#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

// A titled box of grouped content: the title as a label with a symbol above a rounded card in the
// card surface colour with a hairline border. Content goes into contentLayout().
class GroupBoxView : public QWidget {
    Q_OBJECT

public:
    GroupBoxView(const QString &symbol, const QString &title, QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    QWidget *card() const { return m_card; }

private:
    QWidget *m_card;
    QVBoxLayout *m_contentLayout;
};
