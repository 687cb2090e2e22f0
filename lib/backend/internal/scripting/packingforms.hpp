#pragma once

// The script forms of packing: a packed package {"assembly": handle, "weight": number},
// and the bin {"box": {"lower", "upper"}, "maxWeight": number}, both without a class
// version. Include only in .cpp files; it brings in the archives.

#include "zorvbase/cam/nest3.hpp"
#include "vngeo/vngeoarchive.hpp"

#include <cereal/cereal.hpp>

namespace zorv::cam::nest3 {

template <typename Archive>
void save(Archive &ar, const ResultBox &box)
{
    ar(cereal::make_nvp("assembly", box.assembly), cereal::make_nvp("weight", box.weight));
}

template <typename Archive>
void load(Archive &ar, InputBin &bin)
{
    ar(cereal::make_nvp("box", bin.box), cereal::make_nvp("maxWeight", bin.maxWeight));
}

} // namespace zorv::cam::nest3
