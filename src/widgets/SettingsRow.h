#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// A title and a description on the left, a control on the right. The texts take the remaining width and
// the description wraps, so the row grows taller instead of truncating; the control keeps its ideal
// width. The row is at least 76 high. Titles and descriptions are shown as plain text.
class SettingsRow : public QWidget {
    Q_OBJECT

public:
    // `control` may be null (a row without a control); the row takes ownership.
    SettingsRow(const QString &title, const QString &description, QWidget *control,
                QWidget *parent = nullptr);

    QString title() const;
    QString description() const;
    void setTitle(const QString &title);
    void setDescription(const QString &description);
    QWidget *control() const { return m_control; }

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *descriptionLabel() const { return m_descriptionLabel; }

    static constexpr int minimumRowHeight = 76;
    // The inset of the texts and the control from the row's left and right edges.
    static constexpr int sideMargin = 20;

private:
    QLabel *m_titleLabel;
    QLabel *m_descriptionLabel;
    QWidget *m_control;
};
