#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// What the main window shows. The application keeps one main window per value, and `portfolio`, the only
// value, is also the value of a new main window, so there is a single main window.
enum class MainWindowValue { portfolio };

// "portfolio".
QString rawValue(MainWindowValue value);
// The value whose raw text is exactly `text`, or none.
std::optional<MainWindowValue> mainWindowValue(QStringView text);

// The stored form: the JSON string of the raw value ("\"portfolio\"").
QByteArray encodeMainWindowValue(MainWindowValue value);
// Decodes the stored form; none for anything but a JSON string holding a raw value.
std::optional<MainWindowValue> decodeMainWindowValue(const QByteArray &json);
