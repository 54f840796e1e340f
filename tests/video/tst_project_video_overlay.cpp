/*
 * Exercises the overlay that opens a project's demo video over a host window, from the card's size
 * and starting point through opening, playback, closing and accessibility. A local Host builds a
 * sidebar and detail column with a demo button, then opens the overlay on that button's rectangle
 * with a fake video cache and fake players. Each test drives the overlay by keys, clicks, direct
 * calls or a motion setting, and checks its state, the fake players and the host's dismissal
 * count. Several tests choose reduce motion so the opening ends without a running spring. Spring
 * timing, paint counts, pixel-exact rendering and saved snapshots are checked separately.
 */
#include "tst_video_view_support.h"

#include "support/FakeVideoCache.h"
#include "support/ui/WidgetSnapshot.h"

#include "async/Failure.h"
#include "network/TransportError.h"
#include "platform/MotionPreference.h"
#include "platform/MotionSetting.h"
#include "style/AppButtonStyle.h"
#include "style/Theme.h"
#include "video/views/DismissiblePlayerView.h"
#include "video/views/ProjectVideoOverlay.h"
#include "video/views/ProjectVideoView.h"
#include "video/views/SpringAnimation.h"
#include "video/views/VideoFrameView.h"
#include "widgets/AccessibleHeading.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// The remote address of the demo video; the cache fakes answer with the local file below in its
// place.
const QUrl remoteURL(QStringLiteral("https://www.duvazuda.example/videos/Tessera.mp4"));
// A local file URL that tests set as the cache's ready copy or preparation result.
const QUrl cachedURL = QUrl::fromLocalFile(QStringLiteral("/tmp/videos-v1/tessera.mp4"));
const ProjectVideo video{QStringLiteral("Tessera — a tiling window manager for people who like keyboards"),
                         remoteURL};

// A stand-in for the browser: a sidebar, a detail column with a "Watch Demo" button, and the overlay over
// all of it.
struct Host {
    // Fake cache whose results, errors and held preparation each test sets before opening the
    // overlay.
    FakeVideoCache cache;
    // Supplies the overlay's players through its factory and records each player it makes, so
    // tests can count plays and reach the last one.
    FakePlayers players;
    // Counts calls of the dismissal callback; tests use it to prove the overlay asks to be
    // dismissed exactly once.
    int dismissals = 0;
    // When false the callback only counts, leaving the overlay alive so a test can check what
    // dismissal released by itself.
    bool deletesOverlay = true; // what the browser does on dismissal
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPushButton *demoButton = nullptr;
    // A QPointer, so it turns null once the deferred deletion from the callback has run, which
    // tests wait for.
    QPointer<ProjectVideoOverlay> overlay;

    // The default size is the ordinary window; tests pass other sizes to reach the card's width
    // limits.
    explicit Host(const QSize &size = QSize(1060, 720))
    {
        window->resize(size);
        auto *row = new QHBoxLayout(window.get());
        row->setContentsMargins(0, 0, 0, 0);
        // Without this the layout would hold the window at its minimum size, and the small areas
        // tested for card width could not be set.
        row->setSizeConstraint(QLayout::SetNoConstraint); // small areas too
        auto *sidebar = new QListWidget;
        sidebar->addItems(
            {QStringLiteral("Tessera"), QStringLiteral("Lumen Notes"), QStringLiteral("Quill")});
        // A fixed sidebar width keeps the detail column, and so the demo button's position, the
        // same at every window size.
        sidebar->setFixedWidth(260);
        row->addWidget(sidebar);
        auto *detail = new QVBoxLayout;
        detail->setContentsMargins(32, 32, 32, 32);
        auto *title = new QLabel(QStringLiteral("Tessera"));
        Theme::applyTextStyle(title, TextStyle::largeTitle);
        detail->addWidget(title);
        auto *summary = new QLabel(QStringLiteral("A tiling window manager for people who like keyboards."));
        Theme::applyTextStyle(summary, TextStyle::body, Foreground::secondary);
        detail->addWidget(summary);
        demoButton = new QPushButton(QStringLiteral("Watch Demo"));
        appButtonStyle(demoButton, AppButtonStyle::primary);
        detail->addWidget(demoButton, 0, Qt::AlignLeft);
        detail->addStretch();
        row->addLayout(detail, 1);
    }
    // The window, and the overlay it parents, goes first, while the fake cache and players given
    // to the overlay still exist.
    ~Host() { window.reset(); }

    // `motion`: the setting the overlay follows; none: no setting, with `reduceMotion` set on the overlay.
    ProjectVideoOverlay *open(bool reduceMotion, std::optional<QRectF> source = std::nullopt,
                              MotionSetting *motion = nullptr)
    {
        window->show();
        // Activating the layout gives the demo button its geometry now, before it is mapped into
        // window coordinates as the default source.
        window->layout()->activate();
        // With no source given, the card starts on the demo button's rectangle in window
        // coordinates.
        const QRectF frame = source.value_or(
            QRectF(demoButton->mapTo(window.get(), QPoint(0, 0)), QSizeF(demoButton->size())));
        overlay = new ProjectVideoOverlay(
            video, frame, QSizeF(window->size()),
            [this] {
                ++dismissals;
                if (deletesOverlay)
                    overlay->deleteLater();
            },
            cache, motion, window.get());
        // Only without a motion setting is reduce motion set directly; with one, the overlay takes
        // the setting's value.
        if (!motion)
            overlay->setReduceMotion(reduceMotion);
        // Installed before showing, so every player the view makes is a fake the test can inspect.
        overlay->videoView()->setPlayerFactory(players.factory());
        overlay->show();
        return overlay;
    }
};

} // namespace

// Each slot with a matching _data function runs once per row added there.
class TestProjectVideoOverlay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cardWidthFollowsTheArea_data();
    void cardWidthFollowsTheArea();
    void cardStartsOnTheSourceButton_data();
    void cardStartsOnTheSourceButton();
    void opensThenPlaysWithFocusOnClose_data();
    void opensThenPlaysWithFocusOnClose();
    void closesOnce_data();
    void closesOnce();
    void dismissalLetsThePlayerGo_data();
    void dismissalLetsThePlayerGo();
    void closingDuringOpeningNeverPlays_data();
    void closingDuringOpeningNeverPlays();
    void escapeInFullScreenLeavesFullScreenOnly();
    void aFrameRepaintsTheVideoAlone();
    void theOpaqueVideoLooksAsBefore_data();
    void theOpaqueVideoLooksAsBefore();
    void springFollowsItsParameters();
    void reduceMotionChangesApplyAtOnce();
    void modalForAssistiveTechnologies();
    void snapshots_data();
    void snapshots();
};

void TestProjectVideoOverlay::reduceMotionChangesApplyAtOnce()
{
    Host host;
    // A live setting that the test changes while the overlay is open, rather than a value fixed at
    // opening.
    MotionSetting motion(false);
    ProjectVideoOverlay *overlay = host.open(false, std::nullopt, &motion);
    QVERIFY(!overlay->reduceMotion());
    QVERIFY(overlay->isAnimating());
    // With the spring running the card is still scaled down from its starting size.
    QCOMPARE(overlay->cardScale() < 1, true);

    // Turned on during the opening spring: the card stops scaling at once and the opening ends as the short
    // fade does, then plays.
    motion.setReduceMotion(true);
    QVERIFY(overlay->reduceMotion());
    QCOMPARE(overlay->cardScale(), 1.0);
    QCOMPARE(overlay->cardOffset(), QPointF());
    QTRY_VERIFY(overlay->playbackRequested());
    QTRY_VERIFY(!overlay->isAnimating());
    QCOMPARE(overlay->expansion(), 1.0);

    // Turned off while it is open and at rest: nothing moves, and closing uses the spring.
    motion.setReduceMotion(false);
    QVERIFY(!overlay->reduceMotion());
    QCOMPARE(overlay->cardScale(), 1.0);
    QVERIFY(!overlay->isAnimating());
    overlay->closeDemo();
    // Closing with motion back on starts the spring, so the card is either already shrinking or
    // animating.
    QVERIFY(overlay->cardScale() < 1 || overlay->isAnimating());
    QTRY_COMPARE(host.dismissals, 1);
}

void TestProjectVideoOverlay::modalForAssistiveTechnologies()
{
    Host host;
    // The content beneath, as the host's own widgets.
    const QList<QWidget *> beneath = host.window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QVERIFY(beneath.size() >= 3);
    auto *sidebar = host.window->findChild<QListWidget *>();
    // Before opening, the sidebar reports its normal list role, the baseline for the restoring
    // checks at the end.
    QCOMPARE(QAccessible::queryAccessibleInterface(sidebar)->role(), QAccessible::List);
    ProjectVideoOverlay *overlay = host.open(true);

    QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(overlay);
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    // The overlay must report a modal dialog named after the video title.
    QVERIFY(dialog->state().modal);
    QCOMPARE(dialog->text(QAccessible::Name), video.title);
    auto *title = overlay->findChild<QWidget *>(QStringLiteral("demoTitle"));
    QVERIFY(isAccessibleHeading(title));
    QCOMPARE(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading);
    QCOMPARE(QAccessible::queryAccessibleInterface(title)->text(QAccessible::Name), video.title);
    QCOMPARE(QAccessible::queryAccessibleInterface(overlay->closeButton())->text(QAccessible::Name),
             QStringLiteral("Close Demo"));

    // Of the window's elements only the overlay is left to assistive technologies; the sidebar's rows are
    // out of reach.
    for (QWidget *widget : beneath) {
        // The widget's class name is printed on failure so the offending element is identifiable.
        QVERIFY2(isHiddenFromAccessibility(widget), qPrintable(widget->metaObject()->className()));
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(element->state().invisible);
        // Hidden elements must also expose no children, which keeps the sidebar's rows out of
        // reach.
        QCOMPARE(element->childCount(), 0);
    }

    overlay->closeDemo();
    QTRY_COMPARE(host.dismissals, 1);
    // Waits for the deferred deletion, after which the widgets beneath must be exposed again.
    QTRY_VERIFY(!host.overlay);
    for (QWidget *widget : beneath)
        QVERIFY(!isHiddenFromAccessibility(widget));
    // Qt's own elements are back: the list with its rows.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(sidebar);
    QCOMPARE(list->role(), QAccessible::List);
    QVERIFY(!list->state().invisible);
    bool rowFound = false;
    // The list's rows must be reachable again, found by one row's name.
    for (int i = 0; i < list->childCount(); ++i)
        rowFound = rowFound || list->child(i)->text(QAccessible::Name) == QStringLiteral("Tessera");
    QVERIFY(rowFound);
}

void TestProjectVideoOverlay::initTestCase()
{
    // The overlay reads its default from the environment; the tests choose explicitly per case.
    QCOMPARE(MotionPreference::reduceMotion(), qgetenv("DUVAZUDA_REDUCE_MOTION") == "1");
}

void TestProjectVideoOverlay::cardWidthFollowsTheArea_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<qreal>("width");
    // The card is capped at 900 wide however large the area.
    QTest::newRow("1200 × 800: the 900 ceiling") << QSize(1200, 800) << 900.0;
    QTest::newRow("700 × 500: the width term") << QSize(700, 500) << 636.0;
    // Expected width is a 120-high 16:9 player plus the 40 of two 20-point margins: 213.33 + 40 =
    // 253.33.
    QTest::newRow("300 × 250: both raised, the height term wins") << QSize(300, 250) << 120 * 16.0 / 9.0 + 40;
    // A 360-high 16:9 player is 640 wide, plus the 40 of the margins gives 680, below what the
    // width alone would allow.
    QTest::newRow("1060 × 520: the height term") << QSize(1060, 520) << 360 * 16.0 / 9.0 + 40;
}

void TestProjectVideoOverlay::cardWidthFollowsTheArea()
{
    QFETCH(QSize, area);
    QFETCH(qreal, width);
    // The static width function is checked apart from layout, to within rounding error.
    QVERIFY(std::abs(ProjectVideoOverlay::cardWidth(QSizeF(area)) - width) < 1e-9);

    // The card as laid out: that width, centred, and the player 16:9 within its 20-point margins.
    Host host(area);
    ProjectVideoOverlay *overlay = host.open(true);
    QCOMPARE(host.window->size(), area);
    QCOMPARE(overlay->geometry(), host.window->rect());
    QWidget *card = overlay->card();
    // Layout rounds the computed width, so 253.33 becomes 253.
    QCOMPARE(card->width(), int(std::lround(width)));
    // Integer centres may differ from the area's half by one pixel.
    QVERIFY(std::abs(card->geometry().center().x() - area.width() / 2) <= 1);
    QVERIFY(std::abs(card->geometry().center().y() - area.height() / 2) <= 1);
    QVERIFY(card->height() <= area.height());
    const QRect player = overlay->videoView()->geometry();
    // The player spans the card minus its two 20-point margins, and its height follows 16:9 to
    // within a pixel.
    QCOMPARE(player.width(), card->width() - 40);
    QVERIFY(std::abs(player.height() - player.width() * 9.0 / 16.0) <= 1);

    // The card follows its parent's size.
    host.window->resize(1200, 800);
    // Resizing is handled through events, so the check waits until the card has re-laid out at the
    // 900 ceiling.
    QTRY_COMPARE(overlay->card()->width(), 900);
    QCOMPARE(overlay->availableSize(), QSizeF(1200, 800));
}

void TestProjectVideoOverlay::cardStartsOnTheSourceButton_data()
{
    QTest::addColumn<QRectF>("source");
    QTest::addColumn<qreal>("scale");
    // In a 1200 × 800 area: the card is 900 wide and centred at (600, 400).
    QTest::newRow("no source button: 0.85 at the centre") << QRectF() << 0.85;
    // 20 / 900 is about 0.022, below the 0.08 floor, so the floor is used.
    QTest::newRow("narrow button (20 of 900): raised to 0.08") << QRectF(100, 600, 20, 30) << 0.08;
    // 600 / 900 is about 0.67, above the 0.35 ceiling, so the ceiling is used.
    QTest::newRow("wide button: at most 0.35") << QRectF(300, 80, 600, 40) << 0.35;
    // 180 / 900 = 0.2, within both limits.
    QTest::newRow("ordinary button: its width over the card's") << QRectF(340, 210, 180, 30) << 0.2;
}

void TestProjectVideoOverlay::cardStartsOnTheSourceButton()
{
    QFETCH(QRectF, source);
    QFETCH(qreal, scale);
    QVERIFY(qFuzzyCompare(ProjectVideoOverlay::collapsedScale(source, 900), scale));

    // For the ordinary button the centre (430, 225) minus the card centre (600, 400) gives an
    // offset of (-170, -175).
    const QPointF towardsButton =
        source.isEmpty() ? QPointF() : source.center() - QPointF(600, 400); // card centre onto the button

    for (const bool reduceMotion : {false, true}) {
        // Each pass gets its own host so both motion choices start from a fresh window.
        Host host(QSize(1200, 800));
        host.window->show();
        // Built on the stack and never shown, so the collapsed state can be read before any
        // opening animation starts.
        ProjectVideoOverlay overlay(
            video, source, QSizeF(1200, 800), [] {}, host.cache, nullptr, host.window.get());
        overlay.setReduceMotion(reduceMotion);
        QVERIFY(qFuzzyCompare(overlay.collapsedScale(), scale));
        // Created: on the button, scaled down, invisible; with reduce motion neither moved nor scaled.
        QVERIFY(!overlay.isExpanded());
        QCOMPARE(overlay.cardOpacity(), 0.0);
        QCOMPARE(overlay.backdropOpacity(), 0.0);
        // Reduce motion keeps the card at full size and in place; only opacity starts at zero.
        QVERIFY(qFuzzyCompare(overlay.cardScale(), reduceMotion ? 1.0 : scale));
        QCOMPARE(overlay.cardOffset(), reduceMotion ? QPointF() : towardsButton);
    }
}

void TestProjectVideoOverlay::opensThenPlaysWithFocusOnClose_data()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::newRow("spring") << false;
    QTest::newRow("reduce motion") << true;
}

void TestProjectVideoOverlay::opensThenPlaysWithFocusOnClose()
{
    QFETCH(bool, reduceMotion);
    Host host;
    // A ready copy and a preparation result both exist, so the video can be ready before the card
    // finishes opening.
    host.cache.cachedFileResult = cachedURL;
    host.cache.prepareResult = cachedURL;
    host.window->show();
    QVERIFY(QTest::qWaitForWindowActive(host.window.get()));
    ProjectVideoOverlay *overlay = host.open(reduceMotion);
    // Created after opening, so it records only the later change to playback requested.
    QSignalSpy requested(overlay, &ProjectVideoOverlay::playbackRequestedChanged);

    // Opening: preparation already ran, the video waits for the card.
    QVERIFY(overlay->isExpanded());
    QTRY_COMPARE(overlay->videoView()->playback(), ProjectVideoView::Playback::ready);
    // Ready but not playing: playback waits until the opening has finished.
    QCOMPARE(host.players.totalPlays(), 0);

    QTRY_VERIFY(overlay->playbackRequested());
    // Exactly one change, so playback is requested once for the opening.
    QCOMPARE(requested.size(), 1);
    QVERIFY(host.players.last()->isPlaying());
    // When playback starts, focus lands on the close button.
    QCOMPARE(QApplication::focusWidget(), overlay->closeButton());
    QTRY_VERIFY(!overlay->isAnimating());
    QCOMPARE(overlay->expansion(), 1.0);
    QCOMPARE(overlay->cardScale(), 1.0);
    QCOMPARE(overlay->cardOffset(), QPointF());
    QVERIFY(qFuzzyCompare(overlay->backdropOpacity(), 0.38));
    // The open card accepts mouse events; closing sets this attribute so clicks pass through while
    // it leaves.
    QVERIFY(!overlay->card()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A click on the card itself, outside its controls, is not a click on the backdrop.
    QTest::mouseClick(overlay->card(), Qt::LeftButton, {}, QPoint(6, overlay->card()->height() / 2));
    QTest::mouseClick(overlay->videoView(), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(!overlay->isClosing());

    // The close button and its texts.
    QToolButton *close = overlay->closeButton();
    QCOMPARE(close->text(), QStringLiteral("Close Demo"));
    QCOMPARE(close->toolTip(), QStringLiteral("Close demo (Escape)"));

    // Tab stays inside the overlay.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(overlay->isAncestorOf(QApplication::focusWidget()));
    }
}

void TestProjectVideoOverlay::closesOnce_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Each row pairs a first closing action with a second one that arrives while the overlay is
    // already closing.
    QTest::newRow("Escape twice") << "escape"
                                  << "escape";
    QTest::newRow("close button, then Escape") << "button"
                                               << "escape";
    QTest::newRow("backdrop click, then the close button") << "backdrop"
                                                           << "button";
    QTest::newRow("QWidget::close twice") << "close"
                                          << "close";
    QTest::newRow("Escape on the player, then Escape") << "player"
                                                       << "escape";
}

void TestProjectVideoOverlay::closesOnce()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    Host host;
    host.cache.prepareResult = cachedURL;
    ProjectVideoOverlay *overlay = host.open(true);
    QTRY_VERIFY(overlay->playbackRequested());
    FakeVideoPlayer *player = host.players.last();
    QVERIFY(player->isPlaying());

    // Turns a row's word into the matching input; "backdrop" clicks the overlay's corner, outside
    // the centred card.
    const auto act = [&](const QString &how) {
        if (how == QLatin1String("escape"))
            QTest::keyClick(overlay->closeButton(), Qt::Key_Escape);
        else if (how == QLatin1String("button"))
            QTest::mouseClick(overlay->closeButton(), Qt::LeftButton);
        else if (how == QLatin1String("backdrop"))
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(8, 8));
        else if (how == QLatin1String("close"))
            overlay->close();
        else if (how == QLatin1String("player"))
            QTest::keyClick(overlay->videoView()->playerView(), Qt::Key_Escape);
    };
    act(first);
    // The first action must start closing, withdraw the playback request and pause the player at
    // once, before any animation.
    QVERIFY(overlay->isClosing());
    QVERIFY(!overlay->playbackRequested());
    QVERIFY(!player->isPlaying()); // paused at once
    // While closing the card lets clicks through, so the second action can land on the backdrop
    // behind it.
    QVERIFY(overlay->card()->testAttribute(Qt::WA_TransparentForMouseEvents));
    act(second);

    QTRY_COMPARE(host.dismissals, 1);
    QTRY_VERIFY(!host.overlay); // removed by the host
    // One more round of events catches any late second dismissal after deletion.
    QCoreApplication::processEvents();
    QCOMPARE(host.dismissals, 1);
}

void TestProjectVideoOverlay::dismissalLetsThePlayerGo_data()
{
    QTest::addColumn<bool>("hostKeepsOverlay");
    QTest::newRow("host deletes the overlay") << false;
    QTest::newRow("host keeps the overlay") << true;
}

void TestProjectVideoOverlay::dismissalLetsThePlayerGo()
{
    QFETCH(bool, hostKeepsOverlay);
    Host host;
    host.cache.prepareResult = cachedURL;
    // A host that keeps the overlay (shown, at no opacity) still gets the player released.
    host.deletesOverlay = !hostKeepsOverlay;
    for (int demo = 1; demo <= 2; ++demo) {
        // A QPointer, because in the deleting row the overlay is gone by the end of the pass.
        QPointer<ProjectVideoOverlay> overlay = host.open(true);
        QTRY_VERIFY(overlay->playbackRequested());
        // One new player per demo: the first pass makes the first, the second pass the second.
        QCOMPARE(host.players.made.size(), demo);
        // A QPointer to the player turns null when the player object is destroyed, which is what
        // the check waits for.
        const QPointer<FakeVideoPlayer> player = host.players.last();
        QVERIFY(player && player->isPlaying());
        overlay->closeDemo();
        QTRY_COMPARE(host.dismissals, demo);
        // The player object (and with it the pipeline and its frames) is destroyed.
        QTRY_VERIFY(!player);
        if (hostKeepsOverlay) {
            QVERIFY(overlay);
            // An overlay the host kept must have dropped its player by itself.
            QVERIFY(!overlay->videoView()->player());
            // In this row nothing else deletes it, so the test does before the next demo.
            delete overlay;
        }
        // The next demo builds a new one.
    }
    QCOMPARE(host.players.made.size(), 2);
}

void TestProjectVideoOverlay::closingDuringOpeningNeverPlays_data()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<bool>("hasCopy");
    QTest::newRow("spring, copy ready while opening") << false << true;
    QTest::newRow("spring, download ends after closing") << false << false;
    QTest::newRow("reduce motion, copy ready while opening") << true << true;
    QTest::newRow("reduce motion, download ends after closing") << true << false;
}

void TestProjectVideoOverlay::closingDuringOpeningNeverPlays()
{
    QFETCH(bool, reduceMotion);
    QFETCH(bool, hasCopy);
    Host host;
    if (hasCopy)
        host.cache.cachedFileResult = cachedURL;
    host.cache.prepareResult = cachedURL;
    // Preparation is held until released, so it is still pending while the card opens and when it
    // closes.
    host.cache.holdPrepare = true;
    ProjectVideoOverlay *overlay = host.open(reduceMotion);
    QSignalSpy requested(overlay, &ProjectVideoOverlay::playbackRequestedChanged);
    // One held preparation shows that preparing started during the opening, not after it.
    QTRY_COMPARE(host.cache.heldCount(), 1); // preparing during the opening
    QVERIFY(overlay->isAnimating());

    // Closed while the opening is still animating and preparation has not finished.
    QTest::keyClick(overlay, Qt::Key_Escape);
    QVERIFY(overlay->isClosing());
    // Preparation finishes only after closing, the case that must not start playback.
    host.cache.releasePrepare();
    QTRY_COMPARE(host.dismissals, 1);
    QTRY_VERIFY(!host.overlay);

    // No playback request was ever made and no fake player played.
    QCOMPARE(requested.size(), 0);
    QCOMPARE(host.players.totalPlays(), 0);
}

void TestProjectVideoOverlay::escapeInFullScreenLeavesFullScreenOnly()
{
    Host host;
    host.cache.prepareResult = cachedURL;
    ProjectVideoOverlay *overlay = host.open(true);
    QTRY_VERIFY(overlay->playbackRequested());
    DismissiblePlayerView *surface = overlay->videoView()->playerView();
    // Full screen is entered through the player's own button, found by its object name.
    QTest::mouseClick(surface->findChild<QAbstractButton *>(QStringLiteral("fullScreenButton")),
                      Qt::LeftButton);
    QVERIFY(surface->isInFullScreen());

    // The first plain Escape only leaves full screen; the overlay stays open and the video keeps
    // playing.
    QTest::keyClick(surface, Qt::Key_Escape);
    QVERIFY(!surface->isInFullScreen());
    QVERIFY(!overlay->isClosing());
    QVERIFY(host.players.last()->isPlaying());

    // Escape with a modifier is not the exit command.
    QTest::keyClick(overlay->closeButton(), Qt::Key_Escape, Qt::ControlModifier);
    QVERIFY(!overlay->isClosing());

    // Outside full screen, the same key on the same surface closes the overlay.
    QTest::keyClick(surface, Qt::Key_Escape);
    QVERIFY(overlay->isClosing());
    QTRY_COMPARE(host.dismissals, 1);
}

void TestProjectVideoOverlay::springFollowsItsParameters()
{
    // The test requires stiffness 273.4 and damping 28.44 from 0.38 and 0.86, matching (2π/0.38)²
    // and 4π·0.86/0.38.
    SpringAnimation spring(0.38, 0.86);
    QVERIFY(std::abs(spring.stiffness() - 273.4) < 0.1);
    QVERIFY(std::abs(spring.damping() - 28.44) < 0.01);

    // Driven frame by frame (60 per second) without a clock.
    QSignalSpy logical(&spring, &SpringAnimation::logicallyComplete);
    QSignalSpy finished(&spring, &QAbstractAnimation::finished);
    spring.setValue(0);
    spring.animateTo(1);
    // Paused so the time is set by hand: frame n is n × 1000 / 60 milliseconds in whole numbers.
    spring.pause();
    int logicalFrame = -1;
    int settledFrame = -1;
    qreal highest = 0;
    // Stops as soon as the spring reports finished, or after two seconds of frames.
    for (int frame = 1; frame <= 120 && settledFrame < 0; ++frame) {
        spring.setCurrentTime(frame * 1000 / 60);
        highest = std::max(highest, spring.value());
        if (logicalFrame < 0 && !logical.isEmpty())
            logicalFrame = frame;
        if (!finished.isEmpty())
            settledFrame = frame;
    }
    QCOMPARE(logical.size(), 1);
    // Within 1 % after about 0.28 s; settled (and exactly at the target) by about 0.55 s.
    QVERIFY2(logicalFrame >= 15 && logicalFrame <= 19, qPrintable(QString::number(logicalFrame)));
    // Frames 28 to 40 are 466 to 666 ms, around the 0.55 s expected for settling.
    QVERIFY2(settledFrame >= 28 && settledFrame <= 40, qPrintable(QString::number(settledFrame)));
    QCOMPARE(spring.value(), 1.0);
    // The highest value seen stays under 1.01.
    QVERIFY(highest < 1.01); // damping 0.86 barely overshoots

    // Retargeting keeps the velocity: reversed in mid-flight, the value first goes on rising.
    QSignalSpy logicalAgain(&spring, &SpringAnimation::logicallyComplete);
    spring.setValue(0);
    spring.animateTo(1);
    spring.pause();
    // At 100 ms the value is still rising, with velocity above 1 per second.
    spring.setCurrentTime(100);
    const qreal before = spring.value();
    QVERIFY(spring.velocity() > 1);
    spring.animateTo(0);
    spring.pause();
    // One 16 ms step after retargeting to 0, the kept velocity has carried the value higher still.
    spring.setCurrentTime(116);
    QVERIFY(spring.value() > before);
    // Stepped in 16 ms frames until the spring stops, within a two-second limit.
    for (int time = 132; time < 2000 && spring.state() != QAbstractAnimation::Stopped; time += 16)
        spring.setCurrentTime(time);
    QCOMPARE(spring.value(), 0.0);
    // The abandoned first target never reports completion; only the final target does.
    QCOMPARE(logicalAgain.size(), 1); // only the final target completes
}

void TestProjectVideoOverlay::aFrameRepaintsTheVideoAlone()
{
    Host host;
    host.cache.prepareResult = cachedURL;
    host.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.window.get()));
    ProjectVideoOverlay *overlay = host.open(true);
    // Waits for the opening to end, so no animation repaints the card while paints are counted.
    QTRY_VERIFY(!overlay->isAnimating());
    QTRY_VERIFY(host.players.last() && host.players.last()->hasFrameReceiver());
    VideoFrameView *frames = overlay->videoView()->playerView()->frameView();
    // Opaque painting tells Qt nothing behind the frame view needs painting for its updates.
    QVERIFY(frames->testAttribute(Qt::WA_OpaquePaintEvent));
    host.players.last()->showFrame(sampleVideoFrame(frames->size()));
    // The first frame and the short wait let pending paints from the frame view's first picture
    // pass before counting starts.
    QTest::qWait(50);

    // Paints counted per widget while frames arrive: only the video repaints, nothing beneath it (the
    // window's content, the backdrop, the card and the video view's backdrop).
    struct PaintCounter : QObject {
        QHash<QObject *, int> paints;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints[watched];
            // Only counts; returning false lets every event reach its widget.
            return false;
        }
    } counter;
    qApp->installEventFilter(&counter);
    for (int i = 0; i < 3; ++i) {
        host.players.last()->showFrame(sampleVideoFrame(frames->size()));
        // Waits for each new frame to paint before sending the next, so three frames give three
        // paints.
        QTRY_VERIFY(counter.paints.value(frames) > i);
    }
    qApp->removeEventFilter(&counter);
    QCOMPARE(counter.paints.value(frames), 3);
    // Any other widget in the table was painted during counting and is named in the failure
    // message.
    for (QObject *widget : counter.paints.keys())
        QVERIFY2(widget == frames, qPrintable(widget->objectName() + QLatin1String(" ") +
                                              QLatin1String(widget->metaObject()->className())));
}

void TestProjectVideoOverlay::theOpaqueVideoLooksAsBefore_data()
{
    QTest::addColumn<bool>("dark");
    // An empty size means a frame made for the view's own size; other sizes are scaled, and
    // another shape leaves black bars.
    QTest::addColumn<QSize>("frameSize"); // empty: converted for the view
    QTest::addColumn<bool>("switched");   // to the other appearance while playing
    for (const bool dark : {false, true}) {
        const char *appearance = dark ? ", dark" : "";
        QTest::addRow("converted for the view%s", appearance) << dark << QSize() << false;
        // Until a frame is converted for a new size, it is scaled; another shape leaves black bars.
        QTest::addRow("scaled down%s", appearance) << dark << QSize(1280, 720) << false;
        QTest::addRow("another shape%s", appearance) << dark << QSize(640, 480) << false;
        QTest::addRow("switched to %s while playing", dark ? "light" : "dark") << dark << QSize() << true;
    }
}

void TestProjectVideoOverlay::theOpaqueVideoLooksAsBefore()
{
    QFETCH(bool, dark);
    QFETCH(QSize, frameSize);
    QFETCH(bool, switched);
    // The colour scheme stays set for the whole case and is restored when this object leaves
    // scope.
    const ScopedColorScheme scheme(dark);
    Host host;
    host.cache.prepareResult = cachedURL;
    ProjectVideoOverlay *overlay = host.open(true);
    QTRY_VERIFY(!overlay->isAnimating());
    QTRY_VERIFY(host.players.last() && host.players.last()->hasFrameReceiver());
    VideoFrameView *frames = overlay->videoView()->playerView()->frameView();
    // The opaque view paints an underlay in place of the content behind it; the comparison below
    // shows they look the same.
    QVERIFY(frames->hasUnderlay());
    host.players.last()->showFrame(sampleVideoFrame(frameSize.isEmpty() ? frames->size() : frameSize));
    std::optional<ScopedColorScheme> other;
    if (switched) {
        // One paint in the first appearance before switching, so the switch changes what is
        // already on screen.
        host.window->grab();
        other.emplace(!dark);
        // Waits until the frame view's palette reports the other appearance.
        QTRY_COMPARE(Theme::isDark(frames->palette()), !dark);
    }
    // What the window shows, from its backing store (the way frames are painted while playing).
    const auto onScreen = [&] {
        // The short wait lets pending paints reach the window before it is grabbed from the
        // screen.
        QTest::qWait(50);
        return host.window->screen()
            ->grabWindow(host.window->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage opaque = onScreen();

    // The same picture with the video see-through, painted over what lies beneath it.
    frames->setUnderlay({});
    QVERIFY(!frames->testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage seeThrough = onScreen();
    QCOMPARE(opaque.size(), seeThrough.size());

    // Pixel for pixel the same.
    const QRect video(frames->mapTo(host.window.get(), QPoint()), frames->size());
    int worst = 0;
    QPoint where;
    for (int y = 0; y < opaque.height(); ++y) {
        for (int x = 0; x < opaque.width(); ++x) {
            const QRgb a = opaque.pixel(x, y);
            const QRgb b = seeThrough.pixel(x, y);
            // The largest difference over the three colour channels; any nonzero value fails.
            const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                             std::abs(qBlue(a) - qBlue(b))});
            if (difference > worst) {
                worst = difference;
                where = QPoint(x, y);
            }
        }
    }
    // On failure it reports the worst difference, where it was and the video's origin, to tell
    // whether the mismatch lies in the video.
    QVERIFY2(worst == 0, qPrintable(QStringLiteral("%1 at %2,%3 (the video at %4,%5)")
                                        .arg(worst)
                                        .arg(where.x())
                                        .arg(where.y())
                                        .arg(video.x())
                                        .arg(video.y())));
}

void TestProjectVideoOverlay::snapshots_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {false, true}) {
        // Each of four states is run in the light and the dark appearance.
        for (const char *state : {"opening", "open", "failed", "narrow"})
            QTest::addRow("%s%s", state, dark ? " dark" : "") << QString::fromLatin1(state) << dark;
    }
}

void TestProjectVideoOverlay::snapshots()
{
    QFETCH(QString, state);
    QFETCH(bool, dark);
    const ScopedColorScheme scheme(dark);

    // The narrow state uses 700 × 500, where the card takes its width term.
    Host host(state == QLatin1String("narrow") ? QSize(700, 500) : QSize(1060, 720));
    host.cache.prepareResult = cachedURL;
    // A transport error makes preparation fail, so the view reaches its failed playback state.
    if (state == QLatin1String("failed"))
        host.cache.prepareError = std::make_exception_ptr(TransportError(
            QNetworkReply::HostNotFoundError, QStringLiteral("The Internet connection is offline.")));
    if (state == QLatin1String("opening"))
        host.cache.holdPrepare = true;
    // Only the opening state uses the spring; the others open with reduce motion and settle at
    // once.
    ProjectVideoOverlay *overlay = host.open(state != QLatin1String("opening"));
    if (state == QLatin1String("opening")) {
        // Preparation is held, so the snapshot catches the card just past halfway open with no
        // video.
        QTRY_VERIFY(overlay->expansion() > 0.45);
    } else {
        QTRY_VERIFY(!overlay->isAnimating());
        if (state == QLatin1String("failed"))
            QTRY_COMPARE(overlay->videoView()->playback(), ProjectVideoView::Playback::failed);
        else
            QTRY_VERIFY(host.players.last() && host.players.last()->hasFrameReceiver());
        // A frame is shown only if a player was made; the failed state may have none.
        if (host.players.last())
            host.players.last()->showFrame(sampleVideoFrame(QSize(1280, 720)));
    }
    const QString path =
        saveSnapshot(host.window.get(), QStringLiteral("project-video-overlay-") + state, dark);
    // An empty path means the snapshot was not saved.
    QVERIFY(!path.isEmpty());
}

QTEST_MAIN(TestProjectVideoOverlay)
#include "tst_project_video_overlay.moc"
