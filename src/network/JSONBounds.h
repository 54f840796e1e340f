#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// QJsonDocument keeps each value of a document as an element, and each array and object that holds
// something as a block of the heap of its own: the application took 1.2 GiB to parse 16 MiB of nested
// empty arrays. So the ceiling on a body's or a file's size does not bound the memory its parsing takes.
// One cheap pass over the bytes, before the parser sees them, refuses text that no project list, cache
// file, release or update snapshot of its size could be:
//  - arrays and objects nested deeper than maximumDepth, or
//  - more values than one per bytesPerValue bytes, where an array or an object counts as
//    containerWeight values and a string as stringWeight (any text may hold minimumValues).
// The weights follow what each costs the parser (bench/bench_json_memory, 16 MiB of each): some 23 bytes
// of heap for a number or a literal, 40 for a string, 150 for an array that holds another. Counted
// alike, 16 MiB of arrays nested 63 deep took 680 MiB and of empty strings 210 MiB; weighted, the
// densest text of each kind that passes peaks below 150 MiB in a process that decodes it, about what a
// 15 MB project list takes (130 MiB).
// A value is counted where it starts: an array, an object, a string, a number or a literal; an object
// member's key is no value, and the contents of strings (escapes included) are skipped. The pass does
// not check that the text is JSON: what it lets through, the parser still judges.
namespace JSONBounds {

inline constexpr int maximumDepth = 64;
inline constexpr qsizetype bytesPerValue = 4;
inline constexpr qsizetype containerWeight = 8;
inline constexpr qsizetype stringWeight = 2;
inline constexpr qsizetype minimumValues = 1024;

// The bound that `json` exceeds, in a few English words for error details and logs; none when it
// keeps within both.
std::optional<QString> exceeded(QByteArrayView json);

} // namespace JSONBounds
