// Laser programs of nested sheets of front-panel copies (the makers' flat drawing), 100 to
// 5,000 contours: the sheet program builder from the head to the close, every contour cut
// whole in the parts' cutting order, beside a plain toolpath of the same contours (one
// travel, laser on, the contour's segments, laser off) in the same run. The program's row
// counts the length it cut and the contours' length, which agree.

#include <vncam/manufacturer/trumpf/laser/approach.hpp>
#include <vncam/manufacturer/trumpf/laser/cutorder.hpp>
#include <vncam/manufacturer/trumpf/laser/fragmenting.hpp>
#include <vncam/manufacturer/trumpf/laser/sheetprogramwriter.hpp>

#include <vngeodxf/d2/dxf/dxfimport.hpp>
#include <vngeo/d2/loopextraction.hpp>
#include <vngeo/d2/path.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vncam::manufacturer::trumpf;
using namespace vncam::manufacturer::trumpf::laser;
using vngeo::d2::Path;
using vngeo::d2::Polygon;
using vngeo::d2::Segment;

std::string trimmed(const std::string &s)
{
    const auto first = s.find_first_not_of(" \t\r");
    const auto last = s.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// The drawing's text without the entities drawn dash-dotted (its bend lines, which are not
// cut).
std::string withoutBendLines(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    std::string out;
    std::string entity;
    bool dropped = false;
    const auto flush = [&] {
        if (!dropped) {
            out += entity;
        }
        entity.clear();
        dropped = false;
    };
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        const std::string code = trimmed(lines[i]);
        const std::string value = trimmed(lines[i + 1]);
        if (code == "0") {
            flush();
        }
        dropped = dropped || (code == "6" && value.rfind("CENTER", 0) == 0);
        entity += lines[i] + "\n" + lines[i + 1] + "\n";
    }
    flush();
    return out;
}

// The closed contours of the front panel, the outline first.
const std::vector<Polygon> &frontPanel()
{
    static const std::vector<Polygon> contours = [] {
        std::ifstream in(VNCAM_FRONT_PANEL, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const auto import = vngeo::d2::layeredFromDxf(withoutBendLines(text.str()));
        std::vector<Segment> segments;
        for (const auto &[layer, paths] : import.layered.layeredPaths) {
            segments.insert(segments.end(), paths.begin(), paths.end());
        }
        std::vector<Polygon> loops = vngeo::d2::extractLoops(segments);
        std::sort(loops.begin(), loops.end(), [](const Polygon &a, const Polygon &b) { return a.area() > b.area(); });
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
        std::ostringstream log;
        SheetProgramWriter writer(approach, laser, joints, prepared.handler, log);
        writer.start(prepared.handler->programSetup);
        for (const PolygonDescriptor d : prepared.order) {
            writer.cutWholeContour(laser.cutTechnologies[0].name, d.value(), 0, CutPass::cutting);
        }
        actions = writer.finish()->actions.size();
        cutLength = writer.cutLength();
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
