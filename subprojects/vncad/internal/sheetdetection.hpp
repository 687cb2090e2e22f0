#pragma once

// Finding the sheet of constant thickness in a solid: the thickness, the two sheet
// surfaces, the flanges and bends of both sides. The B-rep must be owned by a shared
// pointer. Everything runs on the calling thread; any number of threads may run
// detections on one B-rep at the same time.

#include "vncad/part.hpp"
#include "vncad/sheet.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vncad {

// Every sheet the solid holds, largest sheet surface first. `mergeFlanges`: rework the
// surface graphs by merging split flanges (else by resolving their cycles). Exceptions of
// the stages pass through.
[[nodiscard]] std::vector<Sheet> detectSheets(const vngeo::d3::Brep &brep, bool mergeFlanges);
// The largest sheet when its surfaces are connected; nothing otherwise. A failure inside
// the detection is logged and gives nothing; its message goes to `failure` where given.
[[nodiscard]] std::optional<Sheet> detectSheet(const vngeo::d3::Brep &brep, bool mergeFlanges,
                                               std::string *failure = nullptr);
// The part grown from the sheet around one selected face: its features hold the sheet
// when both sides match, none otherwise. vncad::Exception for a face no shell holds,
// a surface body, a face without an opposite face, or a solid of several bodies.
[[nodiscard]] std::shared_ptr<Part> detectSheetFromFace(const vngeo::d3::Brep &brep, vngeo::d3::FaceDescriptor face,
                                                        bool mergeFlanges);

} // namespace vncad
