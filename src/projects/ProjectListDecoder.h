#pragma once

#include "projects/Project.h"

#include <QByteArrayView>
#include <QList>

#include <optional>

// Decodes the project list (and the cache file's envelope around it) in one pass over the UTF-8
// bytes, building each project straight from the text without a JSON document in between.
//
// It only takes the plain road: strictly well-formed JSON (RFC 8259) in which every project
// decodes. On anything else it gives none and the caller decodes the thorough way, through
// QJsonDocument, which then gives the result or the error. That covers every error (syntax, a
// missing key, a null or a value of the wrong type, an id that is not a UUID) and every input it
// cannot be sure to read exactly as QJsonDocument does: a byte order mark, a duplicated key that a
// record reads, an escaped lone surrogate, a noncharacter, a number beyond the plain range of a
// double, nesting deeper than 256 levels. What it does return equals the thorough result.
namespace ProjectListDecoder {

// A JSON array of project objects, in order.
std::optional<QList<Project>> decodeList(QByteArrayView json);

// The cache file's object: the two numbers as JSON holds them (judging them is the caller's
// part) and the list. Keys other than the three are skipped.
struct Envelope {
    double schemaVersion = 0;
    QList<Project> projects;
    double fetchedAt = 0;
};
std::optional<Envelope> decodeEnvelope(QByteArrayView json);

} // namespace ProjectListDecoder
