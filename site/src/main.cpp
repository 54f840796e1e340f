// duvazuda-site: the development website of Velmora’s Duvazuda on loopback. See --help.

#include "SiteOptions.h"
#include "SiteServer.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

// A parse that yields no options carries the text and exit code to use instead: exit code 0 prints
// the text on stdout, any other code on stderr. A newline is added only when the text lacks one,
// so the output always ends a line without leaving a blank one.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("duvazuda-site"));

    const SiteOptionsParse parsed = parseSiteOptions(QCoreApplication::arguments());
    if (!parsed.options) {
        const QByteArray text =
            parsed.message.toUtf8() + (parsed.message.endsWith(QLatin1Char('\n')) ? "" : "\n");
        std::fputs(text.constData(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }

    SiteServer server(*parsed.options);
    // start() fails when either of its two ports cannot be bound, and then exits with 1.
    if (!server.start()) {
        std::fprintf(stderr, "duvazuda-site: %s\n", qPrintable(server.errorString()));
        return 1;
    }

    // One line that launchers wait for; nothing else is ever written to stdout.
    const QJsonObject listening{
        {QStringLiteral("event"), QStringLiteral("listening")},
        {QStringLiteral("apiOrigin"), server.apiOrigin().toString()},
        {QStringLiteral("websiteOrigin"), server.websiteOrigin().toString()},
        {QStringLiteral("content"), parsed.options->contentDirectory},
        {QStringLiteral("pid"), QCoreApplication::applicationPid()},
    };
    // Compact output keeps the whole object on one line, and the newline ends it; the flush is
    // needed because piped stdout is block-buffered, so a waiting launcher would otherwise not see
    // the line.
    const QByteArray line = QJsonDocument(listening).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);

    // The event loop serves requests until the application quits.
    return app.exec();
}
