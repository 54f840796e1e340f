#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

#include "style/Theme.h"

// Named symbols ("folder", "hammer", "play.circle.fill", "xmark", ...) drawn for this application as
// single-colour SVGs in resources/symbols/. The icons are scalable and crisp at every device pixel ratio.
//
//     button->setIcon(symbolIcon("xmark"));
//     iconLabel->setPixmap(symbolIcon("folder.fill", Foreground::accent).pixmap(QSize(26, 26),
//     devicePixelRatioF()));
//
// A symbol is tinted when it is drawn, so an icon made with a Foreground role follows the application
// palette (light or dark) without being made again. The Disabled mode draws it in the tertiary label
// colour and the Selected mode in the palette's highlighted-text colour. An unknown name gives a neutral
// fallback symbol (a dashed square with a question mark), never a null icon.

// The symbol in the palette's text colour.
QIcon symbolIcon(const QString &name);
// The symbol in a foreground role of the application palette.
QIcon symbolIcon(const QString &name, Foreground foreground);
// The symbol in a fixed colour (its alpha is kept).
QIcon symbolIcon(const QString &name, const QColor &colour);

// Whether the name is one of the application's symbols.
bool hasSymbol(const QString &name);
// Every symbol name, sorted.
QStringList symbolNames();
// The symbol name behind an icon made by symbolIcon (the fallback's name for an unknown one), or an empty
// string for any other icon. Button styles use it to draw a symbol in their own text colour.
QString symbolName(const QIcon &icon);
