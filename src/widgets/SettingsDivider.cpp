/*
 * Draws a one-pixel line in the theme's separator colour, inset by SettingsRow::sideMargin at both
 * ends so it lines up with the row contents.
 */
#include "widgets/SettingsDivider.h"

#include "style/Theme.h"
#include "widgets/SettingsRow.h"

#include <QPainter>

#include <algorithm>

SettingsDivider::SettingsDivider(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QSize SettingsDivider::sizeHint() const
{
    return QSize(2 * SettingsRow::sideMargin + 1, 1);
}

void SettingsDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // When the widget is narrower than both margins (30 wide: 30 - 40 = -10), the width clamps to
    // 0 and nothing is drawn.
    painter.fillRect(QRect(SettingsRow::sideMargin, 0, std::max(0, width() - 2 * SettingsRow::sideMargin), 1),
                     Theme::separator(palette()));
}
