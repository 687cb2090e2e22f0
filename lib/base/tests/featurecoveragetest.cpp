// Which faces the features of a part leave to no flat-part process: detected plates with
// a pocket, a dome and a counterbore, and hand-made feature lists that name faces twice.

#include "cam/featurecoverage.hpp"

#include "cuttingfixtures.hpp"

#include "featurefixtures.hpp"
#include "featuretestsupport.hpp"
#include "formedfixtures.hpp"
#include "sheetfixtures.hpp"

#include "vncad/part.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using zorv::cam::hasOnlySurfaceFeatures;
using zorv::cam::unassignedFaceDescriptors;
using cuttingtest::detectedPart;

namespace {

using Faces = std::vector<std::uint32_t>;

std::set<std::uint32_t> facesOf(const vncad::Feature &feature)
{
    std::set<std::uint32_t> faces;
    for (const auto use : vncad::featureFaces(feature)) {
        faces.insert(vngeo::d3::Brep::face(use).value());
    }
    return faces;
}

// The faces of the features of the kind (by alternative index) that the sheet has not.
Faces facesBeyondSheet(const vncad::Part &part, std::size_t kind)
{
    std::set<std::uint32_t> sheet;
    std::set<std::uint32_t> other;
    for (const auto &feature : part.features()) {
        if (feature.index() == featuretest::sheetKind) {
            sheet.merge(facesOf(feature));
        } else if (feature.index() == kind) {
            other.merge(facesOf(feature));
        }
    }
    Faces result;
    std::set_difference(other.begin(), other.end(), sheet.begin(), sheet.end(), std::back_inserter(result));
    return result;
}

} // namespace

TEST(FeatureCoverage, DetectedPlates)
{
    struct Row
    {
        const char *name;
        brepkit::Solid solid;
        // The alternative index of the feature that may leave faces; 0 for none.
        std::size_t kind;
        // Whether that feature is handled from the upper surface, the lower, or neither.
        bool handledUpper;
        bool handledLower;
    };
    const auto pocketPart = detectedPart(featuretest::recessedPlate(3, 10, 1));
    ASSERT_EQ(pocketPart->featureCount(), 2U);
    ASSERT_EQ(pocketPart->feature(1).index(), featuretest::pocketKind);
    const bool pocketUp = std::get<vncad::Pocket>(pocketPart->feature(1)).upperSurfaceGraphFlag == 1;

    Row rows[] = {
        {"flat plate", formedtest::flatPlate(), 0, true, true},
        {"plate with a hole", formedtest::plateWithHole(), 0, true, true},
        {"pocket", featuretest::recessedPlate(3, 10, 1), featuretest::pocketKind, pocketUp, !pocketUp},
        {"dome", formedtest::plateWithDome(), featuretest::protrusionKind, false, false},
        {"counterbore", featuretest::counterboredPlate(2, 2.15, 3.3, 1), featuretest::protrusionKind, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto part = detectedPart(row.solid);
        const Faces beyond = row.kind ? facesBeyondSheet(*part, row.kind) : Faces{};
        if (row.kind) {
            ASSERT_FALSE(beyond.empty());
        }
        for (const bool upper : {true, false}) {
            SCOPED_TRACE(upper ? "upper" : "lower");
            const bool handled = upper ? row.handledUpper : row.handledLower;
            EXPECT_EQ(hasOnlySurfaceFeatures(*part, upper), handled);
            EXPECT_EQ(unassignedFaceDescriptors(*part, upper), handled ? Faces{} : beyond);
            // The reason names the rule and the kind of the feature.
            const std::optional<std::string> failure = zorv::cam::surfaceFeatureRuleFailure(*part, upper);
            EXPECT_EQ(failure.has_value(), !handled);
            if (failure && !handled) {
                const std::string kind = row.kind == featuretest::pocketKind ? "a pocket on the other side (faces "
                                                                               : "a protrusion (faces ";
                EXPECT_EQ(*failure, "rule \"only sheet, tube and pocket features\": " + kind +
                                        failure->substr(failure->find("(faces ") + 7));
                EXPECT_NE(failure->find(std::to_string(beyond.front())), std::string::npos) << *failure;
            }
        }
    }
}

// Faces named twice, or by both their uses, are covered once; a part without features
// leaves every face; the walk stops at the first unhandled feature.
TEST(FeatureCoverage, HandMadeFeatureLists)
{
    const auto brep = sheettest::brepOf(sheettest::box(0, 0, 0, 10, 10, 2));
    ASSERT_EQ(brep->faceCount(), 6U);
    const auto [use0, use1] = vngeo::d3::Brep::faceUses(vngeo::d3::FaceDescriptor(0));
    const auto use4 = vngeo::d3::Brep::faceUses(vngeo::d3::FaceDescriptor(4)).first;

    vncad::CircularTube tube;
    tube.brep = brep;
    tube.faceUses = {use4, use0};
    tube.otherFaceUses = {use1, use4};
    vncad::Pocket lowerPocket;
    lowerPocket.upperSurfaceGraphFlag = 0;

    struct Row
    {
        const char *name;
        std::vector<vncad::Feature> features;
        Faces unassigned;
        bool onlySurfaceFeatures;
    };
    const Row rows[] = {
        {"no features", {}, {0, 1, 2, 3, 4, 5}, true},
        {"faces named twice", {tube}, {1, 2, 3, 5}, true},
        {"the same feature twice", {tube, tube}, {1, 2, 3, 5}, true},
        {"unhandled after handled", {tube, vncad::Protrusion{}}, {1, 2, 3, 5}, false},
        {"pocket of the other surface", {lowerPocket, tube}, {1, 2, 3, 5}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const vncad::Part part(*brep, row.features);
        EXPECT_EQ(unassignedFaceDescriptors(part, true), row.unassigned);
        EXPECT_EQ(hasOnlySurfaceFeatures(part, true), row.onlySurfaceFeatures);
    }
    const vncad::Part lower(*brep, {lowerPocket, tube});
    EXPECT_TRUE(hasOnlySurfaceFeatures(lower, false));
}

// A part whose features leave faces of the solid to none: the area rule fails and names
// those faces.
TEST(FeatureCoverage, AreaRuleNamesTheBareFaces)
{
    const auto part = detectedPart(formedtest::flatPlate());
    EXPECT_FALSE(zorv::cam::surfaceFeatureRuleFailure(*part, true));
    const auto brep = part->brep();
    vncad::CircularTube tube;
    tube.brep = brep;
    for (std::uint32_t f = 0; f + 1 < brep->faceCount(); ++f) {
        tube.faceUses.push_back(vngeo::d3::Brep::faceUses(vngeo::d3::FaceDescriptor(f)).first);
    }
    // Without a sheet no share of the surface counts.
    EXPECT_EQ(zorv::cam::surfaceFeatureRuleFailure(vncad::Part(*brep, {tube}), true),
              "rule \"sheet area ratio 1\": the features cover 0 of the surface (faces of no feature: " +
                  std::to_string(brep->faceCount() - 1) + ")");
}
