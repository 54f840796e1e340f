#pragma once

#include "app/views/VelmoraProjectsApplicationApp.h"
#include "platform/MotionSetting.h"
#include "platform/PersistentFlag.h"
#include "projects/CachedProjects.h"
#include "projects/Project.h"
#include "projects/ProjectViewModel.h"
#include "support/FakeAppUpdateService.h"
#include "support/FakeProjectCaching.h"
#include "support/FakeProjectFetching.h"
#include "support/FakeVideoCache.h"
#include "support/MemoryKeyValueStore.h"
#include "support/ScriptedSleep.h"
#include "support/TestClock.h"
#include "updates/AppUpdateStore.h"

#include <QApplication>
#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <memory>

// Helpers shared by the application shell tests.
namespace AppTest {

// The website origin the fixtures hand to what they build: a loopback port nobody listens on, so that
// nothing a test builds can reach the network.
inline const QUrl websiteOrigin{QStringLiteral("http://localhost:9")};

// The standard folders in their test locations.
inline void useTestFolders()
{
    QStandardPaths::setTestModeEnabled(true);
}

inline Project makeProject(const QString &name, bool isCurrent, std::optional<QString> url = std::nullopt)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = name;
    project.summary = QStringLiteral("About ") + name;
    project.techStack = QStringLiteral("C++, Qt");
    project.url = std::move(url);
    project.isCurrent = isCurrent;
    return project;
}

inline QList<Project> sampleProjects()
{
    return {
        makeProject(QStringLiteral("Kest Beacon"), true),
        makeProject(QStringLiteral("Lumen Field Guide"), false),
        makeProject(QStringLiteral("Marlow Ledger"), false, QStringLiteral("https://marlow.example.com"))};
}

// The two state owners on fakes, a defaults store in memory and the "hasOnboarded" flag over it. The
// project list starts empty with nothing saved; every fetch answers sampleProjects(). Update checks fail
// (the fake's default) and the automatic schedule's sleeps wait until woken.
class Owners {
public:
    explicit Owners(bool hasOnboarded = true)
        : defaults(std::make_shared<MemoryKeyValueStore>()),
          fetching(std::make_shared<FakeProjectFetching>()), cache(std::make_shared<FakeProjectCaching>()),
          updates(std::make_shared<FakeAppUpdateService>())
    {
        defaults->setBool(VelmoraProjectsApplicationApp::hasOnboardedKey, hasOnboarded);
        fetching->setResult(sampleProjects());
        viewModel = std::make_unique<ProjectViewModel>(fetching, cache, clock.function());
        store = std::make_unique<AppUpdateStore>(updates, defaults, clock.function(), QStringLiteral("1.0"),
                                                 1, QStringLiteral("14.4.1"), sleep.function(),
                                                 AppRelease::websiteHost(websiteOrigin));
        flag = std::make_unique<PersistentFlag>(defaults, VelmoraProjectsApplicationApp::hasOnboardedKey);
    }
    Owners(const Owners &) = delete;
    Owners &operator=(const Owners &) = delete;

    // What a main window's browser is given: the loopback website, the fake video cache and `motion`.
    BrowserServices services(MotionSetting *motion) { return {websiteOrigin, &videos, motion}; }

    // Shows `projects` as a fresh saved list, without a fetch.
    void loadFresh(const QList<Project> &projects)
    {
        cache->stored = CachedProjects{CachedProjects::currentSchemaVersion, projects, clock.now()};
        QCoro::waitFor(viewModel->refreshProjects({}));
    }

    TestClock clock;
    ScriptedSleep sleep;
    std::shared_ptr<MemoryKeyValueStore> defaults;
    std::shared_ptr<FakeProjectFetching> fetching;
    std::shared_ptr<FakeProjectCaching> cache;
    std::shared_ptr<FakeAppUpdateService> updates;
    std::unique_ptr<ProjectViewModel> viewModel;
    std::unique_ptr<AppUpdateStore> store;
    std::unique_ptr<PersistentFlag> flag;
    FakeVideoCache videos;
};

// Counts the refresh passes of a view model (each call of refreshProjects that runs the policy starts
// one; a caller parked behind a running pass starts its own once that one ends).
class RefreshCounter : public QObject {
public:
    explicit RefreshCounter(ProjectViewModel *model)
    {
        connect(model, &ProjectViewModel::isLoadingChanged, this, [this, model] {
            if (model->isLoading())
                ++passes;
        });
    }
    int passes = 0;
};

// Catches every http(s) address the code under test asks the desktop to open, instead of a browser.
class OpenedURLs : public QObject {
    Q_OBJECT

public:
    OpenedURLs()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~OpenedURLs() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// A plain window to move the activation to, so that the window under test becomes inactive.
inline void activateOtherWindow(QWidget &other)
{
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
}

} // namespace AppTest

// The application object on fakes, counting how often each owner is made.
struct AppFixture {
    explicit AppFixture(bool hasOnboarded = true) : owners(hasOnboarded), motion(true)
    {
        VelmoraProjectsApplicationApp::Services services;
        services.makeDefaults = [this] {
            ++defaultsMade;
            return owners.defaults;
        };
        services.makeProjectViewModel = [this] {
            ++viewModelsMade;
            return std::make_unique<ProjectViewModel>(owners.fetching, owners.cache, owners.clock.function());
        };
        services.makeAppUpdates = [this](std::shared_ptr<KeyValueStore> defaults) {
            ++storesMade;
            return std::make_unique<AppUpdateStore>(owners.updates, std::move(defaults),
                                                    owners.clock.function(), QStringLiteral("1.0"), 1,
                                                    QStringLiteral("14.4.1"), owners.sleep.function(),
                                                    AppRelease::websiteHost(AppTest::websiteOrigin));
        };
        services.videoCache = [this]() -> VideoCaching * {
            ++videoCachesMade;
            return &owners.videos;
        };
        services.websiteOrigin = AppTest::websiteOrigin;
        services.motion = &motion;
        app = std::make_unique<VelmoraProjectsApplicationApp>(std::move(services));
    }

    AppTest::Owners owners;
    MotionSetting motion;
    int defaultsMade = 0;
    int viewModelsMade = 0;
    int storesMade = 0;
    int videoCachesMade = 0;
    std::unique_ptr<VelmoraProjectsApplicationApp> app;
};
