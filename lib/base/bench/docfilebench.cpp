// Saving and loading document files: graphs of n vertices, each with a B-rep of its own
// (an extruded plate) and a representation of two contours, n = 250, 500, 1000; and the
// document of the OpenAMR cover assembly (53 instances of 6 solids), beside gzip -6
// compressing the same uncompressed archive in the same run (one process a round, the
// fastest of five rounds). And the documents of three OpenAMR sheet-metal parts (their
// bending and cutting steps), saved and loaded beside gzip -6 compressing and inflating
// the same archive; counters: the bends of the loaded bending step and whether every
// loaded part, bend graph, deduction bend graph and representation equals the saved one.

#include "sheetsteps.hpp"

#include "graph/documentarchive.hpp"
#include "zorvbase/graph/documentfile.hpp"

#include "zorvbase/cam/twodimrep.hpp"
#include "vncad/bendgraph.hpp"
#include "vncad/deductionbendgraph.hpp"
#include "vncad/part.hpp"
#include "d2/pathbuilders.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/brep.hpp"
#include "vngeo3d/d3/extrusion.hpp"
#include "vngeo3d/d3/step.hpp"

#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using zorv::DocumentGraph;
using zorv::cam::WorkStepType;

// The fixture kinds, passed as the first benchmark argument. Kind 0, the graph of plates, has no
// constant of its own and is written as a plain 0 in graphOf and fixtures.
constexpr int coverKind = 1;
// The cover with every solid's mesh, area, volume and centroid computed before the save.
constexpr int meshedCoverKind = 2;

std::shared_ptr<const vngeo::d3::Assembly> plate(double width)
{
    const vngeo::d2::InnerOuterPolygon region{vngeo::d2::createRectangle(0, 0, width, 50), {}};
    return vngeo::d3::assemblyFromIop(region, "plate", 2);
}

// Vertex i gets a plate of width 100 + i, so no two vertices have the same solid: 250 vertices
// have the widths 100 to 349. Each also gets its own representation of two outlines without holes,
// and its index as user data.
DocumentGraph plates(int n)
{
    DocumentGraph graph;
    for (int i = 0; i < n; ++i) {
        auto node = zorv::GraphNode::create();
        node->workStep().type = WorkStepType::sheetCutting;
        node->workStep().data = zorv::cam::initialWorkStepData(WorkStepType::sheetCutting);
        node->workStep().inputAssembly = plate(100 + i);
        auto rep = std::make_shared<zorv::cam::TwoDimRepresentation>();
        rep->innerOuterPolygons = {{vngeo::d2::createRectangle(0, 0, 100 + i, 50), {}},
                                   {vngeo::d2::createRectangle(0, 60, 10, 70), {}}};
        node->workStep().twoDimRep = rep;
        node->setUserData({{"index", i}});
        graph.addVertex(std::move(node));
    }
    return graph;
}

// Returns a graph of one vertex that holds the whole assembly, or an empty graph when the STEP
// text cannot be read. A missing file leads to the same result through its empty text, and
// checkFixture recognises it by the vertex count of 0.
DocumentGraph cover(bool meshed)
{
    std::ifstream in(ZORV_SAMPLE_DATA_DIR "/step/openamr_MMP.01.00.00.000_Cover_assembly.STEP", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    DocumentGraph graph;
    auto result = vngeo::d3::assemblyFromStep(text);
    if (!result.ok) {
        return graph;
    }
    // Finished into B-reps, as the import's finalizing leaves them.
    result.assembly->removeEmptySubAssemblies(nullptr);
    // The results are dropped; the calls are made for what the B-reps keep from them. This has to
    // happen before the assembly moves into the node, and so before the graph is first saved.
    if (meshed) {
        for (const auto &brep : vngeo::d3::collectBreps(*result.assembly)) {
            (void)brep->polyBrep();
            (void)brep->area();
        }
    }
    auto node = zorv::GraphNode::create();
    node->workStep().inputAssembly = std::move(result.assembly);
    graph.addVertex(std::move(node));
    return graph;
}

// Builds a graph on the first request and hands out the same one afterwards, so that all
// benchmarks of a fixture work on the same data. The references stay valid because a std::map does
// not move its elements when others are added. For the two cover kinds n is only part of the key
// and does not change the graph.
const DocumentGraph &graphOf(int kind, int n)
{
    static std::map<std::pair<int, int>, DocumentGraph> cache;
    auto [it, added] = cache.try_emplace({kind, n});
    if (added) {
        it->second = kind == 0 ? plates(n) : cover(kind == meshedCoverKind);
    }
    return it->second;
}

// Keeps the saved bytes per fixture in the same way as graphOf. A failed save is kept as an empty
// string and is not tried again.
const std::string &fileOf(int kind, int n)
{
    static std::map<std::pair<int, int>, std::string> cache;
    auto [it, added] = cache.try_emplace({kind, n});
    if (added) {
        it->second = zorv::documentFileBytes(graphOf(kind, n)).value_or(std::string());
    }
    return it->second;
}

// The archive inside the file, as gzip -6 is given it.
std::string archiveOf(int kind, int n)
{
    // The gzip stream starts after the first nine bytes of the file, so these are cut off before
    // inflating. In the filter chain the decompressor must be pushed before the source, because
    // pushing the source completes the chain.
    std::istringstream in(fileOf(kind, n).substr(9));
    boost::iostreams::filtering_istream gz;
    gz.push(boost::iostreams::gzip_decompressor());
    gz.push(in);
    return std::string((std::istreambuf_iterator<char>(gz)), {});
}

std::string inputName(int kind)
{
    if (kind == meshedCoverKind) {
        return "openamr cover assembly document, 53 instances of 6 solids, meshes, areas, volumes and centroids "
               "computed before the save";
    }
    return kind == coverKind ? "openamr cover assembly document, 53 instances of 6 solids"
                             : "graph of n vertices, each with an extruded plate's B-rep and a representation of two "
                               "contours";
}

// SkipWithError does not leave the calling benchmark. It makes the timed loop run zero times,
// while the code after the loop still runs, so callers must cope with having done no iteration.
void checkFixture(benchmark::State &state, int kind, int n)
{
    if (graphOf(kind, n).vertexCount() == 0) {
        state.SkipWithError("the cover assembly could not be read");
    }
}

void save(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    checkFixture(state, kind, n);
    // The graph is fetched before the loop, so building it is not timed. The file and archive
    // sizes are taken after the loop, where the additional save and the inflating do not count
    // either.
    const DocumentGraph &graph = graphOf(kind, n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zorv::documentFileBytes(graph));
    }
    state.counters["fileBytes"] = static_cast<double>(fileOf(kind, n).size());
    state.counters["archiveBytes"] = static_cast<double>(archiveOf(kind, n).size());
}

void load(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    checkFixture(state, kind, n);
    const std::string &file = fileOf(kind, n);
    // Read after fileOf, because building and saving the fixture may itself compute meshes. The
    // counter covers the whole process, so only the difference across the loop belongs to the
    // loads.
    const auto meshesBefore = vngeo::d3::meshComputations();
    std::uint64_t loads = 0;
    for (auto _ : state) {
        ++loads;
        // The fixtures are not all consistent graphs: the load reads them in full and reports
        // its verdict. Releasing what it read is not timed.
        auto result = zorv::loadDocumentFile(file);
        benchmark::DoNotOptimize(result.status);
        state.PauseTiming();
        result = {};
        state.ResumeTiming();
    }
    // Meshes computed while loading, per load: stored ones are handed back, none is made.
    state.counters["tessellations"] =
        static_cast<double>(vngeo::d3::meshComputations() - meshesBefore) / static_cast<double>(std::max<std::uint64_t>(loads, 1));
}

// The shell command's time, the fastest of five rounds, as the iteration's time.
void fastestOfFive(benchmark::State &state, const std::string &command)
{
    // The time is measured by hand and handed over with SetIterationTime, so benchmarks that call
    // this must be registered with UseManualTime. It includes starting the shell and the process.
    // The start value of 1e9 seconds gives way to the first round that succeeds.
    for (auto _ : state) {
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            const auto start = std::chrono::steady_clock::now();
            if (std::system(command.c_str()) != 0) {
                state.SkipWithError("gzip is not available");
                break;
            }
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.SetIterationTime(best);
    }
}

// gzip -6 on the archive in a file, one process a round; the fastest of five rounds.
void gzipPeer(benchmark::State &state, const char *what, const char *program)
{
    const int kind = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    checkFixture(state, kind, n);
    // The process id in the name keeps benchmark processes running at the same time from
    // overwriting each other's file.
    const std::string path = "/tmp/docfilebench-" + std::to_string(getpid()) + ".archive";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before gzip opens it. Giving the stream a name would leave the end of the archive in
    // its buffer while the command runs.
    std::ofstream(path, std::ios::binary) << archiveOf(kind, n);
    const std::string command = "gzip -6 -c " + path + " > /dev/null";
    fastestOfFive(state, command);
    std::remove(path.c_str());
    // The second field names the benchmark to compare with, here save or load, so it has to follow
    // if one of those functions is renamed.
    state.SetLabel(std::string("compare|") + program + "|" + what + "|" + inputName(kind));
}

void gzipBesideSave(benchmark::State &state)
{
    gzipPeer(state, "saving a document file (program: documentFileBytes, archive and gzip member; peer: gzip -6 of "
                    "the same uncompressed archive; the program also writes the geometry kit's text of every "
                    "solid, much of its time with a solid of its own on each vertex)",
             "save");
}

void gzipBesideLoad(benchmark::State &state)
{
    gzipPeer(state, "loading a document file (program: loadDocumentFile, inflating and reading every record; peer: "
                    "gzip -6 of the same uncompressed archive; the program also builds every solid from the "
                    "geometry kit's text, much of its time with a solid of its own on each vertex)",
             "load");
}

// ---- sheet-metal documents

const char *const sheetMetalFiles[] = {"openamr_MMP.03.00.00.003_Motor_bracket.STEP",
                                       "openamr_MMP.00.00.00.001_Front_panel.STEP",
                                       "openamr_MMP.01.00.00.001_Cover.STEP"};

// The cutting vertex and the bending vertex made of it, one article; then the vertex of the
// imported model with its detected part, an article of its own.
DocumentGraph sheetMetalGraph(const std::string &file)
{
    std::ifstream in(std::string(ZORV_SAMPLE_DATA_DIR) + "/step/" + file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    DocumentGraph graph;
    const auto step = sheetbench::importedStep(text);
    if (!step.part) {
        return graph;
    }
    // The bending step comes first because the input of the cutting step is made from its reply.
    // In the graph the order is reversed: cutting becomes vertex 0 and bending vertex 1, joined by
    // the arc from 0 to 1, and the imported model becomes vertex 2. sheetMetalDocument relies on
    // this order when it reads the bends from vertex 1.
    const auto bending = zorv::cam::createWorkStep(step, WorkStepType::sheetBending, std::nullopt);
    const auto cutting =
        zorv::cam::createWorkStep(sheetbench::cuttingInput(step, bending), WorkStepType::sheetCutting, std::nullopt);
    // Both vertices are given the same pointer, which is what makes them one article. The imported
    // vertex further down gets an object of its own, although its content is equal.
    const auto article = std::make_shared<const zorv::ArticleAttributes>();
    for (const auto *reply : {&cutting, &bending}) {
        auto node = zorv::GraphNode::create();
        node->workStep() = reply->workStep;
        node->setArticleAttributes(article);
        graph.addVertex(std::move(node));
    }
    graph.addArc(0, 1, {});
    auto imported = zorv::GraphNode::create();
    imported->workStep() = step;
    imported->workStep().type = WorkStepType::userDefinedBase;
    imported->setArticleAttributes(std::make_shared<const zorv::ArticleAttributes>());
    graph.addVertex(std::move(imported));
    return graph;
}

// Compares what a load has to restore, not every detail: the numbers of features and faces, the
// kind and faces of each feature, and for sheets the thickness and surface graphs. Of the surface
// relations only presence and size are compared. Features are matched by position, so the same
// features in another order count as different.
bool samePart(const vncad::Part *a, const vncad::Part *b)
{
    // With at least one pointer null, the comparison is true only when both are null.
    // sameBendGraph begins with the same rule.
    if (!a || !b) {
        return a == b;
    }
    if (a->featureCount() != b->featureCount() || a->brep()->faceCount() != b->brep()->faceCount()) {
        return false;
    }
    for (std::uint32_t i = 0; i < a->featureCount(); ++i) {
        if (a->feature(i).index() != b->feature(i).index() || vncad::featureFaces(a->feature(i)) != vncad::featureFaces(b->feature(i))) {
            return false;
        }
        if (const auto *sheet = std::get_if<vncad::Sheet>(&a->feature(i))) {
            // The variant indices were found equal above, so b holds a Sheet here as well and
            // std::get cannot throw.
            const auto &other = std::get<vncad::Sheet>(b->feature(i));
            if (sheet->thickness != other.thickness || !(sheet->surfaceGraph == other.surfaceGraph)
                || !(sheet->lowerSurfaceGraph == other.lowerSurfaceGraph)
                || sheet->surfaceGraph.faceUseToVertex() != other.surfaceGraph.faceUseToVertex()
                || (sheet->surfaceRelations == nullptr) != (other.surfaceRelations == nullptr)
                || (sheet->surfaceRelations && sheet->surfaceRelations->size() != other.surfaceRelations->size())
                || sheet->hasConnectedSurfaces() != other.hasConnectedSurfaces()) {
                return false;
            }
        }
    }
    return true;
}

// Vertices and edges are matched by position, so a load that returned the same bends in another
// order would count as different. For projected features only the number is compared. Each edge
// must hold BendDataStandard, otherwise std::get throws.
bool sameBendGraph(const vncad::bendgraph::BendGraph *a, const vncad::bendgraph::BendGraph *b)
{
    if (!a || !b) {
        return a == b;
    }
    if (boost::num_vertices(*a) != boost::num_vertices(*b) || boost::num_edges(*a) != boost::num_edges(*b)) {
        return false;
    }
    for (std::size_t v = 0; v < boost::num_vertices(*a); ++v) {
        if (!((*a)[v].area == (*b)[v].area) || (*a)[v].projectedFeatures.size() != (*b)[v].projectedFeatures.size()) {
            return false;
        }
    }
    // Walks the edges of b in step with those of a. The equal edge counts checked above keep this
    // iterator from running past the end.
    auto eb = boost::edges(*b).first;
    for (const auto ea : boost::make_iterator_range(boost::edges(*a))) {
        const auto &x = (*a)[ea];
        const auto &y = (*b)[*eb++];
        const auto &dx = std::get<vncad::bendgraph::BendDataStandard>(x.data);
        const auto &dy = std::get<vncad::bendgraph::BendDataStandard>(y.data);
        if (dx.outerRadius != dy.outerRadius || dx.angle != dy.angle || !(dx.area == dy.area)
            || dx.flatWidthCorrection != dy.flatWidthCorrection || x.lhs.vertex != y.lhs.vertex
            || x.rhs.vertex != y.rhs.vertex || !(x.lhs.coordinateSystem == y.lhs.coordinateSystem)
            || !(x.rhs.coordinateSystem == y.rhs.coordinateSystem)) {
            return false;
        }
    }
    // The two vertex maps are optional. Whether they are present is compared first, so the
    // contents are dereferenced only when both sides have them.
    const auto &ga = (*a)[boost::graph_bundle];
    const auto &gb = (*b)[boost::graph_bundle];
    return samePart(ga.part.get(), gb.part.get()) && ga.coordinateSystem == gb.coordinateSystem
           && (ga.vertexOfSurfaceVertex == nullptr) == (gb.vertexOfSurfaceVertex == nullptr)
           && (!ga.vertexOfSurfaceVertex || *ga.vertexOfSurfaceVertex == *gb.vertexOfSurfaceVertex)
           && (ga.surfaceVerticesOfVertex == nullptr) == (gb.surfaceVerticesOfVertex == nullptr)
           && (!ga.surfaceVerticesOfVertex || *ga.surfaceVerticesOfVertex == *gb.surfaceVerticesOfVertex);
}

bool sameDocument(const DocumentGraph &saved, const DocumentGraph &loaded)
{
    if (saved.vertexCount() != loaded.vertexCount()) {
        return false;
    }
    for (std::size_t v = 0; v < saved.vertexCount(); ++v) {
        const auto &a = saved.node(v).workStep();
        const auto &b = loaded.node(v).workStep();
        const auto &da = a.internalDetails.deductionBendGraph;
        const auto &db = b.internalDetails.deductionBendGraph;
        // These checks of presence must stay ahead of the two blocks below, which look only at the
        // saved side for null before they dereference both.
        if (!samePart(a.part.get(), b.part.get()) || !sameBendGraph(a.bendData(), b.bendData())
            || (da == nullptr) != (db == nullptr) || (a.twoDimRep == nullptr) != (b.twoDimRep == nullptr)) {
            return false;
        }
        if (da && (da->shapeImprovement() != db->shapeImprovement()
                   || !sameBendGraph(da->deductedBendGraph().get().get(), db->deductedBendGraph().get().get()))) {
            return false;
        }
        if (a.twoDimRep && !a.twoDimRep->isEquivalent(*b.twoDimRep)) {
            return false;
        }
    }
    return true;
}

struct SheetMetalFixture
{
    DocumentGraph graph;
    std::string file;
    std::string archive;
};

// Builds the graph, its file and the uncompressed archive once per part, so that both benchmarks
// of a part use the same bytes. If saving fails, file and archive stay empty, and
// sheetMetalDocument reports that as an error.
const SheetMetalFixture &sheetMetalFixture(const std::string &name)
{
    static std::map<std::string, SheetMetalFixture> cache;
    auto [it, added] = cache.try_emplace(name);
    if (added) {
        it->second.graph = sheetMetalGraph(name);
        it->second.file = zorv::documentFileBytes(it->second.graph).value_or(std::string());
        // substr throws when the text is shorter than the nine bytes to skip, so an empty file
        // must not get that far.
        if (!it->second.file.empty()) {
            std::istringstream in(it->second.file.substr(9));
            boost::iostreams::filtering_istream gz;
            gz.push(boost::iostreams::gzip_decompressor());
            gz.push(in);
            it->second.archive.assign(std::istreambuf_iterator<char>(gz), {});
        }
    }
    return it->second;
}

void sheetMetalDocument(benchmark::State &state, const std::string &name)
{
    const SheetMetalFixture &fixture = sheetMetalFixture(name);
    if (fixture.file.empty()) {
        state.SkipWithError("the part could not be saved");
        return;
    }
    for (auto _ : state) {
        // One iteration is a full round trip, saving and then loading. Releasing the loaded graph
        // is kept out of the time, as in load.
        auto result = zorv::loadDocumentFile(zorv::documentFileBytes(fixture.graph).value_or(std::string()));
        benchmark::DoNotOptimize(result.status);
        state.PauseTiming();
        result = {};
        state.ResumeTiming();
    }
    // One more load outside the timing supplies the graph for the counters, since the loop has
    // released its results. It reads the fixture's file and must succeed, because the graph is
    // dereferenced next.
    const auto result = zorv::loadDocumentFile(fixture.file);
    if (result.status != zorv::DocumentFileLoadStatus::success) {
        state.SkipWithError("the document did not load");
        return;
    }
    const auto *bends = result.graph->node(1).workStep().bendData();
    state.counters["bends"] = bends ? static_cast<double>(boost::num_edges(*bends)) : 0;
    state.counters["equal"] = sameDocument(fixture.graph, *result.graph) ? 1 : 0;
    state.counters["fileBytes"] = static_cast<double>(fixture.file.size());
}

// gzip -6 compressing the archive and inflating it again, one process each a round; the
// fastest of five rounds.
void gzipBesideSheetMetalDocument(benchmark::State &state, const std::string &name)
{
    const SheetMetalFixture &fixture = sheetMetalFixture(name);
    const std::string path = "/tmp/docfilebench-" + std::to_string(getpid()) + ".archive";
    std::ofstream(path, std::ios::binary) << fixture.archive;
    // With -c gzip writes to its output and leaves the input in place, so each of the five rounds
    // finds the same archive. The && lets a failed compression reach the exit status that
    // fastestOfFive checks. Both files are removed after the rounds.
    const std::string command = "gzip -6 -c " + path + " > " + path + ".gz && gzip -d -c " + path + ".gz > /dev/null";
    fastestOfFive(state, command);
    std::remove(path.c_str());
    std::remove((path + ".gz").c_str());
    state.SetLabel("compare|BM_SheetMetalDocument/" + name
                   + "|saving and loading a sheet-metal part's document (program: documentFileBytes and "
                     "loadDocumentFile of its cutting and bending steps with their part, bend graphs and "
                     "representations; peer: gzip -6 compressing and inflating the same uncompressed archive)|"
                   + name + " as the work steps make it");
}

// Registers two benchmarks per part while the namespace-scope constants are initialised, before
// main runs, because the names are put together at run time. The value itself carries no
// information. The lambdas capture name by copy, since the string is gone after its turn of the
// loop and the benchmarks run much later.
const bool sheetMetalRegistered = [] {
    for (const char *file : sheetMetalFiles) {
        const std::string name = file;
        benchmark::RegisterBenchmark(("BM_SheetMetalDocument/" + name).c_str(),
                                     [name](benchmark::State &state) { sheetMetalDocument(state, name); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("gzipBesideSheetMetalDocument/" + name).c_str(),
                                     [name](benchmark::State &state) { gzipBesideSheetMetalDocument(state, name); })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

// Gives each benchmark the same five argument pairs, kind first and then n, in the order in which
// save, load and gzipPeer read them: (0, 250), (0, 500), (0, 1000), (1, 53) and (2, 53). For the
// cover the 53 is the number of instances and serves as a label.
void fixtures(benchmark::internal::Benchmark *b)
{
    for (const int n : {250, 500, 1000}) {
        b->Args({0, n});
    }
    b->Args({coverKind, 53});
    b->Args({meshedCoverKind, 53});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(save)->Apply(fixtures);
// The gzip benchmarks supply their own time, hence UseManualTime. A single iteration is enough
// because it already takes the fastest of five rounds.
BENCHMARK(gzipBesideSave)->Apply(fixtures)->UseManualTime()->Iterations(1);
BENCHMARK(load)->Apply(fixtures);
BENCHMARK(gzipBesideLoad)->Apply(fixtures)->UseManualTime()->Iterations(1);
