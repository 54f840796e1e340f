#include "style/AppButtonStyle.h"

#include "style/ApplicationStyle.h"
#include "style/Theme.h"

#include <QPushButton>
#include <QToolButton>
#include <QVariant>

namespace {

constexpr char styleProperty[] = "_duvazuda_appButtonStyle";

} // namespace

void appButtonStyle(QAbstractButton *button, AppButtonStyle style)
{
    if (!button || !(qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button)))
        return;

    button->setProperty(styleProperty, int(style));
    button->setAttribute(Qt::WA_Hover);
    button->setFont(
        Theme::font(TextStyle::body, style == AppButtonStyle::primary ? QFont::Medium : QFont::Normal));

    if (auto *tool = qobject_cast<QToolButton *>(button))
        tool->setToolButtonStyle(style == AppButtonStyle::icon ? Qt::ToolButtonIconOnly
                                                               : Qt::ToolButtonTextBesideIcon);

    if (style == AppButtonStyle::icon && button->toolTip().isEmpty()) {
        // The text without its mnemonic markers: every '&' that is not followed by another one goes.
        const QString text = button->text();
        QString title;
        title.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) != u'&' || (i + 1 < text.size() && text.at(i + 1) == u'&'))
                title.append(text.at(i));
        }
        button->setToolTip(title);
    }

    // The look is drawn by the application's style.
    ApplicationStyle::install();
    // Buttons cache their size hint; setting the icon again is the public way to drop it.
    button->setIcon(button->icon());
    button->update();
}

std::optional<AppButtonStyle> appButtonStyleOf(const QAbstractButton *button)
{
    if (!button)
        return std::nullopt;
    const QVariant value = button->property(styleProperty);
    if (!value.isValid())
        return std::nullopt;
    return AppButtonStyle(value.toInt());
}
