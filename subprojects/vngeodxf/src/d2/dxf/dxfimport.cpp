#include "vngeodxf/d2/dxf/dxfimport.hpp"

#include "d2/dxf/dxfinterpretation.hpp"
#include "d2/dxf/dxfreader.hpp"

#include <spdlog/spdlog.h>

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

// The parse of a text that the import takes for DXF, or why it takes it for none.
struct Recognition
{
    std::optional<dxf::ParsedDxf> parsed;
    const char *refusal = nullptr;
};

Recognition recognise(std::string_view text)
{
    if (text.starts_with(binaryDxfSentinel)) {
        return {std::nullopt, "binary DXF"};
    }
    Recognition found{dxf::parse(text)};
    if (!found.parsed) {
        found.refusal = "block without name";
    } else if (found.parsed->entities.empty()) {
        found.refusal = "no entities";
    }
    return found;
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
    Recognition found = recognise(text);
    if (found.refusal != nullptr) {
        result.reason = found.refusal;
        return result;
    }
    const dxf::ParsedDxf &parsed = *found.parsed;
    result.recognised = true;
    Layered layered;
    std::string reason;
    if (!dxf::createLayered(parsed, layered, reason, text)) {
        return refused(std::move(result), std::move(reason));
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
    return recognise(text).refusal == nullptr;
}

} // namespace vngeo::d2
