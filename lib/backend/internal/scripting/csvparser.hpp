#pragma once

// Tables in CSV text, as the script library imports them: rows separated by line ends
// (CR LF, CR or LF), fields separated by a one-byte separator. A field is either quoted
// (double quotes, "" for a quote inside; separators and line ends are kept) or unquoted
// (up to the next separator or line end). Blanks (space and tab, unless the separator
// is one of them) before and after a field are dropped; blanks inside an unquoted field
// stay. A quote that is never closed starts an unquoted field.

#include <QString>
#include <QVariantList>

#include <optional>

namespace zorv::backend {

// The rows as script values (an array of arrays of texts). Nothing when a quoted field is
// followed by anything but blanks, a separator or a line end. The separator must be an
// ASCII character.
[[nodiscard]] std::optional<QVariantList> parseCsvRows(const QString &input, char separator);

} // namespace zorv::backend
