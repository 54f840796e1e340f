/*
 * A Qt Test suite for AppUpdatesView. Each test either puts an UpdateStoreFixture's store into a
 * state or scripts its service's answers, then builds the view on that store and checks its
 * children by object name: text, visibility, enabled state and width. A shown view starts a check
 * when it appears. Tests that show it therefore use the service's held mode to keep that call
 * waiting, then release it and wait for the store to stop checking. Snapshot tests call
 * saveSnapshot twice, once without and once with the third argument, and require a non-empty
 * return from each.
 */
#include "settings/SettingsTestSupport.h"
#include "support/ui/WidgetSnapshot.h"

#include "updates/views/AppUpdatesView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using SettingsTest::UpdateState;
using SettingsTest::UpdateStoreFixture;

namespace {

template <typename T> T *child(QWidget *view, const char *name)
{
    // findChild searches every descendant, not just direct children. It returns null when no child
    // of that type has the name, so callers that use the result directly crash instead of failing
    // a check.
    return view->findChild<T *>(QString::fromLatin1(name));
}

bool shown(QWidget *view, const char *name)
{
    auto *widget = child<QWidget>(view, name);
    // isVisibleTo(view) judges visibility relative to the view, so it still answers while the view
    // itself is never shown, as in states(). A missing widget counts as not shown.
    return widget && widget->isVisibleTo(view);
}

} // namespace

class TestAppUpdatesView : public QObject {
    Q_OBJECT

private slots:
    // The instruction names the kind of download of the store's feed.
    void installInstructionFollowsTheFeed_data()
    {
        QTest::addColumn<bool>("linuxFeed");
        QTest::addColumn<QString>("instruction");
        QTest::newRow("macOS feed") << false
                                    << "Download the DMG, quit the app, then drag the new copy into "
                                       "Applications and choose Replace.";
        QTest::newRow("Linux feed")
            << true << "Download the package, install it with your package manager, then restart the app.";
    }

    void installInstructionFollowsTheFeed()
    {
        QFETCH(bool, linuxFeed);
        // The fixture is built on the chosen feed, so the store's feed decides which instruction
        // the view shows.
        const ReleaseFeed feed = linuxFeed ? ReleaseFeed::forLinux() : ReleaseFeed::forMacOS();
        UpdateStoreFixture fixture(feed);
        // A newer build whose download is the feed's kind of file, offered for download.
        AppRelease release = SettingsTest::release(UpdateStoreFixture::currentBuild + 1);
        release.downloadURL.replace(QStringLiteral(".dmg"), feed.downloadSuffix);
        fixture.service->succeed(release);
        QVERIFY(fixture.check());
        QCOMPARE(fixture.store->availableUpdate(), std::optional<AppRelease>(release));

        AppUpdatesView view(fixture.store.get());
        auto *label = child<QLabel>(&view, "updateInstruction");
        QVERIFY(label);
        QTEST(label->text(), "instruction");
        QVERIFY(shown(&view, "download-app-update"));
        // Only the Linux row saves snapshots.
        if (linuxFeed) {
            QVERIFY(!saveSnapshot(&view, QStringLiteral("updates-linux-feed")).isEmpty());
            QVERIFY(!saveSnapshot(&view, QStringLiteral("updates-linux-feed"), true).isEmpty());
        }
    }

    // What the window says and offers in each situation (the view is not shown, so it starts no check).
    void states_data()
    {
        QTest::addColumn<UpdateState>("state");
        QTest::addColumn<std::optional<QString>>("notes");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("status"); // empty: the checking row instead of the status line
        QTest::addColumn<bool>("offersDownload");
        QTest::addColumn<bool>("checkAgainEnabled");
        QTest::addColumn<QString>("snapshot");

        const std::optional<QString> notes = QStringLiteral("<b>Faster</b> start & fewer requests.");
        const std::optional<QString> none;
        const QString available = QStringLiteral("Version 2.0 is available.");
        // clang-format off
        QTest::newRow("never checked") << UpdateState::neverChecked << notes << "Software Update" << SettingsTest::neverCheckedText << false << true << "updates-never-checked";
        QTest::newRow("up to date") << UpdateState::upToDate << notes << "You’re up to date" << "You’re up to date." << false << true << "updates-up-to-date";
        QTest::newRow("available") << UpdateState::available << notes << "An update is available" << available << true << true << "updates-available";
        QTest::newRow("available, no notes") << UpdateState::available << none << "An update is available" << available << true << true << "updates-available-no-notes";
        QTest::newRow("available, empty notes") << UpdateState::available << std::optional<QString>(QString()) << "An update is available" << available << true << true << "";
        QTest::newRow("incompatible") << UpdateState::incompatible << notes << "A newer macOS version is needed" << "Version 2.0 requires macOS 15.0 or later." << false << true << "updates-incompatible";
        QTest::newRow("failed") << UpdateState::failed << notes << "Couldn’t check for updates" << SettingsTest::failedText << false << true << "updates-failed";
        // This is the only row where Check Again is expected disabled and the status is empty.
        // While a check runs, the button is greyed out rather than hidden.
        QTest::newRow("checking") << UpdateState::checking << notes << "Checking for updates…" << "" << false << false << "updates-checking";
        // clang-format on
    }

    void states()
    {
        QFETCH(UpdateState, state);
        QFETCH(std::optional<QString>, notes);
        QFETCH(QString, heading);
        QFETCH(QString, status);
        QFETCH(bool, offersDownload);
        QFETCH(bool, checkAgainEnabled);
        QFETCH(QString, snapshot);

        UpdateStoreFixture fixture;
        QVERIFY(fixture.putInto(state, notes));
        AppUpdatesView view(fixture.store.get());

        QCOMPARE(child<QLabel>(&view, "updateTitle")->text(), heading);
        QCOMPARE(child<QLabel>(&view, "updateVersion")->text(),
                 QStringLiteral("Velmora’s Duvazuda 1.0 (10)"));
        if (status.isEmpty()) {
            QVERIFY(shown(&view, "updateCheckingRow"));
            QVERIFY(!shown(&view, "updateStatus"));
            QCOMPARE(child<QLabel>(&view, "updateCheckingLabel")->text(),
                     QStringLiteral("Checking Velmora’s website for a new release."));
        } else {
            QVERIFY(!shown(&view, "updateCheckingRow"));
            QVERIFY(shown(&view, "updateStatus"));
            QCOMPARE(child<QLabel>(&view, "updateStatus")->text(), status);
        }

        // The notes only with a download to offer, as plain text, never taller than 140.
        const bool showsNotes = offersDownload && notes && !notes->isEmpty();
        QCOMPARE(shown(&view, "updateReleaseNotesArea"), showsNotes);
        if (showsNotes) {
            auto *label = child<QLabel>(&view, "updateReleaseNotes");
            QCOMPARE(label->text(), *notes);
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
        // The instruction and Download button appear together, and only when a download is
        // offered. Check Again takes their place otherwise.
        QCOMPARE(shown(&view, "updateInstruction"), offersDownload);
        QCOMPARE(shown(&view, "download-app-update"), offersDownload);
        QCOMPARE(shown(&view, "checkAgainButton"), !offersDownload);
        QCOMPARE(child<QPushButton>(&view, "checkAgainButton")->isEnabled(), checkAgainEnabled);
        QVERIFY(shown(&view, "updateDoneButton"));
        // The size hint's width is 500 in every row, whatever the heading or notes length.
        QCOMPARE(view.sizeHint().width(), 500);

        if (!snapshot.isEmpty()) {
            QVERIFY(!saveSnapshot(&view, snapshot).isEmpty());
            QVERIFY(!saveSnapshot(&view, snapshot, true).isEmpty());
        }
    }

    void longNotesScrollWithinTheirArea()
    {
        UpdateStoreFixture fixture;
        QStringList lines;
        for (int i = 1; i <= 30; ++i)
            lines << QStringLiteral("• Improvement number %1 to the projects browser.").arg(i);
        // Thirty joined lines make the notes taller than the 140-high area.
        QVERIFY(fixture.putInto(UpdateState::available, lines.join(QLatin1Char('\n'))));
        fixture.service->setHeld(true); // the check on appearance waits and changes nothing
        AppUpdatesView view(fixture.store.get());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(fixture.store->isChecking());
        // The held call is set to fail with a cancellation and then released, so the appearance
        // check ends. The test expects the available state and its notes to stay on screen.
        fixture.service->failWith(CancellationError());
        fixture.service->setHeld(false);
        fixture.service->releaseHeld();
        QTRY_VERIFY(!fixture.store->isChecking());

        auto *area = child<QScrollArea>(&view, "updateReleaseNotesArea");
        // The area is capped at 140 while its label grows past it. The scroll bar's visibility is
        // polled with QTRY because it settles after layout.
        QCOMPARE(area->height(), 140);
        QVERIFY(child<QLabel>(&view, "updateReleaseNotes")->height() > 140);
        QTRY_VERIFY(area->verticalScrollBar()->isVisible());
        QVERIFY(SettingsTest::saveShownSnapshots(&view, QStringLiteral("updates-long-notes")));
    }

    // Coming on screen runs a manual check; "Check Again" and every checkForUpdates() run another; hiding
    // the view cancels its run.
    void checksOnAppearanceAndOnEveryRequest()
    {
        UpdateStoreFixture fixture;
        fixture.service->succeed(SettingsTest::release(UpdateStoreFixture::currentBuild));
        AppUpdatesView view(fixture.store.get());
        // Constructing the view calls the service zero times; only appearance or an explicit
        // request does.
        QCOMPARE(fixture.service->callCount(), 0);

        view.show();
        QTRY_COMPARE(fixture.service->callCount(), 1);
        QTRY_VERIFY(!fixture.store->isChecking());
        QCOMPARE(child<QLabel>(&view, "updateTitle")->text(), QStringLiteral("You’re up to date"));

        // Check Again and checkForUpdates() each add one call, taking the count from 1 to 3.
        QTest::mouseClick(child<QPushButton>(&view, "checkAgainButton"), Qt::LeftButton);
        QTRY_COMPARE(fixture.service->callCount(), 2);
        QTRY_VERIFY(!fixture.store->isChecking());
        view.checkForUpdates();
        QTRY_COMPARE(fixture.service->callCount(), 3);
        QTRY_VERIFY(!fixture.store->isChecking());

        // Hidden while a check runs: the view's check is cancelled and changes nothing.
        fixture.service->setHeld(true);
        view.checkForUpdates();
        // A waiting count of 1 means the fourth call is held.
        QTRY_COMPARE(fixture.service->waitingCount(), 1);
        view.hide();
        // Hiding drops the waiting count to 0 and ends checking, while the call count stays at 4,
        // so the cancelled run is not retried.
        QTRY_COMPARE(fixture.service->waitingCount(), 0);
        QTRY_VERIFY(!fixture.store->isChecking());
        QCOMPARE(fixture.service->callCount(), 4);
        // The service is released from hold so the next appearance's check can complete.
        fixture.service->setHeld(false);

        // Shown again: a new appearance checks again.
        view.show();
        QTRY_COMPARE(fixture.service->callCount(), 5);
    }

    // A request while a check runs cancels the view's run and joins or starts another; the window ends up
    // showing the result.
    void requestWhileCheckingShowsTheResult()
    {
        UpdateStoreFixture fixture;
        // The service is held before showing, so the appearance check stays running and Check
        // Again is disabled.
        fixture.service->setHeld(true);
        fixture.service->succeed(SettingsTest::release(UpdateStoreFixture::currentBuild + 1));
        AppUpdatesView view(fixture.store.get());
        view.show();
        QTRY_VERIFY(fixture.store->isChecking());
        QVERIFY(!child<QPushButton>(&view, "checkAgainButton")->isEnabled());

        // This request comes mid-run. After release, the title must reach the newer release's
        // heading, and checking must have ended.
        view.checkForUpdates();
        fixture.service->setHeld(false);
        fixture.service->releaseHeld();
        QTRY_COMPARE(child<QLabel>(&view, "updateTitle")->text(), QStringLiteral("An update is available"));
        QVERIFY(!fixture.store->isChecking());
        QVERIFY(shown(&view, "download-app-update"));
    }

    void downloadOpensTheReleaseAddress()
    {
        UpdateStoreFixture fixture;
        QVERIFY(fixture.putInto(UpdateState::available));
        AppUpdatesView view(fixture.store.get());
        QList<QUrl> opened;
        // The injected opener records each address and returns true, so clicking Download opens
        // nothing outside the test.
        view.setOpenURL([&](const QUrl &url) {
            opened << url;
            return true;
        });

        QTest::mouseClick(child<QPushButton>(&view, "download-app-update"), Qt::LeftButton);
        // The expected address is the one the fixture's available release carries.
        QCOMPARE(opened, QList<QUrl>{QUrl(
                             QStringLiteral("https://www.duvazuda.example/downloads/Duvazuda-2.0.dmg"))});
    }

    void escapeAndDoneClose_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Done") << false;
    }

    void escapeAndDoneClose()
    {
        QFETCH(bool, escape);
        UpdateStoreFixture fixture;
        AppUpdatesView view(fixture.store.get());
        QSignalSpy closing(&view, &AppUpdatesView::closeRequested);
        view.show();
        // The window is activated and the test waits for it to become active, so the Escape key
        // click goes to an active window.
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));

        if (escape)
            QTest::keyClick(&view, Qt::Key_Escape);
        else
            QTest::mouseClick(child<QPushButton>(&view, "updateDoneButton"), Qt::LeftButton);
        // Exactly one closeRequested is expected per trigger, and the view must end up hidden.
        QCOMPARE(closing.count(), 1);
        QTRY_VERIFY(!view.isVisible());
    }
};

// QTEST_MAIN provides main() and, with QApplication included, creates the application object that
// widgets need.
QTEST_MAIN(TestAppUpdatesView)
#include "tst_app_updates_view.moc"
