#pragma once

#include "browser/BrowserServices.h"
#include "projects/Project.h"
#include "projects/ProjectViewModel.h"
#include "support/FakeProjectCaching.h"
#include "support/FakeProjectFetching.h"
#include "support/TestClock.h"
#include "support/ui/WidgetSnapshot.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <optional>

// Helpers shared by the browser tests.
namespace BrowserTest {

// The website origin the fixtures hand to the views: a loopback port nobody listens on, so that nothing a
// test builds can reach the network.
inline const QUrl websiteOrigin{QStringLiteral("http://localhost:9")};

// The standard folders in their test locations.
inline void useTestFolders()
{
    QStandardPaths::setTestModeEnabled(true);
}

// The browser's services on the loopback website with `videoCache` and, unless given one, full motion.
inline BrowserServices services(VideoCaching *videoCache, MotionSetting *motion = nullptr)
{
    return {websiteOrigin, videoCache, motion};
}

inline Project makeProject(const QString &name, bool isCurrent = false, const QString &summary = QString(),
                           const QString &techStack = QString(), std::optional<QString> url = std::nullopt,
                           std::optional<QString> logoSlug = std::nullopt,
                           std::optional<QString> projectType = std::nullopt)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = name;
    project.summary = summary;
    project.techStack = techStack;
    project.url = std::move(url);
    project.isCurrent = isCurrent;
    project.logoSlug = std::move(logoSlug);
    project.projectType = std::move(projectType);
    return project;
}

// Five projects like the portfolio's: two in progress, two with a demo, one "work" project.
inline QList<Project> sampleProjects()
{
    return {
        makeProject(
            QStringLiteral("Marlow Ledger"), false,
            QStringLiteral("A calm household ledger that reads bank exports, sorts spending into envelopes "
                           "and shows where the month went, with charts that stay readable on a phone."),
            QStringLiteral("Swift, SwiftUI, Swift Charts, Core Data"),
            QStringLiteral("https://marlow.example.com")),
        makeProject(QStringLiteral("Orbit Notes App"), true,
                    QStringLiteral("Notes that link themselves: write freely and Orbit draws the connections "
                                   "between ideas, people and dates as you type."),
                    QStringLiteral("Swift, SwiftUI, CloudKit, Natural Language, WidgetKit"),
                    QStringLiteral("https://orbit.example.com/app")),
        makeProject(QStringLiteral("Tessera Studio"), false,
                    QStringLiteral("Mosaic layouts for photo books, made with a print shop."),
                    QStringLiteral("TypeScript, React, Node.js"),
                    QStringLiteral("https://tessera.example.org"), std::nullopt, QStringLiteral("work")),
        makeProject(QStringLiteral("Kest Beacon"), true,
                    QStringLiteral("A lighthouse keeper's logbook for small harbours: tides, lights and the "
                                   "boats that came in, synced between the harbour office and the pier."),
                    QStringLiteral("C++20, Qt 6, Vulkan, Metal, SQLite")),
        makeProject(QStringLiteral("Lumen Field Guide"), false,
                    QStringLiteral("Identify wildflowers offline from a photo."),
                    QStringLiteral("Kotlin, Jetpack Compose, TensorFlow Lite"),
                    QStringLiteral("https://lumen.example.net")),
    };
}

// Saves a snapshot of a widget that may already be on screen. A palette change reaches shown widgets
// through posted events, so they are delivered before the widget is drawn, and again after the palette
// is restored, so that widgets created next start from the restored palette.
inline QString snapshot(QWidget *widget, const QString &name, bool dark)
{
    QString path;
    {
        const ScopedColorScheme scheme(dark);
        QCoreApplication::processEvents();
        path = saveSnapshot(widget, name, dark);
    }
    QCoreApplication::processEvents();
    return path;
}

// A view model on fakes. Not movable: the clock is captured by reference.
class ModelFixture {
public:
    ModelFixture()
        : fetching(std::make_shared<FakeProjectFetching>()), cache(std::make_shared<FakeProjectCaching>()),
          model(std::make_unique<ProjectViewModel>(fetching, cache, clock.function()))
    {
    }
    ModelFixture(const ModelFixture &) = delete;
    ModelFixture &operator=(const ModelFixture &) = delete;

    // Shows `projects` as a fresh saved list (no fetch).
    void load(const QList<Project> &projects)
    {
        cache->stored = CachedProjects{CachedProjects::currentSchemaVersion, projects, clock.now()};
        refresh();
    }

    // Replaces the list through a fetch a day later.
    void fetch(const QList<Project> &projects)
    {
        clock.advance(2 * 86400);
        fetching->setResult(projects);
        refresh();
    }

    void refresh() { QCoro::waitFor(model->refreshProjects({})); }

    TestClock clock;
    std::shared_ptr<FakeProjectFetching> fetching;
    std::shared_ptr<FakeProjectCaching> cache;
    std::unique_ptr<ProjectViewModel> model;
};

} // namespace BrowserTest
