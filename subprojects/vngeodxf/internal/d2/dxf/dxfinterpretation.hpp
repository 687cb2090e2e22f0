#pragma once

// Interpretation of a parsed DXF drawing: entity geometry, the choice of a layer for
// every entity, the expansion of block references and the conversion to millimetres.
// The interpretation is all or nothing: one malformed entity or unresolvable block
// reference fails the whole drawing.

#include "vngeodxf/d2/dxf/dxfgroups.hpp"
#include "vngeo/d2/layered.hpp"
#include "vngeo/d2/path.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vngeo::d2::dxf {

// ---- entity geometry ------------------------------------------------------------------

// The mirror factor of an entity from its extrusion direction (groups 210, 220, 230):
// -1 for (0, 0, -1), 1 for +z; any other direction is logged and taken as +z.
[[nodiscard]] double xFactor(const GroupList &groups);
[[nodiscard]] double xFactor(GroupList::const_iterator first, GroupList::const_iterator last);

// The path of a LINE, CIRCLE, ARC, POLYLINE, LWPOLYLINE, ELLIPSE or SPLINE, in the
// entity's own numbers; an empty path for other kinds and degenerate geometry. No value
// when a required group is missing or of the wrong kind, or when the geometry is not
// finite. `counterClockwise` and `angleBase` (degrees) are the drawing's angle settings,
// which only ARC uses.
[[nodiscard]] std::optional<Path> entityPath(const GroupList &entity, bool counterClockwise, double angleBase);

// Whether the kind is an entity type of DXF (drawn here or not): entities of other kinds,
// damaged type names among them, are left out of a drawing with a word in the log.
[[nodiscard]] bool isEntityKind(std::string_view kind);

// The segments one import may make at most, block copies included: nested block
// references multiply out exponentially, and sample counts grow with the numbers of a
// file, so both are bounded by this.
inline constexpr std::size_t maxImportSegments = 10'000'000;
// Nesting depth of block references below an INSERT of the ENTITIES section.
inline constexpr int maxInsertDepth = 64;

// The reason of an import that would make more than maxImportSegments segments.
inline constexpr const char *expansionLimitReason = "expansion limit";

// The segments that a conversion may still make, and why it failed.
struct ConversionLimits
{
    std::size_t segmentBudget = maxImportSegments;
    std::string reason;
};

// entityPath within the limits: a sample count beyond the budget fails the entity with
// the reason "expansion limit"; every failure leaves its reason in `limits`. Spends
// nothing of the budget: the caller does.
[[nodiscard]] std::optional<Path> entityPath(const GroupList &entity, bool counterClockwise, double angleBase,
                                             ConversionLimits &limits);

// The path of an LWPOLYLINE (`lightweight`) or POLYLINE with its VERTEX records.
[[nodiscard]] std::optional<Path> polylinePath(const GroupList &entity, bool lightweight);

// An LWPOLYLINE or POLYLINE converted as its groups come, one at a time, without a list of
// them all: the groups of the vertices go into the path (an LWPOLYLINE's into packed
// points first, since its extrusion follows them), the others are kept. Whenever path()
// gives a value, it is entityPath's of the entity of all the groups, and entityLayer of
// kept() is that entity's layer. No value also where the groups cannot be taken one at a
// time (a POLYLINE whose flags do not precede its first VERTEX): the entity must then be
// read whole.
class PolylineStream
{
public:
    // `groups`: the entity's group count, its group 0 included (room for its vertices).
    PolylineStream(bool lightweight, std::size_t groups);
    PolylineStream(const PolylineStream &) = delete;
    PolylineStream &operator=(const PolylineStream &) = delete;
    ~PolylineStream();

    // The entity's next group, from its group 0 on.
    void add(GroupRecord &record);
    // After the last group: the groups that are no vertex coordinates (of a POLYLINE: those
    // before its first VERTEX, then the first group 8, 62 and 330 of its vertex records
    // where those before them have none).
    [[nodiscard]] GroupList &kept();
    // After the last group, once: the path; the reason of a failure in `limits`.
    [[nodiscard]] std::optional<Path> path(ConversionLimits &limits);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// ---- layers and layouts -------------------------------------------------------------------

// The layers of one import: those not yet used by an entity (pending) and those of the
// drawing under construction (active; the position is the layer descriptor). Layers
// move from pending to active on first use, in the order of first use.
class LayerLists
{
public:
    void addPending(Layer layer);
    [[nodiscard]] bool hasPending(const std::string &name) const;
    // The descriptor of the first active layer of that name.
    [[nodiscard]] std::optional<std::uint32_t> findActive(const std::string &name) const;
    // Moves the first pending layer of that name to the end of the active list.
    [[nodiscard]] std::optional<std::uint32_t> activate(const std::string &name);
    // Appends a new active layer and returns its descriptor.
    std::uint32_t addActive(Layer layer);
    // Whether an active or a pending layer has the name.
    [[nodiscard]] bool isNameUsed(const std::string &name) const;

    [[nodiscard]] const std::vector<Layer> &active() const { return activeLayers; }
    [[nodiscard]] std::vector<Layer> takeActive() { return std::move(activeLayers); }

private:
    std::vector<Layer> activeLayers;
    std::unordered_map<std::string, std::uint32_t> firstActive;
    std::vector<Layer> pendingLayers;
    std::vector<bool> pendingTaken;
    // Positions in pendingLayers of each name, ascending; taken ones are skipped.
    std::unordered_map<std::string, std::vector<std::size_t>> pendingByName;
};

struct LayerState
{
    // (handle, name) of the LAYOUT objects.
    std::vector<std::pair<std::string, std::string>> layouts;
    // (block record handle, layout name) from the BLOCK_RECORD table.
    std::vector<std::pair<std::string, std::string>> blockRecordLayouts;
    // The same, keyed by the first occurrence of each handle.
    std::unordered_map<std::string, std::string> layoutOfBlockRecord;
    LayerLists layers;
    // (layer descriptor, colour) -> descriptor of the colour variant layer.
    std::map<std::pair<std::uint32_t, std::int32_t>, std::uint32_t> colourVariants;
};

// The layouts, block record layouts and pending layers of a drawing; no layer is active.
[[nodiscard]] LayerState prepareLayers(const ParsedDxf &parsed);

// The descriptor of the layer of that name in that layout ("Model" and the empty layout
// add no prefix), activating it on first use; "Default" for unknown layers.
[[nodiscard]] std::uint32_t layerIndex(const std::string &layerName, const std::string &layoutName, LayerLists &layers);

// The descriptor of an entity's layer: its group 8 layer in the layout that owns it,
// or a colour variant of that layer when its group 62 colour differs.
[[nodiscard]] std::uint32_t entityLayer(const GroupList &entity, LayerState &state);

// The same from what it follows from: the entity's group 8 layer (entityLayerName), the
// block record that owns it (group 330, entityOwner) and its own group 62 colour.
[[nodiscard]] std::uint32_t entityLayer(const std::string &layerName, const std::string &owner,
                                        std::optional<std::int32_t> ownColour, LayerState &state);
[[nodiscard]] const std::string &entityLayerName(const GroupList &entity);
[[nodiscard]] const std::string &entityOwner(const GroupList &entity);

// ---- drawing ---------------------------------------------------------------------------------

// One path of a block as every copy of it starts: moved by the block's base point to the
// origin, and, for copies with a scale, its polygon path (closed by a line when its ends lie
// apart, as `closingAdded` says), made for the first such copy.
struct BlockCopySource
{
    std::uint32_t layer = 0;
    Path based;
    std::optional<Path> polygonPath;
    bool closingAdded = false;
};

// The paths of each block, by resolved block name.
using BlockPathCache = std::map<std::string, std::vector<BlockCopySource>>;

// The state of one interpretation run.
struct Interpretation
{
    bool counterClockwise = true;
    double angleBase = 0;
    LayerState layerState;
    BlockPathCache blockPaths;
    // Block names as written in INSERTs and what they resolved to.
    std::map<std::string, std::optional<std::string>> resolvedNames;
    // Segments that the run may still make (entities, block lists and their copies) and
    // the reason of a failure.
    ConversionLimits limits;
    // Millimetres per unit of the drawing ($INSUNITS), against which the reach of models
    // is kept, and the text the drawing was read from, whose lines name the entity that
    // leaves it (empty when not at hand).
    double unitFactor = 1;
    std::string_view text;
};

// The block an INSERT names: the exact name, else the first block (in name order) of the
// same length that equals it with ASCII letters compared regardless of case.
[[nodiscard]] std::optional<std::string> findBlockName(const std::string &name,
                                                       const std::map<std::string, Block> &blocks);

// The paths of an INSERT of a resolved block in the coordinates of its container: the
// block's paths moved by the base point to the origin, scaled (groups 41, 42), rotated
// (50), moved to the insertion point (10, 20) and, under the extrusion (0, 0, -1),
// mirrored in the y axis; an INSERT with column and row counts (70, 71) places a copy
// at every point of its grid (spacings 44, 45, turned with the rotation, not scaled),
// row by row. No value on failure (the reason is in run.limits).
[[nodiscard]] std::optional<std::vector<LayeredPath>> insertPaths(const GroupList &insert, const std::string &blockName,
                                                                  const std::map<std::string, Block> &blocks,
                                                                  Interpretation &run, int depth);

// Fills `layered` from the drawing: entities, expanded blocks, the unit of $INSUNITS
// and the layer index. False when an entity or block reference fails, or when a point of
// the drawing in millimetres lies beyond the reach of models (vnreach.hpp), its entity
// placed and in the drawing's unit: the reason then names the entity and the coordinate.
[[nodiscard]] bool createLayered(const ParsedDxf &parsed, Layered &layered);
// The same, with the reason of a failure, which names an entity by its line in `text` (the
// text of `parsed`, or empty) and its handle. Large drawings are converted on several
// threads, with the same result.
[[nodiscard]] bool createLayered(const ParsedDxf &parsed, Layered &layered, std::string &reason,
                                 std::string_view text = {});
// The same, on several threads or on the calling thread alone.
[[nodiscard]] bool createLayered(const ParsedDxf &parsed, Layered &layered, std::string &reason, bool onThreads,
                                 std::string_view text = {});

// The drawing of a DXF text made as its entities are read: each piece of the ENTITIES
// section is converted by the thread that reads it and its groups let go at once, so that
// the groups of all entities are never held together. `recognised` false, with the
// refusal, for the texts that parse refuses or finds no entity in. Otherwise the drawing
// of createLayered(*parse(text), ..., text), or none where it could differ: an entity or
// block reference that fails, a header read after the entities that changes their
// settings, a budget spent beyond half. The conversion in order of the parsed text then
// decides, and names the entity.
struct ReadLayered
{
    bool recognised = false;
    std::optional<Layered> layered;
    const char *refusal = nullptr;
};
[[nodiscard]] ReadLayered layeredAsRead(std::string_view text, std::size_t pieceBytes);

} // namespace vngeo::d2::dxf
