/*
 * Holds the user's colour-scheme preference and emits a signal on each change.
 * environmentOverride() reads the preference from DUVAZUDA_APPEARANCE.
 */
#include "platform/ColorSchemeSetting.h"

#include <QtGlobal>

ColorSchemeSetting::ColorSchemeSetting(ColorScheme colorScheme, QObject *parent)
    : QObject(parent), m_colorScheme(colorScheme)
{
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
    // Setting the same scheme again emits nothing, so listeners react only to real changes.
    if (m_colorScheme == colorScheme)
        return;
    m_colorScheme = colorScheme;
    emit colorSchemeChanged(colorScheme);
}
