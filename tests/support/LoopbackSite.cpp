/*
 * Runs the site executable as a child process for tests. The constructor builds its arguments,
 * passing 0 for both ports, 0 for the rate limit, a request log file inside a temporary directory,
 * and --quiet. start launches the process and reads JSON lines from its standard output until a
 * "listening" event gives the API and website origins. apiUrl and websiteUrl build URLs on those
 * origins. requestLog and requestsFor read the JSON-lines log the process writes, and the
 * destructor kills a process that is still running.
 */
#include "LoopbackSite.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <algorithm>

LoopbackSite::LoopbackSite(QStringList extraArguments, QString contentDirectory)
{
    m_arguments = {QStringLiteral("--content"),    contentDirectory,
                   QStringLiteral("--api-port"),   QStringLiteral("0"),
                   QStringLiteral("--site-port"),  QStringLiteral("0"),
                   QStringLiteral("--rate-limit"), QStringLiteral("0"),
                   QStringLiteral("--log"),        logFilePath(),
                   QStringLiteral("--quiet")};
    // Extra arguments come after the defaults.
    m_arguments += extraArguments;
    m_process.setProgram(executablePath());
    m_process.setArguments(m_arguments);
    // Separate channels keep standard error out of the lines parsed in start. Standard error is
    // read only for the exit message.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

LoopbackSite::~LoopbackSite()
{
    // Waits up to 5000 ms after the kill, so the process does not outlive the object.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString LoopbackSite::sampleContentDirectory()
{
    // The path is joined at compile time from the source directory macro.
    return QStringLiteral(DUVAZUDA_SOURCE_DIR "/site/content");
}

QString LoopbackSite::executablePath()
{
    return QStringLiteral(DUVAZUDA_SITE_EXECUTABLE);
}

QString LoopbackSite::logFilePath() const
{
    return m_logDirectory.filePath(QStringLiteral("requests.jsonl"));
}

bool LoopbackSite::start(std::chrono::milliseconds timeout)
{
    // An empty executable path is treated as a build without the site.
    if (executablePath().isEmpty()) {
        m_error = QStringLiteral("duvazuda-site is not part of this build (DUVAZUDA_BUILD_SITE is off)");
        return false;
    }
    if (!m_logDirectory.isValid()) {
        m_error =
            QStringLiteral("No temporary folder for the request log: %1").arg(m_logDirectory.errorString());
        return false;
    }

    // timeout is spent once on waiting for the process to start and again on the deadline created
    // afterwards. The total wait can therefore approach twice timeout.
    m_process.start();
    if (!m_process.waitForStarted(int(timeout.count()))) {
        m_error = QStringLiteral("duvazuda-site did not start: %1").arg(m_process.errorString());
        return false;
    }

    const QDeadlineTimer deadline(timeout);
    while (true) {
        // Lines that are not JSON, or that are not the "listening" event, are skipped. The first
        // listening event decides the result: true if both origins are valid URLs, false
        // otherwise.
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            if (event.value(QStringLiteral("event")).toString() != QLatin1String("listening"))
                continue;
            m_apiOrigin = QUrl(event.value(QStringLiteral("apiOrigin")).toString());
            m_websiteOrigin = QUrl(event.value(QStringLiteral("websiteOrigin")).toString());
            if (m_apiOrigin.isValid() && m_websiteOrigin.isValid())
                return true;
            m_error =
                QStringLiteral("duvazuda-site announced unusable origins: %1").arg(QString::fromUtf8(line));
            return false;
        }
        // Returns as soon as output arrives, or false when the process ends or time runs out.
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired() ||
            !m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            // Output can arrive together with an exit or a timeout. Any complete lines left are
            // parsed before giving up.
            if (m_process.canReadLine())
                continue;
            break;
        }
    }

    // The message reports either the exit code and standard error, or a plain timeout.
    m_error = m_process.state() == QProcess::NotRunning
                  ? QStringLiteral("duvazuda-site exited (code %1): %2")
                        .arg(m_process.exitCode())
                        .arg(QString::fromUtf8(m_process.readAllStandardError()).trimmed())
                  : QStringLiteral("duvazuda-site did not announce its origins in time");
    // On a timeout the process is still running, so it is killed before returning false.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    return false;
}

bool LoopbackSite::isRunning() const
{
    // Only Running counts; a process that is still Starting does not.
    return m_process.state() == QProcess::Running;
}

QUrl LoopbackSite::apiUrl(const QString &path) const
{
    QUrl url = m_apiOrigin;
    // setPath replaces whatever path the origin had, and keeps its scheme, host and port.
    url.setPath(path);
    return url;
}

QUrl LoopbackSite::websiteUrl(const QString &path) const
{
    QUrl url = m_websiteOrigin;
    url.setPath(path);
    return url;
}

QList<QJsonObject> LoopbackSite::requestLog() const
{
    QList<QJsonObject> entries;
    QFile file(logFilePath());
    // A missing or unreadable log gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // A last line without a newline is treated as partial and ends the read. Lines that are
        // not JSON objects are skipped.
        if (!line.endsWith('\n'))
            break; // still being written
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            entries.append(document.object());
    }
    return entries;
}

QList<QJsonObject> LoopbackSite::requestsFor(const QString &path) const
{
    QList<QJsonObject> matching;
    // Rereads the whole log on every call and matches the path exactly.
    for (const QJsonObject &entry : requestLog()) {
        if (entry.value(QStringLiteral("path")).toString() == path)
            matching.append(entry);
    }
    return matching;
}
