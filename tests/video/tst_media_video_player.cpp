/*
 * Drives the production MediaVideoPlayer through the real media plugin and through plugins that
 * cannot be used. It checks status changes, playback, frame hand-over, thread clean-up and the
 * plugin checks. Each player is built from a local file URL, no parent and a plugin path. The
 * tests then poll status(), isPlaying(), duration() and currentFrame() with QTRY macros while
 * QSignalSpy records statusChanged, frameChanged and playingChanged. The static helpers
 * pluginMismatch() and defaultPluginPath() are checked on their own, without a player.
 */
#include "video/views/MediaVideoPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The production player through the real media plugin, as the executable loads it.
namespace {

// Path of the built media plugin, as set by the build through DUVAZUDA_MEDIA_PLUGIN;
// theInstalledPluginPathIsExact compares only its file name with the installed path.
QString mediaPlugin()
{
    return QStringLiteral(DUVAZUDA_MEDIA_PLUGIN);
}

// A real MP4 under the source tree; the tests below expect it to report a duration over 3000 ms
// and to hand over 640×360 frames.
QString demoRecording()
{
    return QStringLiteral(DUVAZUDA_SOURCE_DIR "/site/content/videos/MarlowBySolveyVid.mp4");
}

} // namespace

// Each _data slot fills the table of the slot of the same name, and QTest runs that slot once per
// row with QFETCH reading the row's columns.
class TestMediaVideoPlayer : public QObject {
    Q_OBJECT
private slots:
    void aFileThatIsNoRecordingFails_data();
    void aFileThatIsNoRecordingFails();
    void aRecordingBecomesReadyAndHandsOverFrames();
    void thePipelineEndsWithThePlayer();
    void aPluginThatCannotBeUsedFailsEveryRecordingWithOneWarning_data();
    void aPluginThatCannotBeUsedFailsEveryRecordingWithOneWarning();
    void pluginMetaDataMustMatchInterfaceAndQtVersion_data();
    void pluginMetaDataMustMatchInterfaceAndQtVersion();
    void theInstalledPluginPathIsExact();
};

void TestMediaVideoPlayer::aFileThatIsNoRecordingFails_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << QByteArray("this is not a recording\n");
    QTest::newRow("empty") << QByteArray();
    // The explicit length 12 keeps the embedded zero bytes; built from the literal alone, the
    // QByteArray would stop at the first zero byte and be empty.
    QTest::newRow("cut-off MP4 header") << QByteArray("\0\0\0\x20"
                                                      "ftypisom",
                                                      12);
}

void TestMediaVideoPlayer::aFileThatIsNoRecordingFails()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("demo.mp4"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    // Loading is awaited for up to 10 s. status.last() needs at least one statusChanged after the
    // spy is connected, so each row also requires the failure to be reported after construction
    // returns, not inside it.
    MediaVideoPlayer player(QUrl::fromLocalFile(path), nullptr, mediaPlugin());
    QSignalSpy status(&player, &ProjectVideoPlayer::statusChanged);
    QTRY_COMPARE_WITH_TIMEOUT(player.status(), ProjectVideoPlayer::Status::failed, 10000);
    QCOMPARE(status.last().first().value<ProjectVideoPlayer::Status>(), ProjectVideoPlayer::Status::failed);
    // A failed recording does not start.
    player.play();
    // play() on a failed player must leave it stopped, keep the failed status and hand out a null
    // frame.
    QVERIFY(!player.isPlaying());
    QCOMPARE(player.status(), ProjectVideoPlayer::Status::failed);
    QVERIFY(player.currentFrame().isNull());
}

void TestMediaVideoPlayer::aRecordingBecomesReadyAndHandsOverFrames()
{
    MediaVideoPlayer player(QUrl::fromLocalFile(demoRecording()), nullptr, mediaPlugin());
    // First wait for loading to end, then require ready, so a failed load shows up as a wrong
    // status rather than as a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(player.status() != ProjectVideoPlayer::Status::loading, 10000);
    QCOMPARE(player.status(), ProjectVideoPlayer::Status::ready);
    // The duration gets a wait of its own, so it is not required to be known at the moment the
    // status turns ready.
    QTRY_VERIFY_WITH_TIMEOUT(player.duration() > 3000, 10000);

    QSignalSpy frames(&player, &ProjectVideoPlayer::frameChanged);
    QSignalSpy playing(&player, &ProjectVideoPlayer::playingChanged);
    player.play();
    // playingChanged must fire, and its first argument must be true.
    QTRY_VERIFY(!playing.isEmpty());
    QVERIFY(playing.last().first().toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), 10000);
    const QImage frame = player.currentFrame();
    // The frame handed over keeps the recording's 640×360 size.
    QCOMPARE(frame.size(), QSize(640, 360));
    // The same frame, asked for again, is not converted again.
    QCOMPARE(player.currentFrame().cacheKey(), frame.cacheKey());
    player.pause();
    QTRY_VERIFY(!player.isPlaying());
}

void TestMediaVideoPlayer::thePipelineEndsWithThePlayer()
{
#if !defined(Q_OS_LINUX)
    // Threads are counted through /proc, which only Linux provides here.
    QSKIP("counts the process's threads in /proc");
#else
    // Each entry of /proc/self/task is one thread of this process, so the entry count is the
    // thread count.
    const auto threadCount = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    // Baseline taken after the first player is gone; the later players must come back down to it.
    qsizetype afterFirst = 0;
    for (int demo = 1; demo <= 3; ++demo) {
        qsizetype playing = 0;
        {
            // The inner scope destroys the player and its spy before the threads are counted
            // again.
            MediaVideoPlayer player(QUrl::fromLocalFile(demoRecording()), nullptr, mediaPlugin());
            QSignalSpy frames(&player, &ProjectVideoPlayer::frameChanged);
            player.play();
            // Every demo plays, the later ones on a pipeline of their own.
            QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 3, 10000);
            // Threads while playing: the first player's teardown must take the count below this.
            playing = threadCount();
        }
        // The pipeline's threads (demuxing, queues, decoding, frame conversion) end with the player; the
        // media framework's own few stay for the next demo, the same few after every demo.
        if (demo == 1) {
            // There is no lower figure to wait for yet, so a fixed 2 s pause lets threads that are
            // winding down finish before the baseline is taken.
            QTest::qWait(2000);
            afterFirst = threadCount();
            QVERIFY2(afterFirst < playing,
                     qPrintable(QStringLiteral("%1 threads playing, %2 after").arg(playing).arg(afterFirst)));
        } else {
            // Demos 2 and 3 must fall back to the baseline within 5 s; a pipeline that left
            // threads behind per player would keep the count above it.
            QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= afterFirst, 5000);
        }
    }
#endif
}

// Each row gives a plugin path and a regular expression for the one warning expected after "The
// media plugin "; an empty pattern expects no warning at all.
void TestMediaVideoPlayer::aPluginThatCannotBeUsedFailsEveryRecordingWithOneWarning_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("warning");
    // An absolute path that does not exist, so loading fails and the message must name it.
    QTest::newRow("missing") << QStringLiteral("/nonexistent/libduvazuda_media.so")
                             << QStringLiteral("could not be loaded, .+/nonexistent/libduvazuda_media.so");
    // A readable file that is no library at all; the message must name the file.
    QTest::newRow("not a plugin") << QStringLiteral(DUVAZUDA_SOURCE_DIR
                                                    "/site/content/videos/MarlowBySolveyVid.mp4")
                                  << QStringLiteral("could not be loaded, .+MarlowBySolveyVid.mp4");
    // Built against another version of the interface: refused from its metadata, never instantiated.
    QTest::newRow("other interface version")
        << QStringLiteral(OTHER_INTERFACE_PLUGIN)
        << QStringLiteral(
               "could not be loaded, .+: it implements “app.velmora.duvazuda.MediaBackendFactory/0”");
    // Loads, but its factory makes no backend: no warning, and nothing calls the missing backend.
    QTest::newRow("no backend") << QStringLiteral(NO_BACKEND_PLUGIN) << QString();
}

void TestMediaVideoPlayer::aPluginThatCannotBeUsedFailsEveryRecordingWithOneWarning()
{
    QFETCH(QString, plugin);
    QFETCH(QString, warning);
    // ignoreMessage absorbs exactly one matching warning and fails the test if it never comes.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^The media plugin ") + warning));
    // Every warning not absorbed above fails the test, so the two players below may produce that
    // single warning between them and nothing more. A repeat of it on the second attempt also
    // counts.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // Two players with the same plugin path: the second must fail the same way without a new
    // warning.
    for (int attempt = 0; attempt < 2; ++attempt) {
        MediaVideoPlayer player(QUrl::fromLocalFile(demoRecording()), nullptr, plugin);
        QSignalSpy status(&player, &ProjectVideoPlayer::statusChanged);
        // Already failed when construction returns, unlike a file that is no recording. The spy
        // therefore must see no statusChanged at all.
        QCOMPARE(player.status(), ProjectVideoPlayer::Status::failed);
        // Every control is tried on the failed player; none may start playback, move the position
        // from 0 or produce a frame.
        player.play();
        player.setPosition(1000);
        player.pause();
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.position(), qint64(0));
        QCOMPARE(player.duration(), qint64(0));
        QVERIFY(player.currentFrame().isNull());
        QVERIFY(status.isEmpty());
    }
}

// Rows pair plugin metadata, as a JSON object with IID and version keys, with the exact text
// pluginMismatch() must return; an empty string means the plugin fits.
void TestMediaVideoPlayer::pluginMetaDataMustMatchInterfaceAndQtVersion_data()
{
    QTest::addColumn<QJsonObject>("metaData");
    QTest::addColumn<QString>("mismatch");
    const QString iid = QStringLiteral(DUVAZUDA_MEDIA_BACKEND_FACTORY_IID);
    // Packs a Qt version the way QT_VERSION does: 6.5.3 becomes (6<<16)|(5<<8)|3 = 0x060503.
    const auto qt = [](int major, int minor, int patch) { return (major << 16) | (minor << 8) | patch; };
    // The application's own version as major.minor, without the patch number, as it appears in the
    // messages.
    const QString ours = QStringLiteral("%1.%2").arg(QT_VERSION_MAJOR).arg(QT_VERSION_MINOR);
    QTest::newRow("fits") << QJsonObject{{"IID", iid}, {"version", QT_VERSION}} << QString();
    // Only major and minor are compared: patch 99 with the same major and minor still fits.
    QTest::newRow("another patch release fits")
        << QJsonObject{{"IID", iid}, {"version", qt(QT_VERSION_MAJOR, QT_VERSION_MINOR, 99)}} << QString();
    QTest::newRow("older interface")
        << QJsonObject{{"IID", "app.velmora.duvazuda.MediaBackendFactory/0"}, {"version", QT_VERSION}}
        << QStringLiteral(
               "it implements “app.velmora.duvazuda.MediaBackendFactory/0”, this application needs “%1”")
               .arg(iid);
    QTest::newRow("foreign interface")
        << QJsonObject{{"IID", "org.example.Other"}, {"version", QT_VERSION}}
        << QStringLiteral("it implements “org.example.Other”, this application "
                          "needs “%1”")
               .arg(iid);
    // A missing IID is reported as an empty interface name between the quotes.
    QTest::newRow("no interface") << QJsonObject{{"version", QT_VERSION}}
                                  << QStringLiteral("it implements “”, this application needs “%1”").arg(iid);
    QTest::newRow("newer Qt minor") << QJsonObject{{"IID", iid},
                                                   {"version", qt(QT_VERSION_MAJOR, QT_VERSION_MINOR + 1, 0)}}
                                    << QStringLiteral(
                                           "it was built with Qt %1.%2, this application with Qt %3")
                                           .arg(QT_VERSION_MAJOR)
                                           .arg(QT_VERSION_MINOR + 1)
                                           .arg(ours);
    QTest::newRow("older Qt minor") << QJsonObject{{"IID", iid}, {"version", qt(QT_VERSION_MAJOR, 0, 0)}}
                                    << QStringLiteral(
                                           "it was built with Qt %1.0, this application with Qt %2")
                                           .arg(QT_VERSION_MAJOR)
                                           .arg(ours);
    QTest::newRow("other Qt major") << QJsonObject{{"IID", iid},
                                                   {"version", qt(QT_VERSION_MAJOR - 1, QT_VERSION_MINOR, 0)}}
                                    << QStringLiteral(
                                           "it was built with Qt %1.%2, this application with Qt %3")
                                           .arg(QT_VERSION_MAJOR - 1)
                                           .arg(QT_VERSION_MINOR)
                                           .arg(ours);
    // With no version key the version reads as 0, which the message shows as Qt 0.0.
    QTest::newRow("no version")
        << QJsonObject{{"IID", iid}}
        << QStringLiteral("it was built with Qt 0.0, this application with Qt %1").arg(ours);
}

void TestMediaVideoPlayer::pluginMetaDataMustMatchInterfaceAndQtVersion()
{
    QFETCH(QJsonObject, metaData);
    QFETCH(QString, mismatch);
    // pluginMismatch is static, so metadata is judged here without loading any plugin.
    QCOMPARE(MediaVideoPlayer::pluginMismatch(metaData), mismatch);
}

void TestMediaVideoPlayer::theInstalledPluginPathIsExact()
{
    // The test runs outside the build tree's executable folder: the installed path, one exact file in the
    // library folder, never the executable's own folder.
    const QString path = MediaVideoPlayer::defaultPluginPath();
    // The installed path must be absolute and must not sit in the executable's own folder.
    QVERIFY2(QDir::isAbsolutePath(path), qPrintable(path));
    QVERIFY2(QFileInfo(path).dir() != QDir(QCoreApplication::applicationDirPath()), qPrintable(path));
    // It must end in a duvazuda folder holding a file named like the built plugin.
    QVERIFY2(path.endsWith(QStringLiteral("/duvazuda/") + QFileInfo(mediaPlugin()).fileName()),
             qPrintable(path));
}

// QTEST_MAIN supplies main() with an application object and runs each private slot as a test; the
// .moc include provides the meta-object for the class declared in this file.
QTEST_MAIN(TestMediaVideoPlayer)
#include "tst_media_video_player.moc"
