// zorv.cam.nest3 on box parts built here: the conversion of bin, parts and time limit
// with their errors, packages and their weights, parts heavier than a package may hold,
// prism parts with and without their camera, and failed shadows on the pool and in the
// script thread.

#include "nest3fixtures.hpp"
#include "scriptobjectharness.hpp"

#include "scriptconversionimpl.hpp"
#include "scripting/jsnest3.hpp"
#include "scripting/packingforms.hpp"

#include "vngeo3d/d3/d3tod2.hpp"
#include "vnqtbase/futuretask.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using scripttest::js;
using namespace nest3test;
using zorv::backend::Nest3Part;
using zorv::backend::PackingFuture;
using ShadowFuture = std::shared_ptr<const vnqtbase::Future<vngeo::d2::Polygon>>;

// These names must match the error texts exactly. A fault anywhere inside a part is reported with
// the type of the whole list, not with the part or its field.
const std::string binType = "zorv::cam::nest3::InputBin";
const std::string partsType = "zorv::backend::ApiReadonlyVector<zorv::backend::Nest3Part>";
// Looks straight down the z axis from a height of 100, with y pointing up in the picture.
const vngeo::d3::Camera3 fromAbove{{0.0, 0.0, 100.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};

// Fixes the function name, as asyncNest is the one method called here.
std::string conversionError(const std::string &type)
{
    return scripttest::conversionError(type, "asyncNest");
}

// Takes the members as text so that a test can leave one out and get an incomplete camera.
QVariant camera(const std::string &members)
{
    return js("{" + members + "}");
}

class Nest3 : public ::testing::Test, public scripttest::ScriptObjectHarness<zorv::backend::JsNest3>
{
protected:
    // Holds the three required fields of a part. Tests that need a shadow or a camera add them to
    // the returned map.
    QVariantMap part(const QVariant &assembly, int multiplicity, double mass)
    {
        return {{"assembly", assembly}, {"multiplicity", multiplicity}, {"mass", mass}};
    }
    // The packages of a call, read from its future.
    zorv::backend::PackingOutcome packages(const QVariant &future)
    {
        // Reading the result also brings out a failure of the task: it is thrown here, in the
        // test, and not in asyncNest().
        return zorv::backend::fromQVariant<PackingFuture>(referencer, future)->result();
    }

    const QVariant scriptBin = js(R"({"box": {"lower": {"entries": [0, 0, 0]}, "upper": {"entries": [60, 40, 30]}},
                              "maxWeight": 30})");
    const std::shared_ptr<vngeo::d3::Assembly> body = boxPart(30, 20, 10, at(5, 5, 40));
};

TEST_F(Nest3, ArgumentsAreConvertedFromTheLast)
{
    const QVariant box = handle(body);
    const QVariant parts = QVariantList{part(box, 1, 1)};
    // This shadow is finished and of the right type, so in the case that uses it only the camera
    // can be at fault.
    const QVariant shadow = zorv::backend::toQVariant(
        referencer, ShadowFuture(vnqtbase::Future<vngeo::d2::Polygon>::ready(vngeo::d2::createRectangle(0, 0, 30, 20))));
    // A valid handle to a packing future, used below where a shadow is expected.
    const QVariant otherFuture = object.asyncNest(scriptBin, QVariantList{}, 0);
    QVariantMap withCamera = part(box, 1, 1);
    withCamera["prismBodyShadow"] = shadow;
    withCamera["prismBodyCamera"] = camera(R"("center": {"entries": [0, 0, 0]}, "up": {"entries": [0, 1, 0]})");
    QVariantMap foreignShadow = part(box, 1, 1);
    foreignShadow["prismBodyShadow"] = otherFuture;
    QVariantMap nullAssembly = part(box, 1, 1);
    // Reuses the type text of a real handle, so that the reference -1 is the only thing wrong.
    nullAssembly["assembly"] = js(R"({"_type": ")" + box.toMap()["_type"].toString().toStdString() +
                                  R"(", "_referenceId": -1})");
    struct Case
    {
        const char *what;
        QVariant bin, parts, timeLimit;
        std::string error;
    };
    // In the case with all arguments wrong the error names int, the type of the time limit, which
    // shows that the last argument is converted first and stops the rest.
    const std::vector<Case> cases{
        {"no version in the bin", scriptBin, parts, 100, ""},
        {"bin without maxWeight", js(R"({"box": {"lower": {"entries": [0, 0, 0]}, "upper": {"entries": [1, 1, 1]}}})"),
         parts, 100, conversionError(binType)},
        {"camera without eye", scriptBin, QVariantList{withCamera}, 100, conversionError(partsType)},
        {"shadow of another future type", scriptBin, QVariantList{foreignShadow}, 100, conversionError(partsType)},
        {"null assembly", scriptBin, QVariantList{nullAssembly}, 100, conversionError(partsType)},
        {"part without mass", scriptBin, QVariantList{QVariantMap{{"assembly", box}, {"multiplicity", 1}}}, 100,
         conversionError(partsType)},
        {"time limit undefined, all wrong", js("5"), QVariantList{nullAssembly}, QVariant(), conversionError("int")},
        {"time limit an object", scriptBin, parts, js("{}"), conversionError("int")},
    };
    takeErrors();
    for (const Case &c : cases) {
        const QVariant future = object.asyncNest(c.bin, c.parts, c.timeLimit);
        EXPECT_EQ(takeErrors(), c.error) << c.what;
        // A future is returned exactly when no error was raised.
        EXPECT_EQ(future.isValid(), c.error.empty()) << c.what;
    }
}

// Seven parts of mass 5 weigh 35, more than the 30 one package may hold, so they have to be split
// although the space would do: seven bodies of 6000 fill 42000 of the bin's 72000.
TEST_F(Nest3, PackagesHoldEveryCopyAndTheirMasses)
{
    for (const bool threads : {false, true}) {
        object.useThreads = threads;
        const QVariant box = handle(body);
        const QVariant first = object.asyncNest(scriptBin, QVariantList{part(box, 7, 5)}, 100);
        const QVariant second = object.asyncNest(scriptBin, QVariantList{part(box, 7, 5)}, 100);
        EXPECT_NE(first.toMap()["_referenceId"], second.toMap()["_referenceId"]);
        double weight = 0;
        int bodies = 0;
        for (const auto &package : packages(first)) {
            // The limit is inclusive, as the single part of mass 30 below also shows.
            EXPECT_LE(package.weight, 30);
            weight += package.weight;
            for (const Box3 &b : bodyBoxes(package)) {
                ++bodies;
                // The small tolerance allows for rounding in the computed positions.
                EXPECT_GE(b.lower.z(), -1e-6);
                EXPECT_LE(b.upper.x(), 60 + 1e-6);
            }
        }
        // Together with the count of bodies this shows that no copy is lost or packed twice.
        EXPECT_DOUBLE_EQ(weight, 35);
        EXPECT_EQ(bodies, 7);
        // A mass equal to the bin's limit is packed; one above it packs nothing at all.
        EXPECT_EQ(packages(object.asyncNest(scriptBin, QVariantList{part(box, 1, 30)}, 100)).size(), 1U);
        // The two light parts would fit, but the part of 30.5 makes the whole result empty, not
        // just its own share. Neither this nor an empty list raises a script error.
        EXPECT_TRUE(packages(object.asyncNest(scriptBin, QVariantList{part(box, 2, 1), part(box, 1, 30.5)}, 100)).empty());
        EXPECT_TRUE(packages(object.asyncNest(scriptBin, QVariantList{}, 100)).empty());
    }
    EXPECT_EQ(takeErrors(), "");
}

// The engine lays only parts with both a shadow and a camera into layers; a shadow alone
// leaves the part a plain box, packed as if it had none.
TEST_F(Nest3, AShadowWithoutCameraIsAPlainBox)
{
    // The shadow is already finished, so packing does not have to wait for it.
    const auto shadow = vnqtbase::Future<vngeo::d2::Polygon>::ready(vngeo::d3::shadow(body, fromAbove));
    const zorv::cam::nest3::InputBin packageBin = bin(60, 40, 30, 30);
    const auto plain = zorv::backend::packParts(packageBin, {Nest3Part{body, 6, 1, std::nullopt, std::nullopt}}, 100);
    const auto shadowOnly = zorv::backend::packParts(packageBin, {Nest3Part{body, 6, 1, shadow, std::nullopt}}, 100);
    const auto prism = zorv::backend::packParts(packageBin, {Nest3Part{body, 6, 1, shadow, fromAbove}}, 100);
    // The loop below indexes both lists, so a difference in size has to end the test here.
    ASSERT_EQ(shadowOnly.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // The boxes are compared exactly: the shadow alone must not change the packing in any
        // detail.
        EXPECT_EQ(bodyBoxes(shadowOnly[i]), bodyBoxes(plain[i]));
    }
    // The six 30 x 20 x 10 boxes fill one bin in both ways.
    EXPECT_EQ(prism.size(), 1U);
    // The bin has room for 2 x 2 x 3 = 12 such boxes and the weight is 6 of 30, so one package
    // must do.
    EXPECT_EQ(bodyBoxes(prism.front()).size(), 6U);
}

TEST_F(Nest3, AFailedShadowReachesTheScriptWithItsMessage)
{
    // The task throws, so the future holds a failure in place of an outline.
    const ShadowFuture failed =
        vnqtbase::startFutureTask([]() -> vngeo::d2::Polygon { throw std::runtime_error("no outline"); });
    QVariantMap prism = part(handle(body), 2, 1);
    prism["prismBodyShadow"] = zorv::backend::toQVariant(referencer, failed);
    prism["prismBodyCamera"] = camera(R"("eye": {"entries": [0, 0, 100]}, "center": {"entries": [0, 0, 0]}, "up": {"entries": [0, 1, 0]})");

    object.useThreads = true;
    // With threads the call itself succeeds, because the shadow is needed only in the task. The
    // failure travels through the packing future and appears when the result is read.
    const QVariant future = object.asyncNest(scriptBin, QVariantList{prism}, 100);
    ASSERT_TRUE(future.isValid());
    try {
        (void)packages(future);
        // Reached only if the result came back without an exception.
        ADD_FAILURE() << "the failure was lost";
    } catch (const vnqtbase::TaskFailure &failure) {
        EXPECT_STREQ(failure.what(), "no outline");
    }

    object.useThreads = false;
    // Without threads the packing runs inside the call, so the same failure becomes a script error
    // and no future is returned.
    EXPECT_FALSE(object.asyncNest(scriptBin, QVariantList{prism}, 100).isValid());
    EXPECT_EQ(takeErrors(), "cam.nest3.asyncNest(): no outline");
}

} // namespace
