/*
 * Implements KeyValueStore on a QSettings (by default one for the application's organization and
 * name), passing each key straight through.
 */
#include "platform/SettingsKeyValueStore.h"

#include <QVariant>

SettingsKeyValueStore::SettingsKeyValueStore() : m_settings(std::make_unique<QSettings>()) {}

SettingsKeyValueStore::SettingsKeyValueStore(std::unique_ptr<QSettings> settings)
    : m_settings(std::move(settings))
{
}

std::optional<QByteArray> SettingsKeyValueStore::bytes(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    // Only a value stored as bytes counts; a string or number under the key gives none rather than
    // a converted value.
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void SettingsKeyValueStore::setBytes(const QString &key, const QByteArray &value)
{
    m_settings->setValue(key, value);
}

bool SettingsKeyValueStore::boolValue(const QString &key, bool defaultValue) const
{
    const QVariant value = m_settings->value(key);
    // Text-based formats give the value back as the text "true" or "false".
    return value.isValid() ? value.toBool() : defaultValue;
}

void SettingsKeyValueStore::setBool(const QString &key, bool value)
{
    m_settings->setValue(key, value);
}

void SettingsKeyValueStore::remove(const QString &key)
{
    // QSettings::remove also removes every key beneath this one as a group.
    m_settings->remove(key);
}
