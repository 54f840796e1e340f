#pragma once

#include "app/MainWindowValue.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// The scene value's textual and stored forms, as a window restored by value would carry them.

// "portfolio".
QString rawValue(MainWindowValue value);
// The value whose raw text is exactly `text`, or none.
std::optional<MainWindowValue> mainWindowValue(QStringView text);

// The stored form: the JSON string of the raw value ("\"portfolio\"").
QByteArray encodeMainWindowValue(MainWindowValue value);
// Decodes the stored form; none for anything but a JSON string holding a raw value.
std::optional<MainWindowValue> decodeMainWindowValue(const QByteArray &json);
