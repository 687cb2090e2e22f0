#include "vngeodxf/d2/dxf/dxfimport.hpp"

#include "d2/dxf/dxfinterpretation.hpp"
#include "d2/dxf/dxfreader.hpp"

#include <spdlog/spdlog.h>

#include <string_view>

namespace vngeo::d2 {

namespace {

// The first bytes of every binary DXF file.
constexpr std::string_view binaryDxfSentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

LayeredImport refused(LayeredImport result, std::string reason)
{
    result.reason = std::move(reason);
    SPDLOG_WARN("DXF import gave no drawing: {}", result.reason);
    return result;
}

} // namespace

LayeredImport layeredFromDxf(const std::string &text)
{
    return layeredFromDxf(std::string_view(text));
}

LayeredImport layeredFromDxf(std::string_view text)
{
    LayeredImport result;
    if (text.starts_with(binaryDxfSentinel)) {
        return refused(std::move(result), "binary DXF");
    }
    const auto parsed = dxf::parse(text);
    if (!parsed) {
        return refused(std::move(result), "block without name");
    }
    if (parsed->entities.empty()) {
        return refused(std::move(result), "no entities");
    }
    result.recognised = true;
    Layered layered;
    std::string reason;
    if (!dxf::createLayered(*parsed, layered, reason, text)) {
        return refused(std::move(result), std::move(reason));
    }
    if (layered.layeredPaths.empty()) {
        return refused(std::move(result), "no drawable entities");
    }
    result.layered = std::move(layered);
    result.status = 0;
    return result;
}

} // namespace vngeo::d2
