// zorv.geo.brep and zorv.classifier on solids and bytes made here and on the shared STEP
// samples.

#include "scriptobjectharness.hpp"

#include "testsupport.hpp"

#include "scripting/jsassembly.hpp"
#include "scripting/jsbrep.hpp"
#include "scripting/jsclassifier.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

using scripttest::js;

// A 100 × 50 × 2 plate from a rectangle: faces of 5000 (twice), 200 (twice) and 100 (twice).
std::string rectangle()
{
    // The four edges run counterclockwise, each starting where the one before ends, and the last
    // returns to (0,0). Each length repeats the distance between its two ends, so moving a corner
    // also means changing the lengths of both edges that meet there.
    return R"({"outerPolygon":{"path":[)"
           R"({"from":{"entries":[0,0]},"to":{"entries":[100,0]},"center":{"entries":[0,0]},"radius":-1,"length":100,"type":1},)"
           R"({"from":{"entries":[100,0]},"to":{"entries":[100,50]},"center":{"entries":[0,0]},"radius":-1,"length":50,"type":1},)"
           R"({"from":{"entries":[100,50]},"to":{"entries":[0,50]},"center":{"entries":[0,0]},"radius":-1,"length":100,"type":1},)"
           R"({"from":{"entries":[0,50]},"to":{"entries":[0,0]},"center":{"entries":[0,0]},"radius":-1,"length":50,"type":1})"
           R"(]},"innerPolygons":[]})";
}

// The plate's handle is made by assemblies but read through object and referencer, so the two
// script objects have to work on one reference store.
class GeoBrep : public ::testing::Test, public scripttest::ScriptObjectHarness<zorv::backend::JsBrep>
{
protected:
    GeoBrep()
        : assemblies(&activeReferencer, &profile)
    {
        // The contour is extruded by 2 into an assembly, and the solid's handle is then taken from
        // it. The result is not checked here; the first test asserts it before use.
        plate = assemblies.brep(assemblies.fromIop(js(rectangle()), js("2"), js(R"("plate")")));
    }
    zorv::backend::JsAssembly assemblies;
    QVariant plate;
};

TEST_F(GeoBrep, AreasOfTheSolidAndOfEachFace)
{
    ASSERT_TRUE(plate.isValid());
    EXPECT_NEAR(object.area(plate).toDouble(), 2 * 5000 + 2 * 200 + 2 * 100, 1e-6);
    // A handle is a map whose _referenceId is the key into the referencer. The native solid is
    // fetched this way to learn how many faces can be asked for.
    const auto solid = referencer.find<vngeo::d3::Brep>(plate.toMap()[QStringLiteral("_referenceId")].toInt());
    const unsigned faces = solid->faceCount();
    // This has to stop the test on failure: with no faces, the unsigned faces - 1 below would wrap
    // round to a huge index.
    ASSERT_EQ(faces, 6U);
    double sum = 0;
    for (unsigned f = 0; f < faces; ++f) {
        sum += object.faceArea(plate, QVariant(f)).toDouble();
    }
    EXPECT_NEAR(sum, object.area(plate).toDouble(), 1e-6);
    // Index 5 is the last valid one. The smallest face measures 100, so the bound holds whichever
    // face comes last.
    EXPECT_GT(object.faceArea(plate, QVariant(faces - 1)).toDouble(), 99);
    EXPECT_EQ(takeErrors(), "");
    // Index 6 is one past the end. The number converts well, so the complaint comes from the face
    // lookup and not from argument conversion.
    EXPECT_EQ(object.faceArea(plate, QVariant(faces)).toDouble(), 0.0);
    EXPECT_EQ(takeErrors(), "FaceDescriptor invalid");
}

TEST_F(GeoBrep, BadHandlesAndDescriptors)
{
    // The text ends at the opening quote, so each row appends the function name and the closing
    // quote.
    const std::string brepError = R"(Error converting script argument of type std::shared_ptr<vngeo::d3::Brep const> for function ")";
    QVariantMap stale = plate.toMap();
    // Both copies keep the other entries of a good handle, so the id alone makes them fail.
    stale[QStringLiteral("_referenceId")] = 99;
    QVariantMap null = plate.toMap();
    null[QStringLiteral("_referenceId")] = -1;
    const QVariant assembly = assemblies.fromIop(js(rectangle()), js("2"), js(R"("plate")"));
    struct Case
    {
        // The calls are stored and run in the loop, so the errors of each can be taken separately.
        std::function<QVariant()> call;
        std::string error;
    };
    // With a null solid, "[]" yields the descriptor error and "0" the solid error: the last
    // argument is converted first, and the first failure ends the call.
    const Case cases[] = {
        {[&] { return object.area(null); }, brepError + R"(area")"},
        {[&] { return object.area(stale); }, brepError + R"(area")"},
        {[&] { return object.area(assembly); }, brepError + R"(area")"},
        {[&] { return object.faceArea(plate, js("{}")); },
         R"(Error converting script argument of type detail::VNStrongTypeBaseMinimal<unsigned int, vngeo::d3::FaceDescriptorTag> for function "faceArea")"},
        {[&] { return object.faceArea(null, js("[]")); },
         R"(Error converting script argument of type detail::VNStrongTypeBaseMinimal<unsigned int, vngeo::d3::FaceDescriptorTag> for function "faceArea")"},
        {[&] { return object.faceArea(null, js("0")); }, brepError + R"(faceArea")"},
        {[&] { return object.toPolyJson(stale); }, brepError + R"(toPolyJson")"},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(c.call().isValid());
        EXPECT_EQ(takeErrors(), c.error);
    }
}

QByteArray sample(const char *name)
{
    QFile file(QString::fromStdString(zorvtest::samplePath(std::string("step/") + name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(Classifier, AnswersTheKindOfTheBytes)
{
    scripttest::ScriptObjectHarness<zorv::backend::JsClassifier> harness;
    // Five bytes and four letters make nine, and the row with eight of them shows that a partial
    // signature is not enough.
    const QByteArray signature("\xBE\x0A\x1D\x1D\xAE" "Zorv", 9);
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    const QByteArray png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    struct Case
    {
        const char *name;
        QVariant data;
        const char *kind;
    };
    const Case cases[] = {
        {"signature, then anything", QVariant(signature + QByteArray("not a document")), "documentGraph"},
        {"signature alone", QVariant(signature), "documentGraph"},
        {"eight bytes of the signature", QVariant(signature.left(8)), "undefined"},
        {"png", QVariant(png), "undefined"},
        {"empty", QVariant(QByteArray()), "undefined"},
        {"undefined", QVariant(), "undefined"},
        {"an object", js(R"({"a": 1})"), "undefined"},
        {"a GEO drawing", QVariant(QByteArray("#~EOF\r\n")), "layered"},
        {"a GEO text with a fault", QVariant(QByteArray("#~1\r\n#~EOF\r\n")), "undefined"},
        {"format line, then no model", QVariant(QByteArray("  \n\tISO-10303-21;\nHEADER;\nENDSEC;\n")), "undefined"},
        {"a model that does not begin with the format line",
         QVariant(QByteArray("x") + sample("ender3_Support_tube.step")), "undefined"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(harness.object.classify(c.data).toString().toStdString(), c.kind) << c.name;
    }
    // Unrecognised input is an ordinary answer, so even the undefined value and the object leave
    // no error.
    EXPECT_EQ(harness.takeErrors(), "");
}

TEST(Classifier, StepSamplesAreAssemblies)
{
    scripttest::ScriptObjectHarness<zorv::backend::JsClassifier> harness;
    for (const char *name : {"ender3_Support_tube.step", "openamr_MMP.03.00.00.003_Motor_bracket.STEP"}) {
        EXPECT_EQ(harness.object.classify(QVariant(sample(name))).toString(), QStringLiteral("assembly")) << name;
        // Leading white space is skipped, unlike the "x" put before a model in the test above.
        EXPECT_EQ(harness.object.classify(QVariant(QByteArray("\r\n  ") + sample(name))).toString(),
                  QStringLiteral("assembly"))
            << name << " after white space";
    }
}

} // namespace
