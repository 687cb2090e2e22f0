// Fuzz target of the GEO import: any bytes go in; the import must end without a crash,
// leak or undefined behaviour within the bounds of the run, its result must keep the
// promises of a layered drawing, and a model that reads must write a text that reads
// again and writes the same bytes.

#include "layeredcheck.hpp"

#include "vngeogeo/d2/geo/geodrawing.hpp"
#include "d2/geo/geofile.hpp"

#include "vnstd/vnexception.hpp"
#include "vnstd/vnlog.hpp"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

void checkDrawing(const vngeo::d2::GeoImport &result)
{
    fuzzcheck::checkLayeredImport(result.layeredImport);
    if (result.layeredImport.status == 0 ? result.layeredImport.layered.layers.size() != 37
                                         : result.extraData != vngeo::d2::LayeredExtraData{})
        std::abort();
}

std::string written(const std::shared_ptr<const TnGeo::TiGeoFile> &model)
{
    return vngeo::d2::geoText(vngeo::d2::makeGeoLocal(std::shared_ptr<const TnGeo::TiGeoFile>(model)));
}

void checkRoundTrip(const std::string &text)
{
    std::shared_ptr<const TnGeo::TiGeoFile> model;
    try {
        std::istringstream in(text);
        model = TnGeo::readGeoFile(in);
    } catch (const TnGeo::TcReadException &) {
        return;
    }
    std::string once;
    try {
        once = written(model);
    } catch (const std::out_of_range &) {
        return; // an element names a point its part lacks
    } catch (const VNexception &) {
        std::abort(); // nothing that reads holds a value the writer refuses
    }
    std::istringstream again(once);
    if (written(TnGeo::readGeoFile(again)) != once)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    vnlog::clearSinks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    checkDrawing(vngeo::d2::layeredFromGeo(text));
    checkRoundTrip(text);
    return 0;
}
