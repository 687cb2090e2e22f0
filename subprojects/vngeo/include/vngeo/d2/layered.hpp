#pragma once

// A layered drawing: the paths of a flat drawing, each on one named, numbered layer,
// with an index from every layer to its paths. What the 2-D importers produce; a plain
// value, never changed once made.

#include "vngeo/d2/path.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vngeo::d2 {

struct Layer
{
    std::string name;
    std::int32_t number = 0;

    friend bool operator==(const Layer &, const Layer &) = default;
};

// A path with the descriptor (index) of its layer.
using LayeredPath = std::pair<std::uint32_t, Path>;

struct Layered
{
    std::vector<Layer> layers;
    std::vector<LayeredPath> layeredPaths;
    // For each layer, the ascending indices of its entries in layeredPaths.
    std::vector<std::vector<std::uint32_t>> layerToLayeredPathDescriptors;
};

// Builds the index from layers and layeredPaths (both already filled).
inline void buildLayerIndex(Layered &layered)
{
    layered.layerToLayeredPathDescriptors.assign(layered.layers.size(), {});
    for (std::uint32_t i = 0; i < layered.layeredPaths.size(); ++i) {
        layered.layerToLayeredPathDescriptors.at(layered.layeredPaths[i].first).push_back(i);
    }
}

// The result of importing a drawing file: whether the text was recognised as a file of
// the importer's format, and the drawing when it was also converted (status 0; 1 when
// not). A caller that wants a drawing tests both. `reason` says why an import gave no
// drawing, for the log; it is empty on success.
struct LayeredImport
{
    bool recognised = false;
    std::int32_t status = 1;
    Layered layered;
    std::string reason;
};

[[nodiscard]] inline bool isValidLayerDescriptor(const Layered &layered, std::uint32_t descriptor)
{
    return descriptor < layered.layers.size();
}

} // namespace vngeo::d2
