/*
 * Checks the project data settings page and its storage folder rows against a view model driven by
 * fakes. ModelFixture runs one real refresh pass, so fetch and cache failures set on the fakes
 * become the model's error message and cache warning, which the page's status group must mirror.
 * Folder rows display plain, selectable paths, and their reveal button either passes an existing
 * folder to an injected reveal function or shows a missing-folder alert without creating anything.
 * Platform-specific wording is checked both for the host platform and explicitly for macOS and
 * free desktops through the static text functions.
 */
#include "network/TransportError.h"
#include "support/FakeProjectCaching.h"
#include "support/FakeProjectFetching.h"
#include "support/TestClock.h"
#include "support/ui/WidgetSnapshot.h"

#include "projects/ProjectCache.h"
#include "projects/ProjectViewModel.h"
#include "settings/views/ProjectDataSettingsView.h"
#include "settings/views/StorageFolderRow.h"
#include "video/ProjectVideoCache.h"
#include "widgets/SettingsGroup.h"
#include "widgets/SymbolLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

// Registration lets DesktopPlatform serve as a column type in the platformTexts data table.
Q_DECLARE_METATYPE(DesktopPlatform)

namespace {

// Completion flips the flag only after the awaited task ends; refresh polls that flag because the
// pass can finish later in the event loop.
QCoro::Task<void> markDone(QCoro::Task<void> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

// A view model over fakes whose state comes from one real refresh pass.
struct ModelFixture {
    // The model reads time only through this clock, which fixes the time statusGroup expects after
    // a successful refresh.
    TestClock clock;
    std::shared_ptr<FakeProjectFetching> fetching = std::make_shared<FakeProjectFetching>();
    std::shared_ptr<FakeProjectCaching> caching = std::make_shared<FakeProjectCaching>();
    // This member is declared after the fakes and the clock, so they are initialised before the
    // model is built from them.
    ProjectViewModel model{fetching, caching, clock.function()};

    bool refresh()
    {
        bool done = false;
        // Returns false when the pass does not finish within five seconds, which callers turn into
        // a failed QVERIFY.
        markDone(model.refreshProjects({}), &done);
        return QTest::qWaitFor([&] { return done; }, 5000);
    }
};

QString lastUpdatedText(ProjectDataSettingsView &view)
{
    // The label is dereferenced unchecked, so a renamed label crashes rather than fails.
    return view.findChild<QLabel *>(QStringLiteral("lastUpdatedValue"))->text();
}

} // namespace

class TestProjectDataSettings : public QObject {
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at test locations, so the default cache directories never
    // resolve to the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The page shows the folders the two caches really use, as plain paths, with the reveal button this
    // platform's file manager is named by.
    void showsTheCacheFolders()
    {
        ModelFixture fixture;
        // With no folders given, the rows take the caches' default directories.
        ProjectDataSettingsView view(&fixture.model);
#ifdef Q_OS_MACOS
        const QString buttonText = QStringLiteral("Show in Finder");
        const QString buttonName = QStringLiteral("Show %1 folder in Finder");
        const QString storage = QStringLiteral("On this Mac");
#else
        const QString buttonText = QStringLiteral("Show in File Manager");
        const QString buttonName = QStringLiteral("Show %1 folder in the file manager");
        const QString storage = QStringLiteral("On this computer");
#endif

        struct Expected {
            StorageFolderRow *row;
            QString path;
            QString title;
        };
        // Each row is paired with the path it must show and the title that fills the %1 in the
        // button's accessible name.
        const Expected rows[] = {
            {view.projectDataRow(), ProjectCache::defaultDirectory(), QStringLiteral("Project data")},
            {view.demoVideosRow(), ProjectVideoCache::defaultDirectory(), QStringLiteral("Demo videos")},
        };
        for (const Expected &expected : rows) {
            // Guards against both the expected and actual paths being empty, which would let the
            // equality checks pass trivially.
            QVERIFY(!expected.path.isEmpty());
            QCOMPARE(expected.row->directory(), expected.path);
            QCOMPARE(expected.row->displayedPath(), expected.path);
            auto *button = expected.row->findChild<QPushButton *>(QStringLiteral("showFolderButton"));
            QCOMPARE(button->text(), buttonText);
            QCOMPARE(button->toolTip(), expected.path);
            QCOMPARE(button->accessibleName(), buttonName.arg(expected.title));
        }
        // The video folder path repeats the project data folder's last component and adds a
        // versioned videos-v1 component beneath it.
        QVERIFY(view.projectDataRow()->directory().endsWith(
            QStringLiteral("/velmora-apple.VelmoraProjectsApplication")));
        QVERIFY(view.demoVideosRow()->directory().endsWith(
            QStringLiteral("/velmora-apple.VelmoraProjectsApplication/videos-v1")));
        // No refresh has run yet, so the last-updated field still holds its initial text.
        QCOMPARE(lastUpdatedText(view), QStringLiteral("Not yet updated"));
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("projectStorageValue"))->text(), storage);
        QCOMPARE(
            view.demoVideosRow()->findChild<QLabel *>(QStringLiteral("storageFolderDescription"))->text(),
            ProjectDataSettingsView::demoVideosDescription());
    }

    // Every text that names the computer, its system or its file manager, as each platform words it:
    // macOS keeps the Mac and Finder, a free desktop names neither (nor promises that its system clears
    // the cache).
    void platformTexts_data()
    {
        QTest::addColumn<DesktopPlatform>("platform");
        QTest::addColumn<QString>("storage");
        QTest::addColumn<QString>("videos");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("buttonName");

        QTest::newRow("macOS") << DesktopPlatform::macOS << QStringLiteral("On this Mac")
                               << QStringLiteral(
                                      "Downloaded recordings. macOS may clear this cache to free up space.")
                               << QStringLiteral("Show in Finder")
                               << QStringLiteral("Show Demo videos folder in Finder");
        QTest::newRow("free desktop")
            << DesktopPlatform::freeDesktop << QStringLiteral("On this computer")
            << QStringLiteral(
                   "Downloaded recordings. The app keeps this cache small, and deleting it is safe.")
            << QStringLiteral("Show in File Manager")
            << QStringLiteral("Show Demo videos folder in the file manager");
    }

    void platformTexts()
    {
        QFETCH(DesktopPlatform, platform);
        QFETCH(QString, storage);
        QFETCH(QString, videos);
        QFETCH(QString, button);
        QFETCH(QString, buttonName);

        // These static functions take the platform explicitly, so both platforms' wording is
        // checked on any host.
        QCOMPARE(ProjectDataSettingsView::projectStorageText(platform), storage);
        QCOMPARE(ProjectDataSettingsView::demoVideosDescription(platform), videos);
        QCOMPARE(StorageFolderRow::showButtonText(platform), button);
        QCOMPARE(StorageFolderRow::showButtonAccessibleName(QStringLiteral("Demo videos"), platform),
                 buttonName);
        if (platform == DesktopPlatform::freeDesktop) {
            // Every free-desktop string is also scanned for the two macOS words, catching wording
            // that equality alone would only pin to one case.
            for (const QString &text : {storage, videos, button, buttonName}) {
                for (const char *word : {"Mac", "Finder"})
                    QVERIFY2(!text.contains(QLatin1String(word)), qPrintable(text));
            }
        }
    }

    // Spaces stay spaces (never %20), and the path can be selected and copied as it is.
    void pathWithSpacesIsPlainAndCopyable()
    {
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        // Two path components contain spaces, and the folder is never created; the row only
        // displays it.
        const QString path = temporary.filePath(QStringLiteral("Application Support/velmora projects v1"));
        StorageFolderRow row(QStringLiteral("Project data"), QStringLiteral("The saved project list."), path,
                             QStringLiteral("Created later."));
        // The height comes from heightForWidth at 420 so the wrapped path has room before the row
        // is shown.
        row.resize(420, row.heightForWidth(420));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));

        QCOMPARE(row.displayedPath(), path);
        QVERIFY(!row.displayedPath().contains(QStringLiteral("%20")));
        auto *text = row.findChild<QTextEdit *>(QStringLiteral("storageFolderPath"));
        QVERIFY(text->isReadOnly());
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        // Wraps within the row instead of widening it.
        QVERIFY(text->width() <= 420);
        // The editor must be at least as tall as its text needs at its width, so wrapped lines are
        // not clipped.
        QVERIFY(text->height() >= text->heightForWidth(text->width()));

        text->selectAll();
        text->copy();
        // Selecting all and copying must reproduce the exact path, with no added formatting or
        // encoding.
        QCOMPARE(QApplication::clipboard()->text(), path);
    }

    // "Show in Finder" reveals an existing folder; a missing one gets the alert with the row's own creation
    // description, and is not created.
    void reveal_data()
    {
        QTest::addColumn<bool>("demoVideos");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("creationDescription");

        const QString projectData = QStringLiteral(
            "The project data folder is created when projects are first downloaded automatically.");
        const QString videos =
            QStringLiteral("The video folder is created when a project demo finishes "
                           "downloading. Open a project with a demo to prepare its video.");
        QTest::newRow("project data, missing") << false << false << projectData;
        QTest::newRow("demo videos, missing") << true << false << videos;
        QTest::newRow("project data, existing") << false << true << projectData;
        QTest::newRow("demo videos, existing") << true << true << videos;
    }

    void reveal()
    {
        QFETCH(bool, demoVideos);
        QFETCH(bool, exists);
        QFETCH(QString, creationDescription);

        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        // Both folders sit under a temporary directory, so each case controls existence and
        // everything is removed afterwards.
        const ProjectDataSettingsView::Folders folders{
            temporary.filePath(QStringLiteral("Support/velmora data")),
            temporary.filePath(QStringLiteral("Caches/velmora/videos-v1"))};
        ModelFixture fixture;
        ProjectDataSettingsView view(&fixture.model, folders);
        StorageFolderRow *row = demoVideos ? view.demoVideosRow() : view.projectDataRow();
        const QString path = demoVideos ? folders.demoVideos : folders.projectData;
        // Only the folder of the row under test is created; the other stays missing.
        if (exists)
            QVERIFY(QDir().mkpath(path));
        QStringList revealed;
        // The injected reveal records folders instead of opening a file manager.
        row->setReveal([&](const QString &folder) { revealed << folder; });
        view.resize(700, view.heightForWidth(700));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("showFolderButton")), Qt::LeftButton);
        // For an existing folder the reveal receives exactly its path and no alert is created.
        if (exists) {
            QCOMPARE(revealed, QStringList{path});
            QVERIFY(!row->showsMissingFolder());
            QVERIFY(!row->missingFolderAlert());
            return;
        }

        QVERIFY(revealed.isEmpty());
        QVERIFY(row->showsMissingFolder());
        QMessageBox *alert = row->missingFolderAlert();
        QVERIFY(alert);
        // The alert appears through the event loop, so its visibility is polled.
        QTRY_VERIFY(alert->isVisible());
        QCOMPARE(alert->text(), QStringLiteral("Folder not created yet"));
        QCOMPARE(alert->informativeText(), creationDescription);
        QCOMPARE(alert->buttons().size(), 1);
        QCOMPARE(alert->buttons().first()->text(), QStringLiteral("OK"));
        // The single OK button carries the reject role, so it dismisses the alert without a
        // separate accept action.
        QCOMPARE(alert->buttonRole(alert->buttons().first()), QMessageBox::RejectRole);
        // Showing the alert must not create the missing folder as a side effect.
        QVERIFY(!QFileInfo::exists(path));
        // Only the project data alert is saved, since both missing cases render the same alert
        // layout.
        if (!demoVideos)
            QVERIFY(!saveSnapshot(alert, QStringLiteral("settings-missing-folder-alert")).isEmpty());

        QTest::mouseClick(alert->buttons().first(), Qt::LeftButton);
        // Dismissal is asynchronous; once it completes the row drops both its missing state and
        // its alert pointer.
        QTRY_VERIFY(!row->showsMissingFolder());
        QVERIFY(!row->missingFolderAlert());
        // The alert can be shown again.
        QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("showFolderButton")), Qt::LeftButton);
        // A second click after dismissal raises the alert again at once.
        QVERIFY(row->showsMissingFolder());
    }

    // The "Status" group exists only while there is a message, and shows each message verbatim.
    void statusGroup_data()
    {
        QTest::addColumn<bool>("fetchFails");
        QTest::addColumn<bool>("cacheReadFails");
        QTest::addColumn<bool>("cacheSaveFails");
        QTest::addColumn<QString>("snapshot");

        // An empty snapshot name skips saving; only two rows render images.
        QTest::newRow("no messages") << false << false << false << "settings-project-data";
        QTest::newRow("error only") << true << false << false << "";
        QTest::newRow("cache warning only") << false << false << true << "";
        // This row uses a read failure while the warning-only row uses a save failure, so both
        // sources of the cache warning are covered.
        QTest::newRow("both") << true << true << false << "settings-project-data-status";
    }

    void statusGroup()
    {
        QFETCH(bool, fetchFails);
        QFETCH(bool, cacheReadFails);
        QFETCH(bool, cacheSaveFails);
        QFETCH(QString, snapshot);

        ModelFixture fixture;
        QTemporaryDir temporary;
        ProjectDataSettingsView view(&fixture.model, {temporary.filePath(QStringLiteral("data")),
                                                      temporary.filePath(QStringLiteral("videos"))});
        // Before any refresh the model holds no messages, so the group starts hidden.
        QVERIFY(!view.statusGroup()->isVisibleTo(&view));

        if (fetchFails)
            fixture.fetching->setFailure(
                TransportError(QNetworkReply::HostNotFoundError, QStringLiteral("Host <b>not</b> found")));
        if (cacheReadFails)
            fixture.caching->loadFailure =
                std::make_exception_ptr(FileSystemError(QStringLiteral("/x"), QStringLiteral("unreadable")));
        if (cacheSaveFails)
            fixture.caching->saveFailure =
                std::make_exception_ptr(FileSystemError(QStringLiteral("/x"), QStringLiteral("read-only")));
        // A single pass applies every failure configured above together.
        QVERIFY(fixture.refresh());

        const auto error = fixture.model.errorMessage();
        const auto warning = fixture.model.cacheWarning();
        // The model's own messages are checked first, so the view checks compare against what the
        // model actually reported.
        QCOMPARE(error.has_value(), fetchFails);
        QCOMPARE(warning.has_value(), cacheReadFails || cacheSaveFails);

        // The group shows when either message exists and stays hidden only when both are absent.
        QCOMPARE(view.statusGroup()->isVisibleTo(&view), error || warning);
        auto *errorLabel = view.findChild<SymbolLabel *>(QStringLiteral("projectErrorLabel"));
        auto *warningLabel = view.findChild<SymbolLabel *>(QStringLiteral("cacheWarningLabel"));
        QCOMPARE(errorLabel->isVisibleTo(&view), error.has_value());
        QCOMPARE(warningLabel->isVisibleTo(&view), warning.has_value());
        if (error) {
            QCOMPARE(errorLabel->text(), *error);
            // Plain-text format keeps markup in the error detail from being rendered.
            QCOMPARE(errorLabel->titleLabel()->textFormat(), Qt::PlainText);
        }
        if (warning)
            QCOMPARE(warningLabel->text(), *warning);

        // A successful update shows its time, in the user's locale (en_US, UTC here).
        QCOMPARE(lastUpdatedText(view), fetchFails ? QStringLiteral("Not yet updated")
                                                   : QStringLiteral("Jun 1, 2026, 12:00\u202FPM"));

        if (!snapshot.isEmpty()) {
            // The view is sized to its height at 700 wide before both palettes are saved.
            view.resize(700, view.heightForWidth(700));
            QVERIFY(!saveSnapshot(&view, snapshot).isEmpty());
            QVERIFY(!saveSnapshot(&view, snapshot, true).isEmpty());
        }
    }
};

QTEST_MAIN(TestProjectDataSettings)
#include "tst_project_data_settings.moc"
