/*
 * Writes a version as dotted text (1, 2, 3 gives "1.2.3"); the QString form converts the
 * std::string one.
 */
#include "zorvbackend/programversion.hpp"

#include <fmt/format.h>

namespace zorv {

QString ProgramVersion::toQString() const
{
    return QString::fromStdString(toString());
}

std::string ProgramVersion::toString() const
{
    return fmt::format("{}.{}.{}", major, minor, patch);
}

} // namespace zorv
