#pragma once

// Stored forms of the value types in the program's cereal archives. Kept apart from
// vngeotypes.hpp so that code that only computes with the types does not pull in the
// archive library.

#include "vngeo/bitmap.hpp"
#include "vngeo/vngeotypes.hpp"

#include "vnstd/vnexception.hpp"

#include <cereal/archives/portable_binary.hpp>
#include <cereal/cereal.hpp>
#include <cereal/types/array.hpp>
#include <cereal/types/memory.hpp>
#include <cereal/types/vector.hpp>

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace vngeo {

// While alive, the archive read from the stream on this thread checks every stored count
// against the bytes left in the stream, so that a count no data can back allocates nothing.
// Bounds nest: the innermost one of the thread is in force.
class StoredBytesBound
{
public:
    explicit StoredBytesBound(std::istream &stream);
    // A bound on a stream that ends at `end` (its position then), for streams that cannot
    // seek to their end before they have all their bytes.
    StoredBytesBound(std::istream &stream, std::uint64_t end);
    ~StoredBytesBound();
    StoredBytesBound(const StoredBytesBound &) = delete;
    StoredBytesBound &operator=(const StoredBytesBound &) = delete;

    // Bytes left in the bounded stream of this thread; nullopt without a bound.
    [[nodiscard]] static std::optional<std::uint64_t> bytesLeft();
    // The position in the bounded stream of this thread; nullopt without a bound.
    [[nodiscard]] static std::optional<std::uint64_t> position();
    // Throws VNCerealException when count elements of at least elementBytes each
    // cannot fit into the bytes left.
    static void check(std::uint64_t count, std::uint64_t elementBytes);

private:
    std::istream *stream;
    std::uint64_t end;
    StoredBytesBound *previous;
};

// While alive, the shared pointers of the tracked types (trackedPointee) that an archive on
// this thread reads remember the type each identifier was made for, and a later pointer of
// another type to that identifier is refused: the archive library would hand the object out
// as the other type. Records nested through such pointers deeper than storedNestingLimit
// are refused too, before the stack runs out.
class StoredPointers
{
public:
    StoredPointers();
    ~StoredPointers();
    StoredPointers(const StoredPointers &) = delete;
    StoredPointers &operator=(const StoredPointers &) = delete;

    static constexpr std::size_t storedNestingLimit = 1000;

    // A record of the type begins (its identifier without the first-occurrence bit); the
    // guard ends its nesting level.
    class Level
    {
    public:
        Level(std::uint32_t id, const std::type_info &type);
        ~Level();
        Level(const Level &) = delete;
        Level &operator=(const Level &) = delete;
    };
    // A pointer to an object read before: it must be of the type.
    static void check(std::uint32_t id, const std::type_info &type);

private:
    std::unordered_map<std::uint32_t, const std::type_info *> types;
    std::size_t depth = 0;
    StoredPointers *previous;
};

// The least number of bytes that one stored value of T takes, for the types whose lists a
// portable binary archive reads with their count checked against the bytes left (marked
// next to their stored forms; 0: not marked).
template <typename T>
inline constexpr std::uint64_t storedElementBytes = 0;

// The types whose shared pointers StoredPointers follows: every type that document files
// hold through shared pointers, marked next to its stored form.
template <typename T>
inline constexpr bool trackedPointee = false;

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

// A flag: in a portable binary archive one byte, 0 or 1; any other byte is refused (it is no
// value of a bool).
template <typename Archive>
void loadFlag(Archive &archive, const char *name, bool &flag)
{
    if constexpr (std::is_same_v<Archive, cereal::PortableBinaryInputArchive>) {
        std::uint8_t byte = 0;
        archive(byte);
        if (byte > 1) {
            throw VNCerealException("Stored flag is neither 0 nor 1");
        }
        flag = byte == 1;
    } else {
        archive(cereal::make_nvp(name, flag));
    }
}

// A list under its name; in a portable binary archive its count is first checked against
// the bytes left.
template <typename Archive, typename T, typename Alloc>
void loadList(Archive &archive, const char *name, std::vector<T, Alloc> &list, std::uint64_t elementBytes)
{
    if constexpr (std::is_same_v<Archive, cereal::PortableBinaryInputArchive>) {
        loadCheckedVector(archive, list, elementBytes);
    } else {
        archive(cereal::make_nvp(name, list));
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

// An optional under its name; in a portable binary archive its empty flag is read as a
// checked byte (the archive library would test the raw byte as a bool).
template <typename Archive, typename T>
void loadOptional(Archive &archive, const char *name, std::optional<T> &value)
{
    if constexpr (std::is_same_v<Archive, cereal::PortableBinaryInputArchive>) {
        bool empty = true;
        loadFlag(archive, "nullopt", empty);
        value.reset();
        if (!empty) {
            T read{};
            archive(cereal::make_nvp(name, read));
            value = std::move(read);
        }
    } else {
        archive(cereal::make_nvp(name, value));
    }
}

// A text under its name, in either direction; read from a portable binary archive with
// its byte count checked against the bytes left.
template <typename Archive>
void storedText(Archive &archive, const char *name, std::string &text)
{
    if constexpr (std::is_same_v<Archive, cereal::PortableBinaryInputArchive>) {
        loadCheckedString(archive, text);
    } else {
        archive(cereal::make_nvp(name, text));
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

} // namespace vngeo

#define VNGEO_STORED_ELEMENT_BYTES(Type, bytes)                                                                       \
    template <>                                                                                                       \
    inline constexpr std::uint64_t vngeo::storedElementBytes<Type> = bytes

#define VNGEO_TRACKED_POINTEE(Type)                                                                                   \
    template <>                                                                                                       \
    inline constexpr bool vngeo::trackedPointee<Type> = true

namespace cereal {

// Lists of marked element types in portable binary archives: the count is checked against
// the bytes left before the list is sized.
template <class T, class A>
    requires(vngeo::storedElementBytes<T> > 0)
void CEREAL_LOAD_FUNCTION_NAME(PortableBinaryInputArchive &ar, std::vector<T, A> &list)
{
    vngeo::Internal::loadCheckedVector(ar, list, vngeo::storedElementBytes<T>);
}

// The shared pointers of tracked types in portable binary archives: the archive library's
// reading, with the checks of vngeo::StoredPointers.
template <class T>
    requires vngeo::trackedPointee<std::remove_const_t<T>>
void CEREAL_LOAD_FUNCTION_NAME(PortableBinaryInputArchive &ar, memory_detail::PtrWrapper<std::shared_ptr<T> &> &wrapper)
{
    using Stored = std::remove_const_t<T>;
    std::uint32_t id = 0;
    ar(cereal::make_nvp("id", id));
    if ((id & detail::msb_32bit) != 0) {
        const vngeo::StoredPointers::Level level(id & ~detail::msb_32bit, typeid(Stored));
        std::shared_ptr<Stored> ptr(detail::Construct<Stored, PortableBinaryInputArchive>::load_andor_construct());
        ar.registerSharedPointer(id, ptr);
        ar(cereal::make_nvp("data", *ptr));
        wrapper.ptr = std::move(ptr);
        return;
    }
    if (id != 0) {
        vngeo::StoredPointers::check(id, typeid(Stored));
    }
    wrapper.ptr = std::static_pointer_cast<T>(ar.getSharedPointer(id));
}

} // namespace cereal

namespace vngeo {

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
using CoordinateSystem3d = CoordinateSystem<double, 3>;
} // namespace Internal

} // namespace vngeo

// Both coordinate systems are written with class version 1 (version 0 reads alike); points,
// vectors, matrices and boxes keep version 0. Registered here only, so that every unit that
// stores one writes the same version.
CEREAL_CLASS_VERSION(vngeo::Internal::CoordinateSystem2d, 1);
CEREAL_CLASS_VERSION(vngeo::Internal::CoordinateSystem3d, 1);
CEREAL_CLASS_VERSION(vngeo::Bitmap, 0);
