// A parsed DXF drawing as a layered drawing: every entity of the ENTITIES section
// converted, block references expanded with their scale, rotation and position, the
// whole scaled to millimetres by $INSUNITS, and the layer index built.

#include "d2/dxf/dxfgroupaccess.hpp"
#include "d2/dxf/dxfinterpretation.hpp"
#include "d2/dxf/dxfreader.hpp"
#include "d2/dxf/dxfthreads.hpp"

#include "vngeo/d2/polygon.hpp"

#include "vnstd/vnreach.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace vngeo::d2::dxf {

namespace {

constexpr double pointToleranceSquared = 1e-8;
constexpr double mergeTolerance = 1e-4;
constexpr double degree = std::numbers::pi / 180;
// Spacing of the line segments into which unequal INSERT scales turn arcs.
constexpr double arcSampleSpacing = 0.1;

const HeaderVariable *findVariable(const ParsedDxf &parsed, std::string_view name)
{
    const auto found = std::find_if(parsed.header.begin(), parsed.header.end(),
                                    [name](const HeaderVariable &v) { return v.first == name; });
    return found == parsed.header.end() ? nullptr : &*found;
}

// The factor from the drawing's unit to millimetres; none for unitless drawings and
// drawings in millimetres.
std::optional<double> unitFactor(const ParsedDxf &parsed)
{
    const HeaderVariable *variable = findVariable(parsed, "$INSUNITS");
    if (variable == nullptr) {
        return std::nullopt;
    }
    std::int32_t code = 0;
    try {
        code = getInt(70, variable->second.begin(), variable->second.end());
    } catch (const GetterExeception &) {
        return 25.4;
    }
    constexpr std::array<double, 21> factors{0,
                                             25.4,
                                             304.79999999999995,
                                             1609344,
                                             0,
                                             10,
                                             1000,
                                             1000000,
                                             2.5399999999999997e-05,
                                             0.0254,
                                             914.4,
                                             1e-7,
                                             1e-6,
                                             0.001,
                                             100,
                                             10000,
                                             100000,
                                             1e12,
                                             1.495978707e14,
                                             9.4607304725808e18,
                                             3.085677581491367e19};
    if (code < 0 || code >= static_cast<std::int32_t>(factors.size()) || factors[code] == 0) {
        return std::nullopt;
    }
    return factors[code];
}

const std::string *kindOf(const GroupList &entity)
{
    if (entity.empty() || entity.front().first != 0) {
        return nullptr;
    }
    return std::get_if<std::string>(&entity.front().second);
}

bool isFinite(const Path &path)
{
    auto finite = [](Point2d p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
    return std::all_of(path.begin(), path.end(), [&](const Segment &s) {
        return finite(s.from) && finite(s.to) && finite(s.center) && std::isfinite(s.radius)
            && std::isfinite(s.length);
    });
}

// The first coordinate of the path, in millimetres (its numbers times `factor`), that lies
// beyond the reach of models: of the ends of its segments and the extreme points of its
// arcs. None when the whole path lies within reach.
std::optional<double> coordinateBeyondReach(const Path &path, double factor)
{
    for (const Segment &s : path) {
        // A bound of the segment's box first, which settles nearly every segment.
        double bound = std::max({std::abs(s.from.x()), std::abs(s.from.y()), std::abs(s.to.x()), std::abs(s.to.y())});
        if (isArc(s)) {
            bound = std::max(bound, std::max(std::abs(s.center.x()), std::abs(s.center.y())) + s.radius);
        }
        if (vnreach::withinReach(bound * factor)) {
            continue;
        }
        const Box<double, 2> box = boundingBox(s);
        for (const double v : {box.lower.x(), box.lower.y(), box.upper.x(), box.upper.y()}) {
            if (!vnreach::withinReach(v * factor)) {
                return v * factor;
            }
        }
    }
    return std::nullopt;
}

// An entity of the ENTITIES section as a reason names it: its kind (and block), the line
// of the text on which it starts and its handle (group 5), "the INSERT of block B at line
// 12 (handle 3F)".
std::string entityName(const GroupList &entity, std::size_t index, std::string_view text)
{
    const std::string *kind = kindOf(entity);
    std::string name = "the " + (kind != nullptr ? *kind : std::string("entity"));
    if (kind != nullptr && *kind == "INSERT") {
        if (const std::string *block = findValue<std::string>(2, entity.begin(), entity.end())) {
            name += " of block " + *block;
        }
    }
    if (const std::size_t line = text.empty() ? 0 : Internal::entityLine(text, index); line > 0) {
        name += " at line " + std::to_string(line);
    } else {
        name += " " + std::to_string(index + 1) + " of the ENTITIES section";
    }
    if (const std::string *handle = findValue<std::string>(5, entity.begin(), entity.end())) {
        name += " (handle " + *handle + ")";
    }
    return name;
}

// Takes the segments from the budget; false (with the reason) when they exceed it.
bool spend(ConversionLimits &limits, double segments)
{
    if (!(segments <= static_cast<double>(limits.segmentBudget))) {
        limits.reason = expansionLimitReason;
        return false;
    }
    limits.segmentBudget -= static_cast<std::size_t>(segments);
    return true;
}

bool spend(Interpretation &run, double segments)
{
    return spend(run.limits, segments);
}

std::string blockNotFound(const std::string &name)
{
    std::string reason = "block ";
    reason.append(name).append(" not found");
    return reason;
}

bool fail(ConversionLimits &limits, std::string reason)
{
    limits.reason = std::move(reason);
    return false;
}

bool fail(Interpretation &run, std::string reason)
{
    return fail(run.limits, std::move(reason));
}

// The segments that scaling the path by unequal factors makes at most: arcs become
// lines about 0.1 apart.
double scaledSegmentEstimate(const Path &path)
{
    double count = 0;
    for (const Segment &s : path) {
        count += isArc(s) ? s.length / arcSampleSpacing + 2 : 1;
    }
    return count;
}

// The grid of an INSERT's copies (a multiple insert): column and row counts (groups 70
// and 71; 1 where absent or below 1) and their spacings (44, 45). The copies of an axis
// without spacing would all lie in one place: such an axis holds one copy.
struct Grid
{
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    double columnSpacing = 0;
    double rowSpacing = 0;
};

Grid gridOf(const GroupList &insert)
{
    const auto count = [&insert](std::int32_t code) {
        const std::int32_t *value = findValue<std::int32_t>(code, insert.begin(), insert.end());
        return value != nullptr && *value > 1 ? *value : 1;
    };
    Grid grid;
    grid.columnSpacing = getDouble(44, insert, 0.0);
    grid.rowSpacing = getDouble(45, insert, 0.0);
    grid.columns = grid.columnSpacing != 0 ? count(70) : 1;
    grid.rows = grid.rowSpacing != 0 ? count(71) : 1;
    return grid;
}

double copyCount(const Grid &grid)
{
    return static_cast<double>(grid.columns) * static_cast<double>(grid.rows);
}

std::optional<std::string> resolveBlock(const std::string &name, const std::map<std::string, Block> &blocks,
                                        Interpretation &run)
{
    const auto known = run.resolvedNames.find(name);
    if (known != run.resolvedNames.end()) {
        return known->second;
    }
    auto resolved = findBlockName(name, blocks);
    run.resolvedNames.emplace(name, resolved);
    return resolved;
}

// The segments that expanding a block makes, the copies of its nested blocks (and of
// their grids) included, counted before anything is built: a file of a few kilobytes can name 10^10 copies, and
// building copies up to the budget alone took gigabytes. Entities that fail count nothing
// here (building reports them), and so does a block reached again while it is counted (a
// block that contains itself: building stops at the nesting depth). The count stops
// growing once it passes the budget.
double plannedSegments(const std::string &name, const std::map<std::string, Block> &blocks, Interpretation &run,
                       std::map<std::string, double> &counts, std::set<std::string> &open)
{
    if (const auto known = counts.find(name); known != counts.end()) {
        return known->second;
    }
    const auto block = blocks.find(name);
    if (block == blocks.end() || !open.insert(name).second) {
        return 0;
    }
    const double budget = static_cast<double>(run.limits.segmentBudget);
    double count = 0;
    for (const GroupList &entity : block->second.entities) {
        if (!(count <= budget)) {
            break;
        }
        const std::string *kind = kindOf(entity);
        if (kind == nullptr) {
            continue;
        }
        if (*kind == "INSERT") {
            const std::string *nested = findValue<std::string>(2, entity.begin(), entity.end());
            const auto resolved = nested != nullptr ? resolveBlock(*nested, blocks, run) : std::nullopt;
            if (resolved) {
                count += plannedSegments(*resolved, blocks, run, counts, open) * copyCount(gridOf(entity));
            }
            continue;
        }
        ConversionLimits scratch;
        if (const auto path = entityPath(entity, run.counterClockwise, run.angleBase, scratch)) {
            count += static_cast<double>(path->size());
        }
    }
    open.erase(name);
    counts.emplace(name, count);
    return count;
}

// The paths that an INSERT entity adds; no value on failure.
std::optional<std::vector<LayeredPath>> expandInsert(const GroupList &insert, const std::map<std::string, Block> &blocks,
                                                     Interpretation &run, int depth)
{
    const std::string *name = nullptr;
    try {
        name = &getString(2, insert.begin(), insert.end());
    } catch (const GetterExeception &) {
        fail(run, "INSERT without block name");
        return std::nullopt;
    }
    const auto blockName = resolveBlock(*name, blocks, run);
    if (!blockName) {
        fail(run, blockNotFound(*name));
        return std::nullopt;
    }
    return insertPaths(insert, *blockName, blocks, run, depth);
}

// The paths of a block in block coordinates; no value on failure.
std::optional<std::vector<LayeredPath>> blockPaths(const Block &block, const std::map<std::string, Block> &blocks,
                                                   Interpretation &run, int depth)
{
    std::vector<LayeredPath> paths;
    for (const GroupList &entity : block.entities) {
        if (entity.empty()) {
            continue;
        }
        const std::string *kind = std::get_if<std::string>(&entity.front().second);
        if (kind == nullptr) {
            fail(run, "block entity without kind");
            return std::nullopt;
        }
        if (*kind == "INSERT") {
            if (depth == 0) {
                fail(run, "nesting deeper than " + std::to_string(maxInsertDepth));
                return std::nullopt;
            }
            auto nested = expandInsert(entity, blocks, run, depth - 1);
            if (!nested) {
                return std::nullopt;
            }
            std::move(nested->begin(), nested->end(), std::back_inserter(paths));
            continue;
        }
        const std::uint32_t layer = entityLayer(entity, run.layerState);
        auto path = entityPath(entity, run.counterClockwise, run.angleBase, run.limits);
        if (!path) {
            return std::nullopt;
        }
        if (!path->empty()) {
            if (!spend(run, static_cast<double>(path->size()))) {
                return std::nullopt;
            }
            Path merged = mergeSegments(*path, mergeTolerance);
            paths.emplace_back(layer, std::move(merged));
        }
    }
    return paths;
}

// Whether a line must close the path before it becomes a polygon.
bool needsClosing(const Path &path)
{
    const Point2d end = path.back().to;
    const Point2d start = path.front().from;
    const double dx = end.x() - start.x();
    const double dy = end.y() - start.y();
    return dx * dx + dy * dy >= pointToleranceSquared;
}

// The polygon path of a block path, the start of every scaled copy: the same for all
// copies, so made once.
const Path &polygonPathOf(BlockCopySource &source)
{
    if (!source.polygonPath) {
        Path closed = source.based;
        source.closingAdded = needsClosing(closed);
        if (source.closingAdded) {
            const Point2d end = closed.back().to;
            const Point2d start = closed.front().from;
            closed.emplace_back(end, start);
        }
        source.polygonPath = Polygon(closed).path;
    }
    return *source.polygonPath;
}

// The path scaled about the block origin by unequal or non-unit factors, through a
// closed polygon as the block's contours are; no value when nothing valid remains.
std::optional<Path> scaledBlockPath(BlockCopySource &source, double sx, double sy)
{
    const auto path = scaled(polygonPathOf(source), sx, sy);
    if (!path || path->empty()) {
        return std::nullopt;
    }
    // Built from a path held here: a polygon takes a moved-in list of segments over
    // unchanged, and the reconnected path must be joined and cleaned.
    const Path closedPath = reconnected(*path);
    Polygon polygon(closedPath);
    Path result = std::move(polygon.path);
    if (source.closingAdded && !result.empty()) {
        result.pop_back();
    }
    return result;
}

// x negated; arcs change their turning direction.
Path mirroredInYAxis(const Path &path)
{
    return scaled(path, -1, 1).value_or(Path{});
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::optional<std::string> findBlockName(const std::string &name, const std::map<std::string, Block> &blocks)
{
    if (blocks.count(name) != 0) {
        return name;
    }
    for (const auto &[candidate, block] : blocks) {
        if (candidate.size() != name.size()) {
            continue;
        }
        const bool matches = std::equal(candidate.begin(), candidate.end(), name.begin(), [](char a, char b) {
            return a == b || (isAsciiLetter(a) && isAsciiLetter(b) && (a | 0x20) == (b | 0x20));
        });
        if (matches) {
            return candidate;
        }
    }
    return std::nullopt;
}

namespace {

// Where and how an INSERT places its block.
struct Placement
{
    double sx;
    double sy;
    // Degrees.
    double rotation;
    double x;
    double y;
    Grid grid;
};

std::optional<Placement> placementOf(const GroupList &insert, Interpretation &run)
{
    auto number = [&](std::int32_t code, double fallback) {
        const double value = getDouble(code, insert, fallback);
        return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    auto scaleFactor = [&](std::int32_t code) {
        const auto value = number(code, 1.0);
        return value && *value == 0 ? std::optional<double>(1.0) : value;
    };
    const auto sx = scaleFactor(41);
    const auto sy = scaleFactor(42);
    const auto rotation = number(50, 0.0);
    double x = 0;
    double y = 0;
    try {
        x = getDouble(10, insert.begin(), insert.end());
        y = getDouble(20, insert.begin(), insert.end());
    } catch (const GetterExeception &) {
        fail(run, "INSERT without insertion point");
        return std::nullopt;
    }
    const Grid grid = gridOf(insert);
    if (!sx || !sy || !rotation || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(grid.columnSpacing) ||
        !std::isfinite(grid.rowSpacing)) {
        fail(run, "INSERT with a non-finite value");
        return std::nullopt;
    }
    return Placement{*sx, *sy, *rotation, x, y, grid};
}

// The paths of the block as its copies start from them, made on the first copy; null on
// failure (the reason is in run.limits).
std::vector<BlockCopySource> *copySources(const std::string &blockName, const std::map<std::string, Block> &blocks,
                                          Interpretation &run, int depth)
{
    const auto blockEntry = blocks.find(blockName);
    if (blockEntry == blocks.end()) {
        fail(run, blockNotFound(blockName));
        return nullptr;
    }
    const Block &block = blockEntry->second;
    auto cached = run.blockPaths.find(blockName);
    if (cached == run.blockPaths.end()) {
        auto paths = blockPaths(block, blocks, run, depth);
        if (!paths) {
            return nullptr;
        }
        // The base point is the block's point that lands on the insertion point.
        const auto [baseX, baseY] = block.basePoint;
        std::vector<BlockCopySource> sources;
        sources.reserve(paths->size());
        for (auto &[layer, path] : *paths) {
            sources.push_back(BlockCopySource{
                layer, baseX != 0 || baseY != 0 ? translated(path, -baseX, -baseY) : std::move(path), {}, false});
        }
        cached = run.blockPaths.emplace(blockName, std::move(sources)).first;
    }
    return &cached->second;
}

bool isScaled(const Placement &placement)
{
    return placement.sx != 1 || placement.sy != 1;
}

// The paths of the grid's first copy followed by those of every other copy, row by row:
// each moved by its grid point, which turns with the INSERT's rotation (the grid is not
// scaled) and is mirrored with the INSERT. No value when the copies would exceed the
// budget or leave the range of numbers.
std::optional<std::vector<LayeredPath>> gridCopies(std::vector<LayeredPath> first, const Placement &placement,
                                                   bool mirrored, ConversionLimits &limits)
{
    const Grid &grid = placement.grid;
    if (first.empty() || (grid.columns == 1 && grid.rows == 1)) {
        return first;
    }
    double segments = 0;
    for (const auto &[layer, path] : first) {
        segments += static_cast<double>(path.size());
    }
    if (!(segments * (copyCount(grid) - 1) <= static_cast<double>(limits.segmentBudget))) {
        fail(limits, expansionLimitReason);
        return std::nullopt;
    }
    const double angle = placement.rotation * degree;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    std::vector<LayeredPath> others;
    others.reserve(first.size() * static_cast<std::size_t>(copyCount(grid) - 1));
    for (std::int32_t row = 0; row < grid.rows; ++row) {
        for (std::int32_t column = 0; column < grid.columns; ++column) {
            if (row == 0 && column == 0) {
                continue;
            }
            const double u = column * grid.columnSpacing;
            const double v = row * grid.rowSpacing;
            const double dx = placement.rotation != 0 ? u * c - v * s : u;
            const double dy = placement.rotation != 0 ? u * s + v * c : v;
            for (const auto &[layer, path] : first) {
                Path copy = translated(path, mirrored ? -dx : dx, dy);
                if (!isFinite(copy)) {
                    fail(limits, "INSERT with coordinates out of range");
                    return std::nullopt;
                }
                if (!spend(limits, static_cast<double>(copy.size()))) {
                    return std::nullopt;
                }
                others.emplace_back(layer, std::move(copy));
            }
        }
    }
    first.reserve(first.size() + others.size());
    std::move(others.begin(), others.end(), std::back_inserter(first));
    return first;
}

// The copies of the block's paths that the INSERT places; no value on failure (the reason
// is in `limits`, whose budget pays for the copies). Sources of a scaled placement must
// hold their polygon paths when several threads make copies at once.
std::optional<std::vector<LayeredPath>> placedCopies(const GroupList &insert, const Placement &placement,
                                                     std::vector<BlockCopySource> &sources,
                                                     const std::string &blockName, ConversionLimits &limits)
{
    // The insertion point and the block content lie in the INSERT's own plane, which
    // under the extrusion (0, 0, -1) is mirrored.
    const bool mirrored = xFactor(insert) < 0;
    const bool scale = isScaled(placement);
    const double sx = placement.sx;
    const double sy = placement.sy;
    const double angle = placement.rotation * degree;
    std::vector<LayeredPath> result;
    result.reserve(sources.size());
    for (BlockCopySource &source : sources) {
        Path path;
        if (scale) {
            const double estimate = std::abs(sx) == std::abs(sy) ? static_cast<double>(source.based.size() + 1)
                                                                 : scaledSegmentEstimate(source.based);
            if (!(estimate <= static_cast<double>(limits.segmentBudget))) {
                fail(limits, expansionLimitReason);
                return std::nullopt;
            }
            auto scaledPath = scaledBlockPath(source, sx, sy);
            if (!scaledPath) {
                fail(limits, "INSERT scale leaves no contour of block " + blockName);
                return std::nullopt;
            }
            path = std::move(*scaledPath);
        } else {
            path = source.based;
        }
        // Turned, then moved, segment by segment in place.
        for (Segment &s : path) {
            s = translated(placement.rotation != 0 ? rotated(s, angle) : s, placement.x, placement.y);
        }
        if (mirrored) {
            path = mirroredInYAxis(path);
        }
        if (!isFinite(path)) {
            fail(limits, "INSERT with coordinates out of range");
            return std::nullopt;
        }
        if (!spend(limits, static_cast<double>(path.size()))) {
            return std::nullopt;
        }
        result.emplace_back(source.layer, std::move(path));
    }
    return gridCopies(std::move(result), placement, mirrored, limits);
}

} // namespace

std::optional<std::vector<LayeredPath>> insertPaths(const GroupList &insert, const std::string &blockName,
                                                    const std::map<std::string, Block> &blocks, Interpretation &run,
                                                    int depth)
{
    const auto placement = placementOf(insert, run);
    if (!placement) {
        return std::nullopt;
    }
    std::vector<BlockCopySource> *sources = copySources(blockName, blocks, run, depth);
    if (sources == nullptr) {
        return std::nullopt;
    }
    return placedCopies(insert, *placement, *sources, blockName, run.limits);
}

namespace {

// Drawings with fewer entities are converted on the calling thread alone.
constexpr std::size_t parallelEntities = 2048;
// Entities that a thread takes at a time.
constexpr std::size_t entitiesPerTake = 128;

// The ENTITIES section converted in order: each entity's layer, then its paths, each of
// them within the reach of models once in millimetres.
bool convertInOrder(const ParsedDxf &parsed, Interpretation &run, std::vector<LayeredPath> &paths)
{
    const auto withinReach = [&run](const GroupList &entity, std::size_t index, const Path &path) {
        if (const auto mm = coordinateBeyondReach(path, run.unitFactor)) {
            return fail(run, vnreach::beyondReach(entityName(entity, index, run.text), *mm));
        }
        return true;
    };
    try {
        for (std::size_t index = 0; index < parsed.entities.size(); ++index) {
            const GroupList &entity = parsed.entities[index];
            const std::string *kind = kindOf(entity);
            if (kind == nullptr) {
                continue;
            }
            if (*kind == "INSERT") {
                auto inserted = expandInsert(entity, parsed.blocks, run, maxInsertDepth);
                if (!inserted) {
                    return false;
                }
                for (const auto &[layer, path] : *inserted) {
                    if (!withinReach(entity, index, path)) {
                        return false;
                    }
                }
                std::move(inserted->begin(), inserted->end(), std::back_inserter(paths));
                continue;
            }
            const std::uint32_t layer = entityLayer(entity, run.layerState);
            auto path = entityPath(entity, run.counterClockwise, run.angleBase, run.limits);
            if (!path) {
                return false;
            }
            if (!path->empty()) {
                if (!withinReach(entity, index, *path) || !spend(run, static_cast<double>(path->size()))) {
                    return false;
                }
                paths.emplace_back(layer, std::move(*path));
            }
        }
    } catch (const std::length_error &) {
        // The core's arc sampling refuses (an arc scaled unequally to an enormous size).
        return fail(run, expansionLimitReason);
    }
    return true;
}

// What the threads need of an entity that the calling thread has prepared: its kind, its
// layer and, for a block reference, the position of its placement among the references.
// Kept small: a drawing of many lines holds one of these per entity beside its groups.
struct Prepared
{
    enum class Kind : std::uint8_t { skipped, shape, insert };
    Kind kind = Kind::skipped;
    std::uint32_t layer = 0;
    std::uint32_t insert = 0;
};

// A block reference prepared by the calling thread, and the copies that a thread makes of it.
struct PreparedInsert
{
    Placement placement{};
    std::vector<BlockCopySource> *sources = nullptr;
    std::string blockName;
    std::vector<LayeredPath> copies;
    std::size_t spent = 0;
};

// What the calling thread does for a block reference before threads make its copies, in
// the order of the references: the block's name resolved, its placement read and its
// paths made on its first copy. No value when any of it fails.
std::optional<PreparedInsert> prepareInsert(const GroupList &entity, const ParsedDxf &parsed, Interpretation &run)
{
    const std::string *name = findValue<std::string>(2, entity.begin(), entity.end());
    auto blockName = name != nullptr ? resolveBlock(*name, parsed.blocks, run) : std::nullopt;
    const auto placement = blockName ? placementOf(entity, run) : std::nullopt;
    std::vector<BlockCopySource> *sources =
        placement ? copySources(*blockName, parsed.blocks, run, maxInsertDepth) : nullptr;
    if (sources == nullptr) {
        return std::nullopt;
    }
    if (isScaled(*placement)) {
        for (BlockCopySource &source : *sources) {
            (void)polygonPathOf(source);
        }
    }
    return PreparedInsert{*placement, sources, std::move(*blockName), {}, 0};
}

// The copies of a prepared reference, made by a thread within the budget; false when they
// fail or one lies beyond the reach of models (left to the conversion in order, which
// names it).
bool makeCopies(const GroupList &entity, PreparedInsert &insert, std::size_t budget, double unitFactor)
{
    ConversionLimits limits;
    limits.segmentBudget = budget;
    auto copies = placedCopies(entity, insert.placement, *insert.sources, insert.blockName, limits);
    if (!copies || std::any_of(copies->begin(), copies->end(), [unitFactor](const LayeredPath &copy) {
            return coordinateBeyondReach(copy.second, unitFactor).has_value();
        })) {
        return false;
    }
    insert.spent = budget - limits.segmentBudget;
    insert.copies = std::move(*copies);
    return true;
}

// The conversion of convertInOrder with the geometry of the entities made on several
// threads; no value when it might differ from convertInOrder's, which then decides.
//
// The calling thread does, in order, all that depends on order: layers move to the
// drawing on first use, and each block's paths are made on its first copy. The threads
// make the entities' paths and the blocks' copies. Every check of the segment budget runs
// against at most half of it, and the result counts only when no more than that half is
// spent and nothing fails: at every check of the conversion in order at least the other
// half is left, so it passes each check as well and makes the same paths.
//
// Each entity's path is made in its place of one list, which becomes the drawing's list
// when no block reference adds copies: a drawing of many lines holds no second list of
// its paths.
std::optional<std::vector<LayeredPath>> convertOnThreads(const ParsedDxf &parsed, Interpretation &run)
{
    run.limits.segmentBudget /= 2;
    const std::size_t half = run.limits.segmentBudget;
    const std::size_t count = parsed.entities.size();
    std::vector<Prepared> prepared(count);
    std::vector<PreparedInsert> inserts;
    try {
        for (std::size_t i = 0; i < count; ++i) {
            const GroupList &entity = parsed.entities[i];
            const std::string *kind = kindOf(entity);
            if (kind == nullptr) {
                continue;
            }
            Prepared &p = prepared[i];
            if (*kind != "INSERT") {
                p.kind = Prepared::Kind::shape;
                p.layer = entityLayer(entity, run.layerState);
                continue;
            }
            auto insert = prepareInsert(entity, parsed, run);
            if (!insert) {
                return std::nullopt;
            }
            p.kind = Prepared::Kind::insert;
            p.insert = static_cast<std::uint32_t>(inserts.size());
            inserts.push_back(std::move(*insert));
        }
    } catch (const std::length_error &) {
        return std::nullopt;
    }
    const std::size_t left = run.limits.segmentBudget;
    std::vector<LayeredPath> made(count);
    std::vector<unsigned char> done(count, 0);
    Internal::forEachInParallel(count, entitiesPerTake, [&](std::size_t i) {
        const Prepared &p = prepared[i];
        ConversionLimits limits;
        limits.segmentBudget = left;
        try {
            if (p.kind == Prepared::Kind::shape) {
                auto path = entityPath(parsed.entities[i], run.counterClockwise, run.angleBase, limits);
                // A path beyond reach is left to the conversion in order, which names it.
                if (path && !coordinateBeyondReach(*path, run.unitFactor)) {
                    made[i] = {p.layer, std::move(*path)};
                    done[i] = 1;
                }
            } else if (p.kind == Prepared::Kind::insert) {
                done[i] = makeCopies(parsed.entities[i], inserts[p.insert], left, run.unitFactor) ? 1 : 0;
            } else {
                done[i] = 1;
            }
        } catch (const std::length_error &) {
        }
    });
    if (std::find(done.begin(), done.end(), 0) != done.end()) {
        return std::nullopt;
    }
    std::size_t spent = half - left;
    std::size_t pathCount = 0;
    for (const LayeredPath &m : made) {
        spent += m.second.size();
        pathCount += m.second.empty() ? 0 : 1;
    }
    for (const PreparedInsert &insert : inserts) {
        spent += insert.spent;
        pathCount += insert.copies.size();
    }
    if (spent > half) {
        return std::nullopt;
    }
    // Empty paths dropped; in file order, each reference's copies in its place.
    const bool copiesAdded = std::any_of(inserts.begin(), inserts.end(),
                                         [](const PreparedInsert &insert) { return !insert.copies.empty(); });
    if (!copiesAdded) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (made[i].second.empty()) {
                continue;
            }
            if (kept != i) {
                made[kept] = std::move(made[i]);
            }
            ++kept;
        }
        made.resize(kept);
        return made;
    }
    std::vector<LayeredPath> paths;
    paths.reserve(pathCount);
    for (std::size_t i = 0; i < count; ++i) {
        if (!made[i].second.empty()) {
            paths.push_back(std::move(made[i]));
        }
        if (prepared[i].kind == Prepared::Kind::insert) {
            std::vector<LayeredPath> &copies = inserts[prepared[i].insert].copies;
            std::move(copies.begin(), copies.end(), std::back_inserter(paths));
            copies = {};
        }
    }
    return paths;
}

// A type name for the log: bytes outside printable ASCII as \xNN, at most 40 of them.
std::string printableKind(const std::string &kind)
{
    constexpr std::size_t shown = 40;
    std::string out;
    for (std::size_t k = 0; k < kind.size() && k < shown; ++k) {
        const auto c = static_cast<unsigned char>(kind[k]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            constexpr const char *hex = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return kind.size() > shown ? out + "..." : out;
}

// Entities of a kind that DXF does not know (a damaged type name, an application's own
// entity) are left out of the drawing: how many of which kinds, counted over the ENTITIES
// section and each block it inserts (once, however often), goes to the log in one line.
// `unknown` holds the counts of the ENTITIES section, `inserts` its block references.
void reportUnknownKinds(std::map<std::string, std::size_t> unknown, const std::vector<const GroupList *> &inserts,
                        const ParsedDxf &parsed, Interpretation &run)
{
    std::set<std::string> blocksSeen;
    std::vector<const vnstd::vector<GroupList> *> pending;
    const auto reach = [&](const GroupList &insert) {
        const std::string *name = findValue<std::string>(2, insert.begin(), insert.end());
        const auto resolved = name != nullptr ? resolveBlock(*name, parsed.blocks, run) : std::nullopt;
        if (resolved && blocksSeen.insert(*resolved).second) {
            pending.push_back(&parsed.blocks.at(*resolved).entities);
        }
    };
    for (const GroupList *insert : inserts) {
        reach(*insert);
    }
    while (!pending.empty()) {
        const vnstd::vector<GroupList> &entities = *pending.back();
        pending.pop_back();
        for (const GroupList &entity : entities) {
            const std::string *kind = kindOf(entity);
            if (kind == nullptr) {
                continue;
            }
            if (*kind == "INSERT") {
                reach(entity);
            } else if (!isEntityKind(*kind)) {
                ++unknown[*kind];
            }
        }
    }
    if (unknown.empty()) {
        return;
    }
    // A file of random type names lists only the first of them.
    constexpr std::size_t listed = 10;
    std::size_t total = 0;
    std::size_t shown = 0;
    std::string kinds;
    for (const auto &[kind, count] : unknown) {
        total += count;
        if (shown < listed) {
            kinds += (shown++ == 0 ? "" : ", ") + std::to_string(count) + " " + printableKind(kind);
        }
    }
    if (unknown.size() > listed) {
        kinds += " and " + std::to_string(unknown.size() - listed) + " more types";
    }
    SPDLOG_WARN("DXF import left out {} entities of unknown types: {}", total, kinds);
}

// The drawing's angle settings ($ANGDIR, $ANGBASE), which ARC entities follow.
void readAngleSettings(const ParsedDxf &parsed, bool &counterClockwise, double &angleBase)
{
    if (const HeaderVariable *angBase = findVariable(parsed, "$ANGBASE")) {
        angleBase = getDouble(50, angBase->second, 0.0);
    }
    if (const HeaderVariable *angDir = findVariable(parsed, "$ANGDIR")) {
        try {
            counterClockwise = getInt(70, angDir->second.begin(), angDir->second.end()) != 1;
        } catch (const GetterExeception &) {
        }
    }
}

// The run of an interpretation before any entity: the unit, the layers and angle settings.
Interpretation startInterpretation(const ParsedDxf &parsed, std::string_view text)
{
    Interpretation run;
    run.unitFactor = unitFactor(parsed).value_or(1.0);
    run.text = text;
    run.layerState = prepareLayers(parsed);
    readAngleSettings(parsed, run.counterClockwise, run.angleBase);
    return run;
}

// Whether the copies that the block references would make stay within the budget,
// counted before anything is built.
bool plannedWithinBudget(const std::vector<const GroupList *> &inserts, const ParsedDxf &parsed, Interpretation &run)
{
    std::map<std::string, double> counts;
    std::set<std::string> open;
    double planned = 0;
    for (const GroupList *entity : inserts) {
        const std::string *name = findValue<std::string>(2, entity->begin(), entity->end());
        const auto resolved = name != nullptr ? resolveBlock(*name, parsed.blocks, run) : std::nullopt;
        planned += resolved ? plannedSegments(*resolved, parsed.blocks, run, counts, open) * copyCount(gridOf(*entity))
                            : 0;
        if (!(planned <= static_cast<double>(run.limits.segmentBudget))) {
            return false;
        }
    }
    return true;
}

// The converted paths into the drawing: scaled to millimetres where they lie (a copy of a
// large drawing would double its size), its layers and layer index. False with the
// reason when a path leaves the range of numbers in millimetres.
bool finishLayered(const ParsedDxf &parsed, Interpretation &run, std::vector<LayeredPath> paths, Layered &layered,
                   std::string &reason)
{
    if (const auto factor = unitFactor(parsed)) {
        // A path that the unit leaves without any segment is dropped, not kept in the
        // file's unit among paths in millimetres.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (!scaleInPlace(paths[i].second, *factor)) {
                continue;
            }
            if (!isFinite(paths[i].second)) {
                reason = "coordinates out of range in millimetres";
                return false;
            }
            if (kept != i) {
                paths[kept] = std::move(paths[i]);
            }
            ++kept;
        }
        paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(kept), paths.end());
    }
    layered.layers = run.layerState.layers.takeActive();
    layered.layeredPaths = std::move(paths);
    buildLayerIndex(layered);
    return true;
}

// ---- conversion as the text is read ---------------------------------------------------

// What converting an entity takes from the sections before it.
struct EntityContext
{
    bool counterClockwise = true;
    double angleBase = 0;
    double unitFactor = 1;
    std::optional<int> codePage;

    bool operator==(const EntityContext &) const = default;
};

EntityContext entityContext(const ParsedDxf &parsed)
{
    EntityContext context;
    readAngleSettings(parsed, context.counterClockwise, context.angleBase);
    context.unitFactor = unitFactor(parsed).value_or(1.0);
    context.codePage = Internal::textCodePage(parsed);
    return context;
}

// An entity as its piece keeps it once converted: a shape, with the key of its layer and
// whether it made a path (the next of the piece's paths), or a block reference (the next
// of the piece's references).
struct ConvertedEntity
{
    enum class Kind : std::uint8_t { skipped, shape, insert };
    Kind kind = Kind::skipped;
    bool hasPath = false;
    std::uint32_t index = 0;
};

struct LayerKey
{
    std::string layer;
    std::string owner;
    std::optional<std::int32_t> colour;

    bool operator==(const LayerKey &) const = default;
};

// The entities of one piece converted as they are read, their groups let go: the paths of
// the shapes with their layers' keys (the layers themselves follow from the order of first
// use, which the calling thread settles), the groups of the block references, whose copies
// need the blocks, and the unknown kinds. A failure only marks the piece: the conversion
// in order then decides, and names the entity.
class ConvertingSink final : public Internal::EntitySink
{
public:
    explicit ConvertingSink(const EntityContext &context)
        : context(context)
    {
    }

    void take(GroupList &entity) override
    {
        ++count;
        if (failed) {
            return;
        }
        if (context.codePage) {
            Internal::convertTexts(entity, *context.codePage);
        }
        const std::string *kind = kindOf(entity);
        if (kind == nullptr) {
            entities.emplace_back();
            return;
        }
        if (*kind == "INSERT") {
            entities.push_back({ConvertedEntity::Kind::insert, false, static_cast<std::uint32_t>(inserts.size())});
            inserts.push_back(std::move(entity));
            return;
        }
        if (!isEntityKind(*kind)) {
            ++unknownKinds[*kind];
        }
        const std::uint32_t key = keyIndex(entity);
        keepShape(key, [&](ConversionLimits &limits) {
            return entityPath(entity, context.counterClockwise, context.angleBase, limits);
        });
    }

    // A long polyline is converted as its groups are read, its vertices never held as
    // groups; other long entities are gathered whole.
    void takeLong(GroupList &first, Internal::EntityGroups &rest) override
    {
        const std::string *kind = kindOf(first);
        const bool lightweight = kind != nullptr && *kind == "LWPOLYLINE";
        if (!failed && (kind == nullptr || (!lightweight && *kind != "POLYLINE"))) {
            EntitySink::takeLong(first, rest);
            return;
        }
        ++count;
        if (failed) {
            return;
        }
        PolylineStream stream(lightweight, first.size() + rest.size());
        for (GroupRecord &record : first) {
            stream.add(record);
        }
        first = {};
        GroupRecord record;
        while (rest.next(record)) {
            stream.add(record);
        }
        GroupList &kept = stream.kept();
        if (context.codePage) {
            Internal::convertTexts(kept, *context.codePage);
        }
        const std::uint32_t key = keyIndex(kept);
        keepShape(key, [&](ConversionLimits &limits) { return stream.path(limits); });
    }

    const EntityContext context;
    std::size_t count = 0;
    bool failed = false;
    std::size_t spent = 0;
    std::vector<ConvertedEntity> entities;
    std::vector<LayerKey> keys;
    vnstd::vector<GroupList> inserts;
    std::vector<LayeredPath> paths;
    std::map<std::string, std::size_t> unknownKinds;

private:
    // Keeps the path that `convert` makes within the limits, or marks the piece failed.
    template <typename Convert>
    void keepShape(std::uint32_t key, const Convert &convert)
    {
        ConversionLimits limits;
        limits.segmentBudget = maxImportSegments / 2;
        try {
            auto path = convert(limits);
            if (!path || coordinateBeyondReach(*path, context.unitFactor)) {
                failed = true;
                return;
            }
            spent += path->size();
            const bool made = !path->empty();
            if (made) {
                paths.emplace_back(0, std::move(*path));
            }
            entities.push_back({ConvertedEntity::Kind::shape, made, key});
        } catch (const std::length_error &) {
            failed = true;
        }
    }

    // The key's index among the piece's keys; neighbouring entities mostly share one.
    std::uint32_t keyIndex(const GroupList &entity)
    {
        const std::string &layer = entityLayerName(entity);
        const std::string &owner = entityOwner(entity);
        const std::int32_t *ownColour = findValue<std::int32_t>(62, entity.begin(), entity.end());
        const std::optional<std::int32_t> colour =
            ownColour != nullptr ? std::optional<std::int32_t>(*ownColour) : std::nullopt;
        const auto matches = [&](const LayerKey &k) { return k.colour == colour && k.layer == layer && k.owner == owner; };
        if (lastKey < keys.size() && matches(keys[lastKey])) {
            return static_cast<std::uint32_t>(lastKey);
        }
        std::string joined = layer;
        joined.append(1, '\0').append(owner).append(1, '\0');
        if (colour) {
            joined.append(std::to_string(*colour));
        }
        const auto [at, added] = keyIndices.try_emplace(std::move(joined), static_cast<std::uint32_t>(keys.size()));
        if (added) {
            keys.push_back({layer, owner, colour});
        }
        lastKey = at->second;
        return at->second;
    }

    std::unordered_map<std::string, std::uint32_t> keyIndices;
    std::size_t lastKey = SIZE_MAX;
};

// The drawing of the converted pieces, as convertOnThreads makes it from the whole parse:
// the calling thread settles the layers in the order of first use and prepares each block
// reference in order, threads make the copies, and the budget's half decides as there.
// No value when anything fails or the pieces were converted under other settings than the
// whole file gives.
std::optional<Layered> layeredOfPieces(const ParsedDxf &parsed, const std::vector<ConvertingSink *> &pieces,
                                       std::string_view text)
{
    const EntityContext context = entityContext(parsed);
    if (std::any_of(pieces.begin(), pieces.end(),
                    [&](const ConvertingSink *piece) { return piece->failed || !(piece->context == context); })) {
        return std::nullopt;
    }
    Interpretation run = startInterpretation(parsed, text);
    std::map<std::string, std::size_t> unknown;
    std::vector<const GroupList *> inserts;
    for (const ConvertingSink *piece : pieces) {
        for (const auto &[kind, count] : piece->unknownKinds) {
            unknown[kind] += count;
        }
        for (const GroupList &insert : piece->inserts) {
            inserts.push_back(&insert);
        }
    }
    reportUnknownKinds(std::move(unknown), inserts, parsed, run);
    if (!plannedWithinBudget(inserts, parsed, run)) {
        return std::nullopt;
    }
    run.limits.segmentBudget /= 2;
    const std::size_t half = run.limits.segmentBudget;
    std::vector<PreparedInsert> prepared;
    prepared.reserve(inserts.size());
    try {
        for (ConvertingSink *piece : pieces) {
            std::vector<std::optional<std::uint32_t>> layers(piece->keys.size());
            std::size_t path = 0;
            for (const ConvertedEntity &entity : piece->entities) {
                if (entity.kind == ConvertedEntity::Kind::shape) {
                    std::optional<std::uint32_t> &layer = layers[entity.index];
                    if (!layer) {
                        const LayerKey &key = piece->keys[entity.index];
                        layer = dxf::entityLayer(key.layer, key.owner, key.colour, run.layerState);
                    }
                    if (entity.hasPath) {
                        piece->paths[path++].first = *layer;
                    }
                } else if (entity.kind == ConvertedEntity::Kind::insert) {
                    auto insert = prepareInsert(piece->inserts[entity.index], parsed, run);
                    if (!insert) {
                        return std::nullopt;
                    }
                    prepared.push_back(std::move(*insert));
                }
            }
        }
    } catch (const std::length_error &) {
        return std::nullopt;
    }
    const std::size_t left = run.limits.segmentBudget;
    std::vector<unsigned char> done(prepared.size(), 0);
    Internal::forEachInParallel(prepared.size(), 1, [&](std::size_t i) {
        try {
            done[i] = makeCopies(*inserts[i], prepared[i], left, run.unitFactor) ? 1 : 0;
        } catch (const std::length_error &) {
        }
    });
    if (std::find(done.begin(), done.end(), 0) != done.end()) {
        return std::nullopt;
    }
    std::size_t spent = half - left;
    std::size_t pathCount = 0;
    for (const ConvertingSink *piece : pieces) {
        spent += piece->spent;
        pathCount += piece->paths.size();
    }
    for (const PreparedInsert &insert : prepared) {
        spent += insert.spent;
        pathCount += insert.copies.size();
    }
    if (spent > half) {
        return std::nullopt;
    }
    // In file order, each reference's copies in its place; each piece's paths let go once
    // moved.
    std::vector<LayeredPath> paths;
    paths.reserve(pathCount);
    std::size_t reference = 0;
    for (ConvertingSink *piece : pieces) {
        if (piece->inserts.empty()) {
            std::move(piece->paths.begin(), piece->paths.end(), std::back_inserter(paths));
        } else {
            std::size_t path = 0;
            for (const ConvertedEntity &entity : piece->entities) {
                if (entity.kind == ConvertedEntity::Kind::shape && entity.hasPath) {
                    paths.push_back(std::move(piece->paths[path++]));
                } else if (entity.kind == ConvertedEntity::Kind::insert) {
                    std::vector<LayeredPath> &copies = prepared[reference++].copies;
                    std::move(copies.begin(), copies.end(), std::back_inserter(paths));
                    copies = {};
                }
            }
        }
        piece->paths = {};
        piece->entities = {};
    }
    Layered layered;
    std::string reason;
    if (!finishLayered(parsed, run, std::move(paths), layered, reason)) {
        return std::nullopt;
    }
    return layered;
}

} // namespace

bool createLayered(const ParsedDxf &parsed, Layered &layered)
{
    std::string reason;
    return createLayered(parsed, layered, reason);
}

bool createLayered(const ParsedDxf &parsed, Layered &layered, std::string &reason, std::string_view text)
{
    return createLayered(parsed, layered, reason, parsed.entities.size() >= parallelEntities, text);
}

bool createLayered(const ParsedDxf &parsed, Layered &layered, std::string &reason, bool onThreads,
                   std::string_view text)
{
    Interpretation run = startInterpretation(parsed, text);
    std::map<std::string, std::size_t> unknown;
    std::vector<const GroupList *> inserts;
    for (const GroupList &entity : parsed.entities) {
        if (const std::string *kind = kindOf(entity)) {
            if (*kind == "INSERT") {
                inserts.push_back(&entity);
            } else if (!isEntityKind(*kind)) {
                ++unknown[*kind];
            }
        }
    }
    reportUnknownKinds(std::move(unknown), inserts, parsed, run);
    // The copies that the block references would make are counted first.
    if (!plannedWithinBudget(inserts, parsed, run)) {
        reason = expansionLimitReason;
        return false;
    }
    std::vector<LayeredPath> paths;
    std::optional<std::vector<LayeredPath>> madeOnThreads;
    if (onThreads) {
        Interpretation attempt = run;
        madeOnThreads = convertOnThreads(parsed, attempt);
        if (madeOnThreads) {
            run = std::move(attempt);
            paths = std::move(*madeOnThreads);
        }
    }
    if (!madeOnThreads && !convertInOrder(parsed, run, paths)) {
        reason = run.limits.reason;
        return false;
    }
    return finishLayered(parsed, run, std::move(paths), layered, reason);
}

ReadLayered layeredAsRead(std::string_view text, std::size_t pieceBytes)
{
    auto sinked = Internal::parse(text, pieceBytes,
                                  [](const ParsedDxf &before) { return std::make_unique<ConvertingSink>(entityContext(before)); });
    if (!sinked) {
        return {false, std::nullopt, "block without name"};
    }
    std::vector<ConvertingSink *> pieces;
    std::size_t count = 0;
    for (const auto &sink : sinked->sinks) {
        pieces.push_back(static_cast<ConvertingSink *>(sink.get()));
        count += pieces.back()->count;
    }
    if (count == 0) {
        return {false, std::nullopt, "no entities"};
    }
    return {true, layeredOfPieces(convertCodePage(std::move(sinked->parsed)), pieces, text), nullptr};
}

} // namespace vngeo::d2::dxf
