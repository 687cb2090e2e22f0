// Laser programs of nested sheets of front-panel copies (the makers' flat drawing), 100 to
// 5,000 contours: the sheet program builder from the head to the close, every contour cut
// whole in the parts' cutting order from the start that a sheet's program chooses for it,
// beside a plain toolpath of the same contours (one travel, laser on, the contour's
// segments, laser off) in the same run. The program's row counts the length it cut and the
// contours' length, which agree; a contour left uncut fails the row, whose time would
// otherwise be that of a program short of its cuts.

#include "vncam/manufacturer/trumpf/laser/approach.hpp"
#include "vncam/manufacturer/trumpf/laser/cutorder.hpp"
#include "vncam/manufacturer/trumpf/laser/fragmenting.hpp"
#include "vncam/manufacturer/trumpf/laser/sheetprogramwriter.hpp"

#include "flatloops.hpp"

#include "vngeo/d2/path.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vncam::manufacturer::trumpf;
using namespace vncam::manufacturer::trumpf::laser;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

// The closed contours of the front panel, the outline (the loop of the largest box) first.
const std::vector<Polygon> &frontPanel()
{
    static const std::vector<Polygon> contours = [] {
        std::vector<Polygon> loops;
        for (Path &loop : vngeobench::closedLoopsOfDxf(VNCAM_FRONT_PANEL)) {
            loops.emplace_back(std::move(loop));
        }
        const auto boxArea = [](const Polygon &p) {
            const auto &b = p.boundingBox();
            return (b.upper.x() - b.lower.x()) * (b.upper.y() - b.lower.y());
        };
        std::stable_sort(loops.begin(), loops.end(),
                         [&](const Polygon &a, const Polygon &b) { return boxArea(a) > boxArea(b); });
        return loops;
    }();
    return contours;
}

struct SheetOfPanels
{
    PartHandlerInput input;
    double width = 0;
    double height = 0;
    double contourLength = 0;
};

// Copies of the panel in a square grid, 10 mm apart, until there are n contours.
SheetOfPanels sheetOfPanels(std::size_t n)
{
    const std::vector<Polygon> &panel = frontPanel();
    const auto &box = panel.front().boundingBox();
    const double w = box.upper.x() - box.lower.x() + 10;
    const double h = box.upper.y() - box.lower.y() + 10;
    const std::size_t copies = (n + panel.size() - 1) / panel.size();
    const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(copies))));
    SheetOfPanels sheet;
    for (std::size_t k = 0; k < copies && sheet.input.items.size() < n; ++k) {
        const double dx = 20 + w * static_cast<double>(k % columns) - box.lower.x();
        const double dy = 20 + h * static_cast<double>(k / columns) - box.lower.y();
        for (std::size_t c = 0; c < panel.size() && sheet.input.items.size() < n; ++c) {
            ContourItem item;
            item.polygon = Polygon(vngeo::d2::translated(panel[c].path, dx, dy));
            item.data.correctionSide = 2;
            item.data.declaredKind = c == 0 ? 1 : 0;
            sheet.contourLength += item.polygon.length();
            sheet.input.items.push_back(std::move(item));
        }
    }
    sheet.width = 40 + w * static_cast<double>(columns);
    sheet.height = 40 + h * static_cast<double>((copies + columns - 1) / columns);
    return sheet;
}

CutTechnology technology()
{
    CutTechnology t;
    t.name = "ST020MD0-N2S0-30-2";
    t.gas = LaserGas::N2;
    t.nozzle = "EAU25";
    for (auto &entry : t.contourData) {
        entry.approachValue1 = 2;
        entry.approachValue2 = 8;
        entry.approachValue3 = 1;
        entry.approachKind = 1;
    }
    t.kerfs = {0.2, 0.25, 0.3};
    return t;
}

// The sheet's contours, set up once per size.
struct Prepared
{
    SheetOfPanels sheet;
    std::shared_ptr<PartHandler> handler;
    std::vector<PolygonDescriptor> order;
    std::ostringstream log;

    explicit Prepared(std::size_t n) : sheet(sheetOfPanels(n))
    {
        handler = std::make_shared<PartHandler>(sheet.input, nullptr, log, log);
        handler->process();
        handler->assignContourCodes(2);
        handler->machineCode = "L41";
        order = partCutOrder(*handler);
    }
};

void sizes(benchmark::internal::Benchmark *b)
{
    for (const int n : {100, 1000, 5000}) {
        b->Arg(n);
    }
    b->Unit(benchmark::kMillisecond);
}

void plainToolpath(benchmark::State &state)
{
    const Prepared prepared(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<Action> actions;
        vngeo::Point2d at(0, 0);
        for (const PolygonDescriptor d : prepared.order) {
            const Path &path = prepared.handler->polygons[d.value()].path;
            actions.emplace_back(action::Movement{Segment(at, path.front().from)});
            actions.emplace_back(action::LaserOn{1, "T", 11, 100});
            for (const Segment &s : path) {
                actions.emplace_back(action::Movement{s});
            }
            actions.emplace_back(action::LaserOff{3});
            at = path.back().to;
        }
        benchmark::DoNotOptimize(actions.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.SetLabel("compare|sheetProgram|laser program of a nested sheet (program: the sheet program builder, head, "
                   "approaches, cuts, lead-outs, travels and close; peer: a plain toolpath of the same contours, one "
                   "travel, laser on, the contour's segments and laser off each, so a ratio far below 1 stands)|"
                   "front-panel copies (openamr flat drawing), n contours");
}

void sheetProgram(benchmark::State &state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const Prepared prepared(n);
    LaserTechnology laser;
    laser.sheet.dimX = prepared.sheet.width;
    laser.sheet.dimY = prepared.sheet.height;
    laser.sheet.thickness = 2;
    laser.sheet.material = LaserMaterial::stainlessSteel;
    laser.machine.machine = "L41";
    laser.cutTechnologies = {technology()};
    FragmentingSettings settings;
    settings.fixedFragmentSize = 1e6;
    settings.retractWidth = 1;
    const Fragmenting fragmenting(*prepared.handler, settings);
    auto joints = std::make_shared<Microjoint>();
    joints->machineCode = "L41";
    joints->sheetThickness = 2;
    joints->technologies = laser.cutTechnologies;
    double cutLength = 0;
    std::size_t actions = 0;
    std::size_t uncut = 0;
    for (auto _ : state) {
        // A fresh planner per program: its memo tables would answer a second run at once.
        auto approach = std::make_shared<Approach>();
        approach->sheetWidth = laser.sheet.dimX;
        approach->sheetHeight = laser.sheet.dimY;
        approach->sheetThickness = 2;
        approach->machineCode = "L41";
        approach->technologies = laser.cutTechnologies;
        approach->sheetData = prepared.handler.get();
        approach->fragmenting = &fragmenting;
        approach->suppressedSampleCount = 20;
        approach->recutSampleCount = 10;
        // Half the widest kerf, as a sheet's program keeps its lead-ins off the contours.
        for (const double kerf : laser.cutTechnologies[0].kerfs) {
            approach->halfKerf = std::max(approach->halfKerf, kerf / 2);
        }
        std::ostringstream log;
        SheetProgramWriter writer(approach, laser, joints, prepared.handler, log);
        writer.start(prepared.handler->programSetup);
        const std::string &name = laser.cutTechnologies[0].name;
        uncut = 0;
        for (const PolygonDescriptor d : prepared.order) {
            const std::optional<std::uint32_t> start = writer.wholeContourStart(name, d.value());
            if (!start || !writer.cutWholeContour(name, d.value(), *start, CutPass::cutting)) {
                ++uncut;
            }
        }
        actions = writer.finish()->actions.size();
        cutLength = writer.cutLength();
    }
    if (uncut > 0) {
        state.SkipWithError((std::to_string(uncut) + " of " + std::to_string(prepared.order.size()) +
                             " contours left uncut")
                                .c_str());
        return;
    }
    state.counters["cutLength"] = cutLength;
    state.counters["contourLength"] = prepared.sheet.contourLength;
    state.counters["contours"] = static_cast<double>(prepared.order.size());
    state.counters["actions"] = static_cast<double>(actions);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(plainToolpath)->Apply(sizes);
BENCHMARK(sheetProgram)->Apply(sizes);

} // namespace
