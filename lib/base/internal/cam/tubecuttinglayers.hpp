#pragma once

// The layered cutting drawing of an unrolled tube. The outline of the developed tube
// surface has the tube axis along x and the circumference along y; the line along which
// the tube was cut open (the seam) lies twice in it, on the lowest and on the highest y.
// The drawing separates the seam lines from the real cuts, makes every cut that crosses
// the seam one closed contour and sorts everything into four layers:
//   0 "black" (number 0): open cutting contours, the tube ends;
//   1 "red"   (number 8): closed cutting contours, the cut-outs;
//   2 "cyan"  (number 4): the seam lines;
//   3 "blue"  (number 5): the tube outline lines, the edges of the bend zones.
// Pure functions of their arguments.

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/layered.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/vngeotypes.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace zorv::cam {
struct TwoDimRepresentation;
} // namespace zorv::cam

namespace zorv::cam::tubeCutting {

using vngeo::d2::Path;
using vngeo::d2::Segment;

// The layer positions of the drawing.
enum LayerDescriptor : std::uint32_t { outerContourLayer = 0, innerContourLayer = 1, seamLayer = 2, outlineLayer = 3 };

// Nothing unless the representation holds exactly one flat part whose outline has both
// seam lines and cuts.
[[nodiscard]] std::optional<vngeo::d2::Layered> cuttingLayers(const TwoDimRepresentation &representation);

// Consecutive segments that meet, as paths; the last path is not joined to the first.
[[nodiscard]] std::vector<Path> chainSegments(const std::vector<Segment> &segments);
// Lines on one border wherever a stretch of the seam is present on the other border only.
[[nodiscard]] std::vector<Segment> seamGapFillers(const std::vector<Path> &seamPaths, const vngeo::Box2d &box);
// Each segment joined to an end of the first path it touches; one that touches none
// becomes a path of its own.
[[nodiscard]] std::vector<Path> attachSegmentsToPaths(std::vector<Path> paths, const std::vector<Segment> &segments);
// Paths whose ends meet joined into one, repeatedly.
[[nodiscard]] std::vector<Path> mergeTouchingPaths(std::vector<Path> paths);
// The two open pieces of each cut across the seam (one on each border, each with both
// ends on its border) joined into one closed contour across the upper border. A piece
// without such a partner stays as it is.
[[nodiscard]] std::vector<Path> joinNotchesAcrossSeam(std::vector<Path> paths, const vngeo::Box2d &box);
// A horizontal line at each distinct lowest and highest y of the bend zones, reaching 20
// beyond the box on both sides.
[[nodiscard]] std::vector<Segment> tubeOutlineLines(const std::vector<std::vector<vngeo::d2::InnerOuterPolygon>> &bendZones,
                                                    const vngeo::Box2d &box);

[[nodiscard]] bool segmentTouchesPath(const Segment &segment, const Path &path);
[[nodiscard]] bool pathsTouch(const Path &first, const Path &second);
// The candidate's ends, mirrored onto the other border, are the notch's ends (in either
// orientation).
[[nodiscard]] bool isMirroredPath(const Path &candidate, const vngeo::Box2d &box, const Path &notch);

} // namespace zorv::cam::tubeCutting
