/*
 * Builds one settings row, with a wrapping title over a wrapping description on the left and an
 * optional control on the right held at its size hint. The texts take the spare width, so a long
 * description makes the row taller instead of cutting it off. The setters change the label text
 * and the row's accessible name or description together.
 */
#include "widgets/SettingsRow.h"

#include "style/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int verticalMargin = 18;

} // namespace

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

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(5);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_descriptionLabel);

    auto *layout = new QHBoxLayout(this);
    // The sides use sideMargin (20), the same inset SettingsDivider leaves at each end of its
    // line, so dividers line up with the texts.
    layout->setContentsMargins(sideMargin, verticalMargin, sideMargin, verticalMargin);
    layout->setSpacing(24);
    // Stretch 1 for the texts against 0 for the control gives all the leftover width to the texts.
    layout->addLayout(texts, 1);
    if (m_control) {
        // The control keeps its ideal size; the texts give way and wrap first.
        m_control->setParent(this);
        m_control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(m_control, 0, Qt::AlignVCenter);
    }

    setMinimumHeight(minimumRowHeight);
    // These start equal to the label texts, and the setters keep them equal, so assistive
    // technologies read the row as its title and description.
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
    setAccessibleName(title);
}

void SettingsRow::setDescription(const QString &description)
{
    m_descriptionLabel->setText(description);
    setAccessibleDescription(description);
}
