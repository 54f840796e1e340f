// The development website's request-head reader (parseRequestHead), which decides what reaches the
// HTTP parser: never a crash; a head read as well formed has exactly the request line
// "<method> <target> HTTP/1.0|1.1" with single blanks, lines ending only in CR LF, one field per
// line with a plain name; Host, Content-Length and Transfer-Encoding are read as the fields say.

#include "FuzzSupport.h"

#include "RequestHead.h"

#include <algorithm>

namespace {

// A token character: ASCII letters, digits or the listed punctuation; NUL is excluded before the
// punctuation lookup.
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != '\0' && QByteArrayView("!#$%&'*+-.^_`|~").contains(c));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const RequestHead head = parseRequestHead(input);
    // Lines are cut from the raw input, independently of the reader, so each CR before an LF stays
    // on its piece.
    const QList<QByteArray> lines = input.split('\n');

    qsizetype hostFields = 0;
    qsizetype lengthFields = 0;
    bool chunkedField = false;
    std::optional<QByteArray> firstHost;
    // Counts are taken in field order; firstHost keeps only the earliest Host value.
    for (const auto &[name, value] : head.headers) {
        const QByteArray lower = name.toLower();
        // The comparison adds 1 or 0.
        hostFields += lower == "host";
        if (lower == "host" && !firstHost)
            firstHost = value;
        lengthFields += lower == "content-length";
        chunkedField = chunkedField || lower == "transfer-encoding";
        fuzz::require(!value.startsWith(' ') && !value.endsWith(' '), "field values are trimmed", value);
    }
    // These checks hold even for a head that is not well formed.
    fuzz::require(head.transferEncoding == chunkedField, "Transfer-Encoding is seen whenever it is sent");
    fuzz::require(hostFields != 1 || head.host == firstHost, "one Host field is the host");
    // With two or more Host fields the host must be present but empty.
    fuzz::require(hostFields < 2 || (head.host && head.host->isEmpty()), "two Host fields name nothing");
    fuzz::require(hostFields > 0 || !head.host, "no Host field, no host");
    fuzz::require(lengthFields < 2 || head.lengthUnusable, "several lengths are unusable");
    fuzz::require(!head.contentLength || *head.contentLength >= 0, "a length is never negative");

    // Everything below applies only to a head the reader calls well formed.
    if (!head.wellFormed)
        return 0;
    // Every line ends in CR LF: no bare CR or LF anywhere.
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (input.at(i) == '\r')
            fuzz::require(i + 1 < input.size() && input.at(i + 1) == '\n', "no bare CR", input);
        if (input.at(i) == '\n')
            fuzz::require(i > 0 && input.at(i - 1) == '\r', "no bare LF", input);
    }
    QByteArray requestLine = lines.value(0);
    // Splitting on LF leaves the request line's CR, which is dropped before comparing.
    if (requestLine.endsWith('\r'))
        requestLine.chop(1);
    fuzz::require(requestLine == head.method + ' ' + head.target + " HTTP/1.1" ||
                      requestLine == head.method + ' ' + head.target + " HTTP/1.0",
                  "the request line is exactly method, target and version", requestLine);
    // Exactly two blanks rules out a blank inside the method or target, which the concatenation
    // above would miss.
    fuzz::require(requestLine.count(' ') == 2, "two blanks in the request line", requestLine);
    fuzz::require(!head.method.isEmpty() && std::all_of(head.method.begin(), head.method.end(), isTokenChar),
                  "the method is a token", head.method);
    // char is signed here, so bytes from 0x80 up are negative and fail the first test.
    fuzz::require(!head.target.isEmpty() && std::all_of(head.target.begin(), head.target.end(),
                                                        [](char c) { return c > 0x20 && c < 0x7f; }),
                  "the target is visible ASCII", head.target);
    // Every line after the request line must have become exactly one field.
    fuzz::require(head.headers.size() == lines.size() - 1, "one field per line after the request line");
    for (const auto &[name, value] : head.headers) {
        fuzz::require(!name.isEmpty() && std::all_of(name.begin(), name.end(), isTokenChar),
                      "a field name is a token", name);
        fuzz::require(!value.contains('\r') && !value.contains('\n') && !value.contains('\0'),
                      "no line break or NUL in a value", value);
    }
    // Checked only for a usable length; "007" passes through toLongLong as 7.
    if (head.contentLength && !head.lengthUnusable) {
        for (const auto &[name, value] : head.headers) {
            if (name.toLower() == "content-length")
                fuzz::require(value == QByteArray::number(*head.contentLength) ||
                                  value.toLongLong() == *head.contentLength,
                              "a usable length is the field's digits", value);
        }
    }
    return 0;
}
