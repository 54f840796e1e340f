// A demo as a user watches it: the real application, started against duvazuda-site with a generated
// recording served as a project's demo, under an X server of 1280×800. The benchmark selects the
// project and opens its demo from outside (xdotool clicks where the preloaded playback_probe saw the
// list row and the demo button painted), lets it play, and closes it with Escape. It prints, per
// recording:
//   - the application's CPU seconds per second of playback (utime + stime from /proc/<pid>/stat over
//     10 s, starting 1 s after frames arrive), and the X server's over
//     the same 10 s when the benchmark started it;
//   - frames shown per second (paints of the frame view, counted by the probe);
//   - resident memory (VmRSS) before the demo opens, at the end of the 10 s, and 3 s after Escape;
// and, in the same run, the same recording played by mpv (--vo=x11, a 960×540 window, when installed;
// CPU over 10 s from 1.5 s after it starts, and frames shown: the frame number reached less the frames
// dropped, asked through mpv's IPC socket) and decoded by ffmpeg to null (CPU per second of media),
// with the ratios of the application to mpv. With --cycles N the demo is then opened (played 3 s) and
// closed N more times, and the resident memory 3 s after each close is printed.
//
// The recordings (1920×1080 60 fps 6 Mbit/s and 1280×720 30 fps 3 Mbit/s H.264, 15 s) are made with
// ffmpeg and libx264 on first use and kept in playback-recordings/ beside this executable.
// Without DISPLAY (or with --xvfb) the benchmark starts its own Xvfb. Every child inherits the
// benchmark's nice level, so run the whole benchmark under one: `nice -n 5 bench_playback`.
//
//   bench_playback [--recordings 1080p60,720p30] [--runs N] [--cycles N] [--xvfb] [--no-mpv]
//                  [--app P] [--site P] [--probe P] [--frame-view NAME]
#include "PlaybackProbe.h"
#include "projects/Project.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Length of each generated recording in seconds. It is passed to ffmpeg as -t, written into the
// file name, and used as the divisor that turns ffmpeg's CPU time into CPU per second of media.
constexpr int recordingSeconds = 15;
// The sampling window for CPU, X server CPU and frames, for both the application and mpv. mpv is
// sampled from 1.5 s to 11.5 s after it starts, so the window ends before its 15 s recording does.
constexpr int measuredSeconds = 10;

// One of the fixed test recordings. `key` selects it on the command line; the other fields drive
// ffmpeg's source, the encoder's bitrate and the file name.
struct Recording {
    QString key; // as given to --recordings
    int width, height, fps;
    int megabits;
    // Every parameter, recordingSeconds included, goes into the name, so changing a setting makes
    // a new file instead of reusing an old one; 1080p60 gives "1920x1080-60fps-6M-15s.mp4".
    QString fileName() const
    {
        return QStringLiteral("%1x%2-%3fps-%4M-%5s.mp4")
            .arg(width)
            .arg(height)
            .arg(fps)
            .arg(megabits)
            .arg(recordingSeconds);
    }
    // The heading printed above each recording's runs in main.
    QString label() const
    {
        return QStringLiteral("%1×%2, %3 fps, %4 Mbit/s H.264").arg(width).arg(height).arg(fps).arg(megabits);
    }
};

// The only recordings known. main matches each --recordings key here exactly, and an unknown key
// ends the run with status 2.
const Recording recordings[] = {{QStringLiteral("1080p60"), 1920, 1080, 60, 6},
                                {QStringLiteral("720p30"), 1280, 720, 30, 3}};

// Only reports the error. Each caller decides whether to return, so a fail() followed by more work
// is deliberate.
void fail(const QString &message)
{
    std::fprintf(stderr, "bench_playback: %s\n", qPrintable(message));
}

// Blocks the calling thread with no event loop running; fractional seconds become microseconds, so
// 1.5 gives 1,500,000.
void sleepSeconds(double seconds)
{
    QThread::usleep((unsigned long)(seconds * 1e6));
}

// utime + stime of a process in seconds; nullopt once it is gone.
std::optional<double> cpuSeconds(qint64 pid)
{
    // A process that has ended has no /proc entry, so the open fails and the caller gets nullopt.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // The command name (field 2) may hold blanks; the fields after it start past its last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // A line cut short would make the reads of indexes 11 and 12 below go out of range.
    if (fields.size() < 13)
        return std::nullopt;
    // Fields 14 and 15 of the whole line: 12 and 13 after the state (field 3).
    const double ticks = double(sysconf(_SC_CLK_TCK));
    // /proc counts in clock ticks. With 100 ticks a second, utime 250 and stime 50 give 3.0 s.
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

// Resident memory in MiB (VmRSS); -1 when it cannot be read.
double residentMiB(qint64 pid)
{
    // A missing entry (the process has ended) reads as -1, which figure() prints as a dash and
    // median() drops.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

// Runs xdotool to the end. It is true only when xdotool exits with status 0, so a program that
// cannot start also gives false.
bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// The point is read from the shared block as the probe stored it, in screen coordinates. The
// pointer is moved there and button 1 is clicked in one xdotool call. Callers ignore the result
// and judge success by what the probe reports next.
bool click(const PlaybackProbe::Point &point)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x.load()),
                    QString::number(point.y.load()), QStringLiteral("click"), QStringLiteral("1")});
}

// Waits up to `seconds` for `condition`, checking every 50 ms.
template <typename F> bool waitFor(double seconds, F condition)
{
    // The condition is tested before the first pause, so one that already holds returns at once.
    // The deadline is checked only between tests, so a slow condition (openDemo's sleeps a second)
    // can overrun `seconds` by one test.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > qint64(seconds * 1000))
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A child whose output goes to this process's (so that it never blocks on a full pipe), ended on
// destruction.
struct Child {
    QProcess process;
    // Error output goes to this process's stderr. The modifier runs in the child between fork and
    // exec, so the death signal is set on the started program itself.
    Child()
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Ends with the benchmark, however that ends.
        process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    }
    // Each early return in runApplication and runMpv therefore stops its processes on the way out.
    ~Child() { stop(); }
    qint64 pid() const { return process.processId(); }
    // Sends SIGTERM and waits 5 s, then SIGKILL and up to 5 s more, so a stop takes at most about
    // 10 s.
    void stop()
    {
        // A process that never started, or has already ended, has nothing to stop.
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// Filled by main from the built-in paths and the flags. An empty frameView leaves the probe on its
// own default name. main keeps runs at 1 or more and cycles at 0 or more.
struct Options {
    QString app, site, probe, frameView;
    QList<Recording> recordings;
    int runs = 1;
    int cycles = 0;
    bool ownServer = false;
    bool mpv = true;
};

// The recording, made with ffmpeg on first use.
QString recordingFile(const Recording &recording)
{
    // The folder sits beside the executable, so a recording made once is reused by later runs.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/playback-recordings");
    const QString path = folder + QLatin1Char('/') + recording.fileName();
    // A file of the right name is reused as it is; its content is not checked.
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(folder);
    // The title is drawn only when this font file exists. Without the font the recording has no
    // text but still gets the same file name.
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    // Each filter step ends with a comma, so every step appended later must also end with one. The
    // chain closes with format=yuv420p.
    QString filter = QStringLiteral("noise=alls=12:allf=t,"
                                    "drawbox=x=0:y=ih*0.85:w=iw:h=ih*0.15:color=black@0.55:t=fill,");
    if (QFileInfo::exists(font))
        filter += QStringLiteral("drawtext=fontfile=%1:text='Tessera':fontcolor=white:fontsize=h/16:"
                                 "x=(w-text_w)/2:y=h*0.85+(h*0.15-text_h)/2,")
                      .arg(font);
    filter += QStringLiteral("format=yuv420p");
    // ffmpeg writes to a "part-" file, and only a successful run renames it. An interrupted run
    // therefore never leaves a file that the existence check above would reuse.
    const QString partial = folder + QStringLiteral("/part-") + recording.fileName();
    std::printf("making %s with ffmpeg (once)...\n", qPrintable(recording.fileName()));
    std::fflush(stdout);
    const QString bitrate = QStringLiteral("%1M").arg(recording.megabits);
    // -b:v and -maxrate are both set to the target rate, with a buffer of twice that.
    // -map_metadata -1 drops metadata; -threads 2 limits the encoder's threads.
    const int status =
        QProcess::execute(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"),
                                                     QStringLiteral("-loglevel"),
                                                     QStringLiteral("error"),
                                                     QStringLiteral("-nostdin"),
                                                     QStringLiteral("-y"),
                                                     QStringLiteral("-f"),
                                                     QStringLiteral("lavfi"),
                                                     QStringLiteral("-i"),
                                                     QStringLiteral("testsrc2=size=%1x%2:rate=%3")
                                                         .arg(recording.width)
                                                         .arg(recording.height)
                                                         .arg(recording.fps),
                                                     QStringLiteral("-vf"),
                                                     filter,
                                                     QStringLiteral("-t"),
                                                     QString::number(recordingSeconds),
                                                     QStringLiteral("-an"),
                                                     QStringLiteral("-c:v"),
                                                     QStringLiteral("libx264"),
                                                     QStringLiteral("-profile:v"),
                                                     QStringLiteral("high"),
                                                     QStringLiteral("-preset"),
                                                     QStringLiteral("veryfast"),
                                                     QStringLiteral("-b:v"),
                                                     bitrate,
                                                     QStringLiteral("-maxrate"),
                                                     bitrate,
                                                     QStringLiteral("-bufsize"),
                                                     QStringLiteral("%1M").arg(2 * recording.megabits),
                                                     QStringLiteral("-threads"),
                                                     QStringLiteral("2"),
                                                     QStringLiteral("-movflags"),
                                                     QStringLiteral("+faststart"),
                                                     QStringLiteral("-map_metadata"),
                                                     QStringLiteral("-1"),
                                                     partial});
    // On any failure the partial file is removed and an empty path is returned, which main treats
    // as fatal (status 1).
    if (status != 0 || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        fail(
            QStringLiteral("ffmpeg could not make %1 (needs ffmpeg with libx264)").arg(recording.fileName()));
        return {};
    }
    return path;
}

// The content folder for duvazuda-site: one project whose built-in demo (its logo slug "tessera")
// is the recording, served as /videos/Tessera.mp4.
bool writeContent(const QString &folder, const QString &recording)
{
    // The site serves the list from projects.json and the demo from videos/ inside this folder.
    QDir().mkpath(folder + QStringLiteral("/videos"));
    QJsonObject project{
        {QStringLiteral("id"), QStringLiteral("c2d1be2e-45a2-4511-a320-c7750daea502")},
        {QStringLiteral("name"), QStringLiteral("Tessera")},
        {QStringLiteral("summary"), QStringLiteral("A generated recording, played as a demo.")},
        {QStringLiteral("techStack"), QStringLiteral("H.264, MP4")},
        {QStringLiteral("isCurrent"), true},
        {QStringLiteral("logoSlug"), QStringLiteral("tessera")}};
    // The file name the application's demo table gives this project.
    Project check;
    check.name = project.value(QStringLiteral("name")).toString();
    check.logoSlug = project.value(QStringLiteral("logoSlug")).toString();
    // The file name comes from demoKey and demoVideoFileName, built from a Project with only this
    // name and logo slug, instead of being written here. nullopt means the slug maps to no demo,
    // and the run cannot go on.
    const std::optional<QString> file = demoVideoFileName(check.demoKey());
    if (!file) {
        fail(QStringLiteral("the project has no built-in demo"));
        return false;
    }
    const QString served = folder + QStringLiteral("/videos/") + *file;
    QFile json(folder + QStringLiteral("/projects.json"));
    // The recording is hard-linked where possible; a link fails across filesystems, and then a
    // full copy is made. Writing nothing counts as failure, as does failing to open the file.
    return json.open(QIODevice::WriteOnly) && json.write(QJsonDocument(QJsonArray{project}).toJson()) > 0 &&
           (::link(QFile::encodeName(recording).constData(), QFile::encodeName(served).constData()) == 0 ||
            QFile::copy(recording, served));
}

// -1 marks a figure that was not measured: figure() prints it as a dash and median() leaves it
// out. rssAfterCycles gets one value per completed --cycles round.
struct AppFigures {
    double cpu = -1, xCpu = -1, framesPerSecond = -1;
    double rssBefore = -1, rssPlaying = -1, rssAfter = -1;
    QList<double> rssAfterCycles;
};

// Left all at -1 when mpv could not be started or ended early; main reads a negative cpu as "mpv
// did not play".
struct PlayerFigures {
    double cpu = -1, xCpu = -1, rss = -1;
    double framesPerSecond = -1;
};

// A property of a running mpv, read through its JSON IPC socket; nullopt when it gives no answer.
std::optional<double> mpvProperty(const QString &socketPath, const char *name)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero, which the zeroed address supplies, so a path
    // as long as the buffer is refused.
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    std::optional<double> value;
    // With a two-second receive timeout, an mpv that never answers makes read fail instead of
    // blocking this thread.
    timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // The request is one JSON line: for "frame-drop-count" it is
    // {"command":["get_property","frame-drop-count"]} followed by a newline.
    const QByteArray request = QByteArray(R"({"command":["get_property",")") + name + "\"]}\n";
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        write(fd, request.constData(), size_t(request.size())) == request.size()) {
        // Events may come before the answer; the answer is the first line with an "error" member.
        QByteArray received;
        char buffer[4096];
        bool answered = false;
        // Reading stops after 1 MiB of text without an answer, on end of stream, or on the
        // timeout.
        while (!answered && received.size() < (1 << 20)) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            received.append(buffer, n);
            qsizetype newline;
            while (!answered && (newline = received.indexOf('\n')) >= 0) {
                // Only complete lines are parsed. A line still arriving stays in `received` until
                // its newline comes, and lines that are not JSON objects parse as empty and are
                // passed over.
                const QJsonObject answer = QJsonDocument::fromJson(received.left(newline)).object();
                received.remove(0, newline + 1);
                if (answer.contains(QStringLiteral("error"))) {
                    answered = true;
                    // Any error other than "success" still ends the wait, but leaves value as
                    // nullopt.
                    if (answer.value(QStringLiteral("error")).toString() == QLatin1String("success"))
                        value = answer.value(QStringLiteral("data")).toDouble();
                }
            }
        }
    }
    // Reached on every path after the socket was made, so the descriptor is never left open.
    close(fd);
    return value;
}

// Frames mpv has put on the screen so far: the frame number it has reached, less the frames it dropped.
std::optional<double> mpvFramesShown(const QString &socketPath)
{
    const auto reached = mpvProperty(socketPath, "estimated-frame-number");
    const auto dropped = mpvProperty(socketPath, "frame-drop-count");
    const auto notDecoded = mpvProperty(socketPath, "decoder-frame-drop-count");
    if (!reached || !dropped || !notDecoded)
        return std::nullopt;
    // All three must answer. For example, frame 600 reached with 3 dropped at output and 2 dropped
    // in the decoder gives 595 frames shown.
    return *reached - *dropped - *notDecoded;
}

// Holds the options and the X server's pid. Each run method starts its own processes and ends them
// before it returns, so runs of the application, mpv and ffmpeg never overlap.
class Runner {
public:
    Runner(Options options, qint64 serverPid) : m_options(std::move(options)), m_serverPid(serverPid) {}

    std::optional<AppFigures> runApplication(const QString &recording, int fps);
    PlayerFigures runMpv(const QString &recording);
    double runFfmpeg(const QString &recording);

private:
    // Gives -1 when the benchmark started no server (pid 0) or its stat cannot be read, so X
    // server figures print as dashes then.
    double serverCpu() const { return m_serverPid > 0 ? cpuSeconds(m_serverPid).value_or(-1) : -1; }

    Options m_options;
    qint64 m_serverPid;
};

std::optional<AppFigures> Runner::runApplication(const QString &recording, int fps)
{
    // Locals are destroyed in reverse order: the application is stopped first, then the block is
    // unmapped, then the site is stopped, and this folder, holding the content, home and probe
    // file, is removed last.
    QTemporaryDir home;
    const QString content = home.filePath(QStringLiteral("content"));
    if (!home.isValid() || !writeContent(content, recording)) {
        fail(QStringLiteral("cannot write the site's content folder"));
        return std::nullopt;
    }

    Child site;
    // The site's output is read line by line for its "listening" event, so it is kept on a pipe;
    // its error output is discarded.
    site.process.setProcessChannelMode(QProcess::SeparateChannels);
    site.process.setStandardErrorFile(QProcess::nullDevice());
    site.process.start(m_options.site, {QStringLiteral("--content"), content, QStringLiteral("--quiet"),
                                        QStringLiteral("--rate-limit"), QStringLiteral("0")});
    QString apiOrigin, websiteOrigin;
    // Each wait allows 10 s of silence. Every line is parsed as a JSON event, and lines that are
    // not JSON give empty objects and are passed over.
    while (site.process.waitForReadyRead(10000)) {
        const QJsonObject event = QJsonDocument::fromJson(site.process.readLine()).object();
        if (event.value(QStringLiteral("event")).toString() == QLatin1String("listening")) {
            apiOrigin = event.value(QStringLiteral("apiOrigin")).toString();
            websiteOrigin = event.value(QStringLiteral("websiteOrigin")).toString();
            break;
        }
    }
    // An empty origin means the site ended, went silent for 10 s, or never reported that it was
    // listening.
    if (apiOrigin.isEmpty()) {
        fail(QStringLiteral("duvazuda-site did not start (%1)").arg(m_options.site));
        return std::nullopt;
    }

    // A private home with the onboarding done; the list comes from the site.
    const QString data = home.filePath(QStringLiteral("data")),
                  config = home.filePath(QStringLiteral("config"));
    QDir().mkpath(data);
    QDir().mkpath(config + QStringLiteral("/velmora-apple"));
    {
        // The settings file sits in the private config folder that XDG_CONFIG_HOME points to
        // below, so the application starts with onboarding already done.
        QSettings settings(config + QStringLiteral("/velmora-apple/VelmoraProjectsApplication.conf"),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("hasOnboarded"), true);
    }
    const QString probeFile = home.filePath(QStringLiteral("probe"));
    {
        QFile file(probeFile);
        // Sizing the file to exactly one Shared block gives the mapping real file pages to cover,
        // and starts every counter at zero.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(sizeof(PlaybackProbe::Shared)))
            return std::nullopt;
    }
    const int fd = open(QFile::encodeName(probeFile).constData(), O_RDWR);
    void *block = mmap(nullptr, sizeof(PlaybackProbe::Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (block == MAP_FAILED)
        return std::nullopt;
    // Constructs the atomics in place in the mapped block. The probe inside the application maps
    // the same file, found through the path set in fileVariable below.
    auto *probe = new (block) PlaybackProbe::Shared;
    // From here on, every return unmaps the block.
    struct Unmap {
        void *block;
        ~Unmap() { munmap(block, sizeof(PlaybackProbe::Shared)); }
    } unmap{block};

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Every inherited XDG_ and DUVAZUDA_ variable is removed first, so the application sees only
    // the private home and the origins set below, not the caller's.
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QLatin1String("XDG_")) || name.startsWith(QLatin1String("DUVAZUDA_")))
            environment.remove(name);
    }
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.insert(QStringLiteral("DUVAZUDA_REDUCE_MOTION"), QStringLiteral("0"));
    environment.insert(QStringLiteral("DUVAZUDA_API_ORIGIN"), apiOrigin);
    environment.insert(QStringLiteral("DUVAZUDA_WEBSITE_ORIGIN"), websiteOrigin);
    // The probe library is loaded into the application this way; the application itself is started
    // with no arguments.
    environment.insert(QStringLiteral("LD_PRELOAD"), m_options.probe);
    environment.insert(QLatin1String(PlaybackProbe::fileVariable), probeFile);
    // Without --frame-view the variable stays unset, and the probe looks for its default frame
    // view name.
    if (!m_options.frameView.isEmpty())
        environment.insert(QLatin1String(PlaybackProbe::frameViewVariable), m_options.frameView);

    Child app;
    app.process.setProcessEnvironment(environment);
    app.process.start(m_options.app, {});
    if (!app.process.waitForStarted(10000)) {
        fail(QStringLiteral("cannot start %1").arg(m_options.app));
        return std::nullopt;
    }
    const qint64 pid = app.pid();

    // The list arrives and is painted; select the project.
    if (!waitFor(60, [&] { return probe->firstRow.valid.load() != 0; })) {
        fail(QStringLiteral("the project list never painted a row"));
        return std::nullopt;
    }
    sleepSeconds(2);
    const auto demoButtonShown = [&] {
        return waitFor(10, [&] { return probe->watchDemo.valid.load() != 0; });
    };
    // Up to three clicks, each followed by up to 10 s for the button to appear. The loop stops
    // once the probe reports the button, so the worst case is about 30 s.
    for (int attempt = 0; attempt < 3 && !probe->watchDemo.valid.load(); ++attempt) {
        click(probe->firstRow);
        demoButtonShown();
    }
    if (!probe->watchDemo.valid.load()) {
        fail(QStringLiteral("selecting the project never showed its demo button"));
        return std::nullopt;
    }
    sleepSeconds(2);

    AppFigures figures;
    figures.rssBefore = residentMiB(pid);
    // Opens the demo and waits until it plays (the first showing downloads the recording first). The
    // opening animation and whatever is drawn over the frame view while the recording is prepared
    // repaint the frame view too (about one paint a second), so playing means: after the animation, a
    // second with at least a sixth of the recording's frame rate of paints, and 5 at least.
    const auto openDemo = [&]() -> bool {
        // The count is taken before the click, so any paint after it counts as the first.
        const std::uint64_t paints = probe->framePaints.load();
        click(probe->watchDemo);
        const bool painted = waitFor(60, [&] { return probe->framePaints.load() > paints; });
        sleepSeconds(1.5);
        const bool playing =
            painted && waitFor(90, [&] {
                const std::uint64_t start = probe->framePaints.load();
                sleepSeconds(1);
                // For 1080p60 this asks for max(5, 10) = 10 paints within one second; for 720p30,
                // max(5, 5) = 5.
                return probe->framePaints.load() >= start + std::uint64_t(std::max(5, fps / 6));
            });
        if (!playing) {
            // The message says whether nothing was painted at all or paints never reached the rate
            // above, and names the frame view looked for.
            fail(
                QStringLiteral("the frame view \"%1\" %2 after opening the demo (renamed? see --frame-view)")
                    .arg(m_options.frameView.isEmpty() ? QLatin1String(PlaybackProbe::frameView)
                                                       : m_options.frameView,
                         painted ? QStringLiteral("never painted frames") : QStringLiteral("never painted")));
            return false;
        }
        return true;
    };
    // Closes it with Escape; true when the frame view stopped painting.
    const auto closeDemo = [&]() -> bool {
        // Escape, then 1 s for the demo to close, then a 0.5 s window in which any paint of the
        // frame view counts as still playing. The whole close takes 1.5 s.
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        sleepSeconds(1);
        const std::uint64_t paints = probe->framePaints.load();
        sleepSeconds(0.5);
        return probe->framePaints.load() == paints;
    };

    if (!openDemo())
        return std::nullopt;
    // One second of playback is left out before the window, as described in the file's header.
    sleepSeconds(1);
    const std::uint64_t paints0 = probe->framePaints.load();
    const double cpu0 = cpuSeconds(pid).value_or(0), x0 = serverCpu();
    QElapsedTimer timer;
    timer.start();
    sleepSeconds(measuredSeconds);
    const double cpu1 = cpuSeconds(pid).value_or(0), x1 = serverCpu();
    const std::uint64_t paints1 = probe->framePaints.load();
    // The window is measured, not assumed. Sleeping 10.05 s with 12.3 CPU seconds used gives 1.22
    // rather than 1.23.
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    figures.cpu = (cpu1 - cpu0) / elapsed;
    // Without a readable server at the start, the X server figure stays -1.
    figures.xCpu = x0 >= 0 ? (x1 - x0) / elapsed : -1;
    // For example, 598 paints over 10.02 s gives 59.7 frames per second.
    figures.framesPerSecond = double(paints1 - paints0) / elapsed;
    figures.rssPlaying = residentMiB(pid);

    if (!closeDemo())
        fail(QStringLiteral("the frame view still paints after Escape"));
    // closeDemo has already spent 1.5 s, so this reading falls 3 s after Escape.
    sleepSeconds(3 - 1.5);
    figures.rssAfter = residentMiB(pid);

    // Each further round plays the demo 3 s and reads memory 3 s after closing. A failed open ends
    // the rounds but keeps the figures gathered so far.
    for (int cycle = 0; cycle < m_options.cycles; ++cycle) {
        if (!openDemo())
            break;
        sleepSeconds(3);
        if (!closeDemo())
            fail(QStringLiteral("the frame view still paints after Escape"));
        sleepSeconds(3 - 1.5);
        figures.rssAfterCycles.append(residentMiB(pid));
    }
    return figures;
}

PlayerFigures Runner::runMpv(const QString &recording)
{
    QTemporaryDir folder;
    // The socket sits in a fresh temporary folder, which keeps its path short enough for sun_path
    // and removes it on return.
    const QString socketPath = folder.filePath(QStringLiteral("mpv.socket"));
    Child mpv;
    mpv.process.setStandardOutputFile(QProcess::nullDevice());
    mpv.process.start(QStringLiteral("mpv"), {QStringLiteral("--no-config"), QStringLiteral("--vo=x11"),
                                              QStringLiteral("--geometry=960x540"),
                                              QStringLiteral("--no-audio"), QStringLiteral("--really-quiet"),
                                              QStringLiteral("--input-ipc-server=") + socketPath, recording});
    // Default figures (cpu -1) tell main that mpv did not play, so no mpv line or ratio is
    // printed.
    if (!mpv.process.waitForStarted(10000))
        return {};
    // This 1.5 s start-up delay matches the file's header.
    sleepSeconds(1.5);
    const qint64 pid = mpv.pid();
    const std::optional<double> frames0 = mpvFramesShown(socketPath);
    const std::optional<double> cpu0 = cpuSeconds(pid);
    const double x0 = serverCpu();
    QElapsedTimer timer;
    timer.start();
    sleepSeconds(measuredSeconds);
    const std::optional<double> cpu1 = cpuSeconds(pid);
    const double x1 = serverCpu();
    const std::optional<double> frames1 = mpvFramesShown(socketPath);
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    // A missing CPU reading means mpv ended during the window, so nothing of this run is kept.
    if (!cpu0 || !cpu1)
        return {};
    PlayerFigures figures;
    figures.cpu = (*cpu1 - *cpu0) / elapsed;
    figures.xCpu = x0 >= 0 ? (x1 - x0) / elapsed : -1;
    figures.rss = residentMiB(pid);
    // Frames are reported only when both IPC reads answered; otherwise the figure stays -1 and
    // prints as a dash.
    if (frames0 && frames1)
        figures.framesPerSecond = (*frames1 - *frames0) / elapsed;
    return figures;
}

// CPU seconds per second of media of decoding the whole recording to nothing; -1 on failure.
double Runner::runFfmpeg(const QString &recording)
{
    const QByteArray path = QFile::encodeName(recording);
    // ffmpeg is forked directly, so that wait4 returns the resource usage of exactly this child.
    const pid_t pid = fork();
    if (pid == 0) {
        // Standard output goes to /dev/null; error output, set to errors only, stays on this
        // process's stderr.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execlp("ffmpeg", "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", path.constData(),
               "-f", "null", "-", static_cast<char *>(nullptr));
        // If exec fails, the child exits with 127, and the status check below turns that into -1.
        _exit(127);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    // User and system time are summed. 6.3 s of CPU over the 15 s recording gives 0.42.
    const double seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return seconds / recordingSeconds;
}

QString figure(double value, int decimals = 2)
{
    // For example, figure(1.234) gives "1.23" and figure(59.66, 1) gives "59.7"; any negative
    // value gives a dash.
    return value < 0 ? QStringLiteral("—") : QString::number(value, 'f', decimals);
}

double median(std::vector<double> values)
{
    // Unlike Bench::median, negative (unmeasured) values are dropped first, and -1 is returned
    // when none remain. {0.8, -1, 1.0} gives 0.9.
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString ratio(double a, double b)
{
    // A dash when the numerator was not measured or the divisor is not positive, so no division by
    // zero is printed.
    return a < 0 || b <= 0 ? QStringLiteral("—") : QString::number(a / b, 'f', 2);
}

// An X server of 1280×800 of our own; its display goes into DISPLAY.
bool startServer(Child &server)
{
    server.process.setProcessChannelMode(QProcess::SeparateChannels);
    server.process.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd 1 makes Xvfb choose a free display and write its number to standard output once
    // it is ready to accept clients.
    server.process.start(QStringLiteral("Xvfb"),
                         {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")});
    QByteArray display;
    // Reading stops at the newline that ends the number, or after 10 s of silence.
    while (!display.endsWith('\n') && server.process.waitForReadyRead(10000))
        display += server.process.readAll();
    if (display.trimmed().isEmpty())
        return false;
    // Output "99\n" gives DISPLAY=:99. It is set in this process's environment, so the
    // application, xdotool and mpv started later inherit it.
    qputenv("DISPLAY", ':' + display.trimmed());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    Options options;
    // The default paths of the three programs come from build-time macros; --app, --site and
    // --probe replace them.
    options.app = QStringLiteral(DUVAZUDA_APP_EXECUTABLE);
    options.site = QStringLiteral(DUVAZUDA_SITE_EXECUTABLE);
    options.probe = QStringLiteral(DUVAZUDA_PLAYBACK_PROBE_LIBRARY);
    QStringList chosen = {QStringLiteral("1080p60"), QStringLiteral("720p30")};
    const QStringList args = application.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        // The value is read before `++i`. A flag at the end with no value fails the `++i <
        // args.size()` test and falls through to the usage message.
        const QString value = args.value(i + 1);
        if (arg == QLatin1String("--xvfb")) {
            options.ownServer = true;
        } else if (arg == QLatin1String("--no-mpv")) {
            options.mpv = false;
        } else if (arg == QLatin1String("--app") && ++i < args.size()) {
            options.app = value;
        } else if (arg == QLatin1String("--site") && ++i < args.size()) {
            options.site = value;
        } else if (arg == QLatin1String("--probe") && ++i < args.size()) {
            options.probe = value;
        } else if (arg == QLatin1String("--frame-view") && ++i < args.size()) {
            options.frameView = value;
        } else if (arg == QLatin1String("--runs") && ++i < args.size()) {
            options.runs = std::max(1, value.toInt());
        } else if (arg == QLatin1String("--cycles") && ++i < args.size()) {
            options.cycles = std::max(0, value.toInt());
        } else if (arg == QLatin1String("--recordings") && ++i < args.size()) {
            // Empty items are skipped, so "1080p60," selects only 1080p60.
            chosen = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else {
            std::fprintf(stderr,
                         "usage: bench_playback [--recordings 1080p60,720p30] [--runs N] [--cycles N] "
                         "[--xvfb] [--no-mpv] [--app P] [--site P] [--probe P] [--frame-view NAME]\n");
            return 2;
        }
    }
    for (const QString &key : chosen) {
        const auto found = std::find_if(std::begin(recordings), std::end(recordings),
                                        [&](const Recording &r) { return r.key == key; });
        if (found == std::end(recordings)) {
            fail(QStringLiteral("unknown recording %1 (1080p60 or 720p30)").arg(key));
            return 2;
        }
        options.recordings.append(*found);
    }
    // All three paths are checked before any process is started, so a bad build stops the run with
    // status 2 at once.
    for (const QString &path : {options.app, options.site, options.probe}) {
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            fail(QStringLiteral("missing %1 (build duvazuda, duvazuda-site and duvazuda_playback_probe)")
                     .arg(path));
            return 2;
        }
    }
    // xdotool is required for the clicks, while mpv is optional and only turns the comparison off.
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        fail(QStringLiteral("needs xdotool"));
        return 2;
    }
    if (options.mpv && QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty()) {
        std::printf("mpv is not installed: no comparison with it\n");
        options.mpv = false;
    }

    Child server;
    // A server of the benchmark's own is started with --xvfb or when no display is set; only then
    // is X server CPU measured.
    if (options.ownServer || qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (!startServer(server)) {
            fail(QStringLiteral("cannot start Xvfb"));
            return 1;
        }
    }
    std::printf("display %s, nice %d; every figure is CPU seconds per second; memory is VmRSS in MiB\n",
                qgetenv("DISPLAY").constData(), getpriority(PRIO_PROCESS, 0));
    // The server's pid is passed only while it runs; 0 makes serverCpu give -1.
    Runner bench(options, server.process.state() == QProcess::Running ? server.pid() : 0);

    int failures = 0;
    for (const Recording &recording : std::as_const(options.recordings)) {
        // Making a recording that does not exist yet can take a while; a failure ends the whole
        // benchmark with status 1.
        const QString file = recordingFile(recording);
        if (file.isEmpty())
            return 1;
        std::printf("\n%s, %d s (%.1f MB)\n", qPrintable(recording.label()), recordingSeconds,
                    double(QFileInfo(file).size()) / 1e6);
        std::vector<double> cpus, frames, before, playing, after, mpvCpus, ratios;
        for (int run = 0; run < options.runs; ++run) {
            std::fflush(stdout);
            // The application, mpv and ffmpeg run one after another, each alone on the display.
            const std::optional<AppFigures> app = bench.runApplication(file, recording.fps);
            const PlayerFigures mpv = options.mpv ? bench.runMpv(file) : PlayerFigures();
            const bool played = mpv.cpu >= 0;
            const double decoding = bench.runFfmpeg(file);
            // A failed application run is counted and skipped, even though mpv and ffmpeg have
            // already run for it.
            if (!app) {
                ++failures;
                continue;
            }
            std::printf("  run %d\n", run + 1);
            std::printf(
                "    application  CPU %s (X server %s), %s frames/s shown; memory before the demo %s, "
                "playing %s, 3 s after closing %s\n",
                qPrintable(figure(app->cpu)), qPrintable(figure(app->xCpu)),
                qPrintable(figure(app->framesPerSecond, 1)), qPrintable(figure(app->rssBefore, 1)),
                qPrintable(figure(app->rssPlaying, 1)), qPrintable(figure(app->rssAfter, 1)));
            if (played)
                std::printf("    mpv          CPU %s (X server %s), %s frames/s shown; memory playing %s\n",
                            qPrintable(figure(mpv.cpu)), qPrintable(figure(mpv.xCpu)),
                            qPrintable(figure(mpv.framesPerSecond, 1)), qPrintable(figure(mpv.rss, 1)));
            std::printf("    ffmpeg       decoding to null: CPU %s per second of media\n",
                        qPrintable(figure(decoding)));
            if (played) {
                const bool bothX = app->xCpu >= 0 && mpv.xCpu >= 0;
                std::printf("    application / mpv: CPU %s", qPrintable(ratio(app->cpu, mpv.cpu)));
                if (bothX)
                    std::printf(", with the X server %s",
                                qPrintable(ratio(app->cpu + app->xCpu, mpv.cpu + mpv.xCpu)));
                std::printf(", memory playing %s\n", qPrintable(ratio(app->rssPlaying, mpv.rss)));
            }
            cpus.push_back(app->cpu);
            frames.push_back(app->framesPerSecond);
            before.push_back(app->rssBefore);
            playing.push_back(app->rssPlaying);
            after.push_back(app->rssAfter);
            if (played) {
                mpvCpus.push_back(mpv.cpu);
                // A zero mpv CPU gives -1 here, which median() then leaves out.
                ratios.push_back(mpv.cpu > 0 ? app->cpu / mpv.cpu : -1);
            }
            if (!app->rssAfterCycles.isEmpty()) {
                std::printf("    memory 3 s after each further close:");
                for (double rss : app->rssAfterCycles)
                    std::printf(" %.1f", rss);
                std::printf("\n");
            }
        }
        // Medians are printed only when more than one run of the application succeeded.
        if (cpus.size() > 1) {
            std::printf(
                "  median of %zu runs: application CPU %s, %s frames/s, memory %s / %s / %s; mpv CPU %s; "
                "application / mpv %s\n",
                cpus.size(), qPrintable(figure(median(cpus))), qPrintable(figure(median(frames), 1)),
                qPrintable(figure(median(before), 1)), qPrintable(figure(median(playing), 1)),
                qPrintable(figure(median(after), 1)), qPrintable(figure(median(mpvCpus))),
                qPrintable(figure(median(ratios))));
        }
    }
    std::fflush(stdout);
    // Status 1 when any run of the application failed, even if the others succeeded.
    return failures ? 1 : 0;
}
