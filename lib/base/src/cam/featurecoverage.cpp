#include "cam/featurecoverage.hpp"

#include <d3/brep.hpp>
#include <part.hpp>

#include <algorithm>
#include <variant>

namespace zorv::cam {

namespace {

bool isHandled(const vncad::Feature &feature, bool useUpperSurface)
{
    return std::visit(
        [&](const auto &f) {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, vncad::Sheet> || std::is_same_v<F, vncad::CircularTube>) {
                return true;
            } else if constexpr (std::is_same_v<F, vncad::Pocket>) {
                return f.upperSurfaceGraphFlag == (useUpperSurface ? 1 : 0);
            } else {
                return false;
            }
        },
        feature);
}

} // namespace

std::vector<std::uint32_t> unassignedFaceDescriptors(const vncad::Part &part, bool useUpperSurface)
{
    std::vector<std::uint32_t> covered;
    for (const auto &feature : part.features()) {
        if (isHandled(feature, useUpperSurface)) {
            for (const auto use : vncad::featureFaces(feature)) {
                covered.push_back(vngeo::d3::Brep::face(use).value());
            }
        }
    }
    // Both uses of a face, or a use listed twice, cover the face once.
    std::sort(covered.begin(), covered.end());
    covered.erase(std::unique(covered.begin(), covered.end()), covered.end());

    const std::uint32_t faceCount = part.brep()->faceCount();
    std::vector<std::uint32_t> unassigned;
    unassigned.reserve(faceCount);
    auto next = covered.begin();
    for (std::uint32_t face = 0; face < faceCount; ++face) {
        while (next != covered.end() && *next < face) {
            ++next;
        }
        if (next == covered.end() || *next != face) {
            unassigned.push_back(face);
        }
    }
    return unassigned;
}

bool hasOnlySurfaceFeatures(const vncad::Part &part, bool useUpperSurface)
{
    return std::all_of(part.features().begin(), part.features().end(),
                       [&](const vncad::Feature &feature) { return isHandled(feature, useUpperSurface); });
}

} // namespace zorv::cam
