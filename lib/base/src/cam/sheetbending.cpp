#include "zorvbase/cam/sheetbending.hpp"

#include "cam/camexception.hpp"
#include "cam/componentviews.hpp"
#include "cam/featurecoverage.hpp"
#include "cam/partrepresentation.hpp"
#include "cam/sheetshape.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include "vncad/deductionbendgraph.hpp"
#include "vncad/part.hpp"
#include "vncad/sheet.hpp"
#include "vncad/unfolding.hpp"

#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zorv::cam {

Exception::Exception(std::string message)
    : VNexception(std::move(message))
{
}

Exception::~Exception() = default;

std::shared_ptr<vncad::bendgraph::DeductionBendGraph> makeDeductionBendGraph(const vncad::bendgraph::BendGraph &graph,
                                                                            bool bendCorrection)
{
    return std::make_shared<vncad::bendgraph::DeductionBendGraph>(vncad::bendgraph::BendGraph(graph), bendCorrection);
}

namespace {

// The bend graph of the used side, its deduction graph and the flat part unfolded from it;
// `failure` says why there is no flat part (then the members after it may be empty).
struct Unfolded
{
    std::shared_ptr<const vncad::bendgraph::BendGraph> bendGraph;
    std::shared_ptr<vncad::bendgraph::DeductionBendGraph> deduction;
    std::shared_ptr<const TwoDimRepresentation> flat;
    std::string failure;
};

Unfolded unfold(const std::shared_ptr<const vncad::Part> &part, bool useUpperSurface, bool bendCorrection)
{
    Unfolded u;
    u.bendGraph =
        std::make_shared<const vncad::bendgraph::BendGraph>(vncad::bendgraph::createBendGraph(part, useUpperSurface));
    const std::size_t flanges = part->sheet().surfaceGraph.vertexCount();
    if (flanges <= 1) {
        u.failure = "its sheet has no bend";
        return u;
    }
    if (componentViews(*u.bendGraph).size() != 1 || flanges != boost::num_vertices(*u.bendGraph)) {
        u.failure = "its bends do not join all its flanges into one part";
        return u;
    }
    u.deduction = makeDeductionBendGraph(*u.bendGraph, bendCorrection);
    u.flat = std::make_shared<const TwoDimRepresentation>(twoDimRepresentationFromPart(*u.deduction, std::nullopt, true));
    if (u.flat->innerOuterPolygons.empty()) {
        u.failure = "its unfolded part has no contour";
    }
    return u;
}

// The latest unfoldings, by part, side and bend correction. A part is unfolded when it is
// typed, again by every check whether it can be bent (the forcing of a process, the
// work-step availability) and again by its bend step, each time the same result of the
// same immutable part: the first unfolding serves the later ones. A part asked for by
// several threads at once is unfolded by the first, the others wait for it. An entry holds
// its part (the bend graph does), so the entries are few: the least recently used is let
// go past the bound, which only costs a later request its own unfolding.
class UnfoldingCache
{
public:
    Unfolded unfolded(const std::shared_ptr<const vncad::Part> &part, bool useUpperSurface, bool bendCorrection)
    {
        std::promise<Unfolded> promise;
        std::shared_future<Unfolded> result;
        bool first = false;
        {
            const std::lock_guard lock(mutex);
            const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry &e) {
                return matches(e, part, useUpperSurface, bendCorrection);
            });
            if (found != entries.end()) {
                result = found->result;
                std::rotate(found, found + 1, entries.end());
            } else {
                if (entries.size() >= bound) {
                    entries.erase(entries.begin());
                }
                result = promise.get_future().share();
                entries.push_back({part, useUpperSurface, bendCorrection, result});
                first = true;
            }
        }
        if (first) {
            try {
                promise.set_value(unfold(part, useUpperSurface, bendCorrection));
            } catch (...) {
                // A failure is not kept: the next request tries again.
                promise.set_exception(std::current_exception());
                forget(part, useUpperSurface, bendCorrection);
                throw;
            }
            return result.get();
        }
        try {
            return result.get();
        } catch (...) {
            // The first request failed (and let go of its entry): this one tries on its own.
            return unfold(part, useUpperSurface, bendCorrection);
        }
    }

private:
    struct Entry
    {
        std::shared_ptr<const vncad::Part> part;
        bool useUpperSurface = false;
        bool bendCorrection = false;
        std::shared_future<Unfolded> result;
    };

    // Requests of the same key meanwhile found this entry; one made after it was let go past
    // the bound goes too, which only costs a later request its own unfolding.
    void forget(const std::shared_ptr<const vncad::Part> &part, bool useUpperSurface, bool bendCorrection)
    {
        const std::lock_guard lock(mutex);
        std::erase_if(entries, [&](const Entry &e) { return matches(e, part, useUpperSurface, bendCorrection); });
    }

    static bool matches(const Entry &e, const std::shared_ptr<const vncad::Part> &part, bool useUpperSurface,
                        bool bendCorrection)
    {
        return e.part == part && e.useUpperSurface == useUpperSurface && e.bendCorrection == bendCorrection;
    }

    static constexpr std::size_t bound = 16;
    std::mutex mutex;
    // Least recently used first.
    std::vector<Entry> entries;
};

Unfolded sharedUnfolding(const std::shared_ptr<const vncad::Part> &part, bool useUpperSurface, bool bendCorrection)
{
    // Never destroyed: the parts it holds at the program's end are not let go after the
    // libraries that made their solids have ended.
    static UnfoldingCache &cache = *new UnfoldingCache;
    return cache.unfolded(part, useUpperSurface, bendCorrection);
}

// Why a part that a rule refuses unless forced is no sheet part whatever the process:
// its flat part is too narrow for its thickness. Nothing where that cannot be told (no
// flat part, or the unfolding failed): the rule is reason enough then.
std::optional<std::string> thickSheetOfRefusedPart(const std::shared_ptr<const vncad::Part> &part,
                                                   bool useUpperSurface, bool bendCorrection)
{
    try {
        const Unfolded u = sharedUnfolding(part, useUpperSurface, bendCorrection);
        return u.failure.empty() ? thickSheetFailure(part->sheet().thickness, *u.flat) : std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

template <>
WorkStepReply createWorkStep<WorkStepType::sheetBending>(const WorkStep &step,
                                                         const std::optional<CreateWorkStepOptions> &options)
{
    const auto &part = step.part;
    if (!part || !part->hasSheet()) {
        return declinedReply(noSheetFound);
    }
    if (auto turned = turnedPartFailure(*part)) {
        return declinedReply(std::move(*turned));
    }
    const vncad::Sheet &sheet = part->sheet();
    if (!sheet.hasConnectedSurfaces()) {
        return declinedReply("the surfaces of its sheet are not connected");
    }
    if (!sheet.surfaceGraphIsTree()) {
        return declinedReply("the flanges of its sheet close a ring, which no bending sequence unfolds");
    }

    CreateWorkStepOptions effective;
    if (options) {
        effective = *options;
    } else {
        effective.flipSide = fewerUpperSideFeatures(*part);
    }
    const bool useUpperSurface = !effective.flipSide;

    WorkStepReply giveUp;
    auto unassigned = unassignedFaceDescriptors(*part, useUpperSurface);
    if (!unassigned.empty()) {
        giveUp.indicators =
            singleIndicator(WorkStepType::sheetBending, bend::undetectedFeatures, std::move(unassigned));
    }

    if (effective.workStepType != WorkStepType::sheetBending) {
        if (const auto failure = surfaceFeatureRuleFailure(*part, useUpperSurface)) {
            // A forced process passes over the rule, not over a sheet too thick to be one:
            // that is the reason then.
            if (auto thick = thickSheetOfRefusedPart(part, useUpperSurface, effective.bendCorrection)) {
                giveUp.declined = std::move(*thick);
                return giveUp;
            }
            logRuleFailure(WorkStepType::sheetBending, *failure);
            giveUp.declined = "by " + *failure;
            return giveUp;
        }
    }

    Unfolded unfolded = sharedUnfolding(part, useUpperSurface, effective.bendCorrection);
    if (!unfolded.failure.empty()) {
        if (unfolded.flat) {
            giveUp.indicators = error::merge(std::move(giveUp.indicators),
                                             singleIndicator(WorkStepType::sheetBending, bend::undefinedError));
        }
        giveUp.declined = std::move(unfolded.failure);
        return giveUp;
    }
    if (auto thick = thickSheetFailure(sheet.thickness, *unfolded.flat)) {
        giveUp.declined = std::move(*thick);
        return giveUp;
    }
    auto bendGraph = std::move(unfolded.bendGraph);
    auto deduction = std::move(unfolded.deduction);
    auto rep = std::move(unfolded.flat);

    WorkStepReply reply;
    reply.indicators = std::move(giveUp.indicators);
    if (rep->innerOuterPolygons.size() > 1) {
        reply.indicators = error::merge(std::move(reply.indicators),
                                        singleIndicator(WorkStepType::sheetBending, bend::multipleOuterContours));
    }
    WorkStep &made = reply.workStep;
    made.type = WorkStepType::sheetBending;
    made.part = part;
    made.inputAssembly = step.inputAssembly;
    made.twoDimRep = std::move(rep);
    made.internalDetails.bendGraph = std::move(bendGraph);
    made.internalDetails.deductionBendGraph = std::move(deduction);
    made.internalDetails.createWorkStepOptions = effective;
    reply.status = reply.indicators[WorkStepType::sheetBending] ? 2 : 1;
    return reply;
}

template <>
SourceQueryResult createSources<WorkStepType::sheetBending>(const WorkStep &step)
{
    WorkStepSource source;
    source.workStep.part = step.part;
    source.workStep.twoDimRep = step.twoDimRep;
    source.workStep.internalDetails.bendGraph = step.internalDetails.bendGraph;
    source.workStep.internalDetails.deductionBendGraph = step.internalDetails.deductionBendGraph;
    return {1, {std::move(source)}};
}

} // namespace zorv::cam
