// A write of the project cache or of a video cache file that is killed at any moment leaves the
// previous content or the new one, never a mixture or a truncated file; the next run reads it.

#include "CrashContent.h"
#include "support/FakeHTTPClient.h"

#include "projects/ProjectCache.h"
#include "video/ProjectVideoCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Which of the two contents the file holds; none when it holds anything else.
std::optional<char> projectVariant(const QByteArray &bytes)
{
    try {
        const CachedProjects cached = CachedProjects::fromJson(bytes);
        for (const char variant : {'A', 'B'}) {
            if (cached == crash::envelope(variant))
                return variant;
        }
    } catch (const DecodingError &) {
    }
    return std::nullopt;
}

std::optional<char> videoVariant(const QByteArray &bytes)
{
    for (const char variant : {'A', 'B'}) {
        if (bytes == crash::video(variant))
            return variant;
    }
    return std::nullopt;
}

template <typename T> struct Result {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr failure;
};

template <typename T> QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Result<T>> result)
{
    try {
        result->value = co_await std::move(task);
    } catch (...) {
        result->failure = std::current_exception();
    }
    result->done = true;
}

} // namespace

class CrashSafetyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void killedWriteLeavesOldOrNewContent_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("project cache") << QStringLiteral("projects");
        QTest::newRow("video cache") << QStringLiteral("video");
    }

    void killedWriteLeavesOldOrNewContent()
    {
        QFETCH(QString, mode);
        const bool projects = mode == QLatin1String("projects");

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = QDir(root.path()).filePath(QStringLiteral("cache"));
        const QString target = QDir(folder).filePath(
            projects ? ProjectCache::fileName : ProjectVideoCache::fileName(crash::videoSource()));

        // Each writer writes the content that is not on disk, times that, then kills itself part-way
        // through the next write, a little later in the write each round and finally after it.
        constexpr int rounds = 24;
        std::optional<char> current;
        for (int round = 0; round < rounds; ++round) {
            const double fraction = 1.2 * round / (rounds - 1);
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer.start(QStringLiteral(DUVAZUDA_CRASH_WRITER),
                         {mode, folder, current == 'A' ? QStringLiteral("B") : QStringLiteral("A"),
                          QString::number(fraction)});
            QVERIFY2(writer.waitForStarted(30000), qPrintable(writer.errorString()));
            QVERIFY(writer.waitForFinished(60000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
            const QByteArray report = writer.readAllStandardOutput().trimmed();
            QVERIFY2(report.startsWith("write took"), report.constData());

            // The first write completed, so the file is there and holds one of the two contents.
            const QByteArray bytes = readFile(target);
            const std::optional<char> found = projects ? projectVariant(bytes) : videoVariant(bytes);
            QVERIFY2(found,
                     qPrintable(QStringLiteral("killed at %1 of a write (%2): %3 bytes of neither content")
                                    .arg(fraction)
                                    .arg(QString::fromLatin1(report))
                                    .arg(bytes.size())));
            current = found;
            // A cut-off write may leave its temporary file where the system has no unnamed ones, but
            // never a second file that could pass for a cache file.
            const QStringList entries =
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString &entry : entries) {
                QVERIFY2(entry == QFileInfo(target).fileName() || !(entry.endsWith(QLatin1String(".json")) ||
                                                                    entry.endsWith(QLatin1String(".mp4"))),
                         qPrintable(entry));
            }
        }

        // The next run reads what is there through the production code.
        if (projects) {
            ProjectCache cache(folder);
            auto loaded = std::make_shared<Result<std::optional<CachedProjects>>>();
            capture(cache.load({}), loaded);
            QTRY_VERIFY(loaded->done);
            QVERIFY(!loaded->failure);
            QVERIFY(loaded->value && *loaded->value);
            QCOMPARE(**loaded->value, crash::envelope(*current));
        } else {
            FakeHTTPClient offline;
            ProjectVideoCache cache(folder, offline);
            auto found = std::make_shared<Result<std::optional<QUrl>>>();
            capture(cache.cachedFile(crash::videoSource(), {}), found);
            QTRY_VERIFY(found->done);
            QVERIFY(!found->failure);
            QVERIFY(found->value && *found->value);
            QCOMPARE(readFile((*found->value)->toLocalFile()), crash::video(*current));
        }
    }
};

QTEST_GUILESS_MAIN(CrashSafetyTest)
#include "tst_crash_safety.moc"
