// zorv.cam.util.createLst on 1, 10 and 50 nestings of 100 parts each (the OpenAMR front
// panel, cover and motor bracket flats of tests/data/dxf, in rows), beside
// createLstContent alone in the same run: the difference is the binding's share
// (converting the arguments, decoding the text). Counter nestings; time per sheet. With
// ZORV_LST_DUMP naming a folder, each text timed is written there as <nestings>.lst.

#include "flatloops.hpp"

#include "zorvbackend/callprofile.hpp"
#include "scriptconversionimpl.hpp"
#include "scripting/jscamutil.hpp"

#include "zorvbase/cam/lst/lstcreation.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo/d2/path.hpp"

#include <benchmark/benchmark.h>

#include <QVariantMap>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

using zorv::cam::NestingResult;
using zorv::cam::TwoDimRepresentation;

// Must stay a multiple of the 10 columns in sheets(), whose row count comes from an integer
// division.
constexpr int partsPerNesting = 100;

// One flat: its outline (the loop of the largest box) and its holes, moved to the origin.
NestingResult::Part flat(const std::string &file)
{
    std::vector<vngeo::d2::Polygon> loops;
    for (vngeo::d2::Path &loop : vngeobench::closedLoopsOfDxf(file)) {
        loops.emplace_back(std::move(loop));
    }
    // The area of the bounding box is enough to find the outline, since a hole lies within it: 200
    // x 100 gives 20000, a 10 x 10 hole 100. The file must yield at least one closed loop, because
    // the result of max_element is dereferenced.
    const auto extent = [](const vngeo::d2::Polygon &p) {
        const auto &b = p.boundingBox();
        return (b.upper.x() - b.lower.x()) * (b.upper.y() - b.lower.y());
    };
    const auto outline = std::max_element(loops.begin(), loops.end(),
                                          [&](const auto &a, const auto &b) { return extent(a) < extent(b); });
    const vngeo::Box2d box = outline->boundingBox();
    // Holes are shifted by the outline's corner, not their own, and so keep their place in the
    // part: with the outline at (50, 20), a hole at (60, 30) moves to (10, 10).
    const auto moved = [&](const vngeo::d2::Polygon &p) {
        return vngeo::d2::Polygon(vngeo::d2::translated(p.path, -box.lower.x(), -box.lower.y()));
    };
    NestingResult::Part part;
    part.contour.outerPolygon = moved(*outline);
    for (auto it = loops.begin(); it != loops.end(); ++it) {
        if (it != outline) {
            part.contour.innerPolygons.push_back(moved(*it));
        }
    }
    // Taken from the whole contour, so it comes after the holes are added.
    part.area = part.contour.area();
    return part;
}

// n nestings of 100 parts in rows 10 mm apart, the three flats in turn, each nesting on a
// sheet of its own size.
std::shared_ptr<const TwoDimRepresentation> sheets(int n)
{
    auto representation = std::make_shared<TwoDimRepresentation>();
    NestingResult &result = representation->nestingResult;
    const std::string dxf = std::string(ZORV_SAMPLE_DATA_DIR) + "/dxf/";
    for (const char *file : {"openamr_MMP.00.00.00.001_Front_panel_flat.DXF", "openamr_MMP.01.00.00.001_Cover_flat.DXF",
                             "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"}) {
        result.parts.push_back(flat(dxf + file));
    }
    // The cell takes the largest width and the largest height over the flats, plus the gap, so any
    // flat fits any cell. Flats of 200 x 50 and 80 x 120 give a cell of 210 x 130.
    double cellX = 0;
    double cellY = 0;
    for (const auto &part : result.parts) {
        const auto &b = part.contour.outerPolygon.boundingBox();
        cellX = std::max(cellX, b.upper.x() + 10);
        cellY = std::max(cellY, b.upper.y() + 10);
    }
    const int columns = 10;
    // With cellX = 210 the sheet is 2120 wide; the last column starts at 1900 and its part ends at
    // 2100 at most. One boundary is stored for all n nestings.
    const double width = columns * cellX + 20;
    const double height = (partsPerNesting / columns) * cellY + 20;
    result.boundaries.push_back({vngeo::d2::createRectangle(0, 0, width, height), width * height, 0});
    for (int k = 0; k < n; ++k) {
        NestingResult::Nesting nesting;
        // Runs 1, 2, 3, 1 and so on, so 10 nestings stand for 19 sheets cut.
        nesting.multiplicity = 1 + k % 3;
        for (int i = 0; i < partsPerNesting; ++i) {
            NestingResult::NestedPart placed;
            // Each nesting starts with the next flat, and k = 3 repeats k = 0. The 3 must match
            // the number of files read above, or the index would leave result.parts.
            placed.partIndex = static_cast<std::uint32_t>((i + k) % 3);
            // Part 23 goes to column 3, row 2: (10 + 3 cellX, 10 + 2 cellY).
            placed.placement.origin = vngeo::Vector2d{10 + cellX * (i % columns), 10 + cellY * (i / columns)};
            nesting.nestedParts.push_back(placed);
        }
        result.nestings.push_back(std::move(nesting));
    }
    return representation;
}

const std::shared_ptr<const TwoDimRepresentation> &sheetsOf(int n)
{
    // Both benchmarks get the same object for the same n. Later insertions into a std::map leave
    // its elements in place, so the returned reference stays valid.
    static std::map<int, std::shared_ptr<const TwoDimRepresentation>> cache;
    auto &entry = cache[n];
    if (!entry) {
        entry = sheets(n);
    }
    return entry;
}

zorv::cam::sheet::LstCreationParameters parameters()
{
    zorv::cam::sheet::LstCreationParameters p;
    p.programName = "Bench sheets";
    p.lttIdentifier = "X1-015-LS-N2S-30-2";
    p.sheetThickness = 1.5;
    p.sheetMaterial = "1.4301";
    return p;
}

QVariantMap scriptParameters()
{
    // The first four values come from parameters(), which keeps them equal in both benchmarks; the
    // other five are set only here.
    const auto p = parameters();
    return {{QStringLiteral("programName"), QString::fromStdString(p.programName)},
            {QStringLiteral("lttIdentifier"), QString::fromStdString(p.lttIdentifier)},
            {QStringLiteral("sheetThickness"), p.sheetThickness},
            {QStringLiteral("sheetMaterial"), QString::fromStdString(p.sheetMaterial)},
            {QStringLiteral("measureSheet"), false},
            {QStringLiteral("loadingSystem"), QStringLiteral("manual")},
            {QStringLiteral("evaporate"), QStringLiteral("none")},
            {QStringLiteral("measuringCorner"), QStringLiteral("lowerLeft")},
            {QStringLiteral("sheetMetalStop"), QStringLiteral("lowerRight")}};
}

void dump(int nestings, const std::string &text)
{
    // Without the variable nothing is written. The folder must exist already, as the stream does
    // not create it and a failed open is silent. Binary mode keeps the line ends as they are.
    if (const char *folder = std::getenv("ZORV_LST_DUMP")) {
        std::ofstream(std::string(folder) + "/" + std::to_string(nestings) + ".lst", std::ios::binary) << text;
    }
}

void perSheet(benchmark::State &state, int nestings, bool written)
{
    state.counters["nestings"] = nestings;
    // The flags give time / (iterations * nestings): 5 runs of one nesting in 0.5 s show 0.1 s,
    // one run of 50 in 2 s shows 0.04 s. Multiplicity is not counted.
    state.counters["time_per_sheet"] = benchmark::Counter(
        nestings, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (!written) {
        state.SkipWithError("no LST text was written");
    }
}

void createLst(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const auto &representation = sheetsOf(n);
    zorv::backend::ScriptReferencer referencer;
    zorv::backend::ScriptReferencer *active = &referencer;
    zorv::backend::CallProfile profile;
    // The object is given pointers to active and profile, so both are declared before it and
    // outlive it.
    zorv::backend::JsCamUtil util(&active, &profile);
    const QVariant handle = zorv::backend::toQVariant(referencer, representation);
    const QVariant arguments = scriptParameters();
    // The first call also sets up the technology tables; it is not timed.
    QString text = util.createLst(handle, arguments).toString();
    for (auto _ : state) {
        text = util.createLst(handle, arguments).toString();
        benchmark::DoNotOptimize(text.data());
    }
    // Written after the loop, so the conversion and the file are not timed.
    dump(n, text.toStdString());
    perSheet(state, n, !text.isEmpty());
}

void createLstContent(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const auto &representation = sheetsOf(n);
    const auto p = parameters();
    // An untimed first call here too, so both loops start from the same state.
    std::string text = zorv::cam::sheet::createLstContent(representation->nestingResult, p);
    for (auto _ : state) {
        text = zorv::cam::sheet::createLstContent(representation->nestingResult, p);
        benchmark::DoNotOptimize(text.data());
    }
    perSheet(state, n, !text.empty());
    state.SetLabel("compare|createLst|LST text of nestings (program: zorv.cam.util.createLst with the argument "
                   "conversion and the text's decoding; peer: createLstContent alone, so the ratio is the share "
                   "of the job that is not the binding's, below 1 by the binding's share)|n nestings of 100 "
                   "OpenAMR flats (front panel, cover, motor bracket) in rows");
}

// One sheet is timed over five calls, the larger jobs once.
BENCHMARK(createLst)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(createLst)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);
// Same arguments and iteration counts as createLst, so that the two can be compared for each n.
BENCHMARK(createLstContent)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(createLstContent)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
