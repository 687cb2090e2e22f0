// The nesting tracks: one instance nested by our nesting entry and, when it is installed,
// by libnest2d 5.0 in the same run, both layouts checked on the original outlines.
//
//   nesting_tracks --instance FILE --track S|B1|B2|B3 [--seconds T] [--generations G]
//                  [--threads N] [--seed S] [--clusters on|off] [--layout FILE] [--json]
//
// S: strip instance, the shortest sheet length found by bisection within the budget;
//    density = item area / (W x largest x). B1: sheets of the B1 length; sheets used and
//    the share of the items' area on sheet 1. B2: sheets of the B2 length; K sheets,
//    K_frac = K - 1 + used share of the last sheet, U_frac = item area / (K_frac x sheet).
// B3: a bin-packing instance (Terashima); bins used.
// A time-bounded run switches the generation and stagnation limits off unless --generations
// is given; libnest2d runs to its own end (its time is reported). A fault in a layout (a
// part outside its sheet or two parts overlapping) fails the run.

#include "nesting/entry/nestingentry.hpp"
#include "layoutfaults.hpp"
#include "stripinstance.hpp"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <nlohmann/json.hpp>

#ifdef NESTING_TRACKS_LIBNEST2D
#include "trackspeer.hpp"
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace bg = boost::geometry;
using trackfaults::BgPolygon;
using trackfaults::bgPolygon;
using trackfaults::Layout;
using trackfaults::layoutFaults;
using trackfaults::Outline;

// Seconds a time-bounded run of ours may take beyond its budget: the generation that is
// running when the budget ends, and the conversion of the result.
constexpr double overrunGrace = 1.0;

struct Options
{
    std::string instance;
    std::string track = "B1";
    double seconds = 10;
    int generations = 0;
    int threads = 0;
    std::uint64_t seed = vnnest::defaultNestingSeed;
    bool clusters = true;
    std::string layout;
    bool json = false;
};

struct Instance
{
    std::string name;
    std::vector<Outline> parts;
    // The holes of each part (empty for the parts of the classic instances).
    std::vector<std::vector<Outline>> holes;
    std::vector<std::vector<double>> rotations;
    double width = 0;  // the sheet length (x)
    double height = 0; // the strip height (y)
    double b2Length = 0;
};

double outlineArea(const Outline &o)
{
    double a = 0;
    for (std::size_t i = 0; i < o.size(); ++i) {
        const auto &p = o[i];
        const auto &q = o[(i + 1) % o.size()];
        a += p[0] * q[1] - p[1] * q[0];
    }
    return std::abs(a) / 2;
}

// The points of a ring of the instance file, without the first point repeated at its end.
Outline ringOf(const nlohmann::json &points)
{
    Outline outline;
    for (const auto &p : points) {
        outline.push_back({p.at(0).get<double>(), p.at(1).get<double>()});
    }
    if (outline.size() > 1 && outline.front() == outline.back()) {
        outline.pop_back();
    }
    return outline;
}

Instance readInstance(const Options &options)
{
    Instance instance;
    const std::string &file = options.instance;
    const std::string stem = file.substr(file.find_last_of('/') + 1, file.find_last_of('.') - file.find_last_of('/') - 1);
    instance.name = stem;
    if (file.size() > 5 && file.substr(file.size() - 5) == ".json") {
        std::ifstream in(file);
        const nlohmann::json json = nlohmann::json::parse(in);
        instance.height = json.at("strip_height").get<double>();
        for (const auto &item : json.at("items")) {
            // A simple polygon, or a polygon with holes: {"outer": ring, "inner": [ring, ...]}.
            const nlohmann::json &data = item.at("shape").at("data");
            const bool withHoles = item.at("shape").at("type") == "polygon";
            const Outline outline = ringOf(withHoles ? data.at("outer") : data);
            std::vector<Outline> holes;
            if (withHoles) {
                for (const auto &ring : data.at("inner")) {
                    holes.push_back(ringOf(ring));
                }
            }
            std::vector<double> angles;
            for (const auto &degrees : item.at("allowed_orientations")) {
                angles.push_back(degrees.get<double>() * std::numbers::pi / 180);
            }
            for (int k = 0; k < item.value("demand", 1); ++k) {
                instance.parts.push_back(outline);
                instance.holes.push_back(holes);
                instance.rotations.push_back(angles);
            }
        }
        // The sheets table beside the strip folder.
        const std::string dir = file.substr(0, file.find_last_of('/'));
        std::ifstream csv(dir + "/../results/benchmark_sheets.csv");
        std::string line;
        while (std::getline(csv, line)) {
            std::vector<std::string> fields;
            std::size_t start = 0;
            for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
                fields.push_back(line.substr(start, comma - start));
            }
            fields.push_back(line.substr(start));
            if (fields.size() > 4 && fields[0] == stem) {
                instance.width = std::stod(fields[2]);
                instance.b2Length = std::stod(fields[4]);
            }
        }
        if (instance.width == 0) {
            double sum = 0;
            for (const Outline &o : instance.parts) {
                double lo = 1e300, hi = -1e300;
                for (const auto &p : o) {
                    lo = std::min(lo, p[0]);
                    hi = std::max(hi, p[0]);
                }
                sum += hi - lo;
            }
            instance.width = instance.b2Length = sum;
        }
    } else {
        const striptest::BinInstance bins = striptest::readBinInstance(file);
        instance.width = bins.width;
        instance.height = bins.height;
        for (const auto &piece : bins.pieces) {
            Outline outline;
            for (const auto &p : piece) {
                outline.push_back({p.x(), p.y()});
            }
            instance.parts.push_back(outline);
            instance.holes.emplace_back();
            instance.rotations.push_back({0.0, std::numbers::pi / 2, std::numbers::pi, 3 * std::numbers::pi / 2});
        }
        instance.b2Length = instance.width;
    }
    return instance;
}

vngeo::d2::Polygon ringPolygon(const Outline &o, int orientation)
{
    vngeo::d2::Path path;
    for (std::size_t i = 0; i < o.size(); ++i) {
        const auto &p = o[i];
        const auto &q = o[(i + 1) % o.size()];
        path.emplace_back(vngeo::Point2d(p[0], p[1]), vngeo::Point2d(q[0], q[1]));
    }
    return vngeo::d2::oriented(vngeo::d2::Polygon(path), orientation);
}

vngeo::d2::InnerOuterPolygon partPolygon(const Outline &o, const std::vector<Outline> &holes)
{
    vngeo::d2::InnerOuterPolygon part;
    part.outerPolygon = ringPolygon(o, 1);
    for (const Outline &hole : holes) {
        part.innerPolygons.push_back(ringPolygon(hole, -1));
    }
    return part;
}

// The ring with every point moved by `place`.
template <typename Place>
Outline placedRing(const Outline &ring, const Place &place)
{
    Outline placed;
    placed.reserve(ring.size());
    for (const auto &p : ring) {
        placed.push_back(place(p));
    }
    return placed;
}

struct Run
{
    Layout layout;
    // The holes of each placed part, beside its outline in `layout`.
    std::vector<std::vector<std::vector<Outline>>> holes;
    std::size_t placed = 0;
    std::size_t unplaceable = 0; // instances of parts that the result reports as fitting nowhere
    double wall = 0;
    double cpu = 0; // seconds of the process on all threads
};

double processCpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Our nestor on sheets of the given length; at most `maxSheets` sheets.
Run nestOurs(const Instance &instance, double length, const Options &options, double seconds, int maxSheets)
{
    const auto start = std::chrono::steady_clock::now();
    vnnest::api::GlobalSettings settings(
        {vngeo::d2::AngleConcept::general},
        vngeo::d2::oriented(vngeo::d2::createRectangle(0, 0, length, instance.height), 1), 0.0, 1.0);
    auto &ga = settings.geneticAlgorithm;
    ga.workerCount = options.threads;
    ga.timeLimit = static_cast<std::int64_t>(seconds * 1e6);
    ga.maxGenerations = options.generations;
    ga.maxStagnantGenerations = 0;
    if (options.generations > 0) {
        ga.timeLimit = 0;
    }
    std::vector<vnnest::api::PreprocessedIop> parts;
    std::vector<vngeo::d2::InnerOuterPolygon> polygons;
    // Equal instances in a row are one record with their count, so that clusters can form;
    // its source index is the first of them.
    for (std::size_t i = 0, j = 0; i < instance.parts.size(); i = j) {
        for (j = i + 1; j < instance.parts.size() && instance.parts[j] == instance.parts[i]
                        && instance.holes[j] == instance.holes[i] && instance.rotations[j] == instance.rotations[i];
             ++j) {
        }
        const auto count = static_cast<std::int32_t>(j - i);
        polygons.push_back(partPolygon(instance.parts[i], instance.holes[i]));
        parts.push_back(vnnest::api::preprocessIop(polygons.back(), instance.rotations[i], settings,
                                                   {polygons.back(), {}}, count, 0.0, count,
                                                   static_cast<std::int32_t>(i)));
    }
    settings.useClusters = options.clusters;
    // The entry sorts the records; a result index leads back to the instance's part.
    // The budget bounds the whole call, counted from before the parts' preprocessing, and
    // every sheet's search included.
    const std::int64_t budget = options.generations > 0 ? 0 : static_cast<std::int64_t>(seconds * 1e6);
    const vnnest::api::NestResult nested = vnnest::api::nest(parts, settings, maxSheets, options.seed, budget, start);
    Run result;
    for (const std::int32_t p : nested.unplaceableParts) {
        const vnnest::api::InputIop &part = nested.parts[std::size_t(p)];
        // Equal instances in a row share one record: count every instance it stands for.
        std::size_t j = std::size_t(part.sourceIndex) + 1;
        while (j < instance.parts.size() && instance.parts[j] == instance.parts[std::size_t(part.sourceIndex)]) {
            ++j;
        }
        result.unplaceable += j - std::size_t(part.sourceIndex);
    }
    for (const vnnest::api::Nesting &sheet : nested.nestings) {
        for (std::uint32_t m = 0; m < sheet.multiplicity; ++m) {
            auto &outlines = result.layout.emplace_back();
            auto &holes = result.holes.emplace_back();
            for (const auto &part : sheet.nestedParts) {
                const auto &cs = part.placement;
                const auto source = static_cast<std::size_t>(nested.parts[part.partIndex].sourceIndex);
                const auto place = [&](const Outline &ring) {
                    return placedRing(ring, [&cs](const std::array<double, 2> &p) {
                        return std::array<double, 2>{
                            cs.origin[0] + cs.unitaryMatrix(0, 0) * p[0] + cs.unitaryMatrix(0, 1) * p[1],
                            cs.origin[1] + cs.unitaryMatrix(1, 0) * p[0] + cs.unitaryMatrix(1, 1) * p[1]};
                    });
                };
                outlines.push_back(place(instance.parts[source]));
                auto &placedHoles = holes.emplace_back();
                for (const Outline &hole : instance.holes[source]) {
                    placedHoles.push_back(place(hole));
                }
                ++result.placed;
            }
        }
    }
    result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

#ifdef NESTING_TRACKS_LIBNEST2D
// libnest2d on the convex hulls (its layouts of real outlines overlap), then the real
// outlines placed as their hulls were.
Run nestLibnest2d(const Instance &instance, double length, float accuracy)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<Outline> hulls;
    for (const Outline &o : instance.parts) {
        BgPolygon hull;
        bg::convex_hull(bgPolygon(o), hull);
        Outline points;
        for (const auto &p : hull.outer()) {
            points.push_back({p.x(), p.y()});
        }
        points.pop_back(); // closed
        hulls.push_back(points);
    }
    const std::vector<trackspeer::PeerPlacement> placements =
        trackspeer::libnest2dLayout(hulls, instance.rotations.front(), length, instance.height, accuracy);
    Run result;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const trackspeer::PeerPlacement &placement = placements[i];
        if (placement.bin < 0) {
            continue;
        }
        if (result.layout.size() <= std::size_t(placement.bin)) {
            result.layout.resize(std::size_t(placement.bin) + 1);
            result.holes.resize(std::size_t(placement.bin) + 1);
        }
        const double c = std::cos(placement.rotation);
        const double s = std::sin(placement.rotation);
        const auto place = [&](const std::array<double, 2> &p) {
            return std::array<double, 2>{(p[0] * c - p[1] * s) + placement.x, (p[0] * s + p[1] * c) + placement.y};
        };
        result.layout[std::size_t(placement.bin)].push_back(placedRing(instance.parts[i], place));
        auto &placedHoles = result.holes[std::size_t(placement.bin)].emplace_back();
        for (const Outline &hole : instance.holes[i]) {
            placedHoles.push_back(placedRing(hole, place));
        }
        ++result.placed;
    }
    result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}
#endif

double largestX(const Layout &layout)
{
    double x = 0;
    for (const Outline &o : layout.empty() ? std::vector<Outline>{} : layout.front()) {
        for (const auto &p : o) {
            x = std::max(x, p[0]);
        }
    }
    return x;
}

// The parts' area, their holes taken off.
double itemArea(const Instance &instance)
{
    double a = 0;
    for (std::size_t i = 0; i < instance.parts.size(); ++i) {
        a += outlineArea(instance.parts[i]);
        for (const Outline &hole : instance.holes[i]) {
            a -= outlineArea(hole);
        }
    }
    return a;
}

nlohmann::json sheetFigures(const Instance &instance, const Run &run, double length)
{
    const double sheetArea = length * instance.height;
    const std::size_t k = run.layout.size();
    double lastArea = 0;
    double firstArea = 0;
    if (k > 0) {
        for (const Outline &o : run.layout.back()) {
            lastArea += outlineArea(o);
        }
        for (const Outline &o : run.layout.front()) {
            firstArea += outlineArea(o);
        }
    }
    const double kFrac = k == 0 ? 0.0 : double(k - 1) + lastArea / sheetArea;
    return {{"sheets", k}, {"K_frac", kFrac}, {"U_frac", kFrac > 0 ? itemArea(instance) / (kFrac * sheetArea) : 0.0},
            {"share_sheet1", firstArea / itemArea(instance)}};
}

// The options of the command line; nothing when one is unknown (said on standard error).
// An option without its value ends the program.
std::optional<Options> parseOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--instance") options.instance = value();
        else if (arg == "--track") options.track = value();
        else if (arg == "--seconds") options.seconds = std::stod(value());
        else if (arg == "--generations") options.generations = std::stoi(value());
        else if (arg == "--threads") options.threads = std::stoi(value());
        else if (arg == "--seed") options.seed = std::stoull(value());
        else if (arg == "--clusters") options.clusters = value() != "off";
        else if (arg == "--layout") options.layout = value();
        else if (arg == "--json") options.json = true;
        else {
            std::cerr << "unknown option " << arg << "\n";
            return std::nullopt;
        }
    }
    return options;
}

// The rows of one run of the driver, ours first, and whether any of ours failed.
struct Report
{
    const Instance &instance;
    const Options &options;
    unsigned threads;
    std::vector<nlohmann::json> rows;
    bool faulty = false;

    // The row of one run with its layout's faults; true when it has none.
    bool add(const std::string &who, const Run &run, double sheetLength, const nlohmann::json &figures)
    {
        // Ours is exact up to the rounding onto its grid; libnest2d rounds every rotated
        // vertex onto a grid of 1e-6 of the sheet, so slivers of two grid units are its own.
        const double span = std::max(sheetLength, instance.height);
        const bool peer = who != "ours";
        const double slack = peer ? 2e-6 * span : 1e-6 * span;
        const auto faults = layoutFaults(run.layout, sheetLength, instance.height, slack,
                                         peer ? slack * span : 100 * slack * slack, run.holes);
        for (const auto &f : faults) {
            std::cerr << instance.name << " " << who << ": " << f << "\n";
        }
        // Ours places every part or says which fit nowhere; a result that holds fewer is a
        // failure, and so is a run over its time limit (by more than a second's grace for
        // the last generation and the check).
        const bool overrun = !peer && options.generations == 0 && run.wall > options.seconds + overrunGrace;
        faulty = faulty || !faults.empty() || overrun || (!peer && run.placed != instance.parts.size());
        const auto count = [&](const char *kind) {
            return std::count_if(faults.begin(), faults.end(),
                                 [&](const std::string &f) { return f.find(kind) != std::string::npos; });
        };
        nlohmann::json row{{"instance", instance.name}, {"track", options.track}, {"who", who},
                           {"seconds", options.seconds}, {"wall_s", run.wall}, {"cpu_s", run.cpu},
                           {"threads", who == "ours" ? threads : 0u}, {"seed", options.seed},
                           {"placed", run.placed}, {"parts", instance.parts.size()},
                           {"unplaced", instance.parts.size() - std::min(run.placed, instance.parts.size())},
                           {"unplaceable", run.unplaceable},
                           {"overrun", overrun},
                           {"faults", faults.size()}, {"overlaps", count(" overlap ")}, {"outside", count(" outside")}};
        row.update(figures);
        rows.push_back(row);
        return faults.empty();
    }

    // The row of a peer that failed by itself: reported, not counted against our layout.
    void addPeerError(const std::string &who, const std::exception &e)
    {
        rows.push_back({{"instance", instance.name}, {"track", options.track}, {"who", who}, {"error", e.what()}});
    }
};

// The strip track for ours: a bisection on the length, each probe getting an equal share of
// what the budget has left, so that a probe running over its share shortens the next ones.
Run runOursOnStrip(Report &report)
{
    const Instance &instance = report.instance;
    const Options &options = report.options;
    constexpr int probes = 5;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    // Starting a quarter above the sheets table's length, growing by half while nothing
    // fits, then halving the gap to the best length found.
    double lower = itemArea(instance) / instance.height;
    double bestLength = 0;
    double probe = 1.25 * instance.width;
    Run best;
    for (int k = 0; k < probes; ++k) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double share = options.generations > 0 ? options.seconds / probes
                                                      : std::max(1e-3, (options.seconds - elapsed) / (probes - k));
        Run run = nestOurs(instance, probe, options, share, 1);
        if (run.placed == instance.parts.size()) {
            const double x = largestX(run.layout);
            if (bestLength == 0 || x < bestLength) {
                bestLength = x;
                best = run;
            }
        } else {
            lower = std::max(lower, probe);
        }
        probe = bestLength > 0 ? (lower + bestLength) / 2 : probe * 1.5;
    }
    best.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best.cpu = processCpuSeconds() - cpuStart;
    nlohmann::json figures{{"density", bestLength > 0 ? itemArea(instance) / (instance.height * bestLength) : 0.0},
                           {"length", bestLength}, {"seconds", options.seconds}};
    // Sparrow's published medians of 1200 s runs, for the instances that have one.
    const std::map<std::string, double> sparrow{{"albano", 0.8957}, {"shirts", 0.8969}, {"swim", 0.7824}};
    if (sparrow.count(instance.name) != 0) {
        figures["sparrow_1200s_median"] = sparrow.at(instance.name);
    }
    // The best densities published for the Gardeyn sets (sparrow's records).
    const std::map<std::string, double> published{{"gardeyn0", 0.8985}, {"gardeyn1", 0.9023}, {"gardeyn5", 0.7055}};
    if (published.count(instance.name) != 0) {
        figures["published_best"] = published.at(instance.name);
    }
    report.add("ours", best, bestLength > 0 ? bestLength : instance.width, figures);
    return best;
}

// A sheet track for ours: one run over the whole budget on sheets of the length.
Run runOursOnSheets(Report &report, double length)
{
    const double cpuStart = processCpuSeconds();
    Run best = nestOurs(report.instance, length, report.options, report.options.seconds, 1 << 20);
    best.cpu = processCpuSeconds() - cpuStart;
    report.add("ours", best, length, sheetFigures(report.instance, best, length));
    return best;
}

#ifdef NESTING_TRACKS_LIBNEST2D
// libnest2d on the strip track with a bisection of its own on the strip length, within the
// same budget: from twice the table's length, halving the gap to the shortest length that
// took every part on one strip; at least one run, each run to its end.
void runPeerBisectionOnStrip(Report &report)
{
    const Instance &instance = report.instance;
    const Options &options = report.options;
    const std::string who = "libnest2d-1.0-bisection";
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    double lower = itemArea(instance) / instance.height;
    double probe = 2 * instance.width;
    double bestX = 0;
    double bestProbe = 0;
    Run bestPeer;
    int runs = 0;
    try {
        while (runs == 0 || std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < options.seconds) {
            Run run = nestLibnest2d(instance, probe, 1.0f);
            ++runs;
            if (run.layout.size() == 1 && run.placed == instance.parts.size()) {
                const double x = largestX(run.layout);
                if (bestX == 0 || x < bestX) {
                    bestX = x;
                    bestProbe = probe;
                    bestPeer = run;
                }
            } else {
                lower = std::max(lower, probe);
            }
            const double upper = bestX > 0 ? bestX : probe;
            if (upper - lower < 1e-3 * upper) {
                break;
            }
            probe = bestX > 0 ? (lower + bestX) / 2 : probe * 1.5;
        }
        bestPeer.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bestPeer.cpu = processCpuSeconds() - cpuStart;
        report.add(who, bestPeer, bestProbe > 0 ? bestProbe : 2 * instance.width,
                   {{"density", bestX > 0 ? itemArea(instance) / (instance.height * bestX) : 0.0},
                    {"length", bestX}, {"runs", runs}});
    } catch (const std::exception &e) {
        report.addPeerError(who, e);
    }
}

// libnest2d at two accuracies, one run each; on the strip track on a strip twice the
// table's length, so that one sheet takes every part.
void runPeerAccuracies(Report &report, double length)
{
    const Instance &instance = report.instance;
    const bool strip = report.options.track == "S";
    for (const float accuracy : {0.65f, 1.0f}) {
        const std::string who = "libnest2d-" + std::string(accuracy < 1 ? "0.65" : "1.0");
        Run peer;
        try {
            const double cpuStart = processCpuSeconds();
            peer = nestLibnest2d(instance, strip ? 2 * instance.width : length, accuracy);
            peer.cpu = processCpuSeconds() - cpuStart;
        } catch (const std::exception &e) {
            report.addPeerError(who, e);
            continue;
        }
        if (strip) {
            const double x = largestX(peer.layout);
            report.add(who, peer, 2 * instance.width,
                       {{"density", peer.layout.size() == 1 ? itemArea(instance) / (instance.height * x) : 0.0}});
        } else {
            report.add(who, peer, length, sheetFigures(instance, peer, length));
        }
    }
}
#endif

// Our layout as the sheets file that tests/layoutcheck.py reads.
void writeLayout(const std::string &path, const Instance &instance, const Run &best, double sheetLength)
{
    nlohmann::json sheets = nlohmann::json::array();
    const nlohmann::json ring = {{0.0, 0.0}, {sheetLength, 0.0}, {sheetLength, instance.height}, {0.0, instance.height}};
    for (std::size_t s = 0; s < best.layout.size(); ++s) {
        // "sheet" and "parts" are what tests/layoutcheck.py reads; a part with holes as
        // {"outer", "holes"}.
        nlohmann::json parts = nlohmann::json::array();
        for (std::size_t i = 0; i < best.layout[s].size(); ++i) {
            const std::vector<Outline> &holes = best.holes[s][i];
            parts.push_back(holes.empty() ? nlohmann::json(best.layout[s][i])
                                          : nlohmann::json{{"outer", best.layout[s][i]}, {"holes", holes}});
        }
        sheets.push_back({{"width", sheetLength}, {"length", instance.height}, {"multiplicity", 1},
                          {"sheet", ring}, {"parts", parts}});
    }
    std::ofstream(path) << nlohmann::json{{"sheets", sheets}}.dump();
}

// Each peer's figure beside ours: ours divided by the peer's (density on S, K_frac on the
// sheet tracks).
void addRatios(std::vector<nlohmann::json> &rows, const std::string &track)
{
    const std::string figure = track == "S" ? "density" : "K_frac";
    for (auto &row : rows) {
        if (row["who"] != "ours" && row.contains(figure) && rows.front().contains(figure)
            && row[figure].get<double>() > 0) {
            row["ratio"] = rows.front()[figure].get<double>() / row[figure].get<double>();
        }
    }
}

void printRows(const std::vector<nlohmann::json> &rows, bool json)
{
    for (const auto &row : rows) {
        if (json) {
            std::cout << row.dump() << "\n";
        } else {
            std::cout << row["instance"].get<std::string>() << " " << row["who"].get<std::string>() << " "
                      << row.dump() << "\n";
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<Options> parsed = parseOptions(argc, argv);
    if (!parsed) {
        return 2;
    }
    const Options &options = *parsed;
    if (options.instance.empty()) {
        std::cerr << "usage: nesting_tracks --instance FILE --track S|B1|B2|B3 [--seconds T] [--json] ...\n";
        return 2;
    }
    const Instance instance = readInstance(options);
    const unsigned threads = options.threads > 0 ? unsigned(options.threads) : std::thread::hardware_concurrency();
    const double length = options.track == "B2" ? instance.b2Length : instance.width;
    Report report{instance, options, threads, {}};
    const bool strip = options.track == "S";
    const Run best = strip ? runOursOnStrip(report) : runOursOnSheets(report, length);
#ifdef NESTING_TRACKS_LIBNEST2D
    if (strip) {
        runPeerBisectionOnStrip(report);
    }
    runPeerAccuracies(report, length);
#endif
    if (!options.layout.empty()) {
        writeLayout(options.layout, instance, best, strip ? largestX(best.layout) : length);
    }
    addRatios(report.rows, options.track);
    printRows(report.rows, options.json);
    return report.faulty ? 1 : 0;
}
