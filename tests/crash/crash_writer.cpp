// Writes the project cache or a video cache file and kills itself with SIGKILL part-way through a
// write. It first times one complete write, then starts the next write and kills itself after
// <fraction> of that time, so that a series of runs with growing fractions lands the kill in every
// phase of a write: encoding, writing the bytes, replacing the file and after it. If the write ends
// before the kill, it keeps writing, alternating between the two contents of CrashContent.h.
//
//     duvazuda_crash_writer projects|video <folder> <first content A|B> <fraction>

#include "CrashContent.h"
#include "support/FakeHTTPClient.h"

#include "projects/ProjectCache.h"
#include "video/ProjectVideoCache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

namespace {

char other(char variant)
{
    return variant == 'A' ? 'B' : 'A';
}

// After the first (timed) write: a thread that kills the whole process `fraction` of that time
// after the second write started.
void killDuringNextWrite(qint64 writeNanoseconds, double fraction)
{
    std::printf("write took %lld us\n", static_cast<long long>(writeNanoseconds / 1000));
    std::fflush(stdout);
    const auto delay = std::chrono::nanoseconds(static_cast<qint64>(double(writeNanoseconds) * fraction));
    std::thread([delay] {
        std::this_thread::sleep_for(delay);
        ::kill(::getpid(), SIGKILL);
    }).detach();
}

QCoro::Task<void> writeProjects(QString folder, char first, double fraction)
{
    ProjectCache cache(folder);
    const CachedProjects contents[] = {crash::envelope(first), crash::envelope(other(first))};
    for (quint64 i = 0;; ++i) {
        CachedProjects next = contents[i % 2];
        QElapsedTimer timer;
        timer.start();
        co_await cache.save(std::move(next), {});
        if (i == 0)
            killDuringNextWrite(timer.nsecsElapsed(), fraction);
    }
}

QCoro::Task<void> writeVideos(QString folder, char first, double fraction)
{
    const QByteArray bodies[] = {crash::video(first), crash::video(other(first))};
    quint64 served = 0;
    FakeHTTPClient client([&](const HTTPRequest &) {
        return FakeHTTPClient::response(200, bodies[served++ % 2], "video/mp4");
    });
    ProjectVideoCache cache(folder, client);
    const QUrl source = crash::videoSource();
    for (quint64 i = 0;; ++i) {
        QElapsedTimer timer;
        timer.start();
        co_await cache.prepare(source, true, {});
        client.requests.clear();
        if (i == 0)
            killDuringNextWrite(timer.nsecsElapsed(), fraction);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QStringList arguments = app.arguments();
    bool isNumber = false;
    const double fraction = arguments.size() == 5 ? arguments.at(4).toDouble(&isNumber) : 0;
    if (!isNumber || fraction < 0 || fraction > 10 ||
        (arguments.at(3) != QLatin1String("A") && arguments.at(3) != QLatin1String("B"))) {
        std::fputs("usage: duvazuda_crash_writer projects|video <folder> A|B <fraction>\n", stderr);
        return 2;
    }
    const char first = arguments.at(3).at(0).toLatin1();
    if (arguments.at(1) == QLatin1String("projects"))
        writeProjects(arguments.at(2), first, fraction);
    else if (arguments.at(1) == QLatin1String("video"))
        writeVideos(arguments.at(2), first, fraction);
    else
        return 2;
    return app.exec();
}
