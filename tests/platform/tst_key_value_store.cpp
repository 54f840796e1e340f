/*
 * Checks that values written through SettingsKeyValueStore to an INI settings file come back
 * through a separate store opened later on the same file: binary bytes containing a NUL, booleans
 * with and without a default, a boolean key read as bytes giving nothing, and a removal seen by
 * yet another store. The inner block ends the first store before the second one opens the file.
 */
#include "platform/SettingsKeyValueStore.h"

#include <QTemporaryDir>
#include <QTest>

// The production key-value store over a settings file, read back by a fresh instance.
class TestKeyValueStore : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so every open() in the slot reaches the same directory and
    // file.
    QTemporaryDir m_dir;

    // Each call builds a new store around its own QSettings on defaults.ini, so a value read back
    // has to come from the file and not from the store that wrote it.
    std::unique_ptr<SettingsKeyValueStore> open() const
    {
        return std::make_unique<SettingsKeyValueStore>(std::make_unique<QSettings>(
            m_dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat));
    }

private slots:
    void valuesSurviveReopening()
    {
        QVERIFY(m_dir.isValid());
        // The size of ten is given explicitly so the NUL and the two high bytes after it are kept;
        // built from the literal alone, the array would stop at the NUL.
        const QByteArray binary("{\"a\":1}\x00\xff\xfe", 10);
        {
            auto store = open();
            QVERIFY(!store->bytes(QStringLiteral("appUpdates.snapshot.v1")));
            QCOMPARE(store->boolValue(QStringLiteral("hasOnboarded")), false);
            QCOMPARE(store->boolValue(QStringLiteral("hasOnboarded"), true), true);
            store->setBytes(QStringLiteral("appUpdates.snapshot.v1"), binary);
            store->setBool(QStringLiteral("hasOnboarded"), true);
            store->setBool(QStringLiteral("other"), false);
        }
        // Opened after the writing store is gone.
        auto store = open();
        QCOMPARE(store->bytes(QStringLiteral("appUpdates.snapshot.v1")), binary);
        QCOMPARE(store->boolValue(QStringLiteral("hasOnboarded")), true);
        QCOMPARE(store->boolValue(QStringLiteral("other"), true), false);
        // A boolean is not a binary value.
        QVERIFY(!store->bytes(QStringLiteral("hasOnboarded")));

        store->remove(QStringLiteral("appUpdates.snapshot.v1"));
        // The removal is checked through a further new instance.
        QVERIFY(!open()->bytes(QStringLiteral("appUpdates.snapshot.v1")));
    }
};

QTEST_GUILESS_MAIN(TestKeyValueStore)
#include "tst_key_value_store.moc"
