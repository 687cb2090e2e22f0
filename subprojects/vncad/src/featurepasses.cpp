#include "sheetmodel.hpp"

#include "vncad/bend.hpp"
#include "featuretests.hpp"

#include "vngeo3d/d3/brep.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace vncad {

using vngeo::d3::Brep;

namespace {

// A face counts as a pocket wall below this plain dot product of its normal with the base
// normal.
constexpr double wallTolerance = 1e-5;

const Sheet *leadingSheet(const FeatureList &features)
{
    return features.empty() ? nullptr : std::get_if<Sheet>(&features.front());
}

struct PocketShape
{
    FaceUseDescriptor bottom;
    std::vector<FaceUseDescriptor> walls;
};

// The bottom and walls of a sunk recess: one planar face parallel to the base beneath it
// (on the side away from the base normal), every other face perpendicular to the base.
std::optional<PocketShape> pocketShape(const Brep &brep, const Protrusion &protrusion, const FaceUses &base)
{
    const FaceUseDescriptor baseUse = base.front();
    const Vector3 nb = detail::orientedFaceNormal(brep, baseUse, 0.5, 0.5);
    std::vector<FaceUseDescriptor> bottoms;
    PocketShape shape{};
    const auto &graph = protrusion.protrusionGraph;
    for (const vngraph::Vertex v : graph.vertices()) {
        for (const FaceUseDescriptor w : graph[v].upwardFaces) {
            if (std::binary_search(base.begin(), base.end(), w)) {
                continue;
            }
            const Vector3 n = detail::orientedFaceNormal(brep, w, 0.5, 0.5);
            if (detail::isParallel(n, nb)) {
                const Point3 p = brep.facePoint(Brep::face(w), 0.5, 0.5);
                const Point3 q = brep.closestFacePoint(p, Brep::face(baseUse));
                if (vngeo::dot(q - p, nb) > 0 && brep.isPlanar(Brep::face(w))) {
                    bottoms.push_back(w);
                    continue;
                }
            }
            if (vngeo::dot(nb, n) < wallTolerance) {
                shape.walls.push_back(w);
                continue;
            }
            return std::nullopt;
        }
    }
    if (bottoms.size() != 1 || shape.walls.empty()) {
        return std::nullopt;
    }
    shape.bottom = bottoms.front();
    return shape;
}

// The pocket a protrusion is, or nothing.
std::optional<Pocket> asPocket(const Sheet &sheet, const Protrusion &protrusion)
{
    const FaceUses base = detail::attachmentFaceUses(protrusion, sheet);
    if (base.empty()) {
        return std::nullopt;
    }
    const Brep &brep = *sheet.brep;
    const auto shape = pocketShape(brep, protrusion, base);
    if (!shape) {
        return std::nullopt;
    }
    LoopUses rim = detail::pocketRim(protrusion, sheet);
    if (rim.empty()) {
        return std::nullopt;
    }
    Edges edges;
    for (const LoopUseDescriptor l : rim) {
        detail::appendLoopEdges(brep, edges, l);
    }
    for (const LoopUseDescriptor l : brep.innerLoopUses(shape->bottom)) {
        detail::appendLoopEdges(brep, edges, l);
    }
    detail::appendLoopEdges(brep, edges, brep.outerLoopUse(shape->bottom));
    std::sort(edges.begin(), edges.end());
    const Vector3 nb = detail::orientedFaceNormal(brep, base.front(), 0.5, 0.5);
    const detail::PocketWallContext walls{brep, edges, nb};
    if (!std::all_of(shape->walls.begin(), shape->walls.end(), [&](FaceUseDescriptor w) { return detail::isPocketWall(walls, w); })) {
        return std::nullopt;
    }
    const Point3 middle = brep.facePoint(Brep::face(shape->bottom), 0.5, 0.5);
    Pocket pocket;
    static_cast<Protrusion &>(pocket) = protrusion;
    pocket.rimLoopUses = std::move(rim);
    pocket.depth = vngeo::distance(middle, brep.closestFacePoint(middle, Brep::face(base.front())));
    return pocket;
}

Countersinking asCountersinking(Protrusion protrusion)
{
    Countersinking countersinking;
    static_cast<Protrusion &>(countersinking) = std::move(protrusion);
    return countersinking;
}

} // namespace

void classifyPockets(FeatureList &features)
{
    const Sheet *sheet = leadingSheet(features);
    if (!sheet || !sheet->brep) {
        return;
    }
    for (Feature &feature : features) {
        if (const auto *protrusion = std::get_if<Protrusion>(&feature)) {
            if (auto pocket = asPocket(*sheet, *protrusion)) {
                feature = std::move(*pocket);
            }
        }
    }
}

void classifyCountersinkings(FeatureList &features)
{
    const Sheet *sheet = leadingSheet(features);
    if (!sheet || !sheet->brep) {
        return;
    }
    // Erasing a partner moves only the features behind it: the sheet stays in front, in
    // its place.
    const std::shared_ptr<const Brep> brep = sheet->brep;
    const FaceUses flanges = sheet->flangeFaceUses();
    if (flanges.empty()) {
        return;
    }
    // A countersinking must also give its dimensions (its rim, the hole's circle) to the
    // flat pattern; one that cannot stays a protrusion. Both tests and the partner face
    // uses depend on the feature alone, so each is worked out once per feature, in lists
    // kept beside the features.
    const auto passes = [&](const Feature &f) {
        const auto *p = std::get_if<Protrusion>(&f);
        return p && detail::isCountersinking(*p, *brep, flanges) && countersinkDimensions(*p, *sheet).has_value();
    };
    std::vector<std::optional<bool>> passed(features.size());
    std::vector<std::optional<FaceUses>> partnerUses(features.size());
    // An erased partner is only marked here, and the list closed up once at the end.
    std::vector<char> erased(features.size(), 0);
    const auto isProtrusionAt = [&](std::size_t k) {
        return erased[k] == 0 && std::holds_alternative<Protrusion>(features[k]);
    };
    const auto passesAt = [&](std::size_t k) {
        if (!passed[k]) {
            passed[k] = isProtrusionAt(k) && passes(features[k]);
        }
        return *passed[k] && erased[k] == 0;
    };
    const auto partnerUsesAt = [&](std::size_t k) -> const FaceUses & {
        if (!partnerUses[k]) {
            partnerUses[k] = detail::protrusionPartnerFaceUses(std::get<Protrusion>(features[k]).protrusionGraph, flanges);
        }
        return *partnerUses[k];
    };
    const auto becomeCountersinking = [&](std::size_t k) {
        features[k] = asCountersinking(std::move(std::get<Protrusion>(features[k])));
        passed[k] = false;
    };
    const auto closeUp = [&] {
        FeatureList kept;
        kept.reserve(features.size());
        for (std::size_t k = 0; k < features.size(); ++k) {
            if (erased[k] == 0) {
                kept.push_back(std::move(features[k]));
            }
        }
        features = std::move(kept);
    };
    // Features in front of the last one found have failed, or are no protrusions.
    for (std::size_t from = 0;;) {
        std::size_t p = from;
        while (p < features.size() && !passesAt(p)) {
            ++p;
        }
        if (p == features.size()) {
            return closeUp();
        }
        const FaceUses &own = partnerUsesAt(p);
        const auto &graph = std::get<Protrusion>(features[p]).protrusionGraph;
        std::size_t q = 0;
        while (q < features.size()
               && !(isProtrusionAt(q) && partnerUsesAt(q) == own
                    && !(std::get<Protrusion>(features[q]).protrusionGraph == graph))) {
            ++q;
        }
        if (q == features.size()) {
            return closeUp();
        }
        const bool bothPass = passesAt(q);
        becomeCountersinking(p);
        if (bothPass) {
            becomeCountersinking(q);
        } else {
            erased[q] = 1;
        }
        from = p;
    }
}

} // namespace vncad
