#include "network/JSONBounds.h"

#include <algorithm>
#include <cstdint>

namespace JSONBounds {

namespace {

constexpr bool endsToken(char c)
{
    switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case ',':
    case ':':
    case '[':
    case ']':
    case '{':
    case '}':
    case '"':
        return true;
    default:
        return false;
    }
}

static_assert(maximumDepth <= 64, "one bit per open level");

} // namespace

std::optional<QString> exceeded(QByteArrayView json)
{
    const qsizetype allowedValues = std::max(json.size() / bytesPerValue, minimumValues);
    qsizetype values = 0;
    int depth = 0;
    // Bit n is set when the container open at depth n + 1 is an object.
    std::uint64_t objects = 0;
    // Whether a string here would be an object member's key.
    bool atKey = false;

    const char *at = json.data();
    const char *const end = at + json.size();
    while (at < end) {
        const char c = *at++;
        switch (c) {
        case '[':
        case '{':
            if (++depth > maximumDepth)
                return QStringLiteral("arrays and objects nested deeper than %1 levels").arg(maximumDepth);
            if (c == '{')
                objects |= std::uint64_t(1) << (depth - 1);
            else
                objects &= ~(std::uint64_t(1) << (depth - 1));
            atKey = c == '{';
            values += containerWeight;
            break;
        case ']':
        case '}':
            depth = std::max(depth - 1, 0);
            atKey = false;
            break;
        case ',':
            atKey = depth > 0 && (objects >> (depth - 1) & 1) != 0;
            break;
        case ':':
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            break;
        case '"':
            // To the closing quote; a backslash escapes the byte after it.
            while (at < end && *at != '"')
                at += *at == '\\' && end - at > 1 ? 2 : 1;
            if (at < end)
                ++at;
            if (!atKey)
                values += stringWeight;
            atKey = false;
            break;
        default:
            // A number or a literal (or something the parser refuses): one value.
            while (at < end && !endsToken(*at))
                ++at;
            ++values;
            break;
        }
        if (values > allowedValues)
            return QStringLiteral("more than one value per %1 bytes").arg(bytesPerValue);
    }
    return std::nullopt;
}

} // namespace JSONBounds
