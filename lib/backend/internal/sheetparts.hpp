#pragma once

// The parts cut from a sheet as the script library's sheet hooks weigh them, read from each
// part's node: the contour its sheet nests and the largest contour area by which the
// nesting orders the parts, its fixed rotations and sheet selection (its user data), and
// the box of its flat part that tells whether it fits a sheet. The flat part's polygons
// keep their areas and boxes once measured, so a sheet's parts are weighed again at each
// change of one of them for little more than a look at each node.

#include "zorvbase/data/userdata.hpp"
#include "zorvbase/graph/documentgraph.hpp"

#include "vngeo/vngeotypes.hpp"

#include <QStringList>

#include <optional>
#include <vector>

namespace vngeo::d2 {
struct InnerOuterPolygon;
} // namespace vngeo::d2

namespace zorv::cam {
struct TwoDimRepresentation;
} // namespace zorv::cam

namespace zorv::backend {

// The sheet-cutting targets of a vertex (the parts cut from a sheet), in target order.
[[nodiscard]] std::vector<vngraph::Vertex> sheetCuttingTargets(const DocumentGraph &graph, vngraph::Vertex vertex);

// The flat part's contour that the sheet nests: the first of the largest. Null for a part
// without a flat part (no representation, a nesting, no contour).
[[nodiscard]] const vngeo::d2::InnerOuterPolygon *nestedContour(const GraphNode &part);

// The largest of the contour areas of a part's flat part, NaN when one of them is NaN (as
// the script's Math.max); none without a flat part.
[[nodiscard]] std::optional<double> largestContourArea(const GraphNode &part);

// The box of the outer contours of a flat part; the empty box (its lower corner above its
// upper one) without a contour.
[[nodiscard]] vngeo::Box2d outerContoursBox(const cam::TwoDimRepresentation &representation);

// The width and height of the box of a part's flat part, for the test whether it fits a
// sheet; none without a flat part or without a contour.
[[nodiscard]] std::optional<std::pair<double, double>> flatPartSize(const GraphNode &part);

// The "fixedRotations" of a part's user data as the script reads them: the finite numbers
// of the list, in its order; none without a list.
[[nodiscard]] std::vector<double> fixedRotationsOf(const UserData &data);

// The "sheetFilterSheetIds" of a part's user data as the script reads them: the texts of
// the list, in its order; none (any sheet) without a list.
[[nodiscard]] QStringList sheetSelectionOf(const UserData &data);

} // namespace zorv::backend
