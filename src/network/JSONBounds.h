#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// QJsonDocument keeps each value of a document as an element, and each array and object as a block of
// the heap of its own: 16 MiB of nested empty arrays took about 1.2 GB to parse, where a project list of
// that size takes a few times its size. So the ceiling on a body's or a file's size does not bound the
// memory its parsing takes. One cheap pass over the bytes, before the parser sees them, refuses text
// that no project list, cache file, release or update snapshot of its size could be:
//  - arrays and objects nested deeper than maximumDepth, or
//  - more values than one per bytesPerValue bytes (any text may hold minimumValues).
// A value is counted where it starts: an array, an object, a string, a number or a literal; an object
// member's key is no value, and the contents of strings (escapes included) are skipped. The pass does
// not check that the text is JSON: what it lets through, the parser still judges.
namespace JSONBounds {

inline constexpr int maximumDepth = 64;
inline constexpr qsizetype bytesPerValue = 4;
inline constexpr qsizetype minimumValues = 16;

// The bound that `json` exceeds, in a few English words for error details and logs; none when it
// keeps within both.
std::optional<QString> exceeded(QByteArrayView json);

} // namespace JSONBounds
