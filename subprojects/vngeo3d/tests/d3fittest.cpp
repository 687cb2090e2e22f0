// Plane and cylinder fits of faces, and the point helpers they use.

#include "d3support.hpp"

#include "vngeo3d/d3/facefit.hpp"

#include "testmodels.hpp"

#include <gtest/gtest.h>

using namespace vngeo::d3;
using P3 = vngeo::Point<double, 3>;

// Each face of a box must give the plane alternative of the fit, which has index 0. The fitted
// normal may point to either side, so it is compared with the face normal by absolute value. A
// second point of the face then checks the offset.
TEST(FaceFit, PlanesOfABox)
{
    const auto box = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {3, 2, 1}));
    for (unsigned f = 0; f < box->faceCount(); ++f) {
        const auto fit = box->cylinderOfFace(FaceDescriptor(f), 1e-4);
        ASSERT_TRUE(fit && fit->index() == 0) << "face " << f;
        const auto &plane = std::get<FacePlane>(*fit);
        const auto n = box->faceNormal(FaceDescriptor(f), 0.5, 0.5);
        EXPECT_NEAR(std::abs(dot(plane.normal, n)), 1.0, 1e-12);
        const auto p = box->facePoint(FaceDescriptor(f), 0.2, 0.9);
        // The offset is added, not subtracted: a plane at z = 1 with an upward normal has the
        // offset -1.
        EXPECT_NEAR(dot(plane.normal, vngeo::asVector(p)) + plane.offset, 0.0, 1e-9);
    }
}

TEST(FaceFit, CylinderAndCone)
{
    brepkit::Placement axis;
    axis.origin = {1, 2, 3};
    const auto cylinder = d3test::brepOf(brepkit::makeCylinder(axis, 2.5, 4));
    int cylinders = 0;
    for (unsigned f = 0; f < cylinder->faceCount(); ++f) {
        const auto fit = cylinder->cylinderOfFace(FaceDescriptor(f), 1e-4);
        // The flat ends also give a fit, namely planes, so an empty result would be an error for
        // any face here. The count after the loop makes sure that just one face is a cylinder.
        ASSERT_TRUE(fit);
        if (const auto *c = std::get_if<FaceCylinder>(&*fit)) {
            ++cylinders;
            // The fit holds the square of the radius: 2.5 gives 6.25.
            EXPECT_NEAR(c->squaredRadius, 6.25, 1e-6);
            // The two axis points may lie anywhere along the axis, so only their being in line
            // with it is tested, not their height.
            EXPECT_TRUE(areCollinear(c->axisPoint, P3(1.0, 2.0, 0.0), P3(1.0, 2.0, 10.0), 1e-6));
            EXPECT_TRUE(areCollinear(c->axisPoint2, P3(1.0, 2.0, 0.0), P3(1.0, 2.0, 10.0), 1e-6));
            // A plane and a cylinder never count as the same surface, however large the tolerance.
            EXPECT_FALSE(isSameFaceSurface(*fit, FacePlane{{0.0, 0.0, 1.0}, 0}, 1e9));
        }
    }
    EXPECT_EQ(cylinders, 1);
    const auto cone = d3test::onlyBrep(brepkit::testmodels::openShell());
    ASSERT_TRUE(cone);
    // A cone is neither plane nor cylinder, so the result is empty.
    EXPECT_FALSE(cone->cylinderOfFace(FaceDescriptor(0), 1e-4));
}

TEST(FaceFit, PointHelpers)
{
    // The first two points coincide and span no line, so any third point counts as collinear.
    EXPECT_TRUE(areCollinear(P3(0.0, 0.0, 0.0), P3(0.0, 0.0, 0.0), P3(5.0, 7.0, 1.0), 1e-4));
    EXPECT_TRUE(areCollinear(P3(0.0, 0.0, 0.0), P3(1.0, 1e-5, 0.0), P3(2.0, 0.0, 0.0), 1e-4));
    EXPECT_FALSE(areCollinear(P3(0.0, 0.0, 0.0), P3(1.0, 1e-3, 0.0), P3(2.0, 0.0, 0.0), 1e-4));
    const auto c = circleThroughPoints(P3(1.0, 0.0, 5.0), P3(0.0, 1.0, 5.0), P3(-1.0, 0.0, 5.0));
    EXPECT_NEAR(c.squaredRadius, 1.0, 1e-12);
    EXPECT_NEAR(vngeo::distance(c.centre, P3(0.0, 0.0, 5.0)), 0.0, 1e-12);
    // The axis point is one unit from the centre, on either side of the circle's plane, so z may
    // be 4 or 6.
    EXPECT_NEAR(std::abs(c.axisPoint.z() - 5.0), 1.0, 1e-12);
    const auto local = vngeo::mapToParent(c.toPlane, P3(1.0, 0.0, 5.0));
    EXPECT_NEAR(vngeo::norm(vngeo::asVector(local)), 0.0, 1e-12);
    const auto [foot, d] = projectOntoLine(P3(1.0, 1.0, 0.0), P3(0.0, 0.0, 0.0), P3(2.0, 0.0, 0.0));
    EXPECT_EQ(foot, P3(1.0, 0.0, 0.0));
    // The second value is the position along the line as a fraction of its length, 1 of 2, and not
    // the distance of the point, which is 1.
    EXPECT_DOUBLE_EQ(d, 0.5);
}

TEST(EdgeQueries, CollinearParallelAndFacing)
{
    // Two plates 1e-3 and 1e-5 apart beside a base plate: their edges along x.
    const auto base = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {10, 1, 1}));
    // Edges of one box: parallel straight edges at distance 1 are not collinear.
    std::vector<EdgeDescriptor> alongX;
    for (EdgeDescriptor e = 0; e < base->edgeCount(); ++e) {
        EXPECT_TRUE(base->isStraightEdge(e));
        // A straight edge reports radius 0, so 0 means no circle.
        EXPECT_EQ(base->edgeCircleRadius(e), 0.0);
        const auto t = base->edgeTangent(e, 0.5);
        if (std::abs(t.x()) > 0.5) {
            alongX.push_back(e);
        }
    }
    ASSERT_EQ(alongX.size(), 4u);
    EXPECT_TRUE(base->areEdgesCollinear(alongX[0], alongX[0]));
    EXPECT_FALSE(base->areEdgesCollinear(alongX[0], alongX[1]));
    // Running from parameter 1 to 0 must give the same number of points, starting where the
    // forward run ends.
    const auto poly = base->edgePolyline(alongX[0], 1, 0, 0.01);
    const auto forward = base->edgePolyline(alongX[0], 0, 1, 0.01);
    ASSERT_EQ(poly.size(), forward.size());
    EXPECT_EQ(poly.front(), forward.back());

    // Facing face uses: the two large sides of a thin plate look at each other only from
    // their inner sides, and only in the order where the first lies in front of the second.
    const auto sheet = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {10, 10, 0.5}));
    std::vector<FaceDescriptor> flats;
    for (unsigned f = 0; f < sheet->faceCount(); ++f) {
        if (std::abs(sheet->faceNormal(FaceDescriptor(f), 0.5, 0.5).z()) > 0.5) {
            flats.push_back(FaceDescriptor(f));
        }
    }
    ASSERT_EQ(flats.size(), 2u);
    int facing = 0;
    for (const auto a : {Brep::faceUses(flats[0]).first, Brep::faceUses(flats[0]).second}) {
        for (const auto b : {Brep::faceUses(flats[1]).first, Brep::faceUses(flats[1]).second}) {
            facing += sheet->areFacingFaceUses(a, b) ? 1 : 0;
        }
    }
    // Four pairs of sides are tried, and a single one may count.
    EXPECT_EQ(facing, 1);
    const auto p = sheet->facePoint(flats[0], 0.5, 0.5);
    // The point lies on the face itself, so a distance of zero counts as in front for both sides.
    EXPECT_TRUE(sheet->isInFrontOfFaceUse(Brep::faceUses(flats[0]).first, p));
    EXPECT_TRUE(sheet->isInFrontOfFaceUse(Brep::faceUses(flats[0]).second, p));
}
