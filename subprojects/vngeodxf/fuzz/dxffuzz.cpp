// Fuzz target of the DXF import: any bytes go in; the import must end without a crash,
// leak or undefined behaviour, within the time and memory bounds of the run, and its
// result must keep the promises of a layered drawing.

#include "layeredcheck.hpp"

#include "vngeodxf/d2/dxf/dxfimport.hpp"

#include "vnstd/vnlog.hpp"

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
    fuzzcheck::checkLayeredImport(result);
    if (result.status == 0 && result.layered.layeredPaths.empty())
        std::abort();
    return 0;
}
