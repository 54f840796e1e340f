#pragma once

#include <QString>

// The identifiers the application's windows are opened and closed by.
namespace WindowIdentifier {
inline const QString main = QStringLiteral("duvazuda-main");
inline const QString settings = QStringLiteral("duvazuda-settings");
inline const QString updates = QStringLiteral("duvazuda-updates");
inline const QString help = QStringLiteral("duvazuda-help");
} // namespace WindowIdentifier
