#pragma once

#include <QObject>

#include <optional>

// The colour scheme the user asks for. `unspecified`: no preference, the platform's own look applies.
enum class ColorScheme { unspecified, light, dark };

// The user's colour-scheme preference as an observable value. The application makes one at start-up from
// DUVAZUDA_APPEARANCE (light or dark), which the desktop's settings keep up to date where the platform
// offers them live; Theme::followColorScheme applies it to the whole application.
class ColorSchemeSetting : public QObject {
    Q_OBJECT

public:
    explicit ColorSchemeSetting(ColorScheme colorScheme = ColorScheme::unspecified,
                                QObject *parent = nullptr);

    // DUVAZUDA_APPEARANCE: "light" or "dark" (any case, blanks ignored); none for anything else.
    static std::optional<ColorScheme> environmentOverride();

    ColorScheme colorScheme() const { return m_colorScheme; }
    void setColorScheme(ColorScheme colorScheme);

signals:
    void colorSchemeChanged(ColorScheme colorScheme);

private:
    ColorScheme m_colorScheme;
};
