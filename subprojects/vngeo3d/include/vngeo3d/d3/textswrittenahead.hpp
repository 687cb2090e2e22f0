#pragma once

// The texts of solids and areas that a save has still to write, written side by side before
// the save: a solid's packed form and an area's text are kept once written (a solid never
// changes once shared, an area until it changes), so a first save after an import writes
// them on several threads, and the save itself, in order on one thread, finds them ready.
// A pass of the archive with a Gathering in force records what it meets without its text
// and writes none of it; write() then writes the records' texts.

#include <cstddef>
#include <functional>
#include <unordered_set>
#include <vector>

namespace vngeo::d2 {
class Area;
}

namespace vngeo::d3 {

class BrepSharedData;

class TextsWrittenAhead
{
public:
    // While it lives, the saves of solids and areas on this thread record themselves in
    // `texts` (current()) in place of writing their texts.
    class Gathering
    {
    public:
        explicit Gathering(TextsWrittenAhead &texts);
        Gathering(const Gathering &) = delete;
        Gathering &operator=(const Gathering &) = delete;
        ~Gathering();

    private:
        TextsWrittenAhead *outer;
    };

    // The record of the Gathering in force on this thread, if any.
    static TextsWrittenAhead *current();

    // Records a solid or an area whose text is not kept yet (each once).
    void add(const BrepSharedData &solid);
    void add(const d2::Area &area);
    [[nodiscard]] std::size_t size() const { return solids.size() + areas.size(); }

    // Writes and keeps the text of every record: `loop(count, body)` runs body(0) ..
    // body(count - 1), on as many threads as it likes. The first failure is thrown once
    // the loop is done; the save then meets it again in its place.
    void write(const std::function<void(std::size_t, const std::function<void(std::size_t)> &)> &loop) const;

private:
    std::vector<const BrepSharedData *> solids;
    std::vector<const d2::Area *> areas;
    std::unordered_set<const void *> seen;
};

} // namespace vngeo::d3
