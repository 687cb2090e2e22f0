/*
 * Gathers, on one thread, the solids and areas whose texts are not kept yet, and then produces
 * those texts through a loop the caller supplies.
 */
#include "vngeo3d/d3/textswrittenahead.hpp"

#include "vngeo3d/d2/area.hpp"
#include "vngeo3d/d3/brepshareddata.hpp"

#include "d3/kepttext.hpp"

namespace vngeo::d3 {

namespace {
thread_local TextsWrittenAhead *gathering = nullptr;
} // namespace

TextsWrittenAhead::Gathering::Gathering(TextsWrittenAhead &texts)
    : outer(gathering)
{
    detail::KeptText::startSave();
    gathering = &texts;
}

TextsWrittenAhead::Gathering::~Gathering()
{
    gathering = outer;
}

TextsWrittenAhead *TextsWrittenAhead::current()
{
    return gathering;
}

// Objects are told apart by address and held by plain pointers, so they must outlive write.
void TextsWrittenAhead::add(const BrepSharedData &solid)
{
    if (!solid.keepsKitBrepText() && seen.insert(&solid).second) {
        solids.push_back(&solid);
    }
}

void TextsWrittenAhead::add(const d2::Area &area)
{
    if (!area.keepsText() && seen.insert(&area).second) {
        areas.push_back(&area);
    }
}

void TextsWrittenAhead::write(
    const std::function<void(std::size_t, const std::function<void(std::size_t)> &)> &loop) const
{
    // Texts held deflated are inflated here for the save's pass, which takes each once.
    loop(size(), [this](std::size_t i) {
        const detail::KeptText::InflatingAhead ahead;
        // Solids come first, then areas: with three solids, index 3 is the first area.
        if (i < solids.size()) {
            (void)solids[i]->kitBrepText();
        } else {
            (void)areas[i - solids.size()]->savedText();
        }
    });
}

} // namespace vngeo::d3
