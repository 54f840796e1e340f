#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <memory>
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

// The production store over QSettings (the application's organisation and name, native format).
class SettingsKeyValueStore : public KeyValueStore {
public:
    // Uses a QSettings with the application's default scope.
    SettingsKeyValueStore();
    // Uses the given settings (a file in tests); takes ownership.
    explicit SettingsKeyValueStore(std::unique_ptr<QSettings> settings);

    std::optional<QByteArray> bytes(const QString &key) const override;
    void setBytes(const QString &key, const QByteArray &value) override;
    bool boolValue(const QString &key, bool defaultValue = false) const override;
    void setBool(const QString &key, bool value) override;
    void remove(const QString &key) override;

private:
    std::unique_ptr<QSettings> m_settings;
};
