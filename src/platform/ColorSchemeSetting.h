#pragma once

#include <QObject>

#include <optional>

// The colour scheme the user asks for. `unspecified`: no preference, the platform's own look applies.
enum class ColorScheme { unspecified, light, dark };

// The user's colour-scheme preference as an observable value. The process-wide instance starts from
// DUVAZUDA_APPEARANCE (light or dark) and is kept up to date by the desktop's settings where the platform
// offers them live; Theme::followColorScheme applies it to the whole application.
class ColorSchemeSetting : public QObject {
    Q_OBJECT

public:
    explicit ColorSchemeSetting(ColorScheme colorScheme = ColorScheme::unspecified,
                                QObject *parent = nullptr);

    // The process-wide setting, created on first use and owned by the application object.
    static ColorSchemeSetting *shared();

    // DUVAZUDA_APPEARANCE: "light" or "dark" (any case, blanks ignored); none for anything else.
    static std::optional<ColorScheme> environmentOverride();

    ColorScheme colorScheme() const { return m_colorScheme; }
    void setColorScheme(ColorScheme colorScheme);

signals:
    void colorSchemeChanged(ColorScheme colorScheme);

private:
    ColorScheme m_colorScheme;
};
