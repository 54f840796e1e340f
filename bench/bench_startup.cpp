// Start-up to the first painted list row, timed from exec by a preloaded probe
// (first_paint_probe), for the application with a cached ten-project list and reduce motion on, paired
// run by run with a bare Qt window showing a 50-row list. Also prints each one's peak resident memory at
// that moment. A second application build (--app2, e.g. an older one) is alternated in the same run.
//   bench_startup --app <duvazuda> [--app2 <duvazuda>] --bare <bench_bare_window>
//                 --probe <libduvazuda_first_paint_probe.so> [--runs 15]
#include "BenchSupport.h"
#include "projects/ProjectCache.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

struct Sample {
    double ms = -1;
    double peakKiB = -1;
};

Sample runOnce(const QString &program, const QByteArrayList &baseEnvironment, const QString &outFile)
{
    QFile::remove(outFile);
    QByteArrayList environment = baseEnvironment;
    const long long t0 = monotonicNanoseconds();
    environment.append("DUVAZUDA_PROBE_T0=" + QByteArray::number(t0));
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    QByteArray path = program.toLocal8Bit();
    char *argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, envp.data()) != 0)
        return {};
    // The probe ends the process at the first painted row; anything else is a failed run.
    const long long deadline = t0 + 20'000'000'000LL;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (monotonicNanoseconds() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return {};
        }
        usleep(2000);
    }
    QFile out(outFile);
    if (!out.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = out.readAll().simplified().split(' ');
    if (fields.size() < 2)
        return {};
    return {fields[0].toDouble(), fields[1].toDouble()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString appPath, app2Path, barePath, probePath;
    int runs = 15;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--app"))
            appPath = args[i + 1];
        else if (args[i] == QLatin1String("--app2"))
            app2Path = args[i + 1];
        else if (args[i] == QLatin1String("--bare"))
            barePath = args[i + 1];
        else if (args[i] == QLatin1String("--probe"))
            probePath = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
    }
    if (appPath.isEmpty() || barePath.isEmpty() || probePath.isEmpty()) {
        std::fprintf(stderr, "usage: bench_startup --app P [--app2 P] --bare P --probe P [--runs N]\n");
        return 2;
    }

    // A private home: the onboarding done, a fresh cached list of ten projects (so nothing is fetched),
    // origins on loopback ports nobody listens on.
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/data"),
                  config = home.path() + QStringLiteral("/config");
    QDir().mkpath(data);
    QDir().mkpath(config + QStringLiteral("/velmora-apple"));
    {
        QSettings settings(config + QStringLiteral("/velmora-apple/VelmoraProjectsApplication.conf"),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("hasOnboarded"), true);
    }
    {
        ProjectCache cache(data + QLatin1Char('/') + ProjectCache::folderName);
        CachedProjects envelope{CachedProjects::currentSchemaVersion, Bench::generatedProjects(10),
                                QDateTime::currentDateTimeUtc()};
        QCoro::waitFor(cache.save(envelope, {}));
    }

    QByteArrayList environment;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray e(*entry);
        if (!e.startsWith("HOME=") && !e.startsWith("XDG_") && !e.startsWith("LD_PRELOAD=") &&
            !e.startsWith("DUVAZUDA_"))
            environment.append(e);
    }
    environment.append("HOME=" + home.path().toLocal8Bit());
    environment.append("XDG_DATA_HOME=" + data.toLocal8Bit());
    environment.append("XDG_CONFIG_HOME=" + config.toLocal8Bit());
    environment.append("XDG_CACHE_HOME=" + (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    environment.append("XDG_RUNTIME_DIR=" + home.path().toLocal8Bit());
    environment.append("DUVAZUDA_REDUCE_MOTION=1");
    environment.append("DUVAZUDA_API_ORIGIN=http://127.0.0.1:9");
    environment.append("DUVAZUDA_WEBSITE_ORIGIN=http://localhost:9");
    environment.append("LD_PRELOAD=" + probePath.toLocal8Bit());
    environment.append("DUVAZUDA_PROBE_OUT=" + (home.path() + QStringLiteral("/probe.txt")).toLocal8Bit());
    const QString outFile = home.path() + QStringLiteral("/probe.txt");

    QStringList programs = {barePath, appPath};
    if (!app2Path.isEmpty())
        programs.append(app2Path);
    std::map<QString, std::vector<double>> times, peaks;
    int failures = 0;
    // One unmeasured round warms the file cache.
    for (const QString &program : programs)
        runOnce(program, environment, outFile);
    for (int r = 0; r < runs; ++r) {
        for (const QString &program : programs) {
            const Sample sample = runOnce(program, environment, outFile);
            if (sample.ms < 0) {
                ++failures;
                continue;
            }
            times[program].push_back(sample.ms);
            peaks[program].push_back(sample.peakKiB);
        }
    }
    const double bareMs = Bench::median(times[barePath]), barePeak = Bench::median(peaks[barePath]);
    for (const QString &program : programs) {
        const double ms = Bench::median(times[program]), peak = Bench::median(peaks[program]);
        std::printf("%-60s first row %7.1f ms (%.2fx)  peak RSS %6.1f MiB (%.2fx)  [%zu runs]\n",
                    qPrintable(program), ms, ms / bareMs, peak / 1024, peak / barePeak,
                    times[program].size());
    }
    if (failures)
        std::printf("%d runs never painted a row\n", failures);
    return 0;
}
