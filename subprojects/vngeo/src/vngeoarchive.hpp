#pragma once

// Stored forms of the value types in the program's cereal archives. Kept apart from
// vngeotypes.hpp so that code that only computes with the types does not pull in the
// archive library.

#include "vngeotypes.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/array.hpp>

#include <cstdint>

namespace vngeo {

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

namespace Internal {
using CoordinateSystem2d = CoordinateSystem<double, 2>;
using CoordinateSystem3d = CoordinateSystem<double, 3>;
} // namespace Internal

} // namespace vngeo

// The 2-D and 3-D coordinate systems are written with class version 1; points, vectors,
// matrices and boxes keep version 0.
CEREAL_CLASS_VERSION(vngeo::Internal::CoordinateSystem3d, 1);
CEREAL_CLASS_VERSION(vngeo::Internal::CoordinateSystem2d, 1);
