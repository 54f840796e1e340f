#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>

// Runs duvazuda-site for a test: free ports on loopback, a private request log, the rate limit off
// unless the extra arguments set one (a later --rate-limit wins), and the process killed when the
// object goes away.
//
//     LoopbackSite site({"--status", "/projects=503"});
//     QVERIFY2(site.start(), qPrintable(site.errorString()));
//     QUrl projects = site.apiUrl("/projects");
class LoopbackSite {
public:
    explicit LoopbackSite(QStringList extraArguments = {},
                          QString contentDirectory = sampleContentDirectory());
    ~LoopbackSite();
    LoopbackSite(const LoopbackSite &) = delete;
    LoopbackSite &operator=(const LoopbackSite &) = delete;

    // Starts the process and waits, at most `timeout`, for its "listening" line.
    // False (with errorString()) when it exits, fails to start or says nothing in time.
    bool start(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool isRunning() const;
    QString errorString() const { return m_error; }

    QUrl apiOrigin() const { return m_apiOrigin; }         // http://127.0.0.1:<port>
    QUrl websiteOrigin() const { return m_websiteOrigin; } // http://localhost:<port>
    QUrl apiUrl(const QString &path) const;
    QUrl websiteUrl(const QString &path) const;

    // Every request logged so far, oldest first; one object per line of the log (time, origin,
    // client, method, path, headers with lower-case names, status, bytes, and delayMs/clientGone).
    QList<QJsonObject> requestLog() const;
    // The logged requests whose path is exactly `path`.
    QList<QJsonObject> requestsFor(const QString &path) const;
    QString logFilePath() const;

    QStringList arguments() const { return m_arguments; }

    // The sample content of the repository (site/content).
    static QString sampleContentDirectory();
    // The duvazuda-site executable this build made (empty when the site is not built).
    static QString executablePath();

private:
    QStringList m_arguments;
    QTemporaryDir m_logDirectory;
    QProcess m_process;
    QUrl m_apiOrigin;
    QUrl m_websiteOrigin;
    QString m_error;
};
