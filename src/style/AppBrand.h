#pragma once

#include <QCoreApplication>
#include <QString>

// The application's brand constants. Header-only and free of widgets, so that any layer may use it.
struct AppBrand {
    // The display name: titles the main window and stands wherever the application names itself.
    static inline const QString name = QStringLiteral("Velmora’s Duvazuda");

    // The credit line under the brand picture and in the settings sidebar.
    static QString credit() { return QCoreApplication::translate("AppBrand", "Built by Velmora."); }
};
