#include "scripting/jsnest3.hpp"

#include "scripting/apivalues.hpp"
#include "scripting/argumentranges.hpp"
#include "scripting/geometryforms.hpp"
#include "scripting/jscall.hpp"
#include "scripting/packingforms.hpp"
#include "scriptconversionimpl.hpp"

#include "zorvbase/cam/nest3.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vnqtbase/futuretask.hpp"

#include <wobjectimpl.h>

#include <cereal/cereal.hpp>

#include <limits>
#include <optional>
#include <utility>
#include <vector>

W_OBJECT_IMPL(zorv::backend::JsNest3)

namespace zorv::backend {

// {assembly, multiplicity, mass, prismBodyShadow (optional), prismBodyCamera (optional)},
// without a class version.
template <typename Archive>
void load(Archive &ar, Nest3Part &part)
{
    ar(cereal::make_nvp("assembly", part.assembly), cereal::make_nvp("multiplicity", part.multiplicity),
       cereal::make_nvp("mass", part.mass), cereal::make_nvp("prismBodyShadow", part.prismBodyShadow),
       cereal::make_nvp("prismBodyCamera", part.prismBodyCamera));
}

PackingOutcome packParts(const cam::nest3::InputBin &bin, const std::vector<Nest3Part> &parts, std::int32_t timeLimit)
{
    std::vector<cam::nest3::PackPart> records;
    records.reserve(parts.size());
    for (const Nest3Part &part : parts) {
        if (part.mass > bin.maxWeight) {
            return {};
        }
        std::optional<vngeo::d2::Polygon> shadow;
        if (part.prismBodyShadow) {
            shadow.emplace(std::vector<vngeo::d2::Segment>((*part.prismBodyShadow)->result().path));
        }
        // A part with a shadow but no camera is packed as a plain box.
        records.push_back(
            cam::nest3::packPartOf(*part.assembly, part.multiplicity, part.mass, std::move(shadow), part.prismBodyCamera));
    }
    return cam::nest3::nest(records, bin, timeLimit);
}

PackingFuture startPacking(bool useThreads, const cam::nest3::InputBin &bin, std::vector<Nest3Part> parts,
                           std::int32_t timeLimit)
{
    // The task shares the assemblies and the shadows, which nobody changes; it copies the
    // assemblies itself.
    return vnqtbase::futureOf(useThreads,
                              [bin, parts = std::move(parts), timeLimit] { return packParts(bin, parts, timeLimit); });
}

QVariant JsNest3::asyncNest(QVariant bin, QVariant parts, QVariant timeLimitInMilliseconds)
{
    return scriptCall(*this, "asyncNest", [&] {
        auto [packageBin, partList, timeLimit] =
            fromQVariants<cam::nest3::InputBin, ApiReadonlyVector<Nest3Part>, std::int32_t>(
                **activeReferencer, {bin, parts, timeLimitInMilliseconds});
        // 0 stands for no limit; a limit below it is none.
        (void)wholeNumberArgument(**activeReferencer, timeLimitInMilliseconds, "timeLimitInMilliseconds", 0,
                                  std::numeric_limits<std::int32_t>::max());
        return toQVariant(**activeReferencer, startPacking(useThreads, packageBin, partList.values(), timeLimit));
    });
}

} // namespace zorv::backend
