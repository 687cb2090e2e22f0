/*
 * Holds a text either as it is or deflated by zlib, and hands it out whole again. The raw form is
 * shared without a copy; the deflated form is inflated on demand and checked against its recorded
 * length. During a save, a thread inside an InflatingAhead scope can inflate a text early and
 * leave it for the reader that comes later. A mutex guards that handover, and a global save number
 * tells a current copy from a stale one.
 */
#include "d3/kepttext.hpp"

#include "vnstd/vnexception.hpp"

#include <zlib.h>

#include <atomic>
#include <limits>

namespace vngeo::d3::detail {

namespace {
std::atomic<std::uint64_t> currentSave{1};
thread_local bool inflatingAhead = false;
} // namespace

void KeptText::startSave()
{
    currentSave.fetch_add(1, std::memory_order_relaxed);
}

KeptText::InflatingAhead::InflatingAhead()
    : outer(inflatingAhead)
{
    inflatingAhead = true;
}

// Puts back the value found on entry rather than false, so that leaving a nested scope does not
// end the outer one.
KeptText::InflatingAhead::~InflatingAhead()
{
    inflatingAhead = outer;
}

std::shared_ptr<const KeptText> KeptText::raw(std::string text)
{
    // A text grown by a stream holds up to as much room again, kept as long as the text.
    if (text.capacity() - text.size() > text.size() / 8) {
        text.shrink_to_fit();
    }
    auto kept = std::shared_ptr<KeptText>(new KeptText);
    kept->length = text.size();
    kept->bytes = std::make_shared<const std::string>(std::move(text));
    return kept;
}

std::shared_ptr<const KeptText> KeptText::deflated(std::string_view text)
{
    // uLong has only 32 bits on some platforms. Half its range leaves room for what compressBound
    // adds to the size.
    if (text.size() > std::numeric_limits<uLong>::max() / 2) {
        return raw(std::string(text));
    }
    std::string packed(compressBound(static_cast<uLong>(text.size())), '\0');
    auto packedSize = static_cast<uLongf>(packed.size());
    const int status = compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
                                 reinterpret_cast<const Bytef *>(text.data()), static_cast<uLong>(text.size()),
                                 Z_BEST_SPEED);
    // A text that does not shrink by an eighth is held as it is: inflating it at every save
    // would cost more than the bytes it saves.
    if (status != Z_OK || packedSize > text.size() - text.size() / 8) {
        // A text of 800 bytes is held deflated at 700 bytes or fewer and comes here at 701. An
        // empty text comes here too, since its zlib stream is longer than nothing.
        return raw(std::string(text));
    }
    packed.resize(packedSize);
    packed.shrink_to_fit();
    auto kept = std::shared_ptr<KeptText>(new KeptText);
    kept->length = text.size();
    kept->bytes = std::make_shared<const std::string>(std::move(packed));
    kept->deflatedForm = true;
    return kept;
}

std::string KeptText::text() const
{
    return deflatedForm ? inflated() : *bytes;
}

std::string KeptText::inflated() const
{
    std::string out(length, '\0');
    auto outSize = static_cast<uLongf>(length);
    const int status = uncompress(reinterpret_cast<Bytef *>(out.data()), &outSize,
                                  reinterpret_cast<const Bytef *>(bytes->data()), static_cast<uLong>(bytes->size()));
    if (status != Z_OK || outSize != length) {
        throw VNexception("A kept text does not inflate to its length");
    }
    return out;
}

std::shared_ptr<const std::string> KeptText::shared() const
{
    if (!deflatedForm) {
        return bytes;
    }
    const std::uint64_t save = currentSave.load(std::memory_order_relaxed);
    if (inflatingAhead) {
        {
            const std::lock_guard lock(lendMutex);
            if (lent && lentSave == save) {
                return lent;
            }
        }
        // Inflated outside the lock, so that a reader is not held up meanwhile.
        auto text = std::make_shared<const std::string>(inflated());
        const std::lock_guard lock(lendMutex);
        // Once the reader has passed in this save, a copy left here would only occupy memory, so
        // it is not stored.
        if (passedSave != save) {
            lent = text;
            lentSave = save;
        }
        return text;
    }
    {
        const std::lock_guard lock(lendMutex);
        // Marked before looking for a lent copy and under the same lock, so a thread still
        // inflating finds out that it is too late. The lent copy is taken out in either case,
        // which also drops one from an earlier save.
        passedSave = save;
        std::shared_ptr<const std::string> ready = std::move(lent);
        lent.reset();
        if (ready && lentSave == save) {
            return ready;
        }
    }
    return std::make_shared<const std::string>(inflated());
}

} // namespace vngeo::d3::detail
