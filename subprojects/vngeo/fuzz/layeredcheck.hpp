#pragma once

// The promises of a layered import that the fuzz targets check: a drawing only with
// status 0 and no reason, a reason for every refusal, and an index that lists every path
// once under its own layer. A broken promise aborts the run.

#include "vngeo/d2/layered.hpp"

#include <cstdint>
#include <cstdlib>

namespace fuzzcheck {

inline void checkLayeredImport(const vngeo::d2::LayeredImport &result)
{
    const vngeo::d2::Layered &layered = result.layered;
    if (result.status == 0) {
        if (!result.recognised || !result.reason.empty())
            std::abort();
    } else if (!layered.layers.empty() || !layered.layeredPaths.empty() || result.reason.empty()) {
        std::abort();
    }
    if (layered.layerToLayeredPathDescriptors.size() != layered.layers.size())
        std::abort();
    std::size_t indexed = 0;
    for (std::uint32_t layer = 0; layer < layered.layers.size(); ++layer) {
        for (const std::uint32_t i : layered.layerToLayeredPathDescriptors[layer]) {
            if (i >= layered.layeredPaths.size() || layered.layeredPaths[i].first != layer)
                std::abort();
            ++indexed;
        }
    }
    if (indexed != layered.layeredPaths.size())
        std::abort();
    for (const auto &[layer, path] : layered.layeredPaths) {
        if (path.empty())
            std::abort();
    }
}

} // namespace fuzzcheck
