// What zorv.geo.util and zorv.geo.brep measure on the STEP samples against Open
// CASCADE's own figures on the same files: volumes, surface areas and boxes, each summed
// or united over every placed instance of a solid.

#include "scriptobjectharness.hpp"

#include "testsupport.hpp"

#include "scripting/jsbrep.hpp"
#include "scripting/jsgeometryutil.hpp"
#include "scriptconversionimpl.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/step.hpp"

#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>

#include <QFile>

#include <gtest/gtest.h>

#include <array>

namespace {

// Imports each STEP sample through the program's own reader, measures it with the script objects,
// and reads the same file again with Open CASCADE for reference figures. The test body first
// checks that both readings succeeded, then compares volume, summed area and bounding box, and
// last asks the harness for reported errors. Volume and area allow a relative error, box corners
// an absolute one. The suite runs once per sample name, resolved below the step folder of the
// samples.
struct Figures
{
    double volume = 0;
    double area = 0;
    std::array<double, 6> box{}; // xmin, ymin, zmin, xmax, ymax, zmax
};

// Gives zeros when the file cannot be read, so a caller has to check for a positive volume before
// it compares anything.
Figures occtFigures(const std::string &path)
{
    Figures f;
    STEPControl_Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
        return f;
    }
    reader.TransferRoots();
    const TopoDS_Shape shape = reader.OneShape();
    // The explorer visits a solid once per occurrence, and Current() carries that occurrence's
    // placement. A solid of volume 5 placed twice therefore adds 10.
    for (TopExp_Explorer solid(shape, TopAbs_SOLID); solid.More(); solid.Next()) {
        GProp_GProps volume;
        BRepGProp::VolumeProperties(solid.Current(), volume);
        f.volume += volume.Mass();
        GProp_GProps surface;
        BRepGProp::SurfaceProperties(solid.Current(), surface);
        f.area += surface.Mass();
    }
    Bnd_Box box;
    // The two false flags leave out the triangulation and the shape tolerances, so the box follows
    // the exact geometry.
    BRepBndLib::AddOptimal(shape, box, false, false);
    box.Get(f.box[0], f.box[1], f.box[2], f.box[3], f.box[4], f.box[5]);
    return f;
}

class MeasuresAgainstOcct : public ::testing::TestWithParam<const char *>
{
};

TEST_P(MeasuresAgainstOcct, VolumeAreaAndBox)
{
    const std::string path = zorvtest::samplePath(std::string("step/") + GetParam());
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto imported = vngeo::d3::assemblyFromStep(file.readAll().toStdString());
    ASSERT_TRUE(imported.ok);
    imported.assembly->removeEmptySubAssemblies(nullptr);
    const Figures expected = occtFigures(path);
    // Zero figures from a failed Open CASCADE read would make the tolerances below zero as well,
    // so the test stops here.
    ASSERT_GT(expected.volume, 0);

    scripttest::ScriptObjectHarness<zorv::backend::JsGeometryUtil> util;
    zorv::backend::JsBrep breps(&util.activeReferencer, &util.profile);
    const QVariant root =
        zorv::backend::toQVariant(util.referencer, std::shared_ptr<const vngeo::d3::Assembly>(imported.assembly));
    EXPECT_NEAR(util.object.volume(root).toDouble(), expected.volume, 1e-6 * expected.volume);

    // The area is asked for one brep at a time, so the sum over the placed nodes is made here,
    // while volume takes the whole root.
    double area = 0;
    for (const auto &node : vngeo::d3::recursiveSubAssemblies(std::shared_ptr<const vngeo::d3::Assembly>(imported.assembly))) {
        if (node->brep()) {
            area += breps.area(zorv::backend::toQVariant(util.referencer, node->brep())).toDouble();
        }
    }
    EXPECT_NEAR(area, expected.area, 1e-6 * expected.area);

    const QVariantMap box = util.object.boundingBox3d(root).toMap();
    const QVariantList lower = box[QStringLiteral("lower")].toMap()[QStringLiteral("entries")].toList();
    const QVariantList upper = box[QStringLiteral("upper")].toMap()[QStringLiteral("entries")].toList();
    // The expected box holds the lower corner at 0 to 2 and the upper at 3 to 5, so for y (i = 1)
    // entries 1 and 4 are compared.
    for (int i = 0; i < 3; ++i) {
        // The kit's boxes carry its tolerance.
        EXPECT_NEAR(lower.value(i).toDouble(), expected.box[static_cast<std::size_t>(i)], 1e-2) << "lower " << i;
        EXPECT_NEAR(upper.value(i).toDouble(), expected.box[static_cast<std::size_t>(i) + 3], 1e-2) << "upper " << i;
    }
    EXPECT_EQ(util.takeErrors(), "");
}

INSTANTIATE_TEST_SUITE_P(StepSamples, MeasuresAgainstOcct,
                         ::testing::Values("openamr_MMP.01.00.00.000_Cover_assembly.STEP",
                                           "openamr_MMP.03.00.00.003_Motor_bracket.STEP",
                                           "ender3_Support_tube.step", "ender3_E_motor_bracket.step"));

} // namespace
