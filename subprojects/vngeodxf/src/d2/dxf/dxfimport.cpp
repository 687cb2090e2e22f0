#include "vngeodxf/d2/dxf/dxfimport.hpp"

#include "d2/dxf/dxfinterpretation.hpp"
#include "d2/dxf/dxfreader.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace vngeo::d2 {

namespace {

// The first bytes of every binary DXF file.
constexpr std::string_view binaryDxfSentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

void logRefusal(const std::string &reason)
{
    SPDLOG_WARN("DXF import gave no drawing: {}", reason);
}

LayeredImport refused(LayeredImport result, std::string reason)
{
    result.reason = std::move(reason);
    logRefusal(result.reason);
    return result;
}

// Counts the entities of a piece and lets them go.
class CountedEntities : public dxf::Internal::EntitySink
{
public:
    void take(dxf::GroupList &) override { ++count; }
    void takeLong(dxf::GroupList &, dxf::Internal::EntityGroups &) override { ++count; }

    std::size_t count = 0;
};

// Why the import takes the text for no DXF, or null when it takes it for DXF: found
// without holding the groups of the entities.
const char *refusalOf(std::string_view text)
{
    if (text.starts_with(binaryDxfSentinel)) {
        return "binary DXF";
    }
    const auto sinked = dxf::Internal::parse(text, dxf::Internal::entityPieceBytes,
                                             [](const dxf::ParsedDxf &) { return std::make_unique<CountedEntities>(); });
    if (!sinked) {
        return "block without name";
    }
    const bool any = std::any_of(sinked->sinks.begin(), sinked->sinks.end(), [](const auto &sink) {
        return static_cast<const CountedEntities &>(*sink).count > 0;
    });
    return any ? nullptr : "no entities";
}

} // namespace

LayeredImport layeredFromDxf(const std::string &text)
{
    return layeredFromDxf(std::string_view(text));
}

LayeredImport layeredFromDxf(std::string_view text)
{
    LayeredImport result = tryLayeredFromDxf(text);
    if (!result.recognised) {
        logRefusal(result.reason);
    }
    return result;
}

LayeredImport tryLayeredFromDxf(std::string_view text)
{
    LayeredImport result;
    if (text.starts_with(binaryDxfSentinel)) {
        result.reason = "binary DXF";
        return result;
    }
    dxf::ReadLayered read = dxf::layeredAsRead(text, dxf::Internal::entityPieceBytes);
    if (!read.recognised) {
        result.reason = read.refusal;
        return result;
    }
    result.recognised = true;
    Layered layered;
    if (read.layered) {
        layered = std::move(*read.layered);
    } else {
        // The conversion in order of the whole parse decides where the one as read could
        // differ from it.
        const std::optional<dxf::ParsedDxf> parsed = dxf::parse(text);
        std::string reason;
        if (!parsed || !dxf::createLayered(*parsed, layered, reason, text)) {
            return refused(std::move(result), std::move(reason));
        }
    }
    if (layered.layeredPaths.empty()) {
        return refused(std::move(result), "no drawable entities");
    }
    result.layered = std::move(layered);
    result.status = 0;
    return result;
}

bool recognisesDxf(std::string_view text)
{
    return refusalOf(text) == nullptr;
}

} // namespace vngeo::d2
