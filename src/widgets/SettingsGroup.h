#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// Every settings page is made of groups, rows (SettingsRow.h) and dividers (SettingsDivider.h), so
// that all settings look alike:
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
