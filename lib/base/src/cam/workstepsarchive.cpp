/*
 * Keeps two kinds of results so that shared objects are not worked out again: bend graphs
 * converted from their legacy form, in one locked store for the whole process, and representations
 * rebuilt for saving, in a store that lasts as long as a RepresentationRebuilds object on the
 * current thread.
 */
#include "cam/workstepsarchive.hpp"

#include <spdlog/spdlog.h>

namespace zorv::cam {

std::shared_ptr<const vncad::bendgraph::BendGraph>
LegacyBendGraphConversions::converted(const std::shared_ptr<const vncad::bendgraph::LegacyBendGraph> &legacy)
{
    // Held from the lookup to the insertion: one conversion per legacy object.
    const std::lock_guard lock(mutex);
    // The key is the object's address, so equal graphs in two objects are converted separately.
    const auto found = entries.find(legacy.get());
    if (found != entries.end()) {
        return found->second.second;
    }
    auto graph = std::make_shared<const vncad::bendgraph::BendGraph>(vncad::bendgraph::convertBendGraph(*legacy));
    entries.emplace(legacy.get(), Entry{legacy, graph});
    return graph;
}

// Graphs already handed out live on with their holders; a later request converts anew.
void LegacyBendGraphConversions::clear()
{
    const std::lock_guard lock(mutex);
    entries.clear();
}

std::size_t LegacyBendGraphConversions::size() const
{
    const std::lock_guard lock(mutex);
    return entries.size();
}

LegacyBendGraphConversions &legacyBendGraphConversions()
{
    static LegacyBendGraphConversions conversions;
    return conversions;
}

namespace {
// Being per thread, an open scope does not affect saving on other threads.
thread_local RepresentationRebuilds *currentRebuilds = nullptr;
}

RepresentationRebuilds::RepresentationRebuilds()
    : previous(currentRebuilds)
{
    currentRebuilds = this;
}

RepresentationRebuilds::~RepresentationRebuilds()
{
    // Scopes nest, so they must end in reverse order on the thread that opened them.
    currentRebuilds = previous;
}

std::shared_ptr<const TwoDimRepresentation> RepresentationRebuilds::forSaving(const WorkStep &step)
{
    const auto &rep = step.twoDimRep;
    // Without an open scope, or with nothing to rebuild from, the held representation is returned
    // unchanged.
    if (currentRebuilds == nullptr || !rep || !rep->legacyBendData || !step.hasDeferredData()) {
        return rep;
    }
    auto &done = currentRebuilds->rebuilt;
    if (const auto found = done.find(rep.get()); found != done.end()) {
        return found->second;
    }
    std::shared_ptr<const TwoDimRepresentation> written = rep;
    try {
        written = std::make_shared<const TwoDimRepresentation>(rebuiltRepresentation(step));
    } catch (const std::exception &error) {
        SPDLOG_WARN("Document file: a representation of an old form is written as held: {}", error.what());
    } catch (const VNexception &error) {
        SPDLOG_WARN("Document file: a representation of an old form is written as held: {}", error.what());
    }
    // A failed rebuild is stored too, as the held representation, so it is tried and logged once
    // per scope.
    done.emplace(rep.get(), written);
    return written;
}

// The step must have a representation, as it is dereferenced unchecked.
TwoDimRepresentation rebuiltRepresentation(const WorkStep &step)
{
    return defaultTwoDimRepresentationFromPart(step.deferredData(), step.twoDimRep->overlappingAreas.empty());
}

} // namespace zorv::cam
