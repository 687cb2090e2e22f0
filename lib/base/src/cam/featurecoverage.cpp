/*
 * Decides which features of a CAD part count as handled for a chosen sheet side and derives three
 * answers from that one test: the faces no handled feature covers, a yes or no for the whole
 * feature list, and a text that says which rule failed. The test is isHandled, so a change there
 * shifts all three answers together. Faces are compared by B-rep face number, because features
 * list face uses and both uses of a face stand for the same face. The log function takes such a
 * failure text and names the work step type it rules out.
 */
#include "cam/featurecoverage.hpp"

#include "vngeo3d/d3/brep.hpp"
#include "vncad/part.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <variant>

namespace zorv::cam {

namespace {

// Sheets and tubes count on either side, pockets just when their flag matches the chosen one: with
// useUpperSurface true, a pocket with upperSurfaceGraphFlag 1 passes and one with 0 does not.
// Other kinds, a newly added one included, fall through to false.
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

// The kind of a feature as the log names it.
std::string featureKind(const vncad::Feature &feature, bool useUpperSurface)
{
    return std::visit(
        [&](const auto &f) -> std::string {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, vncad::Protrusion>) {
                return "protrusion";
            } else if constexpr (std::is_same_v<F, vncad::Beading>) {
                return "beading";
            } else if constexpr (std::is_same_v<F, vncad::Pocket>) {
                // The flag test has to stay the same as in isHandled; otherwise a refused pocket
                // would be logged as a plain "pocket", which hides the reason.
                return f.upperSurfaceGraphFlag == (useUpperSurface ? 1 : 0) ? "pocket" : "pocket on the other side";
            } else if constexpr (std::is_same_v<F, vncad::Countersinking>) {
                return "countersinking";
            } else if constexpr (std::is_same_v<F, vncad::CircularTube>) {
                return "circular tube";
            } else {
                // The last branch takes whatever is left, so a kind added to the variant needs its
                // own branch to be named rightly.
                return "sheet";
            }
        },
        feature);
}

// The B-rep faces of a feature, ascending, each once.
std::vector<std::uint32_t> featureFaceNumbers(const vncad::Feature &feature)
{
    std::vector<std::uint32_t> faces;
    for (const auto use : vncad::featureFaces(feature)) {
        faces.push_back(vngeo::d3::Brep::face(use).value());
    }
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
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
        // Both sequences ascend, so a single pass is enough: with five faces and covered {1, 3},
        // next rests on 1, then on 3, then at the end, and 0, 2 and 4 come out.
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
    // A part without features gives true, as all_of does on an empty range.
    return std::all_of(part.features().begin(), part.features().end(),
                       [&](const vncad::Feature &feature) { return isHandled(feature, useUpperSurface); });
}

std::optional<std::string> surfaceFeatureRuleFailure(const vncad::Part &part, bool useUpperSurface)
{
    std::vector<std::string> failures;
    // Both rules are tested before returning, so one text can hold two failures.
    if (const double ratio = part.sheetAreaRatio(); !isFullSheetAreaRatio(ratio)) {
        std::vector<std::uint32_t> covered;
        for (const auto use : part.faceUses()) {
            covered.push_back(vngeo::d3::Brep::face(use).value());
        }
        std::vector<std::uint32_t> bare;
        for (std::uint32_t face = 0; face < part.brep()->faceCount(); ++face) {
            // The binary search relies on faceUses() giving ascending face numbers; repeated ones
            // do no harm.
            if (!std::binary_search(covered.begin(), covered.end(), face)) {
                bare.push_back(face);
            }
        }
        failures.push_back(fmt::format("rule \"sheet area ratio 1\": the features cover {:.9g} of the surface "
                                       "(faces of no feature: {})",
                                       ratio, fmt::join(bare, ", ")));
    }
    // The text names the first unhandled feature alone, even when there are more.
    const auto unhandled = std::find_if(part.features().begin(), part.features().end(),
                                        [&](const vncad::Feature &f) { return !isHandled(f, useUpperSurface); });
    if (unhandled != part.features().end()) {
        failures.push_back(fmt::format("rule \"only sheet, tube and pocket features\": a {} (faces {})",
                                       featureKind(*unhandled, useUpperSurface),
                                       fmt::join(featureFaceNumbers(*unhandled), ", ")));
    }
    if (failures.empty()) {
        return std::nullopt;
    }
    return fmt::format("{}", fmt::join(failures, "; "));
}

void logRuleFailure(WorkStepType type, const std::string &failure)
{
    // The type's numeric value indexes the name list, so the names must follow the enumerators
    // from 0 without a gap.
    SPDLOG_INFO("createWorkStep(): no {} work step unless its process is forced, by {}",
                vnenumNames(type)[static_cast<std::size_t>(type)], failure);
}

} // namespace zorv::cam
