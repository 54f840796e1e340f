/*
 * Caches one boolean, read from the store once at construction, and writes it back on each change.
 */
#include "platform/PersistentFlag.h"

PersistentFlag::PersistentFlag(std::shared_ptr<KeyValueStore> store, QString key, bool defaultValue,
                               QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_key(std::move(key)),
      m_value(m_store->boolValue(m_key, defaultValue))
{
}

void PersistentFlag::setValue(bool value)
{
    if (m_value == value)
        return;
    m_value = value;
    // Stored before the signal, so a slot that reads the store sees the new value.
    m_store->setBool(m_key, value);
    emit valueChanged(value);
}
