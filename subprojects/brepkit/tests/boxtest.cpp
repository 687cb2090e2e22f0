// The two boxes of a solid on shapes whose extreme points lie inside faces, away from
// their edges and vertices, as built and turned: the quick box holds every point of the
// faces, the tight box is the box of the faces within the kit's tolerance.

#include "solidinternal.hpp"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <numbers>
#include <vector>

using namespace brepkit;

namespace {

constexpr double pi = std::numbers::pi;

// A frame whose axis points along (1, 1, 1): the shapes' extremes along the world axes
// then lie inside their curved faces, off the seams and the poles.
gp_Ax2 skewFrame()
{
    return gp_Ax2(gp_Pnt(3, -2, 1), gp_Dir(1, 1, 1), gp_Dir(1, -1, 0));
}

TopoDS_Shape sphericalCap()
{
    return BRepPrimAPI_MakeSphere(skewFrame(), 20, pi / 6, pi / 2).Shape();
}

// The outer half of a tube: latitudes -60 to 60 degrees of the tube's circle.
TopoDS_Shape toroidalCap()
{
    return BRepPrimAPI_MakeTorus(skewFrame(), 30, 10, -pi / 3, pi / 3).Shape();
}

// The knots of one cubic span over 0..1.
struct CubicSpan
{
    CubicSpan()
    {
        knots(1) = 0;
        knots(2) = 1;
        mults(1) = 4;
        mults(2) = 4;
    }
    TColStd_Array1OfReal knots{1, 2};
    TColStd_Array1OfInteger mults{1, 2};
};

// Degree 3 with the four inner poles at height 30: the top of the surface is at 16.875.
TopoDS_Shape bsplineDome()
{
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) {
            const bool inner = (i == 2 || i == 3) && (j == 2 || j == 3);
            poles(i, j) = gp_Pnt(-30 + 20 * (i - 1), -30 + 20 * (j - 1), inner ? 30 : 0);
        }
    }
    const CubicSpan span;
    const Handle(Geom_BSplineSurface) dome =
        new Geom_BSplineSurface(poles, span.knots, span.knots, span.mults, span.mults, 3, 3);
    return BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(dome, 1e-7).Face(), gp_Vec(0, 0, -5)).Shape();
}

// A boss on a plate, its axis along z; the seam of the cylinder looks away from x and y.
TopoDS_Shape cylinderBoss()
{
    const TopoDS_Shape plate = BRepPrimAPI_MakeBox(gp_Pnt(-15, -15, -3), gp_Pnt(15, 15, 0)).Shape();
    const gp_Ax2 axis(gp_Pnt(0, 0, -1), gp::DZ(), gp_Dir(-1, -2, 0));
    return BRepAlgoAPI_Fuse(plate, BRepPrimAPI_MakeCylinder(axis, 10, 16).Shape()).Shape();
}

// A B-spline profile turned by 234 degrees about z: a surface of revolution, which Open
// CASCADE's quick box only samples.
TopoDS_Shape revolvedProfile()
{
    TColgp_Array1OfPnt poles(1, 4);
    poles(1) = gp_Pnt(5, 0, 0);
    poles(2) = gp_Pnt(40, 0, 5);
    poles(3) = gp_Pnt(40, 0, 15);
    poles(4) = gp_Pnt(5, 0, 20);
    const CubicSpan span;
    const Handle(Geom_BSplineCurve) profile = new Geom_BSplineCurve(poles, span.knots, span.mults, 3);
    const TopoDS_Wire wire = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(profile).Edge(),
                                                     BRepBuilderAPI_MakeEdge(gp_Pnt(5, 0, 20), gp_Pnt(5, 0, 0)).Edge())
                                 .Wire();
    return BRepPrimAPI_MakeRevol(BRepBuilderAPI_MakeFace(wire, Standard_True).Face(), gp::OZ(), 1.3 * pi).Shape();
}

// Turned by 30 degrees about x, then by 30 degrees about y.
TopoDS_Shape turned(const TopoDS_Shape &shape)
{
    gp_Trsf aboutX;
    aboutX.SetRotation(gp::OX(), pi / 6);
    gp_Trsf aboutY;
    aboutY.SetRotation(gp::OY(), pi / 6);
    return BRepBuilderAPI_Transform(shape, aboutY * aboutX, Standard_True).Shape();
}

// Points of a face at parameters inside its trimming.
struct FaceSampler
{
    explicit FaceSampler(const TopoDS_Face &f)
        : face(f)
        , surface(f)
        , inside(f, 1e-9)
    {
        BRepTools::UVBounds(f, u0, u1, v0, v1);
    }
    bool at(double u, double v, gp_Pnt &p)
    {
        if (u < u0 || u > u1 || v < v0 || v > v1 || inside.Perform(gp_Pnt2d(u, v)) == TopAbs_OUT) {
            return false;
        }
        p = surface.Value(u, v);
        return true;
    }
    TopoDS_Face face;
    BRepAdaptor_Surface surface;
    BRepTopAdaptor_FClass2d inside;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
};

struct Sampling
{
    std::vector<gp_Pnt> points;
    Box3 box;
};

// A fine grid over every face, and around the best point towards each side of each
// axis a grid zoomed in four times, so that the box is the faces' box within 1e-6.
Sampling sample(const TopoDS_Shape &shape)
{
    Sampling s;
    const auto add = [&s](const gp_Pnt &p) {
        s.points.push_back(p);
        s.box.lower = {std::min(s.box.lower.x, p.X()), std::min(s.box.lower.y, p.Y()), std::min(s.box.lower.z, p.Z())};
        s.box.upper = {std::max(s.box.upper.x, p.X()), std::max(s.box.upper.y, p.Y()), std::max(s.box.upper.z, p.Z())};
    };
    constexpr int n = 120;
    for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) {
        FaceSampler face(TopoDS::Face(f.Current()));
        // Per side: the best value, its parameters.
        std::array<double, 6> best;
        std::array<std::array<double, 2>, 6> where{};
        best.fill(-1e300);
        const auto consider = [&](double u, double v) {
            gp_Pnt p;
            if (!face.at(u, v, p)) {
                return;
            }
            add(p);
            for (int side = 0; side < 6; ++side) {
                const double value = (side < 3 ? -1 : 1) * p.Coord(side % 3 + 1);
                if (value > best[side]) {
                    best[side] = value;
                    where[side] = {u, v};
                }
            }
        };
        double du = (face.u1 - face.u0) / n;
        double dv = (face.v1 - face.v0) / n;
        for (int i = 0; i <= n; ++i) {
            for (int j = 0; j <= n; ++j) {
                consider(face.u0 + i * du, face.v0 + j * dv);
            }
        }
        for (int level = 0; level < 4; ++level) {
            const auto centres = where;
            for (const auto &[u, v] : centres) {
                for (int i = -10; i <= 10; ++i) {
                    for (int j = -10; j <= 10; ++j) {
                        consider(u + i * du / 10, v + j * dv / 10);
                    }
                }
            }
            du /= 10;
            dv /= 10;
        }
    }
    return s;
}

bool holds(const Box3 &box, const gp_Pnt &p)
{
    return box.lower.x <= p.X() && p.X() <= box.upper.x && box.lower.y <= p.Y() && p.Y() <= box.upper.y &&
           box.lower.z <= p.Z() && p.Z() <= box.upper.z;
}

double coord(const Point3 &p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

struct Case
{
    const char *name;
    std::function<TopoDS_Shape()> build;
    // How far the quick box may reach past the faces, relative to their largest extent.
    double slack = 0.01;
};

} // namespace

TEST(brepkitBoxes, QuickBoxHoldsTheFacesAndTightBoxIsTheirBox)
{
    const std::vector<Case> cases{{"spherical cap", sphericalCap},
                                  {"toroidal cap", toroidalCap},
                                  // Within its bounds a B-spline is boxed by its raw poles, the inner ones at 30.
                                  {"B-spline dome", bsplineDome, 0.25},
                                  {"cylinder boss", cylinderBoss},
                                  // The planar ends are boxed from the edges, the profile's by its raw poles.
                                  {"revolved B-spline profile", revolvedProfile, 0.1}};
    for (const auto &c : cases) {
        for (const bool turn : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (turn ? ", turned" : ""));
            const TopoDS_Shape shape = turn ? turned(c.build()) : c.build();
            const Solid solid = Internal::SolidAccess::make(shape, 1e-4, {});
            const Box3 quick = solid.boundingBox().value();
            const Box3 tight = solid.tightBoundingBox().value();
            const Sampling faces = sample(shape);
            ASSERT_GT(faces.points.size(), 1000u);
            const auto outside = std::count_if(faces.points.begin(), faces.points.end(),
                                               [&](const gp_Pnt &p) { return !holds(quick, p); });
            EXPECT_EQ(outside, 0) << "points of the faces outside the quick box";
            double extent = 0;
            for (int axis = 0; axis < 3; ++axis) {
                extent = std::max(extent, coord(faces.box.upper, axis) - coord(faces.box.lower, axis));
            }
            for (int axis = 0; axis < 3; ++axis) {
                SCOPED_TRACE("axis " + std::to_string(axis));
                const double low = coord(faces.box.lower, axis);
                const double high = coord(faces.box.upper, axis);
                EXPECT_NEAR(coord(tight.lower, axis), low, solid.tolerance());
                EXPECT_NEAR(coord(tight.upper, axis), high, solid.tolerance());
                // Widened by the margin, and not much more.
                EXPECT_LE(coord(quick.lower, axis), low - boundingBoxMargin);
                EXPECT_GE(coord(quick.upper, axis), high + boundingBoxMargin);
                EXPECT_GE(coord(quick.lower, axis), low - c.slack * extent);
                EXPECT_LE(coord(quick.upper, axis), high + c.slack * extent);
            }
        }
    }
}
