// Sheet-metal parts of real STEP files through the stored form: the part a step detects and
// the bending step made of it are written into one archive and read back, equal member by
// member, their relations paired as before, the part one object, and the deduction graph
// not derived until asked, then equal to the one derived before saving.

#include "cam/dispatch.hpp"
#include "cam/workstepsarchive.hpp"
#include "zorvbase/data/binaryarchive.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/step.hpp"

#include "testsupport.hpp"

#include <cereal/archives/portable_binary.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

using zorv::cam::WorkStep;
using zorv::cam::WorkStepType;
using vngeo::d3::graph::FaceGraph;
namespace bg = vncad::bendgraph;

// Vertices are compared by index and edges by their place in the iteration, so a graph with the
// same edges in another order counts as different. A failing ASSERT leaves only this helper, and
// the calling test goes on.
void expectSameGraph(const FaceGraph &a, const FaceGraph &b)
{
    ASSERT_EQ(a.vertexCount(), b.vertexCount());
    ASSERT_EQ(a.edgeCount(), b.edgeCount());
    for (std::size_t v = 0; v < a.vertexCount(); ++v) {
        EXPECT_EQ(a[v], b[v]) << "vertex " << v;
    }
    // Runs beside the loop over the edges of a; the equal edge counts asserted above keep it from
    // passing the end.
    auto e = b.edges().begin();
    for (const auto &edge : a.edges()) {
        EXPECT_EQ(edge.m_source, e->m_source);
        EXPECT_EQ(edge.m_target, e->m_target);
        EXPECT_EQ(a[edge], b[*e]);
        ++e;
    }
    EXPECT_EQ(a.faceUseToVertex(), b.faceUseToVertex());
}

void expectSameProtrusion(const vncad::Protrusion &a, const vncad::Protrusion &b)
{
    EXPECT_EQ(a.vertex, b.vertex);
    EXPECT_EQ(a.upperSurfaceGraphFlag, b.upperSurfaceGraphFlag);
    expectSameGraph(a.protrusionGraph, b.protrusionGraph);
}

// The relations: equal face uses and partners, and face uses that shared one property
// still share one.
void expectSameRelations(const vncad::SurfaceRelations &a, const vncad::SurfaceRelations &b)
{
    ASSERT_EQ(a.size(), b.size());
    // Maps each property of a to the property read in its place. Addresses differ after loading,
    // so sharing can only be checked through such a pairing.
    std::map<const vncad::SheetSurfaceProperty *, const vncad::SheetSurfaceProperty *> image;
    for (const auto &[use, property] : a) {
        // With equal sizes, finding each key of a in b means that both have the same keys. A
        // missing face use makes at() throw, which fails the test.
        const auto &read = b.at(use);
        ASSERT_EQ(property == nullptr, read == nullptr);
        if (!property) {
            continue;
        }
        // emplace leaves an existing entry alone. If two face uses share property P, the first
        // records P with its counterpart Q, and the second finds that entry and fails unless it
        // was also read as Q.
        const auto [it, added] = image.emplace(property.get(), read.get());
        EXPECT_EQ(it->second, read.get()) << "shared as before";
        EXPECT_EQ(property->faceUses, read->faceUses);
        // The partner is held weakly, so lock() gives null where there is none, and both sides
        // must agree on that.
        const auto partner = property->opposite.lock();
        const auto readPartner = read->opposite.lock();
        ASSERT_EQ(partner == nullptr, readPartner == nullptr);
        if (partner) {
            EXPECT_EQ(partner->faceUses, readPartner->faceUses);
            // The identity of a partner can be checked only once its own face use has been
            // visited. For two properties that point at each other, the one visited later finds
            // the earlier one here, so the pair is still checked once.
            if (const auto known = image.find(partner.get()); known != image.end()) {
                EXPECT_EQ(known->second, readPartner.get());
            }
        }
    }
}

void expectSamePart(const vncad::Part &a, const vncad::Part &b)
{
    EXPECT_EQ(a.brep()->faceCount(), b.brep()->faceCount());
    // The tolerance is relative to the size of the part: an area of 20000 may differ by 0.00002.
    EXPECT_NEAR(a.brep()->area(), b.brep()->area(), 1e-9 * a.brep()->area());
    ASSERT_EQ(a.featureCount(), b.featureCount());
    for (std::uint32_t i = 0; i < a.featureCount(); ++i) {
        SCOPED_TRACE(i);
        // Must hold before the visit, as std::get with the type found in a throws when b holds
        // another kind of feature.
        ASSERT_EQ(a.feature(i).index(), b.feature(i).index());
        std::visit(
            [&](const auto &fa) {
                using T = std::decay_t<decltype(fa)>;
                const T &fb = std::get<T>(b.feature(i));
                if constexpr (std::is_same_v<T, vncad::Sheet>) {
                    EXPECT_EQ(fa.thickness, fb.thickness);
                    // Compares the object, not its content: the sheet read back must refer to the
                    // shape of its own part rather than to a second copy. The same is asked of
                    // both surface graphs below.
                    EXPECT_EQ(fb.brep, b.brep());
                    expectSameGraph(fa.surfaceGraph, fb.surfaceGraph);
                    expectSameGraph(fa.lowerSurfaceGraph, fb.lowerSurfaceGraph);
                    EXPECT_EQ(fb.surfaceGraph.brep(), b.brep());
                    EXPECT_EQ(fb.lowerSurfaceGraph.brep(), b.brep());
                    // The tolerance of the distances equals the sheet thickness, so it is checked
                    // against the thickness from before saving.
                    EXPECT_EQ(fb.faceDistances.tolerance(), fa.thickness);
                    ASSERT_EQ(fa.surfaceRelations == nullptr, fb.surfaceRelations == nullptr);
                    if (fa.surfaceRelations) {
                        expectSameRelations(*fa.surfaceRelations, *fb.surfaceRelations);
                    }
                    EXPECT_EQ(fa.hasConnectedSurfaces(), fb.hasConnectedSurfaces());
                } else if constexpr (std::is_same_v<T, vncad::Beading>) {
                    expectSameProtrusion(fa.upperProtrusion, fb.upperProtrusion);
                    expectSameProtrusion(fa.lowerProtrusion, fb.lowerProtrusion);
                } else if constexpr (std::is_same_v<T, vncad::CircularTube>) {
                    EXPECT_EQ(fb.brep, b.brep());
                    EXPECT_EQ(fa.faceUses, fb.faceUses);
                    EXPECT_EQ(fa.otherFaceUses, fb.otherFaceUses);
                    EXPECT_EQ(fa.remainingFaceUses, fb.remainingFaceUses);
                } else {
                    // The remaining feature kinds can all be compared as a protrusion; a pocket
                    // adds its rim and its depth. A new feature kind that is not a protrusion
                    // needs a branch of its own above.
                    expectSameProtrusion(fa, fb);
                    if constexpr (std::is_same_v<T, vncad::Pocket>) {
                        EXPECT_EQ(fa.rimLoopUses, fb.rimLoopUses);
                        EXPECT_EQ(fa.depth, fb.depth);
                    }
                }
            },
            a.feature(i));
    }
}

// Flanges are compared by vertex number and bends by their place in the iteration, so loading has
// to restore both orders. Numbers must match exactly; only the projected segments have a
// tolerance.
void expectSameBendGraph(const bg::BendGraph &a, const bg::BendGraph &b)
{
    ASSERT_EQ(boost::num_vertices(a), boost::num_vertices(b));
    ASSERT_EQ(boost::num_edges(a), boost::num_edges(b));
    for (std::size_t v = 0; v < boost::num_vertices(a); ++v) {
        EXPECT_TRUE(a[v].area == b[v].area) << "flange " << v;
        ASSERT_EQ(a[v].projectedFeatures.size(), b[v].projectedFeatures.size());
        for (std::size_t k = 0; k < a[v].projectedFeatures.size(); ++k) {
            const auto &fa = a[v].projectedFeatures[k];
            const auto &fb = b[v].projectedFeatures[k];
            EXPECT_EQ(fa.featureIndex, fb.featureIndex);
            ASSERT_EQ(fa.segments.size(), fb.segments.size());
            for (std::size_t s = 0; s < fa.segments.size(); ++s) {
                EXPECT_TRUE(vngeo::d2::isEqual(fa.segments[s], fb.segments[s], 1e-12));
            }
        }
    }
    // Advanced by hand in step with the loop; the equal edge counts asserted above keep it valid.
    auto eb = boost::edges(b).first;
    for (const auto ea : boost::make_iterator_range(boost::edges(a))) {
        EXPECT_EQ(boost::source(ea, a), boost::source(*eb, b));
        EXPECT_EQ(boost::target(ea, a), boost::target(*eb, b));
        // Only standard bends are expected in the samples, and any other kind of bend data makes
        // std::get throw.
        const auto &da = std::get<bg::BendDataStandard>(a[ea].data);
        const auto &db = std::get<bg::BendDataStandard>(b[*eb].data);
        EXPECT_EQ(da.outerRadius, db.outerRadius);
        EXPECT_EQ(da.angle, db.angle);
        EXPECT_EQ(da.flatWidthCorrection, db.flatWidthCorrection);
        EXPECT_TRUE(da.area == db.area);
        EXPECT_EQ(a[ea].lhs.vertex, b[*eb].lhs.vertex);
        EXPECT_EQ(a[ea].rhs.vertex, b[*eb].rhs.vertex);
        EXPECT_TRUE(a[ea].lhs.coordinateSystem == b[*eb].lhs.coordinateSystem);
        EXPECT_TRUE(a[ea].rhs.coordinateSystem == b[*eb].rhs.coordinateSystem);
        ++eb;
    }
    const auto &ga = a[boost::graph_bundle];
    const auto &gb = b[boost::graph_bundle];
    // The two vertex maps may be absent. Both graphs must agree on that first, and only then are
    // the contents compared, since the addresses differ after loading.
    ASSERT_EQ(ga.surfaceVerticesOfVertex == nullptr, gb.surfaceVerticesOfVertex == nullptr);
    if (ga.surfaceVerticesOfVertex) {
        EXPECT_EQ(*ga.surfaceVerticesOfVertex, *gb.surfaceVerticesOfVertex);
    }
    ASSERT_EQ(ga.vertexOfSurfaceVertex == nullptr, gb.vertexOfSurfaceVertex == nullptr);
    if (ga.vertexOfSurfaceVertex) {
        EXPECT_EQ(*ga.vertexOfSurfaceVertex, *gb.vertexOfSurfaceVertex);
    }
    EXPECT_TRUE(ga.coordinateSystem == gb.coordinateSystem);
}

struct Sample
{
    const char *file;
    // Whether the bending step is expected to hold bend data. It is also false for a part without
    // a sheet, for which no bending step is created.
    bool bent;
};

TEST(DocumentFileParts, SampleStepsComeBackMemberByMember)
{
    const Sample samples[] = {
        {"openamr_MMP.03.00.00.003_Motor_bracket.STEP", true}, {"openamr_MMP.00.00.00.001_Front_panel.STEP", false},
        {"openamr_MMP.01.00.00.001_Cover.STEP", true},        {"ender3_Sheetmetal_enclosure_bottom.step", false},
        {"ender3_Support_frame.step", false},                 {"ender3_Support_tube.step", false},
    };
    for (const Sample &sample : samples) {
        SCOPED_TRACE(sample.file);
        std::ifstream in(zorvtest::samplePath(std::string("step/") + sample.file), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        auto imported = vngeo::d3::assemblyFromStep(text);
        ASSERT_TRUE(imported.ok);
        // Done before detection, so that detectPart and the stored step both see the reduced
        // assembly.
        imported.assembly->removeEmptySubAssemblies(nullptr);
        WorkStep step;
        step.inputAssembly = imported.assembly;
        step.part = zorv::cam::detectPart(*imported.assembly);
        ASSERT_TRUE(step.part);
        // Stays a default step when the part has no sheet, and is written and read all the same,
        // so the archive also carries an empty step.
        WorkStep bending;
        if (step.part->hasSheet()) {
            auto reply = zorv::cam::createWorkStep(step, WorkStepType::sheetBending, std::nullopt);
            bending = std::move(reply.workStep);
        }
        EXPECT_EQ(bending.hasBendData(), sample.bent);

        std::stringstream stream;
        {
            // The block ends the life of the output archive before reading starts, as cereal
            // archives may finish their output only on destruction.
            cereal::PortableBinaryOutputArchive out(stream);
            // Both steps go into one archive because cereal recognises a repeated shared pointer
            // only within the same archive. Written separately, the two steps would come back with
            // a part each.
            out(step, bending);
        }
        zorv::BoundedPortableBinaryInputArchive archive(stream);
        WorkStep readStep;
        WorkStep readBending;
        {
            // Lives only while the archive is read, so the comparisons below work on steps that
            // have to stand without it.
            const vngeo::StoredPointers pointers;
            archive(readStep, readBending);
        }
        ASSERT_TRUE(readStep.part);
        expectSamePart(*step.part, *readStep.part);

        // Samples without bend data end here, after their part has been compared.
        if (!sample.bent) {
            continue;
        }
        EXPECT_EQ(readBending.part, readStep.part) << "one part object";
        ASSERT_TRUE(readBending.hasBendData());
        expectSameBendGraph(*bending.bendData(), *readBending.bendData());
        // The graph has its own reference to the part, which must lead to the same object as the
        // one in the steps.
        EXPECT_EQ((*readBending.bendData())[boost::graph_bundle].part, readStep.part);
        const auto &deduction = readBending.internalDetails.deductionBendGraph;
        ASSERT_TRUE(deduction);
        // Compares two identities, not two graphs: if the deduction used the very graph of the
        // step before saving, it must do so after loading, and if it had a separate one, it must
        // still be separate.
        EXPECT_EQ(deduction->bendGraph() == readBending.internalDetails.bendGraph,
                  bending.internalDetails.deductionBendGraph->bendGraph() == bending.internalDetails.bendGraph)
            << "one graph record where one graph was held";
        EXPECT_EQ(deduction->shapeImprovement(), bending.internalDetails.deductionBendGraph->shapeImprovement());
        // Waiting for zero seconds on a deferred future reports its state without running it. This
        // has to come before the call of deferredData() below, which asks for the graph; a future
        // that has been evaluated no longer reports deferred.
        EXPECT_EQ(deduction->deductedBendGraph().wait_for(std::chrono::seconds(0)), std::future_status::deferred)
            << "not derived while loading";
        expectSameBendGraph(bending.deferredData(), readBending.deferredData());
    }
}

} // namespace
