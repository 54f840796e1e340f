#include "video/views/MediaVideoPlayer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The production player through the real media module, as the executable loads it.
namespace {

QStringList mediaModule()
{
    return {QStringLiteral(DUVAZUDA_MEDIA_MODULE)};
}

QString demoRecording()
{
    return QStringLiteral(DUVAZUDA_SOURCE_DIR "/site/content/videos/MarlowBySolveyVid.mp4");
}

} // namespace

class TestMediaVideoPlayer : public QObject {
    Q_OBJECT
private slots:
    void aFileThatIsNoRecordingFails_data();
    void aFileThatIsNoRecordingFails();
    void aRecordingBecomesReadyAndHandsOverFrames();
    void aMissingModuleFailsEveryRecordingWithoutCrashing();
};

void TestMediaVideoPlayer::aFileThatIsNoRecordingFails_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << QByteArray("this is not a recording\n");
    QTest::newRow("empty") << QByteArray();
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

    MediaVideoPlayer player(QUrl::fromLocalFile(path), nullptr, mediaModule());
    QSignalSpy status(&player, &ProjectVideoPlayer::statusChanged);
    QTRY_COMPARE_WITH_TIMEOUT(player.status(), ProjectVideoPlayer::Status::failed, 10000);
    QCOMPARE(status.last().first().value<ProjectVideoPlayer::Status>(), ProjectVideoPlayer::Status::failed);
    // A failed recording does not start.
    player.play();
    QVERIFY(!player.isPlaying());
    QCOMPARE(player.status(), ProjectVideoPlayer::Status::failed);
    QVERIFY(player.currentFrame().isNull());
}

void TestMediaVideoPlayer::aRecordingBecomesReadyAndHandsOverFrames()
{
    MediaVideoPlayer player(QUrl::fromLocalFile(demoRecording()), nullptr, mediaModule());
    QTRY_VERIFY_WITH_TIMEOUT(player.status() != ProjectVideoPlayer::Status::loading, 10000);
    QCOMPARE(player.status(), ProjectVideoPlayer::Status::ready);
    QTRY_VERIFY_WITH_TIMEOUT(player.duration() > 3000, 10000);

    QSignalSpy frames(&player, &ProjectVideoPlayer::frameChanged);
    QSignalSpy playing(&player, &ProjectVideoPlayer::playingChanged);
    player.play();
    QTRY_VERIFY(!playing.isEmpty());
    QVERIFY(playing.last().first().toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), 10000);
    const QImage frame = player.currentFrame();
    QCOMPARE(frame.size(), QSize(640, 360));
    // The same frame, asked for again, is not converted again.
    QCOMPARE(player.currentFrame().cacheKey(), frame.cacheKey());
    player.pause();
    QTRY_VERIFY(!player.isPlaying());
}

void TestMediaVideoPlayer::aMissingModuleFailsEveryRecordingWithoutCrashing()
{
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^The media module could not be loaded, .+")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    const QStringList missing{QStringLiteral("/nonexistent/duvazuda_media")};
    for (int attempt = 0; attempt < 2; ++attempt) {
        MediaVideoPlayer player(QUrl::fromLocalFile(demoRecording()), nullptr, missing);
        QCOMPARE(player.status(), ProjectVideoPlayer::Status::failed);
        player.play();
        player.setPosition(1000);
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.position(), qint64(0));
        QCOMPARE(player.duration(), qint64(0));
        QVERIFY(player.currentFrame().isNull());
    }
}

QTEST_MAIN(TestMediaVideoPlayer)
#include "tst_media_video_player.moc"
