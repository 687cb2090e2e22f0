// The features of the shared STEP samples through sheet detection and the sheet model,
// checked against the entities of the files themselves.

#include "featuretests.hpp"
#include "featuretestsupport.hpp"
#include "sheetdetection.hpp"
#include "sheetmodel.hpp"

#include "vngeo3d/d3/brep.hpp"

#include "d3support.hpp"
#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using vngeo::d3::Brep;
using P3 = vngeo::Point<double, 3>;

using featuretest::countersinkKind;
using featuretest::featureKinds;
using featuretest::protrusionKind;
using featuretest::sheetKind;
using Kinds = std::vector<std::size_t>;

struct Modelled
{
    std::shared_ptr<const Brep> brep;
    vncad::FeatureList features;
};

Modelled modelled(const std::string &text)
{
    Modelled m{d3test::onlyBrep(text), {}};
    if (m.brep) {
        if (auto sheet = vncad::detectSheet(*m.brep, false)) {
            m.features = vncad::createSheetModel(std::move(*sheet));
        }
    }
    return m;
}

// A cone or cylinder of the STEP text: the location and axis of its placement, its radius
// there and its semi-angle (0 for a cylinder).
struct StepSurface
{
    P3 location;
    vngeo::Vector<double, 3> axis;
    double radius = 0;
    double semiAngle = 0;
};

std::vector<StepSurface> stepSurfaces(const std::string &text, const std::string &entity)
{
    std::map<std::string, std::string> lines;
    const std::regex line(R"((#\d+)\s*=\s*([^;]*);)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
        lines[(*it)[1]] = (*it)[2];
    }
    const auto refs = [&](const std::string &body) {
        std::vector<std::string> found;
        const std::regex ref(R"(#\d+)");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), ref); it != std::sregex_iterator(); ++it) {
            found.push_back(it->str());
        }
        return found;
    };
    const auto numbers = [](const std::string &body) {
        std::vector<double> found;
        const std::regex number(R"([-+]?\d+\.\d*(?:[eE][-+]?\d+)?)");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), number); it != std::sregex_iterator(); ++it) {
            found.push_back(std::stod(it->str()));
        }
        return found;
    };
    std::vector<StepSurface> surfaces;
    for (const auto &[id, body] : lines) {
        if (body.rfind(entity, 0) != 0) {
            continue;
        }
        const auto placement = refs(lines[refs(body)[0]]);
        const auto p = numbers(lines[placement[0]]);
        const auto a = numbers(lines[placement[1]]);
        const auto values = numbers(body);
        surfaces.push_back({{p[0], p[1], p[2]}, {a[0], a[1], a[2]}, values[0], values.size() > 1 ? values[1] : 0});
    }
    return surfaces;
}

double distanceToLine(const P3 &q, const StepSurface &s)
{
    const auto d = q - s.location;
    const auto along = s.axis * (vngeo::dot(d, s.axis) / vngeo::dot(s.axis, s.axis));
    return vngeo::norm(d - along);
}

// Each countersink opens where a cone of the file has its rim (its placement), widening
// from the radius of the hole coaxial with it to the cone's radius at that place.
TEST(FeatureSamples, CountersinksOfTheFrontPanel)
{
    const std::string text = d3test::readFile(d3test::stepSample("openamr_MMP.00.00.00.001_Front_panel.STEP"));
    const Modelled m = modelled(text);
    ASSERT_TRUE(m.brep);
    ASSERT_EQ(featureKinds(m.features), (Kinds{sheetKind, countersinkKind, countersinkKind, countersinkKind, countersinkKind}));
    const auto cones = stepSurfaces(text, "CONICAL_SURFACE");
    const auto cylinders = stepSurfaces(text, "CYLINDRICAL_SURFACE");
    ASSERT_EQ(cones.size(), 8u); // two halves per countersink
    const auto &sheet = std::get<vncad::Sheet>(m.features.front());
    std::vector<int> conesMet(cones.size(), 0);
    for (std::size_t k = 1; k < m.features.size(); ++k) {
        const auto dims = vncad::countersinkDimensions(std::get<vncad::Countersinking>(m.features[k]), sheet);
        ASSERT_TRUE(dims) << k;
        for (const auto use : m.brep->loopUseEdgeUses(dims->boundaryLoop)) {
            const auto rim = m.brep->edge(use);
            const P3 centre = m.brep->edgeCircleCenter(rim);
            const auto cone = std::find_if(cones.begin(), cones.end(), [&](const StepSurface &c) {
                return vngeo::distance(c.location, centre) < 1e-3;
            });
            ASSERT_NE(cone, cones.end()) << "rim of countersink " << k;
            for (std::size_t c = 0; c < cones.size(); ++c) {
                conesMet[c] += vngeo::distance(cones[c].location, centre) < 1e-3 ? 1 : 0;
            }
            EXPECT_NEAR(m.brep->edgeCircleRadius(rim), cone->radius, 1e-3);
            const auto hole = std::find_if(cylinders.begin(), cylinders.end(), [&](const StepSurface &c) {
                return distanceToLine(cone->location, c) < 1e-3 && c.radius < cone->radius;
            });
            ASSERT_NE(hole, cylinders.end());
            EXPECT_NEAR(dims->radius, hole->radius, 1e-3);
            EXPECT_NEAR(dims->depth, (cone->radius - hole->radius) / std::tan(cone->semiAngle), 1e-3);
        }
        // The figures of this file: Ø6.6 at 90 degrees over a Ø3.4 hole.
        EXPECT_NEAR(dims->radius, 1.7, 1e-3);
        EXPECT_NEAR(dims->depth, 1.6, 1e-3);
    }
    // Both halves of each cone sit at one of the four places.
    EXPECT_EQ(std::count(conesMet.begin(), conesMet.end(), 0), 0);
}

// What the model makes of the other samples, pinned: the feature list, the share of the
// solid's area its features cover and the faces no feature holds.
TEST(FeatureSamples, FeatureListsAndSheetAreaRatios)
{
    const Kinds plain{sheetKind};
    Kinds bosses{sheetKind};
    bosses.insert(bosses.end(), 8, protrusionKind);
    const struct
    {
        const char *file;
        Kinds features;
        double ratio;
        std::size_t unexplained;
    } rows[] = {
        {"openamr_MMP.03.00.00.003_Motor_bracket.STEP", plain, 1, 0},
        {"openamr_MMP.01.00.00.001_Cover.STEP", plain, 1, 0},
        // Eight hollow standoffs (a boss of radius 2.5 with a hole of 1.25) on the outside;
        // one sliver face of 0.017 mm² is in no feature.
        {"ender3_Sheetmetal_enclosure_bottom.step", bosses, 1, 1},
        // The sharp bend is not found: the upright is outside the sheet.
        {"ender3_E_motor_bracket.step", plain, 0.811325, 33},
        // The "plates" the detection finds across these solids carry little of them; the
        // tube's two ends are reached through the holes of its 86 mm "plate".
        {"ender3_Support_frame.step", plain, 0.090533, 48},
        {"ender3_Support_tube.step", {sheetKind, protrusionKind, protrusionKind}, 1, 0},
        {"nist_ctc_01_asme1_ap242.stp", plain, 0.509264, 112},
    };
    for (const auto &row : rows) {
        const Modelled m = modelled(d3test::readFile(d3test::stepSample(row.file)));
        ASSERT_TRUE(m.brep) << row.file;
        EXPECT_EQ(featureKinds(m.features), row.features) << row.file;
        const vncad::Part part(*m.brep, m.features);
        EXPECT_NEAR(part.sheetAreaRatio(), row.ratio, 1e-5) << row.file;
        const auto covered = part.faceUses();
        std::size_t unexplained = 0;
        for (unsigned f = 0; f < m.brep->faceCount(); ++f) {
            const auto [a, b] = Brep::faceUses(vngeo::d3::FaceDescriptor(f));
            unexplained += std::binary_search(covered.begin(), covered.end(), a) || std::binary_search(covered.begin(), covered.end(), b)
                               ? 0
                               : 1;
        }
        EXPECT_EQ(unexplained, row.unexplained) << row.file;
    }
}

} // namespace
