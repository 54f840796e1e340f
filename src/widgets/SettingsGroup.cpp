#include "widgets/SettingsGroup.h"

#include "style/Theme.h"
#include "widgets/AccessibleHeading.h"
#include "widgets/RoundedCard.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr qreal panelRadius = 16;

// The rounded card behind a group's items: the text colour at 3.5 % over the window, with a 1-pixel
// inner border at 8 %, so it reads in the light and the dark palette alike.
QColor panelFill(const QPalette &palette)
{
    QColor fill = Theme::label(palette);
    fill.setAlphaF(0.035f);
    return fill;
}

QColor panelBorder(const QPalette &palette)
{
    QColor border = Theme::label(palette);
    border.setAlphaF(0.08f);
    return border;
}

} // namespace

SettingsGroup::SettingsGroup(const QString &title, QWidget *parent) : QWidget(parent)
{
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("settingsGroupTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::font(TextStyle::headline));
    Theme::applyForeground(m_title, Foreground::primary);
    markAccessibleHeading(m_title);

    m_panel = new RoundedCard(panelRadius, &panelFill, &panelBorder, this);
    m_panel->setObjectName(QStringLiteral("settingsGroupPanel"));
    m_items = new QVBoxLayout(m_panel);
    m_items->setContentsMargins(0, 0, 0, 0);
    m_items->setSpacing(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(m_panel);

    setAccessibleName(title);
}

QString SettingsGroup::title() const
{
    return m_title->text();
}

void SettingsGroup::addItem(QWidget *item)
{
    if (item)
        m_items->addWidget(item);
}
