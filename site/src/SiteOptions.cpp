/*
 * Turns the command line into SiteOptions. QCommandLineParser reads the fixed options plus one
 * option for each entry of faultSwitches. Each value is then checked against its range and stored,
 * and the first bad value returns a SiteOptionsParse with no options, a message and exit code 2.
 * Counts go through parseCount, which takes only plain non-negative decimals up to a maximum given
 * per option. A fault switch value is split into a path and an argument and merged into
 * options.faults under that path, so several switches on one path build up a single PathFault.
 */
#include "SiteOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <limits>

namespace {

// Upper bound for the byte counts of --truncate, --oversize and --oversize-chunked.
constexpr qint64 largestGeneratedBody = qint64(1) << 30; // 1 GiB

// One row of the table below. Its name serves both as the long option name and, read back through
// option.names(), as the key that picks the branch in the value loop.
struct FaultSwitch {
    const char *name;
    const char *valueName;
    const char *description;
};

// Every fault switch takes "<path>=<value>" and may be given many times.
const FaultSwitch faultSwitches[] = {
    {"status", "path=code",
     "Answer <path> with this HTTP status (200-599). Unless --body is also given, "
     "any status but 200 comes with a short text/plain body."},
    {"retry-after", "path=value",
     "Add \"Retry-After: <value>\" to the answer for <path>; <value> is sent as given "
     "(seconds such as 120, or an HTTP date such as \"Wed, 21 Oct 2026 07:28:00 GMT\")."},
    {"delay", "path=ms", "Wait <ms> milliseconds before answering <path>."},
    {"truncate", "path=bytes",
     "Announce the full Content-Length for <path>, send only the first <bytes> bytes of the body, "
     "then close the connection."},
    {"oversize", "path=bytes",
     "Answer <path> with a body of exactly <bytes> bytes (the normal body repeated) and its Content-Length."},
    {"oversize-chunked", "path=bytes",
     "Like --oversize, but with chunked transfer encoding and no Content-Length."},
    {"media-type", "path=type",
     "Send this Content-Type for <path> (for example text/html); an empty type sends no Content-Type."},
    {"body", "path=file",
     "Answer <path> with the bytes of <file> (status 200 unless --status says otherwise)."},
    {"redirect", "path=location",
     "Answer <path> with 302 Found and \"Location: <location>\" (a path such as /videos/Tessera.mp4 or a "
     "full address); {{apiOrigin}} and {{websiteOrigin}} in <location> are replaced by the running origins. "
     "With --status 301, 303, 307 or 308 for the same path that status is sent instead. Redirect two paths "
     "to each other (or one to itself) for a loop."},
    {"drip", "path=ms",
     "Send the body of <path> one byte every <ms> milliseconds (1-60000), so that the connection never goes "
     "quiet for long but the whole body takes very long."},
    {"content-encoding", "path=mode",
     "Send the body of <path> gzip-compressed with \"Content-Encoding: gzip\", whatever the request asked "
     "for. <mode> gzip: the whole compressed stream with its length (combine with --truncate to cut it "
     "short); gzip-truncated: only the first half of the compressed stream, announced with that length, "
     "so the stream itself ends early."},
    {"framing", "path=mode",
     "Frame the body of <path> against the rules: none sends no Content-Length and ends the body by "
     "closing the connection (combine with --truncate to close early); letter sends the length with an "
     "\"x\" after it; conflicting sends two Content-Length fields, the body's length and twice that; "
     "repeated sends the body's length twice."},
    {"gzip-bomb", "path=bytes",
     "Answer <path> (status 200) with a small gzip stream that unpacks to <bytes> zero bytes, with "
     "\"Content-Encoding: gzip\" and the compressed length."},
};

// Returns the decimal in text when it lies between 0 and maximum. On top of what toLongLong
// refuses, blanks around the number and a leading "+" are refused: " 5", "+5", "-1" and "" all
// give none, while "65535" with maximum 65535 gives 65535.
std::optional<qint64> parseCount(const QString &text, qint64 maximum)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0 || value > maximum || text.trimmed() != text || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return value;
}

} // namespace

SiteOptionsParse parseSiteOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Development website of Velmora’s Duvazuda, on loopback only.\n"
        "Serves, from one content folder:\n"
        "  API origin     http://127.0.0.1:<api-port>   GET /projects (projects.json)\n"
        "  website origin http://localhost:<site-port>  GET / and /contact (pages/index.html, "
        "pages/contact.html),\n"
        "                 /videos/<name>.mp4 (videos/), /downloads/latest.json (downloads/latest.json),\n"
        "                 /downloads/latest-linux.json (downloads/latest-linux.json)\n"
        "In .json and .html files, {{apiOrigin}}, {{websiteOrigin}} and {{websiteHost}} are replaced\n"
        "by the running origins. Only GET and HEAD are answered; every answer closes the connection.\n"
        "On start one JSON line goes to stdout:\n"
        "  {\"event\":\"listening\",\"apiOrigin\":\"http://127.0.0.1:PORT\","
        "\"websiteOrigin\":\"http://localhost:PORT\",...}\n"
        "Only requests whose Host names the origin of the port they arrive on are answered (421\n"
        "Misdirected Request otherwise); a request body over 64 KiB, or of unknown length, is refused\n"
        "with 413 before it is read.\n"
        "Every request is logged as one JSON line (time, origin, client, method, path, headers with\n"
        "lower-case names, status, bytes of body sent, and delayMs / clientGone where they apply).\n"
        "Fault switches take <path>=<value>, match the decoded request path exactly (on either origin),\n"
        "may be repeated for other paths and combine on one path; a later switch of the same kind\n"
        "for the same path wins. The rate limit is checked before any fault switch."));
    parser.addHelpOption();

    // The default content folder is the DUVAZUDA_SITE_CONTENT_DIR macro, used both in the help
    // text and as the option's default value.
    const QCommandLineOption content(QStringLiteral("content"),
                                     QStringLiteral("Content folder to serve (default: %1).")
                                         .arg(QStringLiteral(DUVAZUDA_SITE_CONTENT_DIR)),
                                     QStringLiteral("dir"), QStringLiteral(DUVAZUDA_SITE_CONTENT_DIR));
    const QCommandLineOption address(
        QStringLiteral("address"),
        QStringLiteral("Loopback address both origins listen on (default 127.0.0.1). Any address that is "
                       "not a loopback address is refused."),
        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption apiPort(QStringLiteral("api-port"),
                                     QStringLiteral("Port of the API origin; 0 picks a free port (default)."),
                                     QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption sitePort(
        QStringLiteral("site-port"),
        QStringLiteral("Port of the website origin; 0 picks a free port (default)."), QStringLiteral("port"),
        QStringLiteral("0"));
    const QCommandLineOption rateLimit(
        QStringLiteral("rate-limit"),
        QStringLiteral(
            "API requests allowed per client address in any 60-second window; further ones get 429 "
            "with Retry-After in seconds. 0 turns the limit off (default 30)."),
        QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption log(
        QStringLiteral("log"),
        QStringLiteral("Append the request log (one JSON line per request) to <file>."),
        QStringLiteral("file"));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("Do not write the request log to stderr."));
    const QCommandLineOption idleTimeout(
        QStringLiteral("idle-timeout"),
        QStringLiteral(
            "Close a connection that has not sent a complete request within <ms> (default 10000)."),
        QStringLiteral("ms"), QStringLiteral("10000"));
    const QCommandLineOption answerTimeout(
        QStringLiteral("answer-timeout"),
        QStringLiteral("Close a connection whose answer has not been sent in full within <ms> (default "
                       "10000; a body sent with --drip gets its dripping time on top)."),
        QStringLiteral("ms"), QStringLiteral("10000"));
    parser.addOptions(
        {content, address, apiPort, sitePort, rateLimit, log, quiet, idleTimeout, answerTimeout});

    // Keeps the same option objects that were added to the parser, so the loop further down can
    // read each switch's values back through them; constLast is the copy just appended.
    QList<QCommandLineOption> faultOptions;
    for (const auto &fault : faultSwitches) {
        faultOptions.append(QCommandLineOption(QString::fromLatin1(fault.name),
                                               QString::fromUtf8(fault.description),
                                               QString::fromLatin1(fault.valueName)));
        parser.addOption(faultOptions.constLast());
    }

    SiteOptionsParse result;
    // Every failure leaves through here: the options are cleared, the exit code becomes 2 and a
    // copy of result is returned, so a failed parse never carries options.
    const auto fail = [&result](const QString &message) {
        result.options.reset();
        result.message = message;
        result.exitCode = 2;
        return result;
    };

    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // --help is checked before any value is validated, so it returns the help text with exit code
    // 0 even next to a bad --content or port.
    if (parser.isSet(QStringLiteral("help"))) {
        result.message = parser.helpText();
        return result;
    }
    // Positional words are refused rather than ignored, and the first one is named in the message.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().constFirst()));

    SiteOptions options;

    const QFileInfo contentInfo(parser.value(content));
    if (!contentInfo.isDir())
        return fail(QStringLiteral("Content folder not found: %1").arg(parser.value(content)));
    // Stores the canonical form, an absolute path with symbolic links and "." or ".." resolved, so
    // contentDirectory has one fixed spelling whatever form was given.
    options.contentDirectory = contentInfo.canonicalFilePath();

    if (!options.address.setAddress(parser.value(address)))
        return fail(QStringLiteral("Not an IP address: %1").arg(parser.value(address)));
    if (!options.address.isLoopback())
        return fail(QStringLiteral("Refusing to listen on %1: only loopback addresses are allowed.")
                        .arg(parser.value(address)));

    // Ports run from 0 to 65535; 0 is kept as given and asks for a free port.
    const auto port = [&](const QCommandLineOption &option) -> std::optional<quint16> {
        const auto value = parseCount(parser.value(option), std::numeric_limits<quint16>::max());
        if (!value)
            return std::nullopt;
        return quint16(*value);
    };
    const auto api = port(apiPort);
    const auto site = port(sitePort);
    if (!api || !site)
        return fail(QStringLiteral("Ports must be numbers from 0 to 65535."));
    // Both ports may be 0, since each 0 picks its own free port. Only an equal nonzero pair is
    // refused, e.g. 8080 and 8080.
    if (*api != 0 && *api == *site)
        return fail(QStringLiteral("The API and the website need two different ports."));
    options.apiPort = *api;
    options.sitePort = *site;

    // Up to one million per minute. A value of 0 passes through, and RateLimiter::admit then
    // admits every request.
    const auto limit = parseCount(parser.value(rateLimit), 1000000);
    if (!limit)
        return fail(QStringLiteral("--rate-limit needs a number of requests (0 turns it off)."));
    options.rateLimitPerMinute = int(*limit);

    // Both timeouts run from 1 ms to one hour (3 600 000 ms); 0 is refused here although
    // parseCount would accept it.
    const auto idle = parseCount(parser.value(idleTimeout), 3600 * 1000);
    if (!idle || *idle == 0)
        return fail(QStringLiteral("--idle-timeout needs a positive number of milliseconds."));
    options.idleTimeoutMs = int(*idle);

    const auto answer = parseCount(parser.value(answerTimeout), 3600 * 1000);
    if (!answer || *answer == 0)
        return fail(QStringLiteral("--answer-timeout needs a positive number of milliseconds."));
    options.answerTimeoutMs = int(*answer);

    // Without --log this stays empty, and RequestLog then opens no file and still counts as open.
    options.logFile = parser.value(log);
    options.logToStderr = !parser.isSet(quiet);

    // Goes through the switches in table order and, within one switch, in command-line order. For
    // the same path and kind, the later value therefore overwrites the earlier one in the shared
    // PathFault.
    for (const auto &option : faultOptions) {
        const QString name = option.names().constFirst();
        for (const QString &value : parser.values(option)) {
            // Splits at the first "=", so the argument may itself contain "=": "/a=/b?x=1" gives
            // path "/a" and argument "/b?x=1". Without any "=", left(-1) returns the whole value
            // and the equals check below refuses it.
            const qsizetype equals = value.indexOf(QLatin1Char('='));
            const QString path = value.left(equals);
            if (equals < 0 || !path.startsWith(QLatin1Char('/')))
                return fail(QStringLiteral("--%1 needs <path>=<value> with a path starting with \"/\": %2")
                                .arg(name, value));
            const QString argument = value.mid(equals + 1);
            // operator[] creates an empty PathFault on first use, even when the value then proves
            // unusable; a failed parse drops the whole options object anyway.
            PathFault &fault = options.faults[path];
            const auto badValue = [&] {
                return fail(QStringLiteral("--%1: unusable value \"%2\" for %3").arg(name, argument, path));
            };

            if (name == QLatin1String("status")) {
                const auto code = parseCount(argument, 599);
                // Codes below 200 are refused, so a status ranges from 200 to 599.
                if (!code || *code < 200)
                    return badValue();
                fault.status = int(*code);
            } else if (name == QLatin1String("retry-after")) {
                // Sent as given; only line breaks and other control characters are refused.
                for (const QChar c : argument) {
                    if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
                        return badValue();
                }
                // toLatin1 keeps every character here, because each one was just checked to be
                // printable ASCII.
                fault.retryAfter = argument.toLatin1();
            } else if (name == QLatin1String("delay")) {
                const auto ms = parseCount(argument, 10 * 60 * 1000);
                if (!ms)
                    return badValue();
                fault.delayMs = int(*ms);
            } else if (name == QLatin1String("truncate")) {
                // Zero bytes is allowed: the head still announces the full length and no body
                // bytes follow.
                const auto bytes = parseCount(argument, largestGeneratedBody);
                if (!bytes)
                    return badValue();
                fault.truncateTo = *bytes;
            } else if (name == QLatin1String("oversize") || name == QLatin1String("oversize-chunked")) {
                const auto bytes = parseCount(argument, largestGeneratedBody);
                if (!bytes)
                    return badValue();
                fault.oversizeBytes = *bytes;
                // Both switches write the same two fields, and the loop handles --oversize-chunked
                // after --oversize. When both name one path, the chunked one wins whatever their
                // order on the command line.
                fault.oversizeChunked = name == QLatin1String("oversize-chunked");
            } else if (name == QLatin1String("media-type")) {
                // Blanks are allowed here, as in "text/html; charset=utf-8", and an empty type is
                // kept; deliver then writes no Content-Type at all.
                for (const QChar c : argument) {
                    if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
                        return badValue();
                }
                fault.mediaType = argument.toLatin1();
            } else if (name == QLatin1String("redirect")) {
                for (const QChar c : argument) {
                    // Unlike --retry-after and --media-type, a blank (0x20) is refused too, so a
                    // location is one unbroken token; an empty one is refused just below.
                    if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
                        return badValue();
                }
                if (argument.isEmpty())
                    return badValue();
                fault.redirectTo = argument.toLatin1();
            } else if (name == QLatin1String("drip")) {
                const auto ms = parseCount(argument, 60 * 1000);
                // The drip interval must be from 1 to 60 000 ms; 0 is refused.
                if (!ms || *ms == 0)
                    return badValue();
                fault.dripMs = int(*ms);
            } else if (name == QLatin1String("content-encoding")) {
                if (argument == QLatin1String("gzip"))
                    fault.encoding = PathFault::Encoding::gzip;
                else if (argument == QLatin1String("gzip-truncated"))
                    fault.encoding = PathFault::Encoding::gzipTruncated;
                else
                    return badValue();
            } else if (name == QLatin1String("framing")) {
                if (argument == QLatin1String("none"))
                    fault.framing = PathFault::Framing::none;
                else if (argument == QLatin1String("letter"))
                    fault.framing = PathFault::Framing::lengthWithLetter;
                else if (argument == QLatin1String("conflicting"))
                    fault.framing = PathFault::Framing::conflictingLengths;
                else if (argument == QLatin1String("repeated"))
                    fault.framing = PathFault::Framing::repeatedLength;
                else
                    return badValue();
            } else if (name == QLatin1String("gzip-bomb")) {
                // Up to 4 GiB of zero bytes, four times the ceiling for the other byte counts.
                // gzip in SiteServer compresses such an input in pieces and keeps only the
                // compressed stream.
                const auto bytes = parseCount(argument, qint64(4) << 30);
                if (!bytes)
                    return badValue();
                fault.gzipBombBytes = *bytes;
            } else if (name == QLatin1String("body")) {
                // The file is checked now and stored as an absolute path, so a later read does not
                // depend on the working directory. applyFault reads it again on each request it
                // applies to.
                const QFileInfo file(argument);
                if (!file.isFile() || !file.isReadable())
                    return fail(QStringLiteral("--body: file not readable: %1").arg(argument));
                fault.bodyFile = file.absoluteFilePath();
            }
        }
    }

    result.options = options;
    return result;
}
