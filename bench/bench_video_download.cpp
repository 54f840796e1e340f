// How long the video cache takes to download a 20 MiB recording from duvazuda-site, and how much
// the process's peak memory grows while it does, next to a plain QNetworkReply written straight to a
// file in the same run. Seven rounds of each, alternating; the medians and their ratio are printed.
//
// Peak memory: before each download the kernel's high-water mark of the resident set is reset
// (writing "5" to /proc/self/clear_refs) and the resident size noted; the growth is VmHWM after the
// download minus that size. Linux only.
//
//     bench_video_download [rounds]
#include "network/NetworkHTTPClient.h"
#include "video/ProjectVideoCache.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

namespace {

// The sample file is exactly the size the cache accepts, and both download paths check for this
// size.
constexpr qint64 videoBytes = ProjectVideoCache::maximumVideoSize; // 20 MiB

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
qint64 statusKiB(const char *field)
{
    // A line such as "VmHWM:    12345 kB" yields 12345: the text after the colon is trimmed and
    // its first word is parsed.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// If the file cannot be opened, nothing is written and the high-water mark keeps its earlier
// value.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Sample {
    double milliseconds = 0;
    qint64 peakGrowthKiB = 0;
};

// Runs `download` (which returns when the file is complete) between the memory readings.
template <typename F> Sample measure(F download)
{
    // Growth is the peak after the download minus the resident size just after the reset. For
    // example, 50,000 KiB before and a peak of 70,480 KiB gives 20,480 KiB, the size of one whole
    // file held in memory.
    resetPeak();
    const qint64 before = statusKiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    download();
    Sample sample;
    sample.milliseconds = double(timer.nsecsElapsed()) / 1e6;
    sample.peakGrowthKiB = statusKiB("VmHWM") - before;
    return sample;
}

// Each readyRead chunk goes straight to the file, so the reply never holds much of the body.
bool plainDownload(QNetworkAccessManager &manager, const QUrl &url, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QNetworkRequest request(url);
    // Turning off cache saving keeps the access manager from storing the reply anywhere else.
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply *reply = manager.get(request);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { file.write(reply->readAll()); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Data that arrives together with finished is written after the loop ends. Success needs no
    // network error and exactly the expected byte count on disk.
    file.write(reply->readAll());
    file.close();
    const bool ok = reply->error() == QNetworkReply::NoError && file.size() == videoBytes;
    reply->deleteLater();
    return ok;
}

// The coroutine is driven by a local event loop and ends it with quit once prepare completes or
// throws.
bool cacheDownload(ProjectVideoCache &cache, const QUrl &url)
{
    QEventLoop loop;
    bool done = false;
    std::optional<QUrl> file;
    std::exception_ptr failure;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            file = co_await cache.prepare(url, true, {});
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto task = run();
    // The coroutine may finish before this line. Calling quit before exec has no effect, so exec
    // would then wait forever, which is why done is checked first.
    if (!done)
        loop.exec();
    // Errors are caught inside the coroutine and rethrown here. An AppError's message is printed,
    // any other exception is dropped silently, and both cases count as a failed download.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const AppError &error) {
            std::fprintf(stderr, "cache download failed: %s\n", qPrintable(error.message()));
        } catch (...) {
        }
        return false;
    }
    return file && QFileInfo(file->toLocalFile()).size() == videoBytes;
}

// Values are sorted and the middle element is taken, the upper one for an even count. For example,
// {4, 1, 3, 2} gives index 2, which is 3. An empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument parses as 0 and is raised to one round.
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;

    QTemporaryDir content;
    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/bench-video-XXXXXX"));
    if (!content.isValid() || !work.isValid() || !QDir(content.path()).mkpath(QStringLiteral("videos"))) {
        std::fprintf(stderr, "no temporary folders\n");
        return 1;
    }
    {
        // A fixed seed makes the file's content the same on every run. The buffer is filled as
        // size / 4 32-bit words, so every byte is covered when the size is a multiple of four.
        QByteArray video(videoBytes, Qt::Uninitialized);
        QRandomGenerator generator(20);
        generator.fillRange(reinterpret_cast<quint32 *>(video.data()), video.size() / 4);
        // The first eight random bytes are replaced by a fixed header, and the rest stays random.
        video.replace(0, 8,
                      QByteArray("\0\0\0\x18"
                                 "ftyp",
                                 8));
        QFile file(content.filePath(QStringLiteral("videos/bench.mp4")));
        if (!file.open(QIODevice::WriteOnly) || file.write(video) != video.size()) {
            std::fprintf(stderr, "cannot write the sample video\n");
            return 1;
        }
    }

    QProcess site;
    site.setProgram(QStringLiteral(DUVAZUDA_SITE_EXECUTABLE));
    site.setArguments({QStringLiteral("--content"), content.path(), QStringLiteral("--quiet"),
                       QStringLiteral("--rate-limit"), QStringLiteral("0")});
    site.start();
    QUrl origin;
    // The site's output is read as JSON lines until one reports "listening" and gives the origin.
    // If the output ends, or ten seconds pass without a line, the origin stays invalid and the
    // benchmark exits.
    while (site.waitForReadyRead(10000)) {
        const QJsonObject event = QJsonDocument::fromJson(site.readLine()).object();
        if (event.value(QStringLiteral("event")).toString() == QLatin1String("listening")) {
            origin = QUrl(event.value(QStringLiteral("websiteOrigin")).toString());
            break;
        }
    }
    if (!origin.isValid()) {
        std::fprintf(stderr, "duvazuda-site did not start\n");
        return 1;
    }
    QUrl url = origin;
    url.setPath(QStringLiteral("/videos/bench.mp4"));

    // One access manager and one HTTP client serve the warm-up and every round.
    QNetworkAccessManager manager;
    NetworkHTTPClient client;
    QList<double> plainTimes, cacheTimes;
    qint64 plainPeak = 0, cachePeak = 0;
    // One unmeasured download of each kind first, so that connection set-up and lazily loaded
    // code do not count against the first round.
    const bool warmedUp = plainDownload(manager, url, work.filePath(QStringLiteral("warm-up.mp4"))) && [&] {
        ProjectVideoCache cache(work.filePath(QStringLiteral("warm-up")), client);
        return cacheDownload(cache, url);
    }();
    if (!warmedUp) {
        std::fprintf(stderr, "warm-up download failed\n");
        return 1;
    }

    std::printf("round   plain ms  peak KiB    cache ms  peak KiB\n");
    for (int round = 0; round < rounds; ++round) {
        const QString plainPath = work.filePath(QStringLiteral("plain-%1.mp4").arg(round));
        bool ok = false;
        const Sample plain = measure([&] { ok = plainDownload(manager, url, plainPath); });
        if (!ok) {
            std::fprintf(stderr, "plain download failed\n");
            return 1;
        }
        QFile::remove(plainPath);

        // Each round gets a new cache folder, so the cache never finds the video already stored
        // from an earlier round.
        ProjectVideoCache cache(work.filePath(QStringLiteral("cache-%1").arg(round)), client);
        const Sample cached = measure([&] { ok = cacheDownload(cache, url); });
        if (!ok) {
            std::fprintf(stderr, "cache download failed\n");
            return 1;
        }
        // Deleting each round's files keeps disk use at about one video rather than one per round.
        QDir(cache.directory()).removeRecursively();

        std::printf("%5d %10.1f %9lld %11.1f %9lld\n", round + 1, plain.milliseconds,
                    static_cast<long long>(plain.peakGrowthKiB), cached.milliseconds,
                    static_cast<long long>(cached.peakGrowthKiB));
        plainTimes.append(plain.milliseconds);
        cacheTimes.append(cached.milliseconds);
        // Memory is reported as the largest growth over all rounds, while times are reported as
        // medians.
        plainPeak = std::max(plainPeak, plain.peakGrowthKiB);
        cachePeak = std::max(cachePeak, cached.peakGrowthKiB);
    }

    const double plainMedian = median(plainTimes);
    const double cacheMedian = median(cacheTimes);
    // A ratio above 1 means the video cache took longer than the plain reply. A plain median of 0
    // prints a ratio of 0.
    std::printf("median: plain reply %.1f ms, video cache %.1f ms, ratio %.2f\n", plainMedian, cacheMedian,
                plainMedian > 0 ? cacheMedian / plainMedian : 0.0);
    std::printf("largest peak memory growth: plain reply %.2f MiB, video cache %.2f MiB\n",
                double(plainPeak) / 1024.0, double(cachePeak) / 1024.0);

    // The site server is killed at the end so it does not outlive the benchmark.
    site.kill();
    site.waitForFinished(5000);
    return 0;
}
