/*
 * Implements the settings group, row and divider, which share constants. The divider's inset
 * equals the rows' side margin, so its line spans the width of the row contents. The group's panel
 * colours are functions of the palette that RoundedCard evaluates at paint time. addItem puts rows
 * into the panel's zero-spacing layout, so only each row's own margins separate the rows.
 */
#include "widgets/SettingsComponents.h"

#include "style/Theme.h"
#include "widgets/AccessibleHeading.h"
#include "widgets/RoundedCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Used both as the rows' left and right margin and as the divider's inset.
constexpr int rowSideMargin = 20;
constexpr int rowVerticalMargin = 18;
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
    // A null item is ignored.
    if (item)
        m_items->addWidget(item);
}

SettingsRow::SettingsRow(const QString &title, const QString &description, QWidget *control, QWidget *parent)
    : QWidget(parent), m_control(control)
{
    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setObjectName(QStringLiteral("settingsRowTitle"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setFont(Theme::font(TextStyle::body, QFont::Medium));
    Theme::applyForeground(m_titleLabel, Foreground::primary);

    m_descriptionLabel = new QLabel(description, this);
    m_descriptionLabel->setObjectName(QStringLiteral("settingsRowDescription"));
    m_descriptionLabel->setTextFormat(Qt::PlainText);
    m_descriptionLabel->setWordWrap(true);
    Theme::applyTextStyle(m_descriptionLabel, TextStyle::callout, Foreground::secondary);

    // Created without a parent; the row's layout takes it over when addLayout adds it below.
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(5);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_descriptionLabel);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(rowSideMargin, rowVerticalMargin, rowSideMargin, rowVerticalMargin);
    layout->setSpacing(24);
    // Stretch 1 gives the texts all spare width, so they are what shrinks and wraps.
    layout->addLayout(texts, 1);
    if (m_control) {
        // The control keeps its ideal size; the texts give way and wrap first.
        m_control->setParent(this);
        // Fixed in both directions, so the control stays at its size hint.
        m_control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Centred vertically in a row that grows taller as the texts wrap.
        layout->addWidget(m_control, 0, Qt::AlignVCenter);
    }

    // Gives short rows the same 76-pixel height, whatever their text.
    setMinimumHeight(minimumRowHeight);
    setAccessibleName(title);
    setAccessibleDescription(description);
}

QString SettingsRow::title() const
{
    return m_titleLabel->text();
}

QString SettingsRow::description() const
{
    return m_descriptionLabel->text();
}

void SettingsRow::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
    // Keeps the accessible name in step with the visible title; setDescription does the same for
    // the description.
    setAccessibleName(title);
}

void SettingsRow::setDescription(const QString &description)
{
    m_descriptionLabel->setText(description);
    setAccessibleDescription(description);
}

SettingsDivider::SettingsDivider(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QSize SettingsDivider::sizeHint() const
{
    // Room for both insets plus one pixel of line.
    return QSize(2 * rowSideMargin + 1, 1);
}

void SettingsDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Clamped at zero so that a widget narrower than both insets gets no negative width; the line
    // is the top pixel row.
    painter.fillRect(QRect(rowSideMargin, 0, std::max(0, width() - 2 * rowSideMargin), 1),
                     Theme::separator(palette()));
}
