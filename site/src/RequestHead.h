#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

// The parts of a request head the site's gate needs, read from the raw bytes before the HTTP parser
// sees them. The reading is strict where the HTTP parser is lenient: whatever this reading and the
// parser could understand differently is refused instead of passed on.
struct RequestHead {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> host; // empty when the field came more than once
    std::optional<qint64> contentLength;
    bool lengthUnusable = false;   // several Content-Length fields, or one that is not all digits
    bool transferEncoding = false; // any Transfer-Encoding field
    // The request line is exactly "<method> SP <target> SP HTTP/1.0|1.1" and every field line is
    // "<name>:<value>", all lines ending in CR LF.
    bool wellFormed = false;
};

// Reads a request head: the bytes before the blank line that ends it (that line excluded). Never
// fails; a head that breaks the grammar comes back with wellFormed false and what could be read.
RequestHead parseRequestHead(QByteArrayView head);
