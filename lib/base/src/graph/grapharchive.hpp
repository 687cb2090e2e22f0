#pragma once

// The archive forms of the graph's records, for every archive, with their class versions.
// The arcs' individual sources keep their class versions here; their stored form comes
// with the document file, which stores assemblies once for the whole graph.

#include "cam/optionsarchive.hpp"
#include "graph/documentgraph.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/optional.hpp>

CEREAL_CLASS_VERSION(::zorv::GraphData, 3)
CEREAL_CLASS_VERSION(::zorv::ArcData, 0)
CEREAL_CLASS_VERSION(::zorv::cam::IndividualSource, 0)
CEREAL_CLASS_VERSION(::zorv::GraphNodeAttributes, 0)
CEREAL_CLASS_VERSION(::zorv::InitialGraphNodeAttributes, 2)
CEREAL_CLASS_VERSION(::zorv::ImportGraphNodeAttributes, 0)
CEREAL_CLASS_VERSION(::zorv::ArticleAttributes, 1)

namespace zorv {

template <class Archive>
void save(Archive &ar, const GraphData &data, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("userData", data.userData()), cereal::make_nvp("structureVersion", data.structureVersion()));
}

template <class Archive>
void load(Archive &ar, GraphData &data, std::uint32_t /*version*/)
{
    UserData user;
    std::uint32_t structure = 0;
    ar(cereal::make_nvp("userData", user), cereal::make_nvp("structureVersion", structure));
    data.setUserData(std::move(user));
    data.setStructureVersion(structure);
}

template <class Archive>
void serialize(Archive &ar, GraphNodeAttributes &attributes, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("processType", attributes.processType), cereal::make_nvp("processId", attributes.processId));
}

template <class Archive>
void serialize(Archive &ar, InitialGraphNodeAttributes &attributes, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("createWorkStepOptions", attributes.createWorkStepOptions));
}

template <class Archive>
void serialize(Archive &ar, ImportGraphNodeAttributes &attributes, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("multiplicity", attributes.multiplicity));
}

template <class Archive>
void serialize(Archive &ar, ArticleAttributes &attributes, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("userData", attributes.userData));
}

} // namespace zorv
