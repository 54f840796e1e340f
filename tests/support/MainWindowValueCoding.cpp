#include "support/MainWindowValueCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

QString rawValue(MainWindowValue value)
{
    switch (value) {
    case MainWindowValue::portfolio:
        return QStringLiteral("portfolio");
    }
    return {};
}

std::optional<MainWindowValue> mainWindowValue(QStringView text)
{
    if (text == QLatin1String("portfolio"))
        return MainWindowValue::portfolio;
    return std::nullopt;
}

QByteArray encodeMainWindowValue(MainWindowValue value)
{
    // QJsonDocument holds only arrays and objects: write the one-element array and strip its brackets.
    const QByteArray array = QJsonDocument(QJsonArray{rawValue(value)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

std::optional<MainWindowValue> decodeMainWindowValue(const QByteArray &json)
{
    // A JSON text that is a single value: parse it as the only element of an array. The value must then
    // be the only element, so that "\"portfolio\", 1" is refused.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + json + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    const QJsonValue value = document.array().first();
    if (!value.isString())
        return std::nullopt;
    return mainWindowValue(value.toString());
}
