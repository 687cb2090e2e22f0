/*
 * Lists the wall thicknesses and coaxial radius pairs that the faces of a STEP model show. One
 * pass over the faces sorts them into planes and cylinders, and other surface kinds are passed
 * over. Each list is then compared pair by pair within itself, and the values kept are sorted and
 * thinned to one of each.
 */
#include "occtsheetsurfaces.hpp"

#include <BRepAdaptor_Surface.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace brepkit::testmodels {

namespace {

// Serves both as the smallest distance that counts as more than zero and as the width within which
// two values are one.
constexpr double sameValue = 1e-6;

struct Plane
{
    gp_Pnt point;
    gp_Dir normal; // oriented outward by the face orientation
};

// Sorting comes first because std::unique only drops neighbours. Each value is compared with the
// last one kept: of 2, 2.0000004 and 3 the result is 2 and 3.
template <typename T>
void sortUnique(std::vector<T> &values, bool (*same)(const T &, const T &))
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end(), same), values.end());
}

} // namespace

OcctSheetSurfaces occtSheetSurfaces(const std::string &stepText, double maxDistance)
{
    STEPControl_Reader reader;
    std::istringstream in(stepText);
    if (reader.ReadStream("step", in) != IFSelect_RetDone) {
        return {};
    }
    reader.TransferRoots();
    const TopoDS_Shape shape = reader.OneShape();
    std::vector<Plane> planes;
    std::vector<gp_Cylinder> cylinders;
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
        const TopoDS_Face face = TopoDS::Face(ex.Current());
        const BRepAdaptor_Surface surface(face);
        if (surface.GetType() == GeomAbs_Plane) {
            const gp_Pln plane = surface.Plane();
            gp_Dir normal = plane.Axis().Direction();
            // The surface's own normal ignores how the face uses it; without this flip the two
            // sides of a sheet could appear to point the same way.
            if (face.Orientation() == TopAbs_REVERSED) {
                normal.Reverse();
            }
            planes.push_back({plane.Location(), normal});
        } else if (surface.GetType() == GeomAbs_Cylinder) {
            cylinders.push_back(surface.Cylinder());
        }
    }
    OcctSheetSurfaces result;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        for (std::size_t j = i + 1; j < planes.size(); ++j) {
            // The dot product of opposed unit normals is -1, so only pairs within 1e-9 of that go
            // on.
            if (planes[i].normal.Dot(planes[j].normal) > -1 + 1e-9) {
                continue;
            }
            // The locations may lie anywhere in their planes, so only the part of their offset
            // along the normal counts: from (0, 0, 0) to (7, 4, 2) with normal z gives 2.
            const double d = std::abs(gp_Vec(planes[i].point, planes[j].point).Dot(gp_Vec(planes[i].normal)));
            if (d > sameValue && d <= maxDistance) {
                result.planeDistances.push_back(d);
            }
        }
    }
    for (std::size_t i = 0; i < cylinders.size(); ++i) {
        for (std::size_t j = i + 1; j < cylinders.size(); ++j) {
            const gp_Ax1 a = cylinders[i].Axis();
            const gp_Ax1 b = cylinders[j].Axis();
            // IsParallel also accepts axes that point opposite ways. Parallel axes are one line
            // when the second's location lies on the first.
            if (!a.IsParallel(b, 1e-9) || gp_Lin(a).Distance(b.Location()) > sameValue) {
                continue;
            }
            // Ordered so that a pair reads the same whichever face came first: radii 5 and 3 give
            // (3, 5), kept when maxDistance is at least 2.
            const double r1 = std::min(cylinders[i].Radius(), cylinders[j].Radius());
            const double r2 = std::max(cylinders[i].Radius(), cylinders[j].Radius());
            if (r2 - r1 > sameValue && r2 - r1 <= maxDistance) {
                result.coaxialRadii.emplace_back(r1, r2);
            }
        }
    }
    sortUnique<double>(result.planeDistances, [](const double &x, const double &y) { return std::abs(x - y) < sameValue; });
    sortUnique<std::pair<double, double>>(result.coaxialRadii, [](const std::pair<double, double> &x, const std::pair<double, double> &y) {
        return std::abs(x.first - y.first) < sameValue && std::abs(x.second - y.second) < sameValue;
    });
    return result;
}

} // namespace brepkit::testmodels
