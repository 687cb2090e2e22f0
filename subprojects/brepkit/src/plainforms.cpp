// The plain form of B-reps whose faces lie in z = 0 and are bounded by lines only, and
// the way between it and Open CASCADE's topology.

#include "brepkitinternal.hpp"
#include "plainrings.hpp"

#include "vnstd/vnmeasure.hpp"

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>

namespace brepkit::Internal {

// Holds one B-rep as an Open CASCADE shape, as flat lists of points and rings, or as both, and
// makes a missing form from the other when it is first asked for. Both accessors share one mutex,
// and each form has a flag set only after its value is written, so later readers take no lock.
// shapeOfPlain and plainOfShape convert between the forms, and the latter gives nothing when the
// shape does not fit the plain form. mappedPlain moves the plain form directly, without going
// through topology.
BrepForms::BrepForms(TopoDS_Shape shape)
    : shapeValue(std::move(shape))
{
    shapeMade.store(true, std::memory_order_release);
}

BrepForms::BrepForms(PlainRegion region)
    : plainValue(std::move(region))
{
    plainMade.store(true, std::memory_order_release);
}

// With both flags set neither conversion ever runs, so the caller must pass two forms of the same
// faces.
BrepForms::BrepForms(TopoDS_Shape shape, PlainRegion region)
    : shapeValue(std::move(shape))
    , plainValue(std::move(region))
{
    shapeMade.store(true, std::memory_order_release);
    plainMade.store(true, std::memory_order_release);
}

const TopoDS_Shape &BrepForms::shape()
{
    // The acquire load pairs with the release store below: a thread that sees the flag set also
    // sees the finished shape.
    if (!shapeMade.load(std::memory_order_acquire)) {
        const std::lock_guard lock(mutex);
        // Another thread may have made the shape while this one waited; under the mutex a relaxed
        // load is enough.
        if (!shapeMade.load(std::memory_order_relaxed)) {
            // The flag is unset only in an object built from a region, so there is a value to
            // dereference. If the conversion throws, the flag stays unset and the next call tries
            // again.
            shapeValue = shapeOfPlain(*plainValue);
            shapeMade.store(true, std::memory_order_release);
        }
    }
    return shapeValue;
}

// The flag says that the shape has been looked at, not that a plain form exists. A failed
// conversion is remembered as an empty value, so later calls return null without searching again.
const PlainRegion *BrepForms::plain()
{
    if (!plainMade.load(std::memory_order_acquire)) {
        const std::lock_guard lock(mutex);
        if (!plainMade.load(std::memory_order_relaxed)) {
            plainValue = plainOfShape(shapeValue);
            plainMade.store(true, std::memory_order_release);
        }
    }
    return plainValue ? &*plainValue : nullptr;
}

// Neither converts nor locks; null means either that no plain form exists or that nobody has asked
// plain() for it yet.
const PlainRegion *BrepForms::plainAtHand() const
{
    return plainMade.load(std::memory_order_acquire) && plainValue ? &*plainValue : nullptr;
}

namespace {

const Handle(Geom_Plane) &groundPlane()
{
    static const Handle(Geom_Plane) plane = new Geom_Plane(gp::XOY());
    return plane;
}

// The unit direction from p to q whose coordinates Open CASCADE's reader, which
// normalises what it reads, gives back unchanged.
gp_Dir settledDirection(const PlainPoint &p, const PlainPoint &q)
{
    // The constructor normalises, so p and q must differ: a zero vector has no direction.
    gp_Dir d(q.x - p.x, q.y - p.y, 0);
    // Normalising a unit vector again can still change its last bits, so this repeats until a
    // round changes nothing.
    for (int round = 0; round < 8; ++round) {
        const gp_Dir again(d.X(), d.Y(), d.Z());
        if (again.X() == d.X() && again.Y() == d.Y() && again.Z() == d.Z()) {
            return d;
        }
        d = again;
    }
    throw Standard_Failure("a line direction does not settle under normalisation");
}

} // namespace

// The end arrays nest: faceEnds counts rings and ringEnds counts points. A square with a
// triangular hole has seven points, ringEnds {4, 7} and faceEnds {2}.
TopoDS_Shape shapeOfPlain(const PlainRegion &region)
{
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    std::vector<TopoDS_Vertex> vertices;
    for (std::size_t f = 0; f < region.faceCount(); ++f) {
        TopoDS_Face face;
        builder.MakeFace(face, groundPlane(), modelTolerance);
        for (std::uint32_t r = region.faceBegin(f); r < region.faceEnds[f]; ++r) {
            const std::uint32_t begin = region.ringBegin(r);
            const std::uint32_t end = region.ringEnds[r];
            // The array is reused from ring to ring, but MakeVertex gives each slot a new vertex,
            // so edges already built keep theirs and rings that touch share none.
            vertices.resize(end - begin);
            for (std::uint32_t k = begin; k < end; ++k) {
                builder.MakeVertex(vertices[k - begin], gp_Pnt(region.points[k].x, region.points[k].y, 0),
                                   modelTolerance);
            }
            TopoDS_Wire wire;
            builder.MakeWire(wire);
            for (std::uint32_t k = begin; k < end; ++k) {
                // The last side runs back to the ring's first point: with begin 4 and end 7, k = 6
                // is followed by 4.
                const std::uint32_t next = k + 1 == end ? begin : k + 1;
                const PlainPoint &p = region.points[k];
                const PlainPoint &q = region.points[next];
                TopoDS_Edge edge;
                builder.MakeEdge(edge, new Geom_Line(gp_Pnt(p.x, p.y, 0), settledDirection(p, q)), modelTolerance);
                builder.Add(edge, vertices[k - begin].Oriented(TopAbs_FORWARD));
                builder.Add(edge, vertices[next - begin].Oriented(TopAbs_REVERSED));
                // The line starts at p with a unit direction, so its parameter is a length: from
                // (0, 0) to (3, 4) the range is 0 to 5.
                builder.Range(edge, 0, std::hypot(q.x - p.x, q.y - p.y));
                builder.Add(wire, edge);
            }
            wire.Closed(Standard_True);
            builder.Add(face, wire);
        }
        builder.Add(compound, face);
    }
    return compound;
}

std::optional<PlainRegion> plainOfShape(const TopoDS_Shape &shape)
{
    // A curve other than a line anywhere ends the look early.
    for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next()) {
        double u0 = 0, u1 = 0;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(TopoDS::Edge(e.Current()), u0, u1);
        if (curve.IsNull() || Handle(Geom_Line)::DownCast(basisOf(curve)).IsNull()) {
            return std::nullopt;
        }
    }
    PlainRegion region;
    for (const TopoDS_Face &found : facesOf(shape)) {
        TopLoc_Location location;
        const auto plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(found, location));
        if (plane.IsNull()) {
            return std::nullopt;
        }
        // The surface comes without the face's location, which must be applied before the plane is
        // compared with z = 0.
        const gp_Pln pln = plane->Pln().Transformed(location.Transformation());
        // The normal may point up or down. The bound still admits a tilt of about 1.4e-6 radians,
        // which is why each corner's z is tested again below.
        if (std::abs(std::abs(pln.Axis().Direction().Z()) - 1) > 1e-12 || std::abs(pln.Location().Z()) > modelTolerance) {
            return std::nullopt;
        }
        const TopoDS_Face face = facingUp(found);
        // The wires as the face runs over them (explored through the face, which composes
        // the orientations), the outer one first.
        const TopoDS_Wire outer = BRepTools::OuterWire(face);
        std::vector<TopoDS_Wire> wires;
        for (TopExp_Explorer e(face, TopAbs_WIRE); e.More(); e.Next()) {
            wires.push_back(TopoDS::Wire(e.Current()));
            if (wires.back().IsSame(outer)) {
                // Wires found as A, B, outer end up as outer, B, A: the outer one leads, but the
                // holes may change order.
                std::swap(wires.front(), wires.back());
            }
        }
        if (wires.empty() || !wires.front().IsSame(outer)) {
            return std::nullopt;
        }
        for (std::size_t w = 0; w < wires.size(); ++w) {
            const TopoDS_Wire &wire = wires[w];
            const std::size_t begin = region.points.size();
            TopoDS_Vertex first, last;
            for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) {
                const TopoDS_Edge &edge = TopoDS::Edge(e.Current());
                TopLoc_Location edgeLocation;
                double u0 = 0, u1 = 0;
                const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, edgeLocation, u0, u1);
                if (curve.IsNull() || !edgeLocation.IsIdentity() || BRep_Tool::Degenerated(edge) ||
                    Handle(Geom_Line)::DownCast(basisOf(curve)).IsNull()) {
                    return std::nullopt;
                }
                // Standard_True makes the ends follow the edge's orientation, so a reversed edge
                // gives them in the direction of the walk.
                const TopoDS_Vertex start = TopExp::FirstVertex(edge, Standard_True);
                const TopoDS_Vertex end = TopExp::LastVertex(edge, Standard_True);
                // IsSame asks for the same vertex, not the same place: edges that meet in two
                // coincident vertices are refused.
                if (start.IsNull() || end.IsNull() || (!last.IsNull() && !last.IsSame(start))) {
                    return std::nullopt; // the edges are not stored in the order of the loop
                }
                if (first.IsNull()) {
                    first = start;
                }
                last = end;
                region.tolerance = std::max({region.tolerance, BRep_Tool::Tolerance(edge), BRep_Tool::Tolerance(start)});
                const gp_Pnt p = BRep_Tool::Pnt(start);
                if (std::abs(p.Z()) > modelTolerance) {
                    return std::nullopt;
                }
                const PlainPoint point{p.X(), p.Y()};
                // A side of no length would leave settledDirection without a direction on the way
                // back to a shape.
                if (region.points.size() > begin && region.points.back() == point) {
                    return std::nullopt;
                }
                region.points.push_back(point);
            }
            if (last.IsNull() || !last.IsSame(first) || region.points.size() - begin < 3 ||
                region.points.back() == region.points[begin]) {
                return std::nullopt;
            }
            // The region lies on the left of each loop: the outer one turns
            // counter-clockwise, the holes clockwise.
            double twice = 0;
            const vnmeasure::Origin2 origin{region.points[begin].x, region.points[begin].y};
            // The first and the closing side pass through the origin chosen here and add no area,
            // so they are skipped: of four sides only k = 1 and 2 count.
            for (std::size_t k = begin + 1; k + 1 < region.points.size(); ++k) {
                const PlainPoint &a = region.points[k];
                const PlainPoint &b = region.points[k + 1];
                twice += origin.chord(a.x, a.y, b.x, b.y);
            }
            // Written as negations so that a NaN is refused along with a zero area.
            if (w == 0 ? !(twice > 0) : !(twice < 0)) {
                return std::nullopt;
            }
            region.ringEnds.push_back(static_cast<std::uint32_t>(region.points.size()));
        }
        region.faceEnds.push_back(static_cast<std::uint32_t>(region.ringEnds.size()));
    }
    noteTouchPoints(region); // the faces' loops may meet at points
    return region;
}

std::optional<PlainRegion> mappedPlain(const PlainRegion &region, const gp_Trsf &map)
{
    // A mirror turns the faces' normals over, which the plain form cannot hold; and the
    // map must keep z = 0 where it is.
    const gp_Pnt origin = gp_Pnt(0, 0, 0).Transformed(map);
    const gp_Pnt ex = gp_Pnt(1, 0, 0).Transformed(map);
    const gp_Pnt ey = gp_Pnt(0, 1, 0).Transformed(map);
    if (map.IsNegative() || origin.Z() != 0 || ex.Z() != 0 || ey.Z() != 0) {
        return std::nullopt;
    }
    // Only coordinates change, so the ring and face ends carry over from the copy.
    PlainRegion mapped = region;
    for (PlainPoint &p : mapped.points) {
        const gp_Pnt q = gp_Pnt(p.x, p.y, 0).Transformed(map);
        p = {q.X(), q.Y()};
    }
    // Rounding can merge distinct corners: moved by 1e12, where doubles lie about 1e-4 apart, x =
    // 0 and x = 1e-5 become the same number.
    for (std::size_t r = 0; r < mapped.ringCount(); ++r) {
        for (std::uint32_t k = mapped.ringBegin(r) + 1; k < mapped.ringEnds[r]; ++k) {
            if (mapped.points[k] == mapped.points[k - 1]) {
                return std::nullopt; // two points fell together
            }
        }
        // The closing side, from the last point to the first, is not among the pairs the loop
        // compares.
        if (mapped.points[mapped.ringEnds[r] - 1] == mapped.points[mapped.ringBegin(r)]) {
            return std::nullopt;
        }
    }
    return mapped;
}

} // namespace brepkit::Internal
