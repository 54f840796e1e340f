#pragma once

#include "platform/KeyValueStore.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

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
