#pragma once

// A text kept for later saves of a document: the kit texts of solids and areas, written once
// and read again only when a document is saved. A text may be held deflated (zlib's fastest
// level): of what a part of a document holds, these texts are a sixth, read back once a save,
// and deflate to well under half. Either form gives back the very bytes it was made from.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace vngeo::d3::detail {

class KeptText
{
public:
    // The text as it is.
    static std::shared_ptr<const KeptText> raw(std::string text);
    // The text deflated, or as it is where deflating gains nothing.
    static std::shared_ptr<const KeptText> deflated(std::string_view text);

    [[nodiscard]] bool isDeflated() const { return deflatedForm; }
    // The text's length in bytes.
    [[nodiscard]] std::size_t size() const { return length; }
    // The text itself (inflated where held deflated). Throws VNexception where the held
    // bytes do not inflate to the text's length, which no held text does but a broken heap.
    [[nodiscard]] std::string text() const;
    // The same text, shared without a copy where it is held as it is. A deflated text
    // inflated ahead for the save underway (InflatingAhead) is handed to the save's own
    // pass once, which then finds it ready; the save's pass inflates one it meets first.
    [[nodiscard]] std::shared_ptr<const std::string> shared() const;

    // A document's save begins: texts inflated ahead for an earlier save are not handed on.
    static void startSave();
    // While it lives, shared() on this thread inflates ahead for the save underway (the
    // helpers of a save, which run beside its own pass and in the same order).
    class InflatingAhead
    {
    public:
        InflatingAhead();
        InflatingAhead(const InflatingAhead &) = delete;
        InflatingAhead &operator=(const InflatingAhead &) = delete;
        ~InflatingAhead();

    private:
        bool outer;
    };

private:
    KeptText() = default;
    std::string inflated() const;
    std::shared_ptr<const std::string> bytes;
    std::size_t length = 0;
    bool deflatedForm = false;
    // The text inflated ahead for the save `lentSave`, and the last save whose own pass
    // passed this text (a helper later than that pass keeps nothing).
    mutable std::mutex lendMutex;
    mutable std::shared_ptr<const std::string> lent;
    mutable std::uint64_t lentSave = 0;
    mutable std::uint64_t passedSave = 0;
};

} // namespace vngeo::d3::detail
