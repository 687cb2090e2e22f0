/*
 * Measures the distance between two faces of a STEP model, each picked by a point on it. The text
 * is read into one shape, both points are looked up among its faces, and the two faces found go to
 * Open CASCADE's distance search.
 */
#include "occtfacedistance.hpp"

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <optional>
#include <sstream>

namespace brepkit::testmodels {

namespace {

std::optional<TopoDS_Face> faceThrough(const TopoDS_Shape &shape, const std::array<double, 3> &point)
{
    const TopoDS_Vertex vertex = BRepBuilderAPI_MakeVertex(gp_Pnt(point[0], point[1], point[2]));
    // The first face within reach wins, so a point on an edge shared by two faces gives whichever
    // the explorer visits first; points inside a face are unambiguous.
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
        BRepExtrema_DistShapeShape distance(vertex, ex.Current());
        if (distance.IsDone() && distance.Value() < 1e-6) {
            return TopoDS::Face(ex.Current());
        }
    }
    return std::nullopt;
}

} // namespace

double occtFaceDistance(const std::string &stepText, const std::array<double, 3> &onFaceA,
                        const std::array<double, 3> &onFaceB)
{
    STEPControl_Reader reader;
    std::istringstream in(stepText);
    if (reader.ReadStream("step", in) != IFSelect_RetDone) {
        return -1;
    }
    reader.TransferRoots();
    const TopoDS_Shape shape = reader.OneShape();
    const auto a = faceThrough(shape, onFaceA);
    const auto b = faceThrough(shape, onFaceB);
    if (!a || !b) {
        return -1;
    }
    BRepExtrema_DistShapeShape distance(*a, *b);
    // A distance is never negative, so -1 cannot be mistaken for a result, while 0 means touching
    // faces.
    return distance.IsDone() ? distance.Value() : -1;
}

} // namespace brepkit::testmodels
