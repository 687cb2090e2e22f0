#pragma once

// Stored forms of the value types in the program's cereal archives. Kept apart from
// vngeotypes.hpp so that code that only computes with the types does not pull in the
// archive library.

#include "bitmap.hpp"
#include "vngeotypes.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/array.hpp>
#include <cereal/types/vector.hpp>

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace vngeo {

// While alive, the archive read from the stream on this thread checks every stored count
// against the bytes left in the stream, so that a count no data can back allocates nothing.
// Bounds nest: the innermost one of the thread is in force.
class StoredBytesBound
{
public:
    explicit StoredBytesBound(std::istream &stream);
    ~StoredBytesBound();
    StoredBytesBound(const StoredBytesBound &) = delete;
    StoredBytesBound &operator=(const StoredBytesBound &) = delete;

    // Bytes left in the bounded stream of this thread; nullopt without a bound.
    [[nodiscard]] static std::optional<std::uint64_t> bytesLeft();
    // Throws VNCerealException when count elements of at least elementBytes each
    // cannot fit into the bytes left.
    static void check(std::uint64_t count, std::uint64_t elementBytes);

private:
    std::istream *stream;
    std::uint64_t end;
    StoredBytesBound *previous;
};

namespace Internal {

// A list whose count is checked before its storage is allocated; every element takes at
// least elementBytes in the archive. Without a bound the list grows as elements arrive.
template <typename Archive, typename T, typename Alloc>
void loadCheckedVector(Archive &archive, std::vector<T, Alloc> &list, std::uint64_t elementBytes)
{
    cereal::size_type count = 0;
    archive(cereal::make_size_tag(count));
    StoredBytesBound::check(count, elementBytes);
    list.clear();
    if (StoredBytesBound::bytesLeft()) {
        list.reserve(static_cast<std::size_t>(count));
    }
    for (cereal::size_type i = 0; i < count; ++i) {
        list.emplace_back();
        archive(list.back());
    }
}

template <typename Archive>
void loadCheckedString(Archive &archive, std::string &text)
{
    cereal::size_type size = 0;
    archive(cereal::make_size_tag(size));
    StoredBytesBound::check(size, 1);
    text.clear();
    constexpr cereal::size_type chunk = 1 << 20;
    for (cereal::size_type done = 0; done < size;) {
        const cereal::size_type n = std::min(chunk, size - done);
        const std::size_t at = text.size();
        text.resize(at + static_cast<std::size_t>(n));
        archive(cereal::binary_data(text.data() + at, static_cast<std::size_t>(n)));
        done += n;
    }
}

} // namespace Internal

template <typename Archive, typename T, std::size_t N>
void serialize(Archive &archive, Point<T, N> &p, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("entries", p.entries));
}

template <typename Archive, typename T, std::size_t N>
void serialize(Archive &archive, Vector<T, N> &v, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("entries", v.entries));
}

template <typename Archive, typename T, std::size_t R, std::size_t C>
void serialize(Archive &archive, Matrix<T, R, C> &m, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("entries", m.entries));
}

template <typename Archive, typename T, std::size_t N>
void serialize(Archive &archive, Box<T, N> &box, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("lower", box.lower), cereal::make_nvp("upper", box.upper));
}

// Class version 0 stored the matrix under "rotationMatrix"; the reader takes the key of
// the version it finds.
template <typename Archive, typename T, std::size_t N>
void serialize(Archive &archive, CoordinateSystem<T, N> &cs, std::uint32_t version)
{
    archive(cereal::make_nvp("origin", cs.origin));
    if (version == 0) {
        archive(cereal::make_nvp("rotationMatrix", cs.unitaryMatrix));
    } else {
        archive(cereal::make_nvp("unitaryMatrix", cs.unitaryMatrix));
    }
}

// The bitmap's pixels are stored as a list of four-component vectors.
template <typename Archive>
void save(Archive &archive, const Bitmap &bitmap, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("width", bitmap.width), cereal::make_nvp("height", bitmap.height),
            cereal::make_nvp("pixels", bitmap.pixels));
}

template <typename Archive>
void load(Archive &archive, Bitmap &bitmap, std::uint32_t /*version*/)
{
    archive(cereal::make_nvp("width", bitmap.width), cereal::make_nvp("height", bitmap.height));
    Internal::loadCheckedVector(archive, bitmap.pixels, 32);
}

namespace Internal {
using CoordinateSystem2d = CoordinateSystem<double, 2>;
} // namespace Internal

} // namespace vngeo

// The 2-D coordinate system is written with class version 1; points, vectors, matrices
// and boxes keep version 0. The 3-D instances are versioned where they are stored.
CEREAL_CLASS_VERSION(vngeo::Internal::CoordinateSystem2d, 1);
CEREAL_CLASS_VERSION(vngeo::Bitmap, 0);
