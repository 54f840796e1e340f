#pragma once

#include <QSize>
#include <QWidget>

// A hairline between the rows of one group, inset on the left and right like the rows' contents
// (SettingsRow::sideMargin).
class SettingsDivider : public QWidget {
    Q_OBJECT

public:
    explicit SettingsDivider(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
