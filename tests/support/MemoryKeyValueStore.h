#pragma once

#include "platform/KeyValueStore.h"

#include <QHash>
#include <QVariant>

// An in-memory KeyValueStore that counts its writes.
class MemoryKeyValueStore : public KeyValueStore {
public:
    std::optional<QByteArray> bytes(const QString &key) const override;
    void setBytes(const QString &key, const QByteArray &value) override;
    bool boolValue(const QString &key, bool defaultValue = false) const override;
    void setBool(const QString &key, bool value) override;
    void remove(const QString &key) override;

    bool contains(const QString &key) const { return m_values.contains(key); }
    // Number of setBytes, setBool and remove calls so far.
    int writeCount() const { return m_writes; }

private:
    QHash<QString, QVariant> m_values;
    int m_writes = 0;
};
