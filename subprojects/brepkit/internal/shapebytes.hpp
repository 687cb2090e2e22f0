#pragma once

// Open CASCADE's binary shape form (what BinTools::Write makes) read back into a shape.
//
// The kit's own reader builds the very shape that BinTools::Read builds from the bytes
// that this machine's Open CASCADE writes (format version 4, without triangulations): the
// same geometry objects from the same numbers, the same locations, orientations,
// tolerances and flags. It reads straight from the bytes, without a stream, an error
// handler or an index map, so that readers on several threads do not wait for one
// another. Bytes of a form it does not know (another version, triangulations, polygons,
// points on curves, offset geometry) go to BinTools::Read whole.

#include <TopoDS_Shape.hxx>

#include <string>
#include <string_view>
#include <variant>

namespace brepkit::Internal {

// What the kit's own reader made of the bytes.
struct ShapeBytesUnknown {}; // a form it does not read: BinTools::Read takes them
struct ShapeBytesDamaged {
    std::string what;
};
using ShapeBytesOutcome = std::variant<TopoDS_Shape, ShapeBytesUnknown, ShapeBytesDamaged>;

// The kit's own reader alone. It never throws; every count read from the bytes is checked
// against the bytes left before anything is allocated for it. `settled`, when given, is
// set where the reader saw the bytes are what BinTools::Write writes of the shape it made
// (every number held bit for bit, everything numbered and ordered as the writer does, no
// locations): writing the shape gives the bytes again. False says only that the reader
// cannot tell.
ShapeBytesOutcome readOwnShapeBytes(std::string_view bytes, bool *settled = nullptr);

// The shape the bytes hold: the kit's own reader, or BinTools::Read for a form it does not
// know. Throws Standard_Failure for damaged bytes. `fellBack`, when given, tells whether
// BinTools::Read read them; `settled` is as above (false where BinTools::Read read them).
TopoDS_Shape readShapeBytes(std::string_view bytes, bool *fellBack = nullptr, bool *settled = nullptr);

} // namespace brepkit::Internal
