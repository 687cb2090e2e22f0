#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The members of a request body's JSON object as variants, read in one pass over the text:
// strings as texts, numbers as int where they are whole and within 32 bits (Qt reads whole
// numbers, 3.0 and -0.0 among them, as 64-bit integers, and the script engine takes those
// as 32-bit ones where they fit) and as double otherwise, true and false as bool, null
// as an invalid variant (which a script receives as undefined, as it did Qt's null),
// arrays as lists and objects as maps (the last of two members of the same key counts).
// What Qt's JSON reader followed by its conversion to variants makes of the same text,
// except for the nulls and for numbers, which come the way the script engine takes them.
//
// Only plain JSON is read here: a text this reader does not take (not an object, not JSON,
// or what Qt's reader takes in its own way: a byte order mark, control characters or
// unknown escapes in strings, an escaped surrogate of no pair, numbers beyond the range of
// a double or below its normal ones, a number of more than 64 characters, nesting deeper
// than 512 levels) gives nothing, and the caller reads it with Qt's reader, which decides.
[[nodiscard]] std::optional<QVariantMap> plainJsonObject(const QString &text);
