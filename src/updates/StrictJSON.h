#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// QJsonDocument keeps every number as a double (or turns integral doubles such as 1.0 and 1e0 into
// integers), so it cannot tell whether the text held an integer literal, nor hold every 64-bit
// value exactly. These helpers read the raw text of a document that QJsonDocument has already
// accepted, to decode integer fields exactly and strictly.
namespace StrictJSON {

// The members of the JSON object in `json`, in document order: each decoded key with the raw text of
// its value (a string with its quotes, a number token, a literal, or a whole nested object or array).
// Leading whitespace and a UTF-8 byte order mark are skipped, as QJsonDocument does. None when the
// text is not one well-formed object followed only by whitespace.
std::optional<QList<std::pair<QString, QByteArray>>> objectMembers(QByteArrayView json);

// The raw value of the last member named `key` (QJsonDocument keeps the last of repeated keys).
std::optional<QByteArray> lastMember(const QList<std::pair<QString, QByteArray>> &members,
                                     const QString &key);

// The value of a JSON integer literal: an optional minus sign and decimal digits without leading
// zeros, no fraction and no exponent, within the signed 64-bit range. None for anything else
// (1.0, 1e3, "1", true, 9223372036854775808, ...).
std::optional<qint64> integerLiteral(QByteArrayView token);

} // namespace StrictJSON
