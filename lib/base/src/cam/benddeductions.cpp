// Applying the bend deductions of the die choice to a sheet-bending step: new bend radii
// and deductions, zones lengthened or shortened with the flanges following, the flat
// representation rebuilt and the assembly coloured by sheet side.

#include "cam/benddeductions.hpp"

#include "cam/camexception.hpp"
#include "cam/componentviews.hpp"
#include "cam/partrepresentation.hpp"
#include "zorvbase/cam/sheetbending.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vncad/bendformulas.hpp"
#include "vncad/deductionbendgraph.hpp"
#include "vncad/flatlayout.hpp"
#include "vncad/part.hpp"
#include "vncad/sheet.hpp"
#include "vnstd/lentthreads.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <numbers>
#include <utility>
#include <variant>
#include <vector>

namespace zorv::cam {

namespace {

using vncad::bendgraph::BendDataStandard;
using vncad::bendgraph::BendGraph;
using vncad::bendgraph::Frame2;
using vncad::bendgraph::Vertex;
using vngeo::d2::Area;
using vngeo::d2::BooleanOperationType;

constexpr double pi = std::numbers::pi;
// Radius changes and inner radii up to this count as none.
constexpr double radiusTolerance = 1e-4;
// A zone longer than this must have an area.
constexpr double zoneLengthTolerance = 1e-6;
// Pieces of less area are left out.
constexpr double pieceAreaTolerance = 1e-4;
// Growth of a box to the box that Area::boundingBox gives in the geometry core.
constexpr double boxGrowth = 2e-4;
// Two edges touch when the areas moved against each other by this overlap.
constexpr double touchShiftA = 0.2;
constexpr double touchShiftB = 0.1;
// Growth of a zone over its flange width beyond which its corners need a cut.
constexpr double steepGrowthRatio = 0.35;

const char *const noBendAreaMessage = "Error when applying the bend deductions. Bend without bend area encountered";

Area boxArea(double x0, double y0, double x1, double y1)
{
    vngeo::Box2d box;
    box.lower = vngeo::Point2d(std::min(x0, x1), std::min(y0, y1));
    box.upper = vngeo::Point2d(std::max(x0, x1), std::max(y0, y1));
    return vngeo::d2::createAreaFromBox(box);
}

vngeo::Box2d grown(vngeo::Box2d box, double by)
{
    if (!box.isEmpty()) {
        for (std::size_t i = 0; i < 2; ++i) {
            box.lower[i] -= by;
            box.upper[i] += by;
        }
    }
    return box;
}

vngeo::Box2d grownBox(const Area &area)
{
    return grown(area.tightBoundingBox(), boxGrowth);
}

Area combined(const Area &a, Area &&b, BooleanOperationType operation)
{
    Area result(a);
    vngeo::d2::booleanOperation(result, std::move(b), operation);
    return result;
}

Area intersected(const Area &a, Area &&b)
{
    return combined(a, std::move(b), BooleanOperationType::intersect);
}

void unite(Area &target, Area &&other)
{
    vngeo::d2::booleanOperation(target, std::move(other), BooleanOperationType::unite);
}

void subtract(Area &target, Area &&other)
{
    vngeo::d2::booleanOperation(target, std::move(other), BooleanOperationType::subtract);
}

Area transformed(const Area &area, const Frame2 &frame)
{
    Area result(area);
    result.transform(frame);
    return result;
}

std::vector<Area> faces(const Area &area)
{
    return area.isEmpty() ? std::vector<Area>{} : vngeo::d2::splitIntoFaces(area);
}

// The part of the flange within the strip from x0 to x1 over the y range of the box.
Area strip(const Area &flange, double x0, double x1, const vngeo::Box2d &range)
{
    if (range.isEmpty()) {
        return {};
    }
    return intersected(flange, boxArea(x0, range.lower.y(), x1, range.upper.y()));
}

// Where the first area meets the second across the line x = edgeX: one face per stretch
// of common edge.
std::vector<Area> touchingStretches(const Area &first, const Area &second, double edgeX)
{
    return faces(vngeo::d2::overlapInLineFrame(first, second, vngeo::Point2d(edgeX, 0), vngeo::Point2d(edgeX, 1),
                                               touchShiftA, touchShiftB));
}

vngeo::Vector2d xAxis(const Frame2 &f)
{
    return {f.unitaryMatrix(0, 0), f.unitaryMatrix(1, 0)};
}

// The frame moved by `shift` along its x axis, its y axis the x axis turned left.
Frame2 shifted(const Frame2 &f, double shift)
{
    const vngeo::Vector2d x = xAxis(f);
    return vncad::bendgraph::makeFrame(f.origin + shift * x, x, vngeo::leftPerpendicular(x));
}

Area flatArea(const BendGraph &graph, Vertex v)
{
    return Area(graph[v].area);
}

// A lengthened zone carried onto the larger radius. The bend formulas leave the zone of a
// sharp bend (no old width) where it is; grown, it holds the flange strips on both sides
// of x = 0 and is spread over the new arc like any other.
Area remapGrownZone(Area &&zone, double oldRadius, double newRadius, double angle)
{
    if (oldRadius * angle != 0 || angle == 0) {
        return vncad::bendgraph::mapBendArea(std::move(zone), oldRadius, newRadius, angle);
    }
    const double shift = angle < pi ? newRadius * std::tan(angle / 2) : newRadius;
    return vngeo::d2::scaled(vngeo::d2::translated(std::move(zone), shift, 0), newRadius * angle / (2 * shift), 1);
}

} // namespace

namespace {

// One end of a bend line whose corner pieces a lengthened zone takes: the arguments of
// bendEndCornerPieces beside the zone and the flange of its side.
struct CornerRequest
{
    bool source = true;
    int direction = 0;
    double edgeX = 0;
    double edgeY = 0;
    double growth = 0;
};

// A lengthened zone's pieces before its corners: the strips it takes from its flanges
// (given in zone coordinates) and, per face of each side (the source's first), the lower
// and then the upper end of its bend line. The corners read the zone and the flanges only,
// so they may be made side by side; they are joined to the pieces in this order.
struct GrowthPlan
{
    Area sourceFlange;
    Area targetFlange;
    ZoneGrowthPieces pieces;
    std::vector<CornerRequest> corners;
    bool steep = false;
    double halfThickness = 0;
    double reliefReach = 0;
    double zoneLength = 0;
};

GrowthPlan planZoneGrowth(const Area &zone, Area sourceFlange, Area targetFlange, double halfThickness,
                          double reliefReach, double zoneLength, double sourceGrowth, double targetGrowth)
{
    const double u = sourceGrowth;
    const double l = zoneLength;
    Area grownPart;
    if (zone.tightBoundingBox().isEmpty()) {
        if (l > zoneLengthTolerance) {
            throw Exception(noBendAreaMessage);
        }
        // A sharp bend: the flanges meet each other directly.
        for (const Area &piece : touchingStretches(sourceFlange, targetFlange, 0)) {
            const auto range = piece.tightBoundingBox();
            unite(grownPart, strip(sourceFlange, -u, 0, range));
            unite(grownPart, strip(targetFlange, l, l + u, range));
        }
    } else {
        for (const Area &piece : touchingStretches(sourceFlange, zone, 0)) {
            unite(grownPart, strip(sourceFlange, -u, 0, piece.tightBoundingBox()));
        }
        for (const Area &piece : touchingStretches(zone, targetFlange, l)) {
            unite(grownPart, strip(targetFlange, l, l + u, piece.tightBoundingBox()));
        }
    }

    const double w = std::min(targetGrowth, u);
    const auto range = grownBox(grownPart);
    GrowthPlan plan{std::move(sourceFlange),
                    std::move(targetFlange),
                    {Area(grownPart), strip(grownPart, -w, 0, range), strip(grownPart, l, l + w, range)},
                    {},
                    l != 0 && std::abs(u) / std::abs(l) > steepGrowthRatio,
                    halfThickness,
                    reliefReach,
                    l};
    const auto addCorners = [&](const Area &side, bool source, double edgeX, double growth) {
        for (const Area &piece : faces(side)) {
            const auto p = grownBox(piece);
            plan.corners.push_back({source, -1, edgeX, p.lower.y(), growth});
            plan.corners.push_back({source, +1, edgeX, p.upper.y(), growth});
        }
    };
    addCorners(plan.pieces.sourceCut, true, 0, -w);
    addCorners(plan.pieces.targetCut, false, l, w);
    return plan;
}

CornerPieces cornerPieces(const GrowthPlan &plan, const Area &zone, const CornerRequest &c)
{
    return bendEndCornerPieces(c.source ? plan.sourceFlange : plan.targetFlange, zone, plan.steep, c.direction,
                               c.edgeX, c.edgeY, plan.halfThickness, plan.reliefReach, c.growth, plan.zoneLength);
}

// A corner made, or what its making threw.
struct MadeCorner
{
    CornerPieces pieces;
    std::exception_ptr failure;
};

// The plan's pieces with its corners joined, both ends of a face's bend line at a time (the
// upper end first); a corner that failed is thrown where making it in order would have.
ZoneGrowthPieces joinedCorners(GrowthPlan &&plan, std::vector<MadeCorner> &&corners)
{
    ZoneGrowthPieces pieces = std::move(plan.pieces);
    for (std::size_t k = 0; k + 1 < corners.size(); k += 2) {
        for (const MadeCorner &made : {std::cref(corners[k]), std::cref(corners[k + 1])}) {
            if (made.failure) {
                std::rethrow_exception(made.failure);
            }
        }
        auto &[z1, c1] = corners[k].pieces;
        auto &[z2, c2] = corners[k + 1].pieces;
        Area &cut = plan.corners[k].source ? pieces.sourceCut : pieces.targetCut;
        unite(pieces.addition, std::move(z2));
        unite(pieces.addition, std::move(z1));
        unite(cut, std::move(c2));
        unite(cut, std::move(c1));
    }
    return pieces;
}

// The plan's corners in order; the first failure ends the making, and the joining throws it.
std::vector<MadeCorner> cornersInOrder(const GrowthPlan &plan, const Area &zone)
{
    std::vector<MadeCorner> corners(plan.corners.size());
    for (std::size_t k = 0; k < corners.size(); ++k) {
        try {
            corners[k].pieces = cornerPieces(plan, zone, plan.corners[k]);
        } catch (...) {
            corners[k].failure = std::current_exception();
            break;
        }
    }
    return corners;
}

} // namespace

ZoneGrowthPieces bendZoneGrowthPieces(const Area &zone, const Area &sourceFlange, const Area &targetFlange,
                                      double halfThickness, double reliefReach, double zoneLength, double sourceGrowth,
                                      double targetGrowth)
{
    GrowthPlan plan = planZoneGrowth(zone, Area(sourceFlange), Area(targetFlange), halfThickness, reliefReach,
                                     zoneLength, sourceGrowth, targetGrowth);
    std::vector<MadeCorner> corners = cornersInOrder(plan, zone);
    return joinedCorners(std::move(plan), std::move(corners));
}

CornerPieces bendEndCornerPieces(const Area &flange, const Area &zone, bool steep, int direction, double edgeX,
                                 double edgeY, double halfThickness, double reliefReach, double growth,
                                 double zoneLength)
{
    if (reliefReach == 0) {
        return {};
    }
    const double n = direction;
    const double x0 = edgeX;
    const double y0 = edgeY;
    const double e = growth;
    const double l = zoneLength;
    const double xs = x0 + e;
    const double xEnd = e > 0 ? xs + 0.05 : xs - 0.05;
    const Area near = intersected(flange, boxArea(x0, y0 - 0.2 * n, xEnd, y0 + reliefReach * n));
    if (near.area() < pieceAreaTolerance) {
        return {};
    }

    // The flange beyond the end of the bend line, on the half of the zone next to the
    // other flange.
    const double xMid = e < 0 ? x0 + l / 2 : x0 - l / 2;
    const Area beyond = vngeo::d2::splitArea(flange, vngeo::Point2d(x0, y0), vngeo::Point2d(x0 - n, y0)).second;
    const Area across = vngeo::d2::splitArea(beyond, vngeo::Point2d(xMid, y0), vngeo::Point2d(xMid, y0 + e)).first;

    const auto sb = grownBox(near);
    const bool acrossEmpty = across.tightBoundingBox().isEmpty();
    const bool corner = n > 0 ? (y0 + reliefReach > sb.upper.y() && y0 < sb.upper.y() && acrossEmpty)
                              : (y0 - reliefReach < sb.lower.y() && y0 > sb.lower.y() && acrossEmpty);
    if (corner) {
        const double m = n > 0 ? sb.upper.y() : sb.lower.y();
        Area piece = intersected(flange, boxArea(x0, y0 - 0.1 * n, xs, m));
        return {Area(piece), std::move(piece)};
    }

    const double i = l + e <= 0 ? -e : 0;
    const double j = e > 0 ? -e : 0;
    const Area flangeMiddle = intersected(flange, boxArea(i, y0, j, y0 + reliefReach * n));
    const Area zoneMiddle = intersected(zone, boxArea(i, y0, j, y0 + reliefReach * n));
    const double xFar = e > 0 ? x0 - l : x0 + l;
    const auto cutTo = [&](double y) { return CornerPieces{{}, intersected(flange, boxArea(xs, y0, xFar, y))}; };

    if (!flangeMiddle.tightBoundingBox().isEmpty()) {
        const auto fm = grownBox(flangeMiddle);
        if (n < 0 && fm.upper.y() < y0 + n * halfThickness) {
            return cutTo(fm.upper.y());
        }
        if (n >= 0 && fm.lower.y() > y0 + n * halfThickness) {
            return cutTo(fm.lower.y());
        }
    }
    if (zoneMiddle.area() > pieceAreaTolerance) {
        const auto zm = grownBox(zoneMiddle);
        return cutTo(n < 0 ? zm.upper.y() : zm.lower.y());
    }
    if (steep) {
        return cutTo(y0 + n * halfThickness);
    }
    return {};
}

namespace {

// A bend with the radius of its deduction: its new zone, frames and data, and the pieces
// that move between it and its flanges, all made from the bend and its flanges as the
// graph holds them. The bends of a graph are worked out so side by side; their flanges
// then take the pieces in the order of the bends.
struct ChangedBend
{
    Vertex source = 0;
    Vertex target = 0;
    BendDataStandard data;
    Frame2 sourceFrame;
    Frame2 targetFrame;
    // A lengthened zone: what it takes from its flanges, placed.
    std::optional<std::pair<Area, Area>> cuts;
    // A shortened zone: what its flanges take from it, placed.
    std::optional<std::pair<Area, Area>> ends;
};

// A bend worked out up to the corners of its lengthened zone: its radii and frames, and
// for a lengthened zone the plan of the pieces it takes from its flanges.
struct StartedBend
{
    ChangedBend c;
    double t = 0;
    double r = 0;
    double roundDeduction = 0;
    std::optional<GrowthPlan> growth;
    double sideGrowth = 0;
};

StartedBend startedBend(const BendGraph &graph, const vncad::bendgraph::Edge &edge, const BendDeduction &d,
                        double t)
{
    StartedBend b;
    b.t = t;
    b.r = d.innerRadius;
    b.roundDeduction = d.roundDeduction;
    const double r = b.r;
    const double halfThickness = t / 2;
    const double reliefReach = 2.5 * t;
    ChangedBend &c = b.c;
    c.source = boost::source(edge, graph);
    c.target = boost::target(edge, graph);
    const Vertex s = c.source;
    const Vertex g = c.target;
    const vncad::bendgraph::Bend &bend = graph[edge];
    c.data = std::get<BendDataStandard>(bend.data);
    c.sourceFrame = vncad::bendgraph::sideOf(bend, s).coordinateSystem;
    c.targetFrame = vncad::bendgraph::sideOf(bend, g).coordinateSystem;
    BendDataStandard &data = c.data;

    // More than a half turn is bent as a half turn: the zone beyond it is dropped and
    // the target flange moves up to the half turn's end.
    if (std::abs(data.angle) > pi) {
        const auto box = data.area.tightBoundingBox();
        if (box.isEmpty()) {
            data = BendDataStandard(data.outerRadius, pi, std::move(data.area), 0);
        } else {
            const double rho = data.unfoldedRadius(t);
            const double a = std::abs(data.angle) * rho + 0.1;
            const double bb = pi * rho;
            Area zone(data.area);
            subtract(zone, boxArea(std::min(a, bb), box.lower.y(), std::max(a, bb), box.upper.y()));
            c.targetFrame = shifted(c.targetFrame, (std::abs(data.angle) - pi) * rho);
            data = BendDataStandard(data.outerRadius, data.angle > 0 ? pi : -pi, std::move(zone), 0);
        }
    }

    const double R = data.outerRadius;
    const double absAngle = std::abs(data.angle);
    const double delta = t + r - R;
    const double oldRadius = data.angle < 0 ? R : R - t;
    if (delta > radiusTolerance) {
        b.sideGrowth = absAngle < pi ? delta * std::tan(absAngle / 2) : delta;
        const double zoneLength = absAngle * oldRadius;
        b.growth = planZoneGrowth(data.area, transformed(graph[s].area, vncad::bendgraph::rigidInverse(c.sourceFrame)),
                                  transformed(graph[g].area, vncad::bendgraph::rigidInverse(c.targetFrame)),
                                  halfThickness, reliefReach, zoneLength, b.sideGrowth, b.sideGrowth);
    }
    return b;
}

// The bend of a started bend with the corners of its plan made (none without a plan).
ChangedBend finishedBend(StartedBend &&b, std::vector<MadeCorner> &&corners)
{
    const double t = b.t;
    const double r = b.r;
    ChangedBend c = std::move(b.c);
    BendDataStandard data = std::move(c.data);
    Frame2 sourceFrame = c.sourceFrame;
    Frame2 targetFrame = c.targetFrame;
    const double R = data.outerRadius;
    const double angle = data.angle;
    const double absAngle = std::abs(angle);
    const double delta = t + r - R;
    const double oldRadius = angle < 0 ? R : R - t;
    const double newRadius = angle < 0 ? t + r : r;
    if (b.growth) {
        const double sideGrowth = b.sideGrowth;
        ZoneGrowthPieces pieces = joinedCorners(std::move(*b.growth), std::move(corners));
        Area zone(data.area);
        unite(pieces.addition, std::move(zone));
        c.cuts.emplace(transformed(pieces.sourceCut, sourceFrame), transformed(pieces.targetCut, targetFrame));
        Area remapped = remapGrownZone(std::move(pieces.addition), oldRadius, newRadius, absAngle);
        const Frame2 newSource = shifted(sourceFrame, -sideGrowth);
        targetFrame = shifted(targetFrame, (R - t - r) * absAngle + sideGrowth);
        sourceFrame = newSource;
        data = BendDataStandard(t + r, angle, std::move(remapped), 0);
    } else if (delta < -radiusTolerance && absAngle * oldRadius > 0) {
        // A bend without width (angle 0) has no zone to shorten.
        Area zone = vncad::bendgraph::mapBendArea(Area(data.area), oldRadius, newRadius, absAngle);
        const auto box = zone.tightBoundingBox();
        const double q = absAngle < pi ? std::abs(delta * std::tan(angle / 2)) : std::abs(delta);
        const double y0 = box.lower.y() - 0.1;
        const double y1 = box.upper.y() + 0.1;
        const double end = absAngle * newRadius;
        const Frame2 newSource = shifted(sourceFrame, q);
        const Frame2 newTarget = shifted(targetFrame, (oldRadius - newRadius) * absAngle - q);
        if (!box.isEmpty()) {
            c.ends.emplace(transformed(intersected(zone, boxArea(-(q + 0.1), y0, 0, y1)), newSource),
                           transformed(intersected(zone, boxArea(end, y0, end + q, y1)), newTarget));
            subtract(zone, boxArea(-(q + 0.1), y0, 0, y1));
            subtract(zone, boxArea(end, y0, end + q, y1));
        }
        sourceFrame = newSource;
        targetFrame = newTarget;
        data = BendDataStandard(t + r, angle, std::move(zone), 0);
    }

    const double sideRadius = data.angle > 0 ? r : t + r;
    data.outerRadius = t + r;
    data.flatWidthCorrection = std::abs(data.angle) * (t + r) + b.roundDeduction - std::abs(data.angle) * sideRadius;
    c.data = std::move(data);
    c.sourceFrame = sourceFrame;
    c.targetFrame = targetFrame;
    return c;
}

// The areas of the flanges after the cuts and added ends of the first `count` changed bends,
// in bend order: per bend the source's cut, the target's cut, the target's added end and the
// source's added end. Each flange's own changes keep that order and no change reads another
// flange, so the flanges are changed side by side (on threads lent to the caller) with the
// areas of a walk in order; where changes fail, the first that a walk in order meets is
// thrown.
void applyFlangeChanges(BendGraph &result, std::vector<std::optional<ChangedBend>> &changed, std::size_t count)
{
    // Per flange that a bend changes, the bends that change it in order, each with the
    // side the flange is on.
    struct FlangeChanges
    {
        Vertex flange;
        std::vector<std::pair<std::size_t, bool>> bends;
    };
    std::vector<FlangeChanges> flanges;
    const auto changesOf = [&](Vertex v) -> FlangeChanges & {
        const auto found = std::find_if(flanges.begin(), flanges.end(), [&](const auto &f) { return f.flange == v; });
        return found != flanges.end() ? *found : flanges.emplace_back(FlangeChanges{v, {}});
    };
    for (std::size_t i = 0; i < count; ++i) {
        const ChangedBend &c = *changed[i];
        if (c.cuts || c.ends) {
            changesOf(c.source).bends.emplace_back(i, true);
            changesOf(c.target).bends.emplace_back(i, false);
        }
    }
    // The place of a change in a walk in order, for the first failure.
    const auto order = [](std::size_t bend, bool source, bool end) {
        return 4 * bend + (end ? (source ? 3 : 2) : (source ? 0 : 1));
    };
    std::vector<std::pair<std::size_t, std::exception_ptr>> failed(flanges.size());
    vnstd::LentThreads::forEach(flanges.size(), [&](std::size_t k) {
        const FlangeChanges &f = flanges[k];
        Area area = flatArea(result, f.flange);
        std::size_t at = 0;
        try {
            for (const auto &[i, source] : f.bends) {
                ChangedBend &c = *changed[i];
                if (c.cuts) {
                    at = order(i, source, false);
                    subtract(area, std::move(source ? c.cuts->first : c.cuts->second));
                }
                if (c.ends) {
                    at = order(i, source, true);
                    unite(area, std::move(source ? c.ends->first : c.ends->second));
                }
            }
        } catch (...) {
            failed[k] = {at, std::current_exception()};
            return;
        }
        result[f.flange].area = std::move(area);
    });
    const auto first = std::min_element(failed.begin(), failed.end(), [](const auto &a, const auto &b) {
        return a.second && (!b.second || a.first < b.first);
    });
    if (first != failed.end() && first->second) {
        std::rethrow_exception(first->second);
    }
}

} // namespace

std::optional<BendGraph> bendGraphWithDeductions(const BendGraph &graph, const std::vector<BendDeduction> &deductions,
                                                 double thickness)
{
    if (deductions.size() != boost::num_edges(graph)) {
        return std::nullopt;
    }
    std::vector<vncad::bendgraph::Edge> edges;
    for (const auto edge : boost::make_iterator_range(boost::edges(graph))) {
        edges.push_back(edge);
    }
    // The bends side by side (on threads lent to the caller), a failure kept with its bend;
    // then in order, so that the first refusal or failure is the one a walk in order meets.
    // A bend whose inner radius is none refuses the deductions. The corners of the
    // lengthened zones, most of a bend's work and four or more a bend, are made side by
    // side across the bends between starting and finishing them, so that the longest bend
    // does not make its corners one after the other while the other threads wait.
    std::vector<std::optional<StartedBend>> started(edges.size());
    std::vector<std::exception_ptr> failures(edges.size());
    vnstd::LentThreads::forEach(edges.size(), [&](std::size_t i) {
        if (deductions[i].innerRadius <= radiusTolerance) {
            return;
        }
        try {
            started[i] = startedBend(graph, edges[i], deductions[i], thickness);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    std::vector<std::vector<MadeCorner>> corners(edges.size());
    std::vector<std::pair<std::size_t, std::size_t>> cornerOf;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (started[i] && started[i]->growth) {
            corners[i].resize(started[i]->growth->corners.size());
            for (std::size_t k = 0; k < corners[i].size(); ++k) {
                cornerOf.emplace_back(i, k);
            }
        }
    }
    vnstd::LentThreads::forEach(cornerOf.size(), [&](std::size_t j) {
        const auto [i, k] = cornerOf[j];
        const StartedBend &b = *started[i];
        try {
            corners[i][k].pieces = cornerPieces(*b.growth, b.c.data.area, b.growth->corners[k]);
        } catch (...) {
            corners[i][k].failure = std::current_exception();
        }
    });
    std::vector<std::optional<ChangedBend>> changed(edges.size());
    vnstd::LentThreads::forEach(edges.size(), [&](std::size_t i) {
        if (!started[i]) {
            return;
        }
        try {
            changed[i] = finishedBend(std::move(*started[i]), std::move(corners[i]));
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    // The bends before the first that failed or refuses change the flanges' areas; that
    // bend's failure or refusal is the result once they have.
    std::size_t applied = 0;
    while (applied < edges.size() && !failures[applied] && changed[applied]) {
        ++applied;
    }
    BendGraph result(graph);
    applyFlangeChanges(result, changed, applied);
    for (std::size_t i = 0; i < applied; ++i) {
        ChangedBend &c = *changed[i];
        const vncad::bendgraph::Bend &bend = graph[edges[i]];
        vncad::bendgraph::Bend moved;
        moved.data = std::move(c.data);
        const bool sourceOnLhs = bend.lhs.vertex == c.source;
        moved.lhs = {bend.lhs.vertex, sourceOnLhs ? c.sourceFrame : c.targetFrame};
        moved.rhs = {bend.rhs.vertex, sourceOnLhs ? c.targetFrame : c.sourceFrame};
        *vncad::bendgraph::bendOfEdge(result, c.source, c.target) = std::move(moved);
    }
    if (applied < edges.size()) {
        if (failures[applied]) {
            std::rethrow_exception(failures[applied]);
        }
        return std::nullopt;
    }
    return result;
}

namespace {

ReplyStateIndicatorMap bendIndicator(std::int32_t code)
{
    return singleIndicator(WorkStepType::sheetBending, code);
}

std::size_t outerContourCount(const std::shared_ptr<const TwoDimRepresentation> &rep)
{
    return rep ? rep->innerOuterPolygons.size() : 0;
}

// Face colours by sheet side (red, green, blue).
constexpr vngeo::Vector<double, 3> green{0.3, 0.6, 0.3};
constexpr vngeo::Vector<double, 3> grey{0.5, 0.5, 0.5};
constexpr vngeo::Vector<double, 3> teal{0.0, 0.5, 0.5};

// The first node holding a B-rep, parents before their children, children in order.
vngeo::d3::Assembly *firstBrepNode(vngeo::d3::Assembly &node)
{
    if (node.brep()) {
        return &node;
    }
    for (const auto &child : node.childList()) {
        if (auto *found = firstBrepNode(*child)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

WorkStepReply applyBendDeductions(const WorkStep &step)
{
    const auto &deductions = std::get<WorkStepDataContent<WorkStepType::sheetBending>>(step.data).bendDeductions;
    const auto failed = [&step](std::string reason) {
        return WorkStepReply{0, bendIndicator(bend::undefinedError), step, std::move(reason)};
    };
    if (!step.internalDetails.bendGraph) {
        return failed("the part has no bends to bend");
    }
    const auto &bendGraph = *step.internalDetails.bendGraph;
    const auto changed = bendGraphWithDeductions(bendGraph, deductions, step.sheetThickness().value_or(0));
    if (!changed) {
        if (deductions.size() != boost::num_edges(bendGraph)) {
            return failed(fmt::format("its {} die choices are not one per bend of its {} bends", deductions.size(),
                                      boost::num_edges(bendGraph)));
        }
        return failed("a die choice of its bends has an inner radius of 1e-4 mm or less");
    }
    if (componentViews(*changed).size() != 1) {
        return failed("with the deductions of its die choices its flanges no longer make one part");
    }

    const CreateWorkStepOptions &options = step.internalDetails.createWorkStepOptions;
    WorkStep result = step;
    result.internalDetails.deductionBendGraph = makeDeductionBendGraph(*changed, options.bendCorrection);
    result.twoDimRep = std::make_shared<const TwoDimRepresentation>(
        twoDimRepresentationFromPart(*result.internalDetails.deductionBendGraph, std::nullopt, false));
    if (result.twoDimRep->innerOuterPolygons.empty()) {
        return {0, {}, step, "its flat part with the deductions of its die choices has no contour"};
    }

    const auto &part = step.part;
    if (part && part->hasSheet() && step.inputAssembly && part->sheet().hasConnectedSurfaces() &&
        part->sheet().surfaceGraphIsTree()) {
        result.assembly = coloredSheetAssembly(*step.inputAssembly, part->sheet(), options.flipSide);
    } else {
        result.assembly = step.inputAssembly;
    }

    // Several outer contours are reported whether the flat part had them before the
    // update or has them now.
    const bool several = outerContourCount(step.twoDimRep) > 1 || outerContourCount(result.twoDimRep) > 1;
    WorkStepReply reply;
    reply.status = several ? 2 : 1;
    if (several) {
        reply.indicators = bendIndicator(bend::multipleOuterContours);
    } else {
        reply.indicators[WorkStepType::sheetBending].emplace();
    }
    reply.workStep = std::move(result);
    return reply;
}

std::shared_ptr<vngeo::d3::Assembly> coloredSheetAssembly(const vngeo::d3::Assembly &inputAssembly,
                                                          const vncad::Sheet &sheet, bool flipSide)
{
    auto copy = vngeo::d3::Assembly::deepCopy(inputAssembly, nullptr);
    vngeo::d3::Assembly *node = firstBrepNode(*copy);
    if (!node) {
        return copy;
    }
    const auto brep = vngeo::d3::Brep::create(*node->brep());
    const vncad::SheetFaceSets sets = sheet.faceSets();
    const auto paint = [&](const vncad::FaceUses &uses, const vngeo::Vector<double, 3> &colour) {
        for (const auto use : uses) {
            brep->setFaceColor(vngeo::d3::Brep::face(use), colour);
        }
    };
    // Later groups paint over earlier ones where a face is in several.
    paint(sets.upperBends, flipSide ? grey : teal);
    paint(sets.lowerBends, flipSide ? teal : grey);
    paint(sets.upperFlanges, flipSide ? grey : green);
    paint(sets.lowerFlanges, flipSide ? green : grey);
    paint(sets.sides, grey);
    node->setBrep(brep);
    return copy;
}

double resultingInnerRadius(double innerRadius, double bendAngle, double openingWidth)
{
    const double radius = std::max(innerRadius, 0.0);
    if (bendAngle < pi) {
        return std::min(0.5 * openingWidth / std::abs(std::sin(bendAngle / 2)), radius);
    }
    return std::min(radius, 0.5 * openingWidth);
}

} // namespace zorv::cam
