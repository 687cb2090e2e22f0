#pragma once

// The bend graph of a sheet-metal part: one vertex per flange, one edge per bend.
//
// A flange carries its flat outline and the outlines of the pockets and countersinkings
// on it, in the flange's own 2-D frame (x and y of the face-use frame of its first face
// use). A bend carries its radius, signed angle, flat bend zone in the bend's own frame
// (x across the bend as arc length from the lhs flange's bend line, y along the bend
// line) and the frames that place that zone on its two flanges. Vertices are 0 ... n-1
// in the order added, out-edges and edges keep insertion order.
//
// A bend graph is filled by one builder and then shared as
// std::shared_ptr<const BendGraph>; it is never changed afterwards. A copy shares the two
// vertex maps of its graph property with the original. Stored form: bendgrapharchive.hpp.

#include "vngeo3d/d2/area.hpp"
#include "vngeo/d2/segment.hpp"
#include "vngeo/vngeotypes.hpp"
#include "vnstd/vnstdvector.hpp"

#include <boost/graph/adjacency_list.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace vncad {

class Part;

// The outline of a pocket or countersinking on the flange it lies on.
struct ProjectedFeature
{
    // Index into the part's feature list.
    std::int32_t featureIndex = 0;
    // The segments of every loop of the feature in sequence, in the flange's frame.
    vnstd::vector<vngeo::d2::Segment> segments;

    static constexpr std::uint32_t classVersion = 0;
};

namespace bendgraph {

using Vertex = std::size_t;
inline constexpr Vertex nullVertex = std::numeric_limits<Vertex>::max();

// The records copy their areas on assignment too (the graph copies its properties by
// assignment); an Area itself only copies by construction.
struct VertexData
{
    vngeo::d2::Area area;
    std::vector<ProjectedFeature> projectedFeatures;

    VertexData() = default;
    VertexData(const VertexData &) = default;
    VertexData(VertexData &&) noexcept = default;
    VertexData &operator=(const VertexData &other);
    VertexData &operator=(VertexData &&) noexcept = default;
    ~VertexData() = default;

    static constexpr std::uint32_t classVersion = 0;
};

struct BendDataStandard
{
    // r + t for a non-negative angle, -r otherwise, r being the signed radius of the
    // unfolded surface and t the thickness: positive either way. innerRadius() recovers r.
    double outerRadius = 0;
    // Signed angle between the normals of the two sides, negative when the rhs origin
    // lies behind the lhs normal.
    double angle = 0;
    // The bend zone in the bend's own frame.
    vngeo::d2::Area area;
    // Added to the zone's arc length to give its width in the flat pattern.
    double flatWidthCorrection = 0;

    BendDataStandard() = default;
    BendDataStandard(double outerRadius, double angle, vngeo::d2::Area area, double flatWidthCorrection);
    BendDataStandard(const BendDataStandard &) = default;
    BendDataStandard(BendDataStandard &&) noexcept = default;
    BendDataStandard &operator=(const BendDataStandard &other);
    BendDataStandard &operator=(BendDataStandard &&) noexcept = default;
    ~BendDataStandard() = default;

    // The radius of the unfolded surface at the bend.
    [[nodiscard]] double unfoldedRadius(double thickness) const { return angle > 0 ? outerRadius - thickness : outerRadius; }

    static constexpr std::uint32_t classVersion = 0;
};

// One side of a bend: its flange and the bend's frame expressed in that flange's frame.
struct VertexBendData
{
    Vertex vertex = nullVertex;
    vngeo::CoordinateSystem<double, 2> coordinateSystem;

    static constexpr std::uint32_t classVersion = 0;
};

struct Bend
{
    // A variant of one alternative, so that other kinds of bends can be added later; it
    // can be valueless after a failed assignment.
    std::variant<BendDataStandard> data;
    // On the edge's source and on its target.
    VertexBendData lhs;
    VertexBendData rhs;

    static constexpr std::uint32_t classVersion = 0;
};

using VertexMap = std::map<Vertex, Vertex>;
using VerticesMap = std::map<Vertex, vnstd::vector<Vertex>>;

struct BendGraphData
{
    std::shared_ptr<const Part> part;
    // Flange -> the surface-graph vertices that form it.
    std::shared_ptr<VerticesMap> surfaceVerticesOfVertex;
    // Surface-graph vertex -> its flange.
    std::shared_ptr<VertexMap> vertexOfSurfaceVertex;
    // The 3-D frame of surface vertex 0: it carries the flat pattern back into 3-D when
    // that vertex is flange 0.
    vngeo::CoordinateSystem<double, 3> coordinateSystem;

    // Version 0 had no coordinateSystem.
    static constexpr std::uint32_t classVersion = 1;
};

using BendGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, VertexData, Bend, BendGraphData,
                                       boost::listS>;
using Edge = BendGraph::edge_descriptor;

// The graph of older documents: a flange is a bare area.
using LegacyBendGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, vngeo::d2::Area, Bend,
                                             BendGraphData, boost::listS>;

namespace detail {
// Leaves bend data valueless, as a stored legacy bend's may be.
void makeValueless(std::variant<BendDataStandard> &data);
} // namespace detail

// The legacy graph moved into the current form, flange indices kept; the legacy graph
// is left emptied. The second form copies, for a legacy graph that stays in use.
[[nodiscard]] BendGraph convertBendGraph(LegacyBendGraph &&legacy);
[[nodiscard]] BendGraph convertBendGraph(const LegacyBendGraph &legacy);

} // namespace bendgraph
} // namespace vncad
