// Layers of a DXF import: the LAYER table's layers, their copies per paper layout and
// colour variants for entities whose colour differs from their layer's. Layers enter
// the drawing in the order of first use.

#include "d2/dxf/dxfgroupaccess.hpp"
#include "d2/dxf/dxfinterpretation.hpp"

#include <algorithm>
#include <unordered_map>

namespace vngeo::d2::dxf {

namespace {

const std::string modelLayout = "Model";
const std::string defaultLayer = "Default";
const std::string unnamedLayer = "Unnamed";
// entityLayerName and entityOwner return references that may refer to a fallback like this one, so
// the fallbacks need static storage; a temporary would dangle.
const std::string noText;

const std::string *textOf(const GroupRecord &r)
{
    return std::get_if<std::string>(&r.second);
}

// Only a code 1 that stands after the "AcDbLayout" marker counts as the name; one before the
// marker is ignored. Without the marker or the code the result is empty, and prepareLayers then
// drops the layout.
std::string layoutName(const GroupList &object)
{
    const auto marker = std::find_if(object.begin(), object.end(), [](const GroupRecord &r) {
        const std::string *text = r.first == 100 ? textOf(r) : nullptr;
        return text != nullptr && *text == "AcDbLayout";
    });
    if (marker == object.end()) {
        return {};
    }
    try {
        return getString(1, marker, object.end());
    } catch (const GetterExeception &) {
        return {};
    }
}

} // namespace

// The three pending containers stay in step: the index stored under the name is the position that
// the layer and its flag take next. The name is read before the layer is moved from.
void LayerLists::addPending(Layer layer)
{
    pendingByName[layer.name].push_back(pendingLayers.size());
    pendingLayers.push_back(std::move(layer));
    pendingTaken.push_back(false);
}

// Activation leaves the index under its name, so finding the name is not enough; the flags tell
// whether one of its layers is still waiting.
bool LayerLists::hasPending(const std::string &name) const
{
    const auto found = pendingByName.find(name);
    if (found == pendingByName.end()) {
        return false;
    }
    return std::any_of(found->second.begin(), found->second.end(), [this](std::size_t i) { return !pendingTaken[i]; });
}

std::optional<std::uint32_t> LayerLists::findActive(const std::string &name) const
{
    const auto found = firstActive.find(name);
    if (found == firstActive.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Takes the earliest untaken layer of the name. The pending entry is copied, not removed, so the
// stored indices stay valid.
std::optional<std::uint32_t> LayerLists::activate(const std::string &name)
{
    const auto found = pendingByName.find(name);
    if (found == pendingByName.end()) {
        return std::nullopt;
    }
    for (const std::size_t i : found->second) {
        if (!pendingTaken[i]) {
            pendingTaken[i] = true;
            return addActive(pendingLayers[i]);
        }
    }
    return std::nullopt;
}

// The descriptor is the layer's position in the active list and is what entities refer to, so
// active layers must not be reordered. With equal names, emplace keeps the first descriptor.
std::uint32_t LayerLists::addActive(Layer layer)
{
    const auto descriptor = static_cast<std::uint32_t>(activeLayers.size());
    firstActive.emplace(layer.name, descriptor);
    activeLayers.push_back(std::move(layer));
    return descriptor;
}

bool LayerLists::isNameUsed(const std::string &name) const
{
    // A taken pending layer is active under the same name.
    return firstActive.count(name) != 0 || pendingByName.count(name) != 0;
}

// Layouts must be gathered first, since both the block records and the layer copies depend on
// them. With layouts "Model" and "Layout1", the table layer "Walls" gives the pending layers
// "Layout1_Walls" and "Walls", both with the table's colour.
LayerState prepareLayers(const ParsedDxf &parsed)
{
    LayerState state;
    for (const GroupList &object : parsed.objects) {
        const std::string *kind = object.empty() || object.front().first != 0 ? nullptr : textOf(object.front());
        if (kind == nullptr || *kind != "LAYOUT") {
            continue;
        }
        std::string handle = getString(5, object, noText);
        std::string name = layoutName(object);
        if (!handle.empty() && !name.empty()) {
            state.layouts.emplace_back(std::move(handle), std::move(name));
        }
    }
    // The first layout of each handle, as a linear search would find it.
    std::unordered_map<std::string, std::string> layoutByHandle;
    for (const auto &[handle, name] : state.layouts) {
        layoutByHandle.emplace(handle, name);
    }
    // Links an entity to its layout: the entity's owner (330) is a block record's handle (5), and
    // that record's 340 is the layout's handle.
    if (const auto records = parsed.tables.find(TableName::BLOCK_RECORD); records != parsed.tables.end()) {
        for (const GroupList &entry : records->second) {
            const std::string &handle = getString(5, entry, noText);
            const std::string &layoutHandle = getString(340, entry, noText);
            if (handle.empty() || layoutHandle.empty()) {
                continue;
            }
            if (const auto layout = layoutByHandle.find(layoutHandle); layout != layoutByHandle.end()) {
                state.blockRecordLayouts.emplace_back(handle, layout->second);
                state.layoutOfBlockRecord.emplace(handle, layout->second);
            }
        }
    }
    if (const auto layers = parsed.tables.find(TableName::LAYER); layers != parsed.tables.end()) {
        for (const GroupList &entry : layers->second) {
            std::string name;
            std::int32_t colour = 0;
            // No early exit: if a code repeats within an entry, its last value of the expected
            // type counts. Without a 62 the colour stays 0.
            for (const GroupRecord &r : entry) {
                if (const std::string *text = r.first == 2 ? textOf(r) : nullptr) {
                    name = *text;
                } else if (const auto *number = r.first == 62 ? std::get_if<std::int32_t>(&r.second) : nullptr) {
                    colour = *number;
                }
            }
            if (name.empty() || state.layers.hasPending(name)) {
                continue; // the first definition of a name wins
            }
            for (const auto &[handle, layout] : state.layouts) {
                if (layout != modelLayout) {
                    state.layers.addPending(Layer{layout + "_" + name, colour});
                }
            }
            state.layers.addPending(Layer{name, colour});
        }
    }
    // Added last, so a "Default" from the table is activated before this one and keeps its colour.
    state.layers.addPending(Layer{defaultLayer, 0});
    return state;
}

// "Walls" on "Layout1" looks for "Layout1_Walls"; on the model layout or without a layout it looks
// for plain "Walls". An unknown name ends in "Default", after one recursion at most, because that
// call adds no prefix.
std::uint32_t layerIndex(const std::string &layerName, const std::string &layoutName, LayerLists &layers)
{
    const bool prefixed = !layoutName.empty() && layoutName != modelLayout;
    const std::string name = prefixed ? layoutName + "_" + layerName : layerName;
    // Active layers come first, so that a second pending layer of the same name is not activated
    // beside the one in use.
    if (const auto active = layers.findActive(name)) {
        return *active;
    }
    if (const auto activated = layers.activate(name)) {
        return *activated;
    }
    if (name != defaultLayer) {
        return layerIndex(defaultLayer, modelLayout, layers);
    }
    // Not reached: "Default" is always pending or active. Kept total all the same.
    return layers.addActive(Layer{defaultLayer, 0});
}

std::uint32_t entityLayer(const GroupList &entity, LayerState &state)
{
    const std::int32_t *ownColour = findValue<std::int32_t>(62, entity.begin(), entity.end());
    return entityLayer(entityLayerName(entity), entityOwner(entity),
                       ownColour != nullptr ? std::optional<std::int32_t>(*ownColour) : std::nullopt, state);
}

const std::string &entityLayerName(const GroupList &entity)
{
    return getString(8, entity, unnamedLayer);
}

// An entity without an owner gives the empty text, which prepareLayers never enters as a handle,
// so it gets no layout prefix.
const std::string &entityOwner(const GroupList &entity)
{
    return getString(330, entity, noText);
}

// On "Walls" with colour 7, an entity of colour 1 gets the variant "Walls_1"; one with colour 7 or
// none of its own stays on "Walls".
std::uint32_t entityLayer(const std::string &layerName, const std::string &owner,
                          std::optional<std::int32_t> ownColour, LayerState &state)
{
    std::string layout;
    if (const auto record = state.layoutOfBlockRecord.find(owner); record != state.layoutOfBlockRecord.end()) {
        layout = record->second;
    }
    const std::uint32_t layer = layerIndex(layerName, layout, state.layers);
    const std::int32_t layerColour = state.layers.active()[layer].number;
    const std::int32_t colour = ownColour.value_or(layerColour);
    if (colour == layerColour) {
        return layer;
    }
    const auto key = std::make_pair(layer, colour);
    if (const auto known = state.colourVariants.find(key); known != state.colourVariants.end()) {
        return known->second;
    }
    const std::string suffix = "_" + std::to_string(colour);
    std::string name = state.layers.active()[layer].name + suffix;
    // Pending names count as used too: otherwise a table layer "Walls_1" not yet activated would
    // later resolve to this variant. The name then becomes "Walls_1_1", and growing each time it
    // must end up unused.
    while (state.layers.isNameUsed(name)) {
        name += suffix;
    }
    const std::uint32_t variant = state.layers.addActive(Layer{name, colour});
    state.colourVariants.emplace(key, variant);
    return variant;
}

} // namespace vngeo::d2::dxf
