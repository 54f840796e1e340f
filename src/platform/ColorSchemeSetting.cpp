#include "platform/ColorSchemeSetting.h"

#include <QCoreApplication>
#include <QPointer>

ColorSchemeSetting::ColorSchemeSetting(ColorScheme colorScheme, QObject *parent)
    : QObject(parent), m_colorScheme(colorScheme)
{
}

ColorSchemeSetting *ColorSchemeSetting::shared()
{
    static QPointer<ColorSchemeSetting> setting;
    if (!setting)
        setting = new ColorSchemeSetting(environmentOverride().value_or(ColorScheme::unspecified),
                                         QCoreApplication::instance());
    return setting;
}

std::optional<ColorScheme> ColorSchemeSetting::environmentOverride()
{
    const QString requested = qEnvironmentVariable("DUVAZUDA_APPEARANCE").trimmed().toLower();
    if (requested == QLatin1String("dark"))
        return ColorScheme::dark;
    if (requested == QLatin1String("light"))
        return ColorScheme::light;
    return std::nullopt;
}

void ColorSchemeSetting::setColorScheme(ColorScheme colorScheme)
{
    if (m_colorScheme == colorScheme)
        return;
    m_colorScheme = colorScheme;
    emit colorSchemeChanged(colorScheme);
}
