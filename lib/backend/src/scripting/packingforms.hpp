#pragma once

// The script form of a packed package: {"assembly": handle, "weight": number}, without a
// class version. Include only in .cpp files; it brings in the archives.

#include <cam/nest3.hpp>

#include <cereal/cereal.hpp>

namespace zorv::cam::nest3 {

template <typename Archive>
void save(Archive &ar, const ResultBox &box)
{
    ar(cereal::make_nvp("assembly", box.assembly), cereal::make_nvp("weight", box.weight));
}

} // namespace zorv::cam::nest3
