// Peak memory of decoding a body of the largest size the application accepts (16 MiB, the ceiling on the
// project list and on the cache file) through its decoders (decodeProjects, CachedProjects::fromJson):
// the densest texts of each kind that the bounds before parsing let through (network/JSONBounds.h), the
// text the bounds were made for, and a plain project list. The parent writes each text to a file; a child
// process reads it and decodes it, and the parent reads the child's peak resident size when it ends
// (wait4), so nothing in the decoding is measured from inside. Linux.
//   bench_json_memory
// Prints, per text, what the decoders made of it and the child's peak in MiB; the first row reads the
// text and decodes nothing, as the floor.
#include "BenchSupport.h"
#include "async/Failure.h"
#include "projects/CachedProjects.h"
#include "projects/Project.h"
#include "projects/ProjectCache.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr qsizetype size = ProjectCache::maximumFileSize;

// `unit` repeated inside one array, and blanks after it to `size` bytes: room for the array itself.
QByteArray arrayOf(const QByteArray &unit)
{
    const qsizetype count = (size - 64) / unit.size();
    QByteArray text = "[" + unit.repeated(count);
    while (text.endsWith(' ') || text.endsWith(','))
        text.chop(1);
    text += ']';
    return text + QByteArray(size - text.size(), ' ');
}

QByteArray blanks(int count)
{
    return QByteArray(count, ' ');
}

QByteArray projectList()
{
    // As many generated projects as fit.
    int count = 50000;
    QByteArray text = encodeProjects(Bench::generatedProjects(count));
    while (text.size() > size) {
        count -= int((text.size() - size) * count / text.size()) + 1;
        text = encodeProjects(Bench::generatedProjects(count));
    }
    return text;
}

struct Text {
    const char *name;
    QByteArray (*make)();
};

const QByteArray issueUnit = "[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]],";

const Text texts[] = {
    {"the text only", [] { return arrayOf(issueUnit); }},
    {"nested empty arrays, 20 deep", [] { return arrayOf(issueUnit); }},
    {"numbers, 4 bytes each", [] { return arrayOf("0," + blanks(2)); }},
    {"empty strings, 8 bytes each", [] { return arrayOf("\"\"," + blanks(5)); }},
    {"empty arrays, 32 bytes each", [] { return arrayOf("[]," + blanks(29)); }},
    {"empty objects, 32 bytes each", [] { return arrayOf("{}," + blanks(29)); }},
    {"arrays nested 63 deep, 32 bytes each",
     [] {
         return arrayOf(QByteArray("[" + blanks(15)).repeated(63) +
                        QByteArray(blanks(15) + "]").repeated(63) + ",");
     }},
    {"project list", projectList},
};

int child(const QString &name, const QString &file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray json = input.readAll();
    if (name == QLatin1String(texts[0].name)) {
        std::printf("%lld bytes, not decoded", (long long)json.size());
        return 0;
    }
    QString outcome;
    try {
        outcome = QStringLiteral("%1 projects").arg(decodeProjects(json).size());
    } catch (const DecodingError &error) {
        outcome = error.detail().left(60);
    }
    // The same text as the cache file's list.
    try {
        (void)CachedProjects::fromJson("{\"schemaVersion\":1,\"fetchedAt\":0,\"projects\":" + json + "}");
    } catch (const DecodingError &) {
    }
    std::printf("%lld bytes, %s", (long long)json.size(), qPrintable(outcome));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--child"))
        return child(arguments[2], arguments[3]);

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    std::printf("%-40s %10s  %s\n", "text", "peak MiB", "outcome");
    for (const Text &text : texts) {
        const QString path = folder.filePath(QStringLiteral("text.json"));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.make()) < 0)
                return 1;
        }
        int pipe[2];
        if (::pipe(pipe) != 0)
            return 1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe[0]);
        QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
        QByteArray flag = "--child";
        QByteArray name = text.name;
        QByteArray file = path.toLocal8Bit();
        char *childArguments[] = {program.data(), flag.data(), name.data(), file.data(), nullptr};
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, program.constData(), &actions, nullptr, childArguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        if (spawned != 0) {
            ::close(pipe[0]);
            return 1;
        }
        QByteArray output;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, n);
        ::close(pipe[0]);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::printf("%-40s %10.1f  %s\n", text.name, double(usage.ru_maxrss) / 1024.0,
                    ok ? output.constData() : "(the child failed)");
        std::fflush(stdout);
    }
    return 0;
}
