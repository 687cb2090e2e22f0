// STEP import and export: names, placements, instances, shared solids, and volumes,
// areas and boxes against Open CASCADE's own reading of the same files.

#include "d3support.hpp"

#include "testmodels.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

using namespace vngeo::d3;

namespace {

std::map<std::string, int> leafCounts(const std::shared_ptr<const Assembly> &root)
{
    std::map<std::string, int> counts;
    for (const auto &node : recursiveSubAssemblies(root)) {
        if (node->brep()) {
            ++counts[node->name()];
        }
    }
    return counts;
}

void expectAgreesWithOcct(const Assembly &tree, const std::string &text)
{
    const auto occt = brepkit::testmodels::occtFigures(text);
    const double volume = assemblyVolume(tree);
    EXPECT_NEAR(volume, occt.volume, 1e-6 * std::abs(occt.volume) + 1e-9);
    double area = 0;
    for (const auto &node : recursiveSubAssemblies(std::const_pointer_cast<const Assembly>(tree.shared_from_this()))) {
        area += node->brep() ? node->brep()->area() : 0.0;
    }
    EXPECT_NEAR(area, occt.area, 1e-6 * occt.area);
    // Every solid sits where Open CASCADE puts it: the leaves' tight boxes, their corners
    // mapped to world coordinates, make up Open CASCADE's optimal box of the whole file,
    // neither larger nor smaller, on both sides of every axis.
    vngeo::Box<double, 3> tight;
    for (const auto &node : recursiveSubAssemblies(std::const_pointer_cast<const Assembly>(tree.shared_from_this()))) {
        if (!node->brep()) {
            continue;
        }
        const auto &leafTight = node->brep()->tightBoundingBox();
        const auto &leafQuick = node->brep()->boundingBox();
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(leafQuick.lower[i], leafTight.lower[i]) << node->name() << ", axis " << i;
            EXPECT_GE(leafQuick.upper[i], leafTight.upper[i]) << node->name() << ", axis " << i;
        }
        const auto world = node->worldCoordinateSystem();
        for (int corner = 0; corner < 8; ++corner) {
            const vngeo::Point<double, 3> p((corner & 1) ? leafTight.upper.x() : leafTight.lower.x(),
                                            (corner & 2) ? leafTight.upper.y() : leafTight.lower.y(),
                                            (corner & 4) ? leafTight.upper.z() : leafTight.lower.z());
            tight = vngeo::extended(tight, vngeo::mapToParent(world, p));
        }
    }
    ASSERT_FALSE(tight.isEmpty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(tight.lower[i], occt.box[i], 1e-4) << "axis " << i;
        EXPECT_NEAR(tight.upper[i], occt.box[i + 3], 1e-4) << "axis " << i;
    }
    // The tree's box, from the quick boxes, holds Open CASCADE's optimal box on both sides
    // of every axis, and exceeds it by the entities' tolerances and the kit's margin, not
    // by a part of the size: 1 % of the largest extent at most.
    const vngeo::Box<double, 3> box = boundingBox3d(tree);
    ASSERT_FALSE(box.isEmpty());
    double extent = 0;
    for (int i = 0; i < 3; ++i) {
        extent = std::max(extent, occt.box[i + 3] - occt.box[i]);
    }
    const double slack = brepkit::boundingBoxMargin + 0.01 * extent;
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(box.lower[i], occt.box[i]) << "axis " << i;
        EXPECT_GE(box.upper[i], occt.box[i + 3]) << "axis " << i;
        EXPECT_GE(box.lower[i], occt.box[i] - slack) << "axis " << i;
        EXPECT_LE(box.upper[i], occt.box[i + 3] + slack) << "axis " << i;
    }
}

} // namespace

TEST(StepImport, SinglePartHoldsItsSolid)
{
    const auto result = assemblyFromStep(brepkit::testmodels::plateWithHoles());
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.status, 0);
    const auto &root = result.assembly;
    EXPECT_EQ(root->name(), "plate");
    ASSERT_TRUE(root->preBrep());
    EXPECT_EQ(root->subAssemblyCount(), 0u);
    EXPECT_EQ(root->preBrep()->faceCount(), 6 + 5);
    EXPECT_EQ(root->preBrep()->state(), 0); // nothing converted during the import
    root->removeEmptySubAssemblies(nullptr);
    ASSERT_TRUE(root->brep());
    EXPECT_FALSE(root->preBrep());
    EXPECT_TRUE(root->isValid());
    const double holes = M_PI * 2 * (4 * 4 * 4 + 10 * 10);
    EXPECT_NEAR(root->brep()->volume(), 100 * 60 * 2 - holes, 1e-6);
    expectAgreesWithOcct(*root, brepkit::testmodels::plateWithHoles());
}

// A solid taken with its mesh left to its first request, that mesh made on several
// threads while other threads ask for it, is the solid whose mesh was made at once, in
// order: every vertex, normal, triangle and edge polyline the same.
TEST(StepImport, MeshMadeOnRequestIsTheMeshMadeInOrder)
{
    // Each index on a thread of its own, started last to first.
    const brepkit::ParallelFor everyIndexAtOnce = [](std::size_t count, const std::function<void(std::size_t)> &body) {
        std::vector<std::thread> threads;
        for (std::size_t i = count; i-- > 0;) {
            threads.emplace_back([i, &body] { body(i); });
        }
        for (std::thread &t : threads) {
            t.join();
        }
    };
    for (const char *name : {"openamr_MMP.00.00.00.001_Front_panel.STEP", "ender3_Sheetmetal_enclosure_bottom.step",
                             "zorv_tube_parts.step"}) {
        SCOPED_TRACE(name);
        const std::string text = d3test::readFile(d3test::stepSample(name));
        const auto inOrder = assemblyFromStep(text);
        const auto onRequest = assemblyFromStep(text);
        ASSERT_TRUE(inOrder.ok && onRequest.ok);
        const auto expected = collectPreBreps(*inOrder.assembly);
        const auto taken = collectPreBreps(*onRequest.assembly);
        ASSERT_EQ(taken.size(), expected.size());
        ASSERT_FALSE(taken.empty());
        for (std::size_t i = 0; i < taken.size(); ++i) {
            taken[i]->finalizeMeshOnRequest(everyIndexAtOnce);
            ASSERT_EQ(taken[i]->state(), PreBrep::finishedState);
            ASSERT_TRUE(taken[i]->brep() && expected[i]->brep());
            const PolyBrep &mesh = expected[i]->brep()->polyBrep();
            ASSERT_FALSE(mesh.polyTriangles.empty());
            const std::shared_ptr<const Brep> brep = taken[i]->brep();
            std::vector<const PolyBrep *> seen(4, nullptr);
            std::vector<std::thread> readers;
            for (std::size_t r = 0; r < seen.size(); ++r) {
                readers.emplace_back([&, r] { seen[r] = &brep->polyBrep(); });
            }
            for (std::thread &t : readers) {
                t.join();
            }
            for (const PolyBrep *got : seen) {
                EXPECT_EQ(got, seen.front()) << "one mesh for all who ask";
                EXPECT_TRUE(*got == mesh) << "solid " << i;
            }
        }
    }
}

TEST(StepImport, RepeatedInstancesShareOnePreBrep)
{
    const std::string text = brepkit::testmodels::assemblyWithRepeats();
    const auto result = assemblyFromStep(text);
    ASSERT_TRUE(result.ok);
    const auto &root = result.assembly;
    EXPECT_EQ(root->name(), "frame");
    ASSERT_EQ(root->subAssemblyCount(), 4u);
    EXPECT_EQ(root->childList()[0]->name(), "plate");
    EXPECT_EQ(collectPreBreps(*root).size(), 2u);
    for (int i = 1; i <= 3; ++i) {
        const auto &pair = root->childList()[i];
        EXPECT_EQ(pair->name(), "pair");
        EXPECT_NEAR(pair->coordinateSystem().origin.x(), 200.0 * (i - 1), 1e-9);
        ASSERT_EQ(pair->subAssemblyCount(), 2u);
        EXPECT_EQ(pair->childList()[0]->preBrep(), root->childList()[1]->childList()[0]->preBrep());
        // The second bracket is turned by 90 degrees about z and moved by 100 in y.
        const auto &cs = pair->childList()[1]->coordinateSystem();
        EXPECT_NEAR(cs.origin.y(), 100, 1e-9);
        EXPECT_NEAR(cs.unitaryMatrix(1, 0), 1, 1e-12);
        EXPECT_NEAR(cs.unitaryMatrix(0, 1), -1, 1e-12);
    }
    EXPECT_NEAR(root->childList()[0]->coordinateSystem().origin.z(), -2, 1e-12);
    root->removeEmptySubAssemblies(nullptr);
    ASSERT_TRUE(root->isValid());
    EXPECT_EQ(leafCounts(root), (std::map<std::string, int>{{"bracket", 6}, {"plate", 1}}));
    EXPECT_EQ(collectBreps(*root).size(), 2u);
    expectAgreesWithOcct(*root, text);
}

TEST(StepImport, TextThatIsNoStepFails)
{
    const auto result = assemblyFromStep("solid cube\nfacet normal 0 0 1\nendsolid\n");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(result.assembly);
}

namespace damage {

// The text with the first match of the pattern replaced; the test fails when there is none.
std::string replaced(const std::string &text, const std::string &pattern, const std::string &replacement)
{
    const std::regex re(pattern);
    std::smatch match;
    if (!std::regex_search(text, match, re)) {
        ADD_FAILURE() << "no match of " << pattern;
        return text;
    }
    return match.prefix().str() + match.format(replacement) + match.suffix().str();
}

std::string withValue(std::string text, const std::string &value)
{
    const std::size_t at = text.find("@@");
    return at == std::string::npos ? text : text.replace(at, 2, value);
}

const std::string &sample(const std::string &name)
{
    static std::map<std::string, std::string> texts;
    auto found = texts.find(name);
    if (found == texts.end()) {
        found = texts.emplace(name, name == "cube" ? brepkit::testmodels::cube()
                                                   : d3test::readFile(d3test::stepSample(name))).first;
    }
    return found->second;
}

const std::string bracket = "openamr_MMP.03.00.00.003_Motor_bracket.STEP";
const std::string tube = "ender3_Support_tube.step";
const std::string cover = "openamr_MMP.01.00.00.000_Cover_assembly.STEP";
const std::string cube = "cube";

// The first coordinate of the first point of the file set to the value.
std::string firstCoordinate(const std::string &text, const std::string &value)
{
    // "$1" directly before a digit would name another group: the value goes in by hand.
    return withValue(replaced(text, R"((CARTESIAN_POINT\s*\(\s*'[^']*'\s*,\s*\(\s*)[-+0-9.Ee]+)", "$1@@"), value);
}

struct Case
{
    const char *name;
    std::string source;
    std::function<std::string(const std::string &)> damage;
    int status;
    const char *reason;
};

} // namespace damage

// Damaged files made from real ones: each is refused as a whole with the status of its
// reason, none crashes, hangs or imports with less geometry or structure than the file
// holds. (Before, the first five ended the process, the NAN coordinate too, 1e308 gave a
// solid of the wrong volume, 1e999 no solid, the cycle a tree of one node.)
TEST(StepImport, DamagedFilesAreRefusedWithTheirReason)
{
    using damage::replaced;
    const std::string faceBound = R"((FACE_OUTER_BOUND\s*\(\s*'[^']*'\s*,\s*)#\d+)";
    const std::vector<damage::Case> cases = {
        {"face bound names a missing entity", damage::bracket,
         [&](const std::string &t) { return replaced(t, faceBound, "$1#999999"); }, 2, "Unresolved Reference"},
        {"face bound names itself", damage::bracket,
         [&](const std::string &t) { return replaced(t, R"((#(\d+)\s*=\s*FACE_OUTER_BOUND\s*\(\s*'[^']*'\s*,\s*)#\d+)", "$1#$2"); },
         2, "illegal type"},
        {"face bound names a point", damage::bracket,
         [&](const std::string &t) { return replaced(t, faceBound, "$1#1"); }, 2, "illegal type"},
        {"entity id defined twice", damage::bracket,
         [](const std::string &t) { return replaced(t, R"(\nDATA;\n)", "\nDATA;\n#18 = CARTESIAN_POINT ( 'NONE', ( 0., 0., 0. ) ) ;\n"); },
         2, "SEVERAL TIMES"},
        {"200,000 nested parentheses", damage::bracket,
         [](const std::string &t) {
             return replaced(t, R"(\nDATA;\n)", "\nDATA;\n#999998 = CARTESIAN_POINT ( 'NONE', " + std::string(200000, '(') +
                                                    std::string(200000, ')') + " ) ;\n");
         },
         2, "nested deeper than 64"},
        {"oriented edge that is its own edge", damage::bracket,
         [](const std::string &t) {
             return replaced(t, R"((#(\d+)\s*=\s*ORIENTED_EDGE\s*\(\s*'[^']*'\s*,\s*\*\s*,\s*\*\s*,\s*)#\d+)", "$1#$2");
         },
         2, "refers to itself"},
        // Found by the fuzz target: the translation takes the item for a curve unchecked.
        {"pcurve whose curve is a point", damage::cube,
         [](const std::string &t) {
             return replaced(t, R"((DEFINITIONAL_REPRESENTATION\(''\s*,\s*\()#\d+(\)\s*,\s*#\d+\s*\)\s*;\s*#\d+\s*=\s*LINE\(''\s*,\s*)(#\d+))",
                             "$1$3$2$3");
         },
         2, "has no curve"},
        {"entity line deleted", damage::bracket,
         [](const std::string &t) { return replaced(t, R"(\n#\d+ = EDGE_LOOP [^\n]*)", ""); }, 2, "Unresolved Reference"},
        {"NAN coordinate", damage::bracket, [](const std::string &t) { return damage::firstCoordinate(t, "NAN"); }, 2,
         "syntax"},
        {"-nan coordinate", damage::bracket, [](const std::string &t) { return damage::firstCoordinate(t, "-nan"); }, 2,
         "syntax"},
        {"NAN. coordinate", damage::bracket, [](const std::string &t) { return damage::firstCoordinate(t, "NAN."); }, 2,
         "syntax"},
        // Numbers that the exchange grammar does not allow.
        {"1..2 coordinate", damage::tube, [](const std::string &t) { return damage::firstCoordinate(t, "1..2"); }, 2,
         "\"1..2\" is no number"},
        {"1.E+ coordinate", damage::bracket, [](const std::string &t) { return damage::firstCoordinate(t, "1.E+"); }, 2,
         "\"1.E+\" is no number"},
        {"1.E coordinate", damage::cube, [](const std::string &t) { return damage::firstCoordinate(t, "1.E"); }, 2,
         "\"1.E\" is no number"},
        {"1E5 coordinate", damage::cube, [](const std::string &t) { return damage::firstCoordinate(t, "1E5"); }, 2,
         "\"1E5\" is no number"},
        {"1.e5 coordinate", damage::cube, [](const std::string &t) { return damage::firstCoordinate(t, "1.e5"); }, 2,
         "\"1.e5\" is no number"},
        {"-.5 coordinate", damage::cube, [](const std::string &t) { return damage::firstCoordinate(t, "-.5"); }, 2,
         "\"-.5\" is no number"},
        {"1.5.2 coordinate", damage::cube, [](const std::string &t) { return damage::firstCoordinate(t, "1.5.2"); }, 2,
         "\"1.5.2\" is no number"},
        {"1.E+-5 coordinate", damage::cube, [](const std::string &t) { return damage::firstCoordinate(t, "1.E+-5"); }, 2,
         "\"1.E+-5\" is no number"},
        {"0x10 coordinate", damage::cube, [](const std::string &t) { return damage::firstCoordinate(t, "0x10"); }, 2,
         "\"0x10\" is no number"},
        {"--1. coordinate", damage::cube, [](const std::string &t) { return damage::firstCoordinate(t, "--1."); }, 2,
         "syntax error"},
        {"1e308 coordinate", damage::tube, [](const std::string &t) { return damage::firstCoordinate(t, "1.E308"); }, 3,
         "outside the kit's range"},
        {"1e308 on a cube", damage::cube, [](const std::string &t) { return damage::firstCoordinate(t, "1.E308"); }, 3,
         "outside the kit's range"},
        {"1e999 on a cube", damage::cube, [](const std::string &t) { return damage::firstCoordinate(t, "1.E999"); }, 3,
         "no finite number"},
        {"unterminated string on a cube", damage::cube,
         [](const std::string &t) { return replaced(t, R"(ADVANCED_FACE\(''?)", "ADVANCED_FACE('"); }, 2,
         "syntax error"},
        {"two strings run together", damage::cube,
         [](const std::string &t) {
             return replaced(replaced(t, R"(ADVANCED_FACE\(''?)", "ADVANCED_FACE('"), R"(ADVANCED_FACE\('')", "ADVANCED_FACE(");
         },
         2, ""},
        {"face taken out of a closed shell", damage::bracket,
         [](const std::string &t) { return replaced(t, R"((CLOSED_SHELL\s*\(\s*'[^']*'\s*,\s*\(\s*)#\d+\s*,\s*)", "$1"); },
         4, "came out of the translation open"},
        {"assembly that contains itself", damage::cover,
         [](const std::string &t) {
             return replaced(t, R"((NEXT_ASSEMBLY_USAGE_OCCURRENCE\s*\([^#]*(#\d+)\s*,\s*)#\d+)", "$1$2");
         },
         5, "contains itself"},
        {"cut in half", damage::bracket, [](const std::string &t) { return t.substr(0, t.size() / 2); }, 2,
         "found the end of the text"},
        // Lines whose loss no reference shows: the translator drops the piece they link.
        {"component placement deleted", damage::cover,
         [](const std::string &t) { return replaced(t, R"(\n#8048 = CONTEXT_DEPENDENT_SHAPE_REPRESENTATION [^\n]*)", ""); },
         2, "the component #11309 of an assembly has no placed shape"},
        {"part's shape definition deleted", damage::cover,
         [](const std::string &t) { return replaced(t, R"(\n#3306 = SHAPE_DEFINITION_REPRESENTATION [^\n]*)", ""); }, 2,
         "has no placed shape"},
        {"link to a part's solid deleted", damage::cover,
         [](const std::string &t) { return replaced(t, R"(\n#4165 = SHAPE_REPRESENTATION_RELATIONSHIP [^\n]*)", ""); }, 2,
         "belongs to no part"},
        // An unset value that carries geometry stays a refusal, also beside an unset name
        // that is read as empty.
        {"item defined transformation without its first item", damage::cover,
         [](const std::string &t) {
             return replaced(t, R"((ITEM_DEFINED_TRANSFORMATION\s*\(\s*)'NONE'(\s*,\s*'NONE'\s*,\s*)#\d+)", "$1$$$2$$");
         },
         2, "transform_item_1"},
        {"point without its coordinates", damage::bracket,
         [](const std::string &t) { return replaced(t, R"((CARTESIAN_POINT\s*\(\s*'[^']*'\s*,\s*)\([^)]*\))", "$1$$"); },
         2, "StepGeom_CartesianPoint"},
        {"empty text", damage::cube, [](const std::string &) { return std::string(); }, 1, "the file is empty"},
        {"white space only", damage::cube, [](const std::string &) { return std::string(" \r\n\t\n"); }, 1,
         "the file is empty"},
        {"no STEP text", damage::bracket, [](const std::string &t) { return "solid" + t; }, 1, "does not begin with"},
    };
    for (const damage::Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.damage(damage::sample(c.source));
        ASSERT_NE(text, damage::sample(c.source));
        const StepImportResult result = assemblyFromStep(text);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.assembly);
        EXPECT_EQ(result.status, c.status) << result.reason;
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        EXPECT_EQ(result.reason.rfind("STEP import: ", 0), 0u) << result.reason;
    }
    // The sources themselves import whole.
    for (const std::string &source : {damage::bracket, damage::tube, damage::cover, damage::cube}) {
        const StepImportResult result = assemblyFromStep(damage::sample(source));
        EXPECT_TRUE(result.ok) << source << ": " << result.reason;
    }
    const auto cube = d3test::finishedAssembly(damage::sample(damage::cube));
    ASSERT_TRUE(cube);
    EXPECT_NEAR(assemblyVolume(*cube), 1000, 1e-6);
    // Every real of the tube in another form that the grammar allows (a sign, an exponent
    // with its sign) reads as the same solid.
    const std::string &tube = damage::sample(damage::tube);
    const auto volumeOf = [](const std::string &text) {
        const auto root = d3test::finishedAssembly(text);
        return root ? assemblyVolume(*root) : -1.0;
    };
    const std::string rewritten =
        std::regex_replace(tube, std::regex(R"(([(,]\s*)(\d+\.\d*)(?=\s*[,)]))"), "$1+$2E+000");
    ASSERT_NE(rewritten, tube);
    EXPECT_NEAR(volumeOf(rewritten), volumeOf(tube), 1e-9 * volumeOf(tube));
}

// Some translators leave the names of the placements and shapes of an assembly's
// components unset ($), where the translator's readers take only a string: such a file
// reads as the same tree as with the names given, with one warning that counts them by
// kind. (Before, the whole file was refused: "#12 (StepRepr_ItemDefinedTransformation):
// Parameter n0.1 (name) not a quoted String".) A "$" in a string or a comment is no name.
TEST(StepImport, UnsetNamesOfTheProductStructureReadAsEmpty)
{
    const std::string &cover = damage::sample(damage::cover);
    // The name and the description of each of these entities, in turn written in the
    // forms a file may give them: white space, line breaks and comments around the "$",
    // an unset description, a string that holds a "$".
    const std::vector<std::string> forms = {"$,'NONE'", " $ , $ ", "\n$\n,\r\n'NONE'", "/* unset */$/* a\nb */,$",
                                            "$\t,\t'ITEM_DEFINED_TRANSFORMATION ( $, $'", "$/**/,'NONE'"};
    const std::regex named(
        R"(\b(ITEM_DEFINED_TRANSFORMATION|REPRESENTATION_RELATIONSHIP|SHAPE_REPRESENTATION_RELATIONSHIP|PRODUCT_DEFINITION_SHAPE)(\s*\(\s*)'NONE'\s*,\s*'NONE')");
    std::string unset = "/* PRODUCT_DEFINITION_SHAPE($,$,#63) */";
    std::vector<std::pair<std::string, int>> kinds; // in the order of the file
    std::size_t from = 0;
    int count = 0;
    for (auto m = std::sregex_iterator(cover.begin(), cover.end(), named); m != std::sregex_iterator(); ++m, ++count) {
        unset += cover.substr(from, static_cast<std::size_t>(m->position()) - from);
        unset += m->str(1) + m->str(2) + forms[static_cast<std::size_t>(count) % forms.size()];
        from = static_cast<std::size_t>(m->position() + m->length());
        const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto &k) { return k.first == m->str(1); });
        if (kind == kinds.end()) {
            kinds.emplace_back(m->str(1), 1);
        } else {
            ++kind->second;
        }
    }
    unset += cover.substr(from);
    ASSERT_EQ(kinds.size(), 4u);
    std::string counted;
    for (const auto &[kind, n] : kinds) {
        counted += (counted.empty() ? "" : ", ") + std::to_string(n) + " " + kind;
    }

    const StepImportResult result = assemblyFromStep(unset);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.warnings, std::vector<std::string>{"STEP import: " + std::to_string(count) +
                                                        " entities leave their name unset ($), read as empty: " +
                                                        counted});
    EXPECT_TRUE(assemblyFromStep(cover).warnings.empty());

    // The same tree as the file with its names: the nodes' names, world placements and
    // solids' volumes in the same order.
    const auto expected = d3test::finishedAssembly(cover);
    const auto got = d3test::finishedAssembly(unset);
    ASSERT_TRUE(expected && got);
    const auto expectedNodes = recursiveSubAssemblies(std::shared_ptr<const Assembly>(expected));
    const auto gotNodes = recursiveSubAssemblies(std::shared_ptr<const Assembly>(got));
    ASSERT_EQ(gotNodes.size(), expectedNodes.size());
    for (std::size_t i = 0; i < gotNodes.size(); ++i) {
        const Assembly &a = *expectedNodes[i];
        const Assembly &b = *gotNodes[i];
        EXPECT_EQ(b.name(), a.name()) << i;
        EXPECT_TRUE(b.worldCoordinateSystem() == a.worldCoordinateSystem()) << i;
        ASSERT_EQ(bool(b.brep()), bool(a.brep())) << i;
        if (a.brep()) {
            EXPECT_NEAR(b.brep()->volume(), a.brep()->volume(), 1e-9 * a.brep()->volume()) << i;
        }
    }
    expectAgreesWithOcct(*got, cover);
}

TEST(StepImport, BodyWithoutFacesGivesNoBrep)
{
    // A PreBrep over a body without faces finishes into nothing.
    auto pre = PreBrep::create(std::make_unique<PreBrep::Source>(), 0);
    EXPECT_FALSE(pre->brep());
    EXPECT_EQ(pre->state(), 3);
    auto root = Assembly::create();
    auto leaf = Assembly::create();
    leaf->setPreBrep(pre);
    root->addSubAssembly(std::move(leaf));
    root->removeEmptySubAssemblies(nullptr);
    EXPECT_EQ(root->subAssemblyCount(), 0u);
}

// Real files: the samples of the repository and Open CASCADE's own sample models.
class StepFiles : public ::testing::TestWithParam<std::string>
{
};

TEST_P(StepFiles, ImportAgreesWithOpenCascade)
{
    std::filesystem::path path = GetParam();
    if (path.is_relative()) {
        path = d3test::stepSample(path.string());
    } else if (!std::filesystem::exists(path)) {
        ZORV_REQUIRE(path.string() + " absent");
    }
    const std::string text = d3test::readFile(path);
    StepHeader header;
    std::ostringstream messages;
    const auto root = readStep(text, header, messages);
    ASSERT_TRUE(root) << messages.str();
    EXPECT_FALSE(header[0].empty());
    root->removeEmptySubAssemblies(nullptr);
    ASSERT_TRUE(root->isValid());
    const auto occt = brepkit::testmodels::occtFigures(text);
    int faces = 0;
    for (const auto &node : recursiveSubAssemblies(std::shared_ptr<const Assembly>(root))) {
        faces += node->brep() ? static_cast<int>(node->brep()->faceCount()) : 0;
    }
    EXPECT_EQ(faces, occt.faces);
    expectAgreesWithOcct(*root, text);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, StepFiles,
    ::testing::Values("openamr_MMP.03.00.00.003_Motor_bracket.STEP", "openamr_MMP.00.00.00.001_Front_panel.STEP",
                      "openamr_MMP.01.00.00.001_Cover.STEP", "openamr_MMP.01.00.00.000_Cover_assembly.STEP",
                      "ender3_Sheetmetal_enclosure_bottom.step", "ender3_Support_frame.step", "ender3_Support_tube.step",
                      "ender3_E_motor_bracket.step", "nist_ctc_01_asme1_ap242.stp",
                      "/usr/share/opencascade/data/step/screw.step", "/usr/share/opencascade/data/step/linkrods.step"),
    [](const auto &info) {
        std::string name = std::filesystem::path(info.param).stem().string();
        for (char &c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(StepImport, CoverAssemblyInstancesAndRawNames)
{
    const auto root = d3test::finishedAssembly(d3test::readFile(d3test::stepSample("openamr_MMP.01.00.00.000_Cover_assembly.STEP")));
    ASSERT_TRUE(root);
    int leaves = 0;
    bool rawBytes = false;
    for (const auto &node : recursiveSubAssemblies(std::shared_ptr<const Assembly>(root))) {
        leaves += node->brep() ? 1 : 0;
        rawBytes = rawBytes || std::any_of(node->name().begin(), node->name().end(), [](char c) { return c & 0x80; });
    }
    EXPECT_EQ(leaves, 53);
    EXPECT_EQ(collectBreps(*root).size(), 6u);
    EXPECT_TRUE(rawBytes);
}

TEST(StepImport, FaceColoursComeFromTheFileAndGoBack)
{
    // Every face of this part is styled 0.298 grey.
    const auto tree = d3test::finishedAssembly(d3test::readFile(d3test::stepSample("ender3_E_motor_bracket.step")));
    ASSERT_TRUE(tree);
    const auto breps = collectBreps(*tree);
    ASSERT_EQ(breps.size(), 1u);
    const double grey = 0.2980392156862745;
    const auto allGrey = [&](const Brep &brep) {
        EXPECT_EQ(brep.faceColors().size(), brep.faceCount());
        for (const auto &c : brep.faceColors()) {
            EXPECT_NEAR(c.x(), grey, 1e-6); // the translator keeps colours as floats
            EXPECT_NEAR(c.z(), grey, 1e-6);
        }
    };
    allGrey(*breps.front());
    std::ostringstream messages;
    const auto text = writeStep(StepHeader{}, tree, messages);
    ASSERT_TRUE(text) << messages.str();
    const auto back = d3test::onlyBrep(*text);
    ASSERT_TRUE(back);
    allGrey(*back);
}

TEST(StepExport, RoundTripKeepsNamesInstancesAndVolumes)
{
    const auto source = d3test::finishedAssembly(brepkit::testmodels::assemblyWithRepeats());
    ASSERT_TRUE(source);
    std::ostringstream messages;
    const auto text = writeStep(StepHeader{}, source, messages);
    ASSERT_TRUE(text) << messages.str();
    EXPECT_NE(text->find("'VNgeo'"), std::string::npos);
    EXPECT_NE(text->find("'Unknown'"), std::string::npos);
    // One definition per distinct part: two solid bodies in the file.
    const auto occt = brepkit::testmodels::occtFigures(*text);
    EXPECT_EQ(occt.solids, 7);
    const auto back = d3test::finishedAssembly(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(leafCounts(back), leafCounts(source));
    EXPECT_EQ(collectBreps(*back).size(), 2u);
    EXPECT_NEAR(assemblyVolume(*back), assemblyVolume(*source), 1e-6 * assemblyVolume(*source));
    const auto a = boundingBox3d(*source);
    const auto b = boundingBox3d(*back);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a.lower[i], b.lower[i], 1e-3);
        EXPECT_NEAR(a.upper[i], b.upper[i], 1e-3);
    }
}

TEST(StepExport, EqualSolidsUnderDifferentNamesAreTwoDefinitions)
{
    const auto brep = d3test::brepOf(brepkit::makeBox({0, 0, 0}, {1, 1, 1}));
    auto root = Assembly::create();
    root->setName("root");
    for (const char *name : {"a", "b", "a"}) {
        auto leaf = Assembly::create();
        leaf->setName(name);
        leaf->setBrep(brep);
        root->addSubAssembly(std::move(leaf));
    }
    std::ostringstream messages;
    const auto text = writeStep(StepHeader{"", "zorvcli (1.16.3)", "", "", "", ""}, root, messages);
    ASSERT_TRUE(text) << messages.str();
    EXPECT_NE(text->find("'zorvcli (1.16.3)'"), std::string::npos);
    const auto back = d3test::finishedAssembly(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(leafCounts(back), (std::map<std::string, int>{{"a", 2}, {"b", 1}}));
    EXPECT_EQ(collectBreps(*back).size(), 2u);
}

TEST(StepExport, UnfinishedSolidFailsInsteadOfWritingNoBody)
{
    auto tree = assemblyFromStep(brepkit::testmodels::bentBracket()).assembly;
    ASSERT_TRUE(tree && tree->preBrep());
    std::ostringstream messages;
    EXPECT_FALSE(writeStep(StepHeader{}, tree, messages));
    EXPECT_NE(messages.str().find("not finished"), std::string::npos);
}
