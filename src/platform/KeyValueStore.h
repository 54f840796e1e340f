#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The per-user defaults: a few small values under string keys ("hasOnboarded",
// "appUpdates.snapshot.v1"). Main thread only.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // The binary value under `key`; none when there is none or the value is of another kind.
    virtual std::optional<QByteArray> bytes(const QString &key) const = 0;
    virtual void setBytes(const QString &key, const QByteArray &value) = 0;

    // The boolean under `key`; `defaultValue` when there is none.
    virtual bool boolValue(const QString &key, bool defaultValue = false) const = 0;
    virtual void setBool(const QString &key, bool value) = 0;

    virtual void remove(const QString &key) = 0;
};
