#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// The three building blocks every settings page is made of, so that all settings look alike:
//
//     auto *group = new SettingsGroup(tr("Welcome"));
//     group->addItem(new SettingsRow(tr("Onboarding"), tr("Start again with …"), resetButton));
//     group->addItem(new SettingsDivider);
//     group->addItem(new SettingsRow(...));

// A titled, rounded panel: the title in the headline font (a heading for assistive technologies), then
// the content stacked without spacing on a faint rounded card with a hairline border.
class SettingsGroup : public QWidget {
    Q_OBJECT

public:
    explicit SettingsGroup(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    // Appends a row, divider or any other view to the panel (the panel takes ownership).
    void addItem(QWidget *item);
    // The panel that holds the items.
    QWidget *panel() const { return m_panel; }

private:
    QLabel *m_title;
    QWidget *m_panel;
    QVBoxLayout *m_items;
};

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

private:
    QLabel *m_titleLabel;
    QLabel *m_descriptionLabel;
    QWidget *m_control;
};

// A hairline between the rows of one group, inset by 20 on the left and right.
class SettingsDivider : public QWidget {
    Q_OBJECT

public:
    explicit SettingsDivider(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
