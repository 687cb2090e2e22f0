#include "solidorientation.hpp"

#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Precision.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_TShape.hxx>

#include <cmath>
#include <cstddef>
#include <vector>

namespace brepkit::Internal {

namespace {

double volumeOf(const TopoDS_Shape &shape)
{
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    return props.Mass();
}

double areaOf(const TopoDS_Shape &shape)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(shape, props);
    return props.Mass();
}

// The solid's own list: its shells as it stores them, without its placement or orientation.
TopoDS_Shape ownList(const TopoDS_Shape &shape)
{
    TopoDS_Shape solid = shape.Located(TopLoc_Location());
    solid.Orientation(TopAbs_FORWARD);
    return solid;
}

bool isSolid(const TopoDS_Shape &shape)
{
    return !shape.IsNull() && shape.ShapeType() == TopAbs_SOLID;
}

} // namespace

std::vector<bool> shellsToTurn(const TopoDS_Shape &shape)
{
    if (!isSolid(shape)) {
        return {};
    }
    const TopoDS_Shape solid = ownList(shape);
    std::vector<TopoDS_Shape> children;
    std::vector<double> volumes;
    // Whether a shell encloses a volume to tell its sides by: closed, and not flatter than
    // the kit's tolerance.
    std::vector<bool> telling;
    std::vector<bool> closed;
    for (TopoDS_Iterator it(solid); it.More(); it.Next()) {
        const TopoDS_Shape &child = it.Value();
        children.push_back(child);
        closed.push_back(child.ShapeType() == TopAbs_SHELL && BRep_Tool::IsClosed(child));
        volumes.push_back(closed.back() ? volumeOf(child) : 0);
    }
    // A lone shell is turned only where it tells its sides and encloses a negative volume:
    // with a volume of no less than zero it stays as it is, whatever its area (an
    // integral as dear as the volume's).
    if (children.size() == 1 && !(volumes.front() < 0)) {
        return {};
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        telling.push_back(closed[i] && std::abs(volumes[i]) > areaOf(children[i]) * Precision::Confusion());
    }
    std::size_t outer = children.size();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (telling[i] && (outer == children.size() || std::abs(volumes[i]) > std::abs(volumes[outer]))) {
            outer = i;
        }
    }
    std::vector<bool> turn(children.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < children.size(); ++i) {
        turn[i] = telling[i] && (i == outer ? volumes[i] < 0 : volumes[i] > 0);
        any = any || turn[i];
    }
    if (!any) {
        return {};
    }
    return turn;
}

bool turnShells(const TopoDS_Shape &shape, const std::vector<bool> &turn)
{
    if (!isSolid(shape) || turn.empty()) {
        return false;
    }
    TopoDS_Shape solid = ownList(shape);
    std::vector<TopoDS_Shape> children;
    for (TopoDS_Iterator it(solid); it.More(); it.Next()) {
        children.push_back(it.Value());
    }
    if (children.size() != turn.size()) {
        return false;
    }
    // The translator's solids are frozen once placed in their compound; the list is
    // rebuilt in its order, each shell with the orientation it is to have.
    const bool wasFree = solid.Free();
    solid.Free(Standard_True);
    BRep_Builder builder;
    for (const TopoDS_Shape &child : children) {
        builder.Remove(solid, child);
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        builder.Add(solid, turn[i] ? children[i].Reversed() : children[i]);
    }
    solid.Free(wasFree);
    return true;
}

bool orientShellsOutwards(const TopoDS_Shape &shape)
{
    return turnShells(shape, shellsToTurn(shape));
}

} // namespace brepkit::Internal
