/*
 * Keeps every value in one QVariant hash, so bytes and bools share keys. Every setter and remove
 * counts as a write, even removing an absent key.
 */
#include "MemoryKeyValueStore.h"

std::optional<QByteArray> MemoryKeyValueStore::bytes(const QString &key) const
{
    // A key written by setBool holds a bool, so bytes reports none for it, just as for a missing
    // key.
    const QVariant value = m_values.value(key);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void MemoryKeyValueStore::setBytes(const QString &key, const QByteArray &value)
{
    ++m_writes;
    m_values.insert(key, value);
}

bool MemoryKeyValueStore::boolValue(const QString &key, bool defaultValue) const
{
    const QVariant value = m_values.value(key);
    return value.isValid() ? value.toBool() : defaultValue;
}

void MemoryKeyValueStore::setBool(const QString &key, bool value)
{
    ++m_writes;
    m_values.insert(key, value);
}

void MemoryKeyValueStore::remove(const QString &key)
{
    ++m_writes;
    m_values.remove(key);
}
