// Fuzz target of the DXF import: any bytes go in; the import must end without a crash,
// leak or undefined behaviour, within the time and memory bounds of the run, and its
// result must keep the promises of a layered drawing.

#include <d2/dxf/dxfimport.hpp>

#include <vnlog.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    vnlog::clearSinks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const vngeo::d2::LayeredImport result = vngeo::d2::layeredFromDxf(text);
    const vngeo::d2::Layered &layered = result.layered;
    if (result.status == 0) {
        if (!result.recognised || layered.layeredPaths.empty() || !result.reason.empty())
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
    return 0;
}
