#pragma once

#include "platform/KeyValueStore.h"

#include <QObject>
#include <QString>

#include <memory>

// A boolean kept in the per-user defaults under one key, shared by every view that shows or changes it
// ("hasOnboarded": the root view reads it, onboarding sets it, settings resets it). Views hold the one
// instance the application owns, so a change made by one view reaches the others at once.
class PersistentFlag : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)

public:
    // Reads the stored value (or `defaultValue` when there is none); writes nothing.
    PersistentFlag(std::shared_ptr<KeyValueStore> store, QString key, bool defaultValue = false,
                   QObject *parent = nullptr);

    QString key() const { return m_key; }
    bool value() const { return m_value; }
    // Stores the value and tells the views; does nothing when it is the current one.
    void setValue(bool value);

signals:
    void valueChanged(bool value);

private:
    std::shared_ptr<KeyValueStore> m_store;
    QString m_key;
    bool m_value;
};
