#pragma once

// GEO text to model and back.

#include "d2/geo/geomodel.hpp"

#include <iosfwd>
#include <memory>
#include <string_view>

namespace TnGeo {

// Reads one whole GEO text, from its first line to the line "#~EOF", strictly: the first
// line that deviates from the format throws TcReadException naming that line (for faults
// found only after a whole line was taken, the line after it). Lines may end with CR LF,
// CR or LF; numbers are read as the classic "C" locale reads them. Nothing but the
// exception is left behind by a failure.
[[nodiscard]] std::shared_ptr<TcGeoFile> readGeoFile(std::istream &stream);
// The same for a text in memory (readGeoFile reads its stream to the end into one); the
// text is read where it lies.
[[nodiscard]] std::shared_ptr<TcGeoFile> readGeoText(std::string_view text);

// Writes the model as GEO text: CR LF line ends, reals in fixed notation with nine
// decimals, the version in general notation, whatever the stream's locale; empty
// sections are left out, and the points of every part and subpart are renumbered from 1
// in the order of x, then y. In compact mode a part's last two block integers are left
// out when the first of them is 0. Afterwards the stream writes reals as fixed with nine
// decimals.
//
// A model that would not read back as itself is refused with a VNexception naming the
// field, before anything is written: a line break in a text, a blank in the date, '@' in
// a key/value key, an attribute value "|~", a real that is not finite, more attribute
// numbers on one element or bending than a reader takes. An element that names a point
// its part or subpart lacks throws std::out_of_range ("map::at"); the text before it has
// then been written.
void writeGeoFile(const TiGeoFile &model, std::ostream &stream, bool compact);

} // namespace TnGeo
