/*
 * Fetches the project list over HTTP and turns the reply into projects or a ProjectServiceError.
 * loadProjects sends the request projectsRequest builds and rechecks the stop token after each
 * wait, so a stop wins over any late result. It maps 429 to a rate-limit error dated by retryDate,
 * and other non-200 statuses and oversized bodies to errors. Decoding runs on one process-wide
 * executor. retryDate reads Retry-After as decimal seconds or as an HTTP date.
 */
#include "projects/VelmoraBackendService.h"
#include "network/TransportError.h"

#include "async/SerialExecutor.h"

#include "network/Endpoints.h"
#include "projects/ReferenceDate.h"

#include <unicode/udat.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>

#if defined(__APPLE__)
#include <xlocale.h>
#endif

namespace {

bool isDigit(char c)
{
    // Plain ASCII comparison with no locale, so bytes above 127 are never digits.
    return c >= '0' && c <= '9';
}

// [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?, nothing before or after.
bool isDecimalNumber(const QByteArray &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Counts integer and fraction digits together, so "5." and ".5" pass but "." or "+" alone
    // fail; nothing skips spaces.
    qsizetype digits = 0;
    while (i < n && isDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        qsizetype exponentDigits = 0;
        while (i < n && isDigit(text[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    // Leftover text rejects the whole value: "5 " stops with i at 1 of 2.
    return i == n;
}

// Decimal text to double, independent of the process locale. Overflow gives infinity.
double parseDecimal(const QByteArray &text)
{
    // Built once on first use. The C locale keeps '.' as the decimal point whatever LC_NUMERIC is.
    // Callers pass only text isDecimalNumber accepted, so strtod's hex, inf and nan forms never
    // arrive and no end pointer is needed.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text.constData(), nullptr, cLocale);
}

std::optional<QDateTime> parseHTTPDate(const QByteArray &value)
{
    // Header bytes as Latin-1: every byte stays one character, so nothing can sneak past the parse.
    const QString text = QString::fromLatin1(value);
    static constexpr char16_t pattern[] = u"EEE, dd MMM yyyy HH:mm:ss z";
    static constexpr char16_t zone[] = u"GMT";
    UErrorCode status = U_ZERO_ERROR;
    // The unique_ptr closes the formatter on every return, and the en_US_POSIX locale fixes
    // English day and month names.
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, "en_US_POSIX", zone, -1, pattern, -1, &status), &udat_close);
    if (U_FAILURE(status) || !format)
        return std::nullopt;
    // Strict mode rejects out-of-range fields instead of rolling them over.
    udat_setLenient(format.get(), false);
    int32_t position = 0;
    const UDate date = udat_parse(format.get(), reinterpret_cast<const UChar *>(text.utf16()),
                                  int32_t(text.size()), &position, &status);
    // udat_parse stops where the pattern ends, so a position short of the text length means
    // trailing bytes.
    if (U_FAILURE(status) || position != text.size() || !std::isfinite(date))
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromMSecsSinceEpoch(qint64(date), Qt::UTC);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

// The client is held by reference and must outlive the service.
VelmoraBackendService::VelmoraBackendService(QUrl baseURL, HTTPClient &client, Clock now)
    : m_baseURL(std::move(baseURL)), m_client(client), m_now(std::move(now))
{
}

HTTPRequest VelmoraBackendService::projectsRequest() const
{
    HTTPRequest request;
    request.url = Endpoints::projectsURL(m_baseURL);
    request.headers = {{"Accept", "application/json"}};
    request.timeout = requestTimeout;
    request.deadline = requestDeadline;
    request.maxBodySize = maxResponseSize;
    return request;
}

QCoro::Task<QList<Project>> VelmoraBackendService::loadProjects(std::stop_token token)
{
    async::throwIfStopped(token);
    // Nothing of `this` is used after the wait.
    const Clock now = m_now;
    HTTPResponse response;
    try {
        response = co_await m_client.data(projectsRequest(), token);
    } catch (const BodyTooLargeError &) {
        // A stop during the read outranks the size error, so the caller sees cancellation.
        async::throwIfStopped(token);
        throw ProjectServiceError::invalidResponse();
    }
    async::throwIfStopped(token);
    if (!response.statusCode)
        throw ProjectServiceError::invalidResponse();
    const int status = *response.statusCode;
    // A missing or unreadable Retry-After leaves the error without a date.
    if (status == 429)
        throw ProjectServiceError::rateLimited(retryDate(response.header("Retry-After"), now()));
    if (status != 200)
        throw ProjectServiceError::unexpectedStatus(status);
    // A list of thousands of projects takes tens of milliseconds to decode: that runs off the main thread.
    auto decode = [body = std::move(response.body)] { return decodeProjects(body); };
    QList<Project> projects = co_await decodingExecutor().run(decode, token);
    async::throwIfStopped(token);
    co_return projects;
}

async::SerialExecutor &VelmoraBackendService::decodingExecutor()
{
    // Lives until the process ends; its thread sleeps while there is nothing to decode.
    static auto *executor = new async::SerialExecutor(QStringLiteral("Project list decoding"));
    return *executor;
}

std::optional<QDateTime> VelmoraBackendService::retryDate(const std::optional<QByteArray> &value,
                                                          const QDateTime &now)
{
    if (!value)
        return std::nullopt;
    // Example: "90" with now at 12:00:00 gives 12:01:30. "-5" and "1e400" (infinite) pass this
    // check but fail the next one, then fall through to the date parse, which rejects them.
    if (isDecimalNumber(*value)) {
        const double seconds = parseDecimal(*value);
        if (std::isfinite(seconds) && seconds >= 0) {
            const QDateTime farthest = ReferenceDate::distantFuture();
            // Compared before adding, so a huge delay can neither overflow nor wrap around.
            if (seconds >= double(now.msecsTo(farthest)) / 1000.0)
                return farthest;
            return now.addMSecs(qint64(std::llround(seconds * 1000.0)));
        }
    }
    return parseHTTPDate(*value);
}
