#pragma once

// The DXF import: the whole content of a file, as bytes in any encoding, to a layered
// drawing.

#include "vngeo/d2/layered.hpp"

#include <string>
#include <string_view>

namespace vngeo::d2 {

// Not recognised: no DXF text, no entity in its ENTITIES section, or a block without a
// name. Recognised with status 1: an entity or block reference could not be converted,
// a point of the drawing in millimetres lies beyond the reach of models (vnreach.hpp; the
// reason names the entity by its line and handle, and the coordinate), or no entity gave
// a path. Status 0: `layered` holds the drawing. Otherwise `reason`
// says why, and one warning line in the log says the same; only allocation failures
// escape.
[[nodiscard]] LayeredImport layeredFromDxf(const std::string &text);

// The same over bytes that the caller holds elsewhere, read where they lie.
[[nodiscard]] LayeredImport layeredFromDxf(std::string_view text);

// The same, but text that is no DXF at all (not `recognised`) gets no log line: for a
// caller that tries several formats and says itself which one the bytes were meant to be.
[[nodiscard]] LayeredImport tryLayeredFromDxf(std::string_view text);

// Whether layeredFromDxf takes the text for DXF (`recognised`), found without making the
// drawing and without a line in the log: for a caller that asks which format bytes are in,
// to which other bytes are no DXF drawing that failed.
[[nodiscard]] bool recognisesDxf(std::string_view text);

} // namespace vngeo::d2
