/*
 * Tests the project video view, which on being shown asks a scripted video cache for an existing
 * copy and a download, gives fake media players only local files, and switches among its
 * preparing, ready and failed panels. Each test builds a Fixture window around the view and sets
 * the fake cache's results, errors and hold flag before showing the window, because showing is
 * what starts preparation. A held preparation stays pending until the test releases it, so the
 * states in between can be checked. Further tests cover Try Again, pausing, cancelling on hide,
 * Escape, the frame view's fitting and corners, and light and dark snapshots.
 */
#include "tst_video_view_support.h"

#include "support/FakeVideoCache.h"
#include "support/ui/WidgetSnapshot.h"

#include "async/Failure.h"
#include "network/TransportError.h"
#include "video/ProjectVideoCache.h"
#include "video/views/DismissiblePlayerView.h"
#include "video/views/ProjectVideoView.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

const QUrl remoteURL(QStringLiteral("https://www.duvazuda.example/videos/Tessera.mp4"));
// cachedURL is what cachedFile() answers when a copy exists, downloadedURL what prepare() answers,
// and temporaryURL the file form of the path the fake cache reports for a temporary copy; tests
// compare player sources against these.
const QUrl cachedURL = QUrl::fromLocalFile(QStringLiteral("/tmp/videos-v1/older.mp4"));
const QUrl downloadedURL = QUrl::fromLocalFile(QStringLiteral("/tmp/videos-v1/newer.mp4"));
const QString temporaryPath = QStringLiteral("/tmp/duvazuda-video-Ab12Cd.mp4");
const QUrl temporaryURL = QUrl::fromLocalFile(temporaryPath);

// One value per way a preparation can end; file is success and carries no error.
enum class Outcome { file, offline, refused, folderUnusable };

// Turns an outcome into the exception the fake cache raises. The empty exception_ptr for file
// means no error, so the fake answers with its configured result instead.
std::exception_ptr failureFor(Outcome outcome)
{
    switch (outcome) {
    case Outcome::file:
        return {};
    case Outcome::offline:
        return std::make_exception_ptr(TransportError(QNetworkReply::HostNotFoundError,
                                                      QStringLiteral("The Internet connection is offline.")));
    case Outcome::refused:
        return std::make_exception_ptr(VideoCacheError(VideoCacheError::Kind::invalidVideo));
    case Outcome::folderUnusable:
        return std::make_exception_ptr(
            FileSystemError(QStringLiteral("/tmp/videos-v1"), QStringLiteral("Permission denied")));
    }
    // Reached only for a value outside the four enumerators; like file, it means no failure.
    return {};
}

// A player view in a window, over a scripted cache and fake players.
struct Fixture {
    FakeVideoCache cache;
    FakePlayers players;
    // Counts calls of the dismiss callback handed to the view; the Escape tests compare it with
    // their expected count.
    int dismissals = 0;
    // The window owns the view through its layout, so resetting it destroys the view;
    // temporaryCopy relies on this to see the temporary file removed.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ProjectVideoView *view = nullptr;

    // Both flags go straight to the view: playsVideo false gives a ready but paused player, and
    // preparesVideo false must leave the cache untouched.
    explicit Fixture(bool playsVideo = true, bool preparesVideo = true)
    {
        window->resize(640, 360);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ProjectVideoView(
            {QStringLiteral("Tessera"), remoteURL}, playsVideo, preparesVideo, [this] { ++dismissals; },
            cache);
        // Set before the window is shown, since preparation starts on show; the fake players
        // record every player made and every source given.
        view->setPlayerFactory(players.factory());
        layout->addWidget(view);
    }
    // The window and view go first, while the cache and players still exist, so the view's
    // teardown can still reach the fake cache.
    ~Fixture() { window.reset(); }

    // Looks a child up by object name. isVisible() is true only when the widget and all its
    // ancestors are shown, so the panel checks need the window shown.
    QWidget *panel(const char *name) const { return view->findChild<QWidget *>(QLatin1String(name)); }
    bool showsFailurePanel() const { return panel("videoFailurePanel")->isVisible(); }
    bool showsPreparing() const { return panel("videoPreparingPanel")->isVisible(); }
    QPushButton *tryAgainButton() const
    {
        return view->findChild<QPushButton *>(QStringLiteral("tryAgainButton"));
    }
};

} // namespace

class TestProjectVideoView : public QObject {
    Q_OBJECT

private slots:
    void preparationDecidesWhatShows_data();
    void preparationDecidesWhatShows();
    void temporaryCopy_data();
    void temporaryCopy();
    void playerIsOnlyGivenLocalFiles_data();
    void playerIsOnlyGivenLocalFiles();
    void tryAgainForcesADownload();
    void undecodableRecordingShowsFailureAndRetries();
    void playsVideoPausesAndResumes();
    void leavingTheScreenCancelsAndStartsOver();
    void doesNothingWhenNotAllowedToPrepare();
    void escapeOnThePlayer_data();
    void escapeOnThePlayer();
    void frameViewShowsFramesAspectFit();
    void frameViewDrawsReadyFramesWithRoundedCorners_data();
    void frameViewDrawsReadyFramesWithRoundedCorners();
    void snapshots_data();
    void snapshots();
};

void TestProjectVideoView::preparationDecidesWhatShows_data()
{
    QTest::addColumn<bool>("hasCopy");
    QTest::addColumn<bool>("lookupFails");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<ProjectVideoView::Playback>("expected");
    QTest::addColumn<QUrl>("expectedSource");

    using P = ProjectVideoView::Playback;
    // Rows pair the starting state (copy or not, lookup failing or not) with how prepare() ends,
    // and give the playback and source expected once it is released.
    QTest::newRow("stale copy, offline: plays the copy at once and keeps it")
        << true << false << Outcome::offline << P::ready << cachedURL;
    QTest::newRow("stale copy, fresh download: the copy keeps playing")
        << true << false << Outcome::file << P::ready << cachedURL;
    QTest::newRow("no copy, download") << false << false << Outcome::file << P::ready << downloadedURL;
    QTest::newRow("no copy, offline: failure panel")
        << false << false << Outcome::offline << P::failed << QUrl();
    QTest::newRow("no copy, refused video: failure panel")
        << false << false << Outcome::refused << P::failed << QUrl();
    QTest::newRow("cache folder unusable: plays a temporary copy")
        << false << false << Outcome::folderUnusable << P::ready << temporaryURL;
    // cachedFile() raising an error must behave like finding no copy: the download is used.
    QTest::newRow("failed lookup counts as no copy")
        << false << true << Outcome::file << P::ready << downloadedURL;
}

void TestProjectVideoView::preparationDecidesWhatShows()
{
    QFETCH(bool, hasCopy);
    QFETCH(bool, lookupFails);
    QFETCH(Outcome, outcome);
    QFETCH(ProjectVideoView::Playback, expected);
    QFETCH(QUrl, expectedSource);

    Fixture f;
    if (hasCopy)
        f.cache.cachedFileResult = cachedURL;
    if (lookupFails)
        f.cache.cachedFileError = failureFor(Outcome::folderUnusable);
    f.cache.prepareResult = downloadedURL;
    f.cache.prepareError = failureFor(outcome);
    // holdPrepare keeps prepare() pending until releasePrepare(), so the view can be inspected
    // while the download is still running.
    f.cache.holdPrepare = true;
    f.cache.temporaryPath = temporaryPath;
    QSignalSpy changes(f.view, &ProjectVideoView::playbackChanged);

    f.window->show();
    // Preparation begins from events after show(), so the test polls until the cache holds one
    // call.
    QTRY_COMPARE(f.cache.heldCount(), 1);
    // While the download runs, an existing copy is already playing; otherwise the view is preparing.
    QCOMPARE(f.view->playback(),
             hasCopy ? ProjectVideoView::Playback::ready : ProjectVideoView::Playback::preparing);
    QCOMPARE(f.showsPreparing(), !hasCopy);
    if (hasCopy) {
        QVERIFY(f.view->player());
        QCOMPARE(f.view->player()->source(), cachedURL);
        QCOMPARE(f.players.last()->playCount, 1);
    }

    f.cache.releasePrepare();
    QTRY_COMPARE(f.cache.heldCount(), 0);
    QTRY_COMPARE(f.view->playback(), expected);

    // One showing makes exactly one lookup and one unforced prepare, whatever the outcome.
    QCOMPARE(f.cache.cachedFileCalls, QList<QUrl>{remoteURL});
    QCOMPARE(f.cache.prepareCalls.size(), 1);
    QCOMPARE(f.cache.prepareCalls.first().source, remoteURL);
    QVERIFY(!f.cache.prepareCalls.first().force);
    // Only a cache that cannot use its folder makes a temporary copy.
    QCOMPARE(f.cache.temporaryCalls.size(), outcome == Outcome::folderUnusable ? 1 : 0);
    QCOMPARE(f.showsFailurePanel(), expected == ProjectVideoView::Playback::failed);
    if (expected == ProjectVideoView::Playback::ready) {
        QCOMPARE(f.view->player()->source(), expectedSource);
        QCOMPARE(f.players.sources, QList<QUrl>{expectedSource}); // never swapped during one showing
        QVERIFY(f.view->player()->isPlaying());
        QVERIFY(f.view->playerView()->isVisible());
    }
    // No playbackChanged signal may report failed unless the final state is failed; for example
    // the folderUnusable row reaches its temporary copy without passing through the failure panel.
    for (const QVariantList &change : changes)
        QVERIFY(change.first().value<ProjectVideoView::Playback>() != ProjectVideoView::Playback::failed ||
                expected == ProjectVideoView::Playback::failed);
    if (expected == ProjectVideoView::Playback::failed) {
        // The fixed texts, never the error's own.
        QCOMPARE(f.view->findChild<QLabel *>(QStringLiteral("videoFailureTitle"))->text(),
                 QStringLiteral("Video couldn’t load"));
        QCOMPARE(f.view->findChild<QLabel *>(QStringLiteral("videoFailureMessage"))->text(),
                 QStringLiteral("Check your connection and try again."));
        QCOMPARE(f.tryAgainButton()->text(), QStringLiteral("Try Again"));
    }
}

// When the cache cannot use its folder the view plays a temporary copy, never the remote address, and
// the copy's file goes with the view. A copy that cannot be made shows the failure panel.
void TestProjectVideoView::temporaryCopy_data()
{
    // Each row sets how making the temporary copy ends; file means the copy was made.
    QTest::addColumn<Outcome>("temporaryOutcome");
    QTest::addColumn<ProjectVideoView::Playback>("expected");
    QTest::newRow("copy made: it plays") << Outcome::file << ProjectVideoView::Playback::ready;
    QTest::newRow("offline: failure panel") << Outcome::offline << ProjectVideoView::Playback::failed;
    QTest::newRow("refused video: failure panel") << Outcome::refused << ProjectVideoView::Playback::failed;
    QTest::newRow("no temporary folder either: failure panel")
        << Outcome::folderUnusable << ProjectVideoView::Playback::failed;
}

void TestProjectVideoView::temporaryCopy()
{
    QFETCH(Outcome, temporaryOutcome);
    QFETCH(ProjectVideoView::Playback, expected);

    Fixture f;
    // prepare() always reports an unusable folder here, which sends the view to the temporary
    // copy.
    f.cache.prepareError = failureFor(Outcome::folderUnusable);
    f.cache.temporaryPath = temporaryPath;
    f.cache.temporaryError = failureFor(temporaryOutcome);
    f.window->show();
    QTRY_COMPARE(f.view->playback(), expected);
    QCOMPARE(f.cache.temporaryCalls, QList<QUrl>{remoteURL});
    // Even when the temporary copy fails, the remote address is never handed to a player.
    QVERIFY(!f.players.sources.contains(remoteURL));
    if (expected == ProjectVideoView::Playback::ready) {
        QCOMPARE(f.players.sources, QList<QUrl>{temporaryURL});
        QVERIFY(f.view->player()->isPlaying());
    } else {
        QVERIFY(f.players.sources.isEmpty());
        QVERIFY(f.showsFailurePanel());
    }

    // The copy lasts while the view shows it and goes with the view (the overlay closing).
    QCoreApplication::processEvents();
    QVERIFY(f.cache.removedTemporaries.isEmpty());
    // Destroying the window destroys the view; the copy's file is removed only in the rows where
    // one was made.
    f.window.reset();
    QCOMPARE(f.cache.removedTemporaries,
             expected == ProjectVideoView::Playback::ready ? QStringList{temporaryPath} : QStringList{});
}

// Whatever the cache answers, the media player only ever gets a file on this computer.
void TestProjectVideoView::playerIsOnlyGivenLocalFiles_data()
{
    QTest::addColumn<QUrl>("copy");     // what cachedFile() answers
    QTest::addColumn<QUrl>("prepared"); // what prepare() answers
    QTest::addColumn<ProjectVideoView::Playback>("expected");
    QTest::addColumn<QList<QUrl>>("played");

    using P = ProjectVideoView::Playback;
    // A remote address from prepare() is refused: failed, and no player is created.
    QTest::newRow("remote address prepared") << QUrl() << remoteURL << P::failed << QList<QUrl>{};
    // A copy that is not a local file is passed over and the downloaded file plays instead.
    QTest::newRow("remote copy skipped, prepared file plays")
        << remoteURL << downloadedURL << P::ready << QList<QUrl>{downloadedURL};
    QTest::newRow("plain http") << QUrl() << QUrl(QStringLiteral("http://127.0.0.1:1/v.mp4")) << P::failed
                                << QList<QUrl>{};
    QTest::newRow("relative path") << QUrl() << QUrl(QStringLiteral("videos/v.mp4")) << P::failed
                                   << QList<QUrl>{};
    // An empty address is refused like any other non-local one.
    QTest::newRow("empty address") << QUrl() << QUrl(QStringLiteral("")) << P::failed << QList<QUrl>{};
}

void TestProjectVideoView::playerIsOnlyGivenLocalFiles()
{
    QFETCH(QUrl, copy);
    QFETCH(QUrl, prepared);
    QFETCH(ProjectVideoView::Playback, expected);
    QFETCH(QList<QUrl>, played);

    Fixture f;
    // An empty copy leaves cachedFileResult unset, which the fake treats as no copy.
    if (!copy.isEmpty())
        f.cache.cachedFileResult = copy;
    f.cache.prepareResult = prepared;
    f.window->show();
    QTRY_COMPARE(f.cache.prepareCalls.size(), 1);
    QTRY_COMPARE(f.view->playback(), expected);
    QCOMPARE(f.players.sources, played);
}

void TestProjectVideoView::tryAgainForcesADownload()
{
    Fixture f;
    f.cache.prepareError = failureFor(Outcome::offline);
    f.window->show();
    QTRY_COMPARE(f.view->playback(), ProjectVideoView::Playback::failed);

    // A fresh copy appears meanwhile; the retry still bypasses the cache and downloads.
    f.cache.cachedFileResult = cachedURL;
    f.cache.prepareError = {};
    f.cache.prepareResult = downloadedURL;
    f.cache.holdPrepare = true;
    QTest::mouseClick(f.tryAgainButton(), Qt::LeftButton);
    // The click switches to preparing at once, before the held prepare has even started.
    QCOMPARE(f.view->playback(), ProjectVideoView::Playback::preparing);
    QVERIFY(f.showsPreparing());
    QTRY_COMPARE(f.cache.heldCount(), 1);
    QCOMPARE(f.cache.prepareCalls.size(), 2);
    QVERIFY(f.cache.prepareCalls.last().force);
    QCOMPARE(f.cache.cachedFileCalls.size(), 1); // the copy is not consulted on a retry

    f.cache.releasePrepare();
    QTRY_COMPARE(f.view->playback(), ProjectVideoView::Playback::ready);
    QCOMPARE(f.view->player()->source(), downloadedURL);

    // The next run after a retry is an ordinary one again.
    f.window->hide();
    f.cache.holdPrepare = false;
    f.window->show();
    // A third prepare proves a new showing ran; it must not carry the force flag over from the
    // retry.
    QTRY_COMPARE(f.cache.prepareCalls.size(), 3);
    QVERIFY(!f.cache.prepareCalls.last().force);
}

void TestProjectVideoView::undecodableRecordingShowsFailureAndRetries()
{
    Fixture f;
    f.cache.prepareResult = downloadedURL;
    f.window->show();
    QTRY_COMPARE(f.view->playback(), ProjectVideoView::Playback::ready);
    QPointer<FakeVideoPlayer> player = f.players.last();

    // The player reporting failure after playback became ready stands for a recording that cannot
    // be decoded.
    player->setStatus(ProjectVideoPlayer::Status::failed);
    // The view reacts synchronously to the status change, so no polling is needed here.
    QCOMPARE(f.view->playback(), ProjectVideoView::Playback::failed);
    QVERIFY(f.showsFailurePanel());
    // The QPointer turns null once the failed player is deleted, which may happen later through
    // the event loop, hence QTRY.
    QTRY_VERIFY(!player); // let go of
    QCOMPARE(f.view->player(), nullptr);

    QTest::mouseClick(f.tryAgainButton(), Qt::LeftButton);
    QTRY_COMPARE(f.view->playback(), ProjectVideoView::Playback::ready);
    QCOMPARE(f.cache.prepareCalls.size(), 2);
    QVERIFY(f.cache.prepareCalls.last().force);
    // The retry makes a new player rather than reusing the one that failed.
    QCOMPARE(f.players.made.size(), 2);
}

void TestProjectVideoView::playsVideoPausesAndResumes()
{
    // playsVideo false: the view reaches ready with a player that was never told to play.
    Fixture f(false);
    f.cache.prepareResult = downloadedURL;
    f.window->show();
    QTRY_COMPARE(f.view->playback(), ProjectVideoView::Playback::ready);
    FakeVideoPlayer *player = f.players.last();
    QVERIFY(!player->isPlaying());
    QCOMPARE(player->playCount, 0);

    f.view->setPlaysVideo(true);
    QVERIFY(player->isPlaying());
    f.view->setPlaysVideo(false);
    QVERIFY(!player->isPlaying());
    f.view->setPlaysVideo(true);
    QVERIFY(player->isPlaying());
    // Two play calls, from the first and third setPlaysVideo(true); the pause in between does not
    // count.
    QCOMPARE(player->playCount, 2);
}

void TestProjectVideoView::leavingTheScreenCancelsAndStartsOver()
{
    Fixture f;
    f.cache.holdPrepare = true;
    f.window->show();
    QTRY_COMPARE(f.cache.heldCount(), 1);

    // Leaving cancels the running preparation; its late end changes nothing.
    f.window->hide();
    // Hiding cancels the held preparation, so the fake no longer counts it as held.
    QTRY_COMPARE(f.cache.heldCount(), 0);
    f.cache.prepareResult = downloadedURL;
    f.cache.releasePrepare();
    // The cancelled preparation ends late with a file; the view ignores it, stays preparing and
    // makes no player.
    QCoreApplication::processEvents();
    QCOMPARE(f.view->playback(), ProjectVideoView::Playback::preparing);
    QVERIFY(f.players.made.isEmpty());

    // Coming back prepares again; leaving while ready pauses and returns to preparing.
    f.cache.holdPrepare = false;
    f.window->show();
    QTRY_COMPARE(f.view->playback(), ProjectVideoView::Playback::ready);
    QCOMPARE(f.cache.prepareCalls.size(), 2);
    QPointer<FakeVideoPlayer> player = f.players.last();
    QVERIFY(player->isPlaying());
    f.window->hide();
    QCOMPARE(f.view->playback(), ProjectVideoView::Playback::preparing);
    // The player may already be deleted after hiding; either that or a paused player is accepted.
    QVERIFY(!player || !player->isPlaying());
}

void TestProjectVideoView::doesNothingWhenNotAllowedToPrepare()
{
    // preparesVideo false: even shown and exposed, the view must make no cache call and stay
    // preparing.
    Fixture f(true, false);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // Processing events gives any deferred start a chance to run before the checks.
    QCoreApplication::processEvents();
    QVERIFY(f.cache.cachedFileCalls.isEmpty());
    QVERIFY(f.cache.prepareCalls.isEmpty());
    QCOMPARE(f.view->playback(), ProjectVideoView::Playback::preparing);
}

void TestProjectVideoView::escapeOnThePlayer_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<int>("dismissals");

    // Plain Escape on the player dismisses; Shift, Control, Alt or Meta make it pass the key on.
    QTest::newRow("plain Escape closes the demo") << Qt::KeyboardModifiers() << false << 1;
    QTest::newRow("Escape with Shift is passed on") << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << 0;
    QTest::newRow("Escape with Control is passed on")
        << Qt::KeyboardModifiers(Qt::ControlModifier) << false << 0;
    QTest::newRow("Escape with Alt is passed on") << Qt::KeyboardModifiers(Qt::AltModifier) << false << 0;
    QTest::newRow("Escape with Meta is passed on") << Qt::KeyboardModifiers(Qt::MetaModifier) << false << 0;
    // The keypad flag is not treated as a modifier, so Escape still dismisses.
    QTest::newRow("Escape with the keypad flag still closes")
        << Qt::KeyboardModifiers(Qt::KeypadModifier) << false << 1;
    // In full screen the first Escape only leaves full screen and does not dismiss.
    QTest::newRow("in full screen Escape only leaves full screen") << Qt::KeyboardModifiers() << true << 0;
}

void TestProjectVideoView::escapeOnThePlayer()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, fullScreen);
    QFETCH(int, dismissals);

    Fixture f;
    f.cache.prepareResult = downloadedURL;
    f.window->show();
    QTRY_COMPARE(f.view->playback(), ProjectVideoView::Playback::ready);
    DismissiblePlayerView *surface = f.view->playerView();
    if (fullScreen) {
        // Going full screen turns the player surface into a top-level window.
        surface->setFullScreen(true);
        QVERIFY(surface->isWindow());
    }

    QTest::keyClick(surface, Qt::Key_Escape, modifiers);
    QCOMPARE(f.dismissals, dismissals);
    if (fullScreen) {
        QVERIFY(!surface->isInFullScreen());
        QVERIFY(!surface->isWindow());
        // Back from full screen, the surface sits again at the view's content rectangle.
        QCOMPARE(surface->geometry(), ProjectVideoView::contentRect(f.view->rect()));
        // The second Escape, back in the window, closes the demo.
        QTest::keyClick(surface, Qt::Key_Escape);
        QCOMPARE(f.dismissals, 1);
    }
}

void TestProjectVideoView::frameViewShowsFramesAspectFit()
{
    // Aspect fit of a 1920x1080 frame in 400x400: scale 400/1920 gives 400x225, centred at y
    // (400-225)/2 = 87.5.
    QCOMPARE(VideoFrameView::fittedRect(QSizeF(1920, 1080), QRectF(0, 0, 400, 400)),
             QRectF(0, 87.5, 400, 225));
    // A portrait 1080x1920 frame in 320x180: scale 180/1920 gives width 101.25, centred at x
    // (320-101.25)/2 = 109.375.
    QCOMPARE(VideoFrameView::fittedRect(QSizeF(1080, 1920), QRectF(0, 0, 320, 180)),
             QRectF(109.375, 0, 101.25, 180));
    // The integer content rectangle keeps the same 400x225 area, with y 87 where the fitted
    // rectangle has 87.5.
    QCOMPARE(ProjectVideoView::contentRect(QRect(0, 0, 400, 400)), QRect(0, 87, 400, 225));
    // Both results are a 16:9 area centred in the rectangle: height 360 gives width 640, and x =
    // 10 + (1000-640)/2 = 190.
    QCOMPARE(ProjectVideoView::contentRect(QRect(10, 0, 1000, 360)), QRect(190, 0, 640, 360));

    // A frame from the player shows in grab(): the surface is a plain, grabbable widget.
    FakeVideoPlayer player(QUrl(QStringLiteral("file:///demo.mp4")));
    VideoFrameView frames;
    frames.setPlayer(&player);
    frames.resize(320, 180);
    // Frames that arrive while nothing is painted are not fetched (converted) at all.
    player.showFrame(sampleVideoFrame());
    player.showFrame(sampleVideoFrame());
    QVERIFY(frames.hasFrame());
    // Two frames arrived while hidden, yet none was fetched: the view holds a frame without
    // converting it.
    QCOMPARE(player.framesFetched, 0);
    frames.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frames));
    QVERIFY(frames.hasFrame());
    const QImage grabbed = frames.grab().toImage();
    const QColor middle = grabbed.pixelColor(grabbed.width() / 2, grabbed.height() / 2);
    QVERIFY2(middle != QColor(Qt::black), "the frame is painted, not just the black ground");
    // Painting is what fetches the frame, so at least one fetch happened once the view was shown
    // and grabbed.
    QVERIFY(player.framesFetched >= 1);

    // Another player: the old one's frame goes, and its new frames are not taken any more.
    FakeVideoPlayer next(QUrl(QStringLiteral("file:///next.mp4")));
    frames.setPlayer(&next);
    QVERIFY(!frames.hasFrame());
    player.showFrame(sampleVideoFrame());
    QVERIFY(!frames.hasFrame());
    const QImage cleared = frames.grab().toImage();
    // With no frame, only the black ground is painted.
    QCOMPARE(cleared.pixelColor(cleared.width() / 2, cleared.height() / 2), QColor(Qt::black));
}

void TestProjectVideoView::frameViewDrawsReadyFramesWithRoundedCorners_data()
{
    QTest::addColumn<QSize>("frameSize");
    // Converted for the view: drawn pixel for pixel. Another size: scaled to fit.
    QTest::newRow("the view's own size") << QSize(320, 180);
    QTest::newRow("larger, scaled down") << QSize(640, 360);
    QTest::newRow("smaller, scaled up") << QSize(160, 90);
}

// A teal frame with one red centre pixel is drawn into a 320x180 view with 12-pixel corners.
void TestProjectVideoView::frameViewDrawsReadyFramesWithRoundedCorners()
{
    QFETCH(QSize, frameSize);
    FakeVideoPlayer player(QUrl(QStringLiteral("file:///demo.mp4")));
    VideoFrameView frames;
    frames.setCornerRadius(12);
    frames.resize(320, 180);
    frames.setPlayer(&player);
    frames.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frames));
    QImage frame(frameSize, QImage::Format_RGB32);
    frame.fill(QColor(0x2a, 0x9d, 0x8f));
    frame.setPixel(frameSize.width() / 2, frameSize.height() / 2, qRgb(255, 0, 0));
    player.showFrame(frame);
    // Converting to RGB32 lets pixel colours be compared without alpha differences.
    const QImage grabbed = frames.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(grabbed.size(), QSize(320, 180));
    const QColor teal(0x2a, 0x9d, 0x8f);
    // The frame fills the view edge to edge...
    QCOMPARE(grabbed.pixelColor(1, 90), teal);
    QCOMPARE(grabbed.pixelColor(318, 90), teal);
    QCOMPARE(grabbed.pixelColor(160, 1), teal);
    QCOMPARE(grabbed.pixelColor(160, 178), teal);
    // ...except in the rounded corners.
    for (const QPoint corner : {QPoint(0, 0), QPoint(319, 0), QPoint(0, 179), QPoint(319, 179)})
        QVERIFY2(grabbed.pixelColor(corner) != teal,
                 qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
    // Only an unscaled frame keeps its single red pixel as is; scaling would spread or blend it
    // into the teal.
    if (frameSize == frames.size()) {
        // Not scaled again: the single red pixel stays single and red.
        QCOMPARE(grabbed.pixelColor(160, 90), QColor(Qt::red));
        QCOMPARE(grabbed.pixelColor(161, 90), teal);
    }
}

void TestProjectVideoView::snapshots_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("dark");
    // Three states, each in light and dark: six snapshot rows.
    for (const bool dark : {false, true}) {
        for (const char *state : {"preparing", "failed", "ready"})
            QTest::addRow("%s%s", state, dark ? " dark" : "") << QString::fromLatin1(state) << dark;
    }
}

void TestProjectVideoView::snapshots()
{
    QFETCH(QString, state);
    QFETCH(bool, dark);
    const ScopedColorScheme scheme(dark);

    Fixture f(false);
    f.window->resize(560, 315);
    // Holding prepare() keeps the view in its preparing panel for the preparing snapshot.
    f.cache.holdPrepare = state == QLatin1String("preparing");
    f.cache.prepareResult = downloadedURL;
    if (state == QLatin1String("failed"))
        f.cache.prepareError = failureFor(Outcome::offline);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    if (state == QLatin1String("preparing"))
        QTRY_COMPARE(f.cache.heldCount(), 1);
    else
        QTRY_COMPARE(f.view->playback(), state == QLatin1String("failed")
                                             ? ProjectVideoView::Playback::failed
                                             : ProjectVideoView::Playback::ready);
    if (state == QLatin1String("ready")) {
        // A frame is shown so the ready snapshot contains a picture; playsVideo false keeps the
        // player paused.
        f.players.last()->showFrame(sampleVideoFrame());
        QVERIFY(f.view->playerView()->controlsVisible()); // paused: the controls stay
    }
    const QString path = saveSnapshot(f.window.get(), QStringLiteral("project-video-view-") + state, dark);
    // The test only requires saveSnapshot to hand back a non-empty path.
    QVERIFY(!path.isEmpty());
}

// QTEST_MAIN creates the application and runs every private slot; each _data slot supplies the
// rows of its namesake.
QTEST_MAIN(TestProjectVideoView)
#include "tst_project_video_view.moc"
