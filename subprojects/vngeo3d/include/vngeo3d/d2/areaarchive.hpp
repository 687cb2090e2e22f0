#pragma once

// The stored form of areas in the program's cereal archives: the kit's lossless text of
// the B-rep as one string, empty for the empty Area.

#include "vngeo3d/d2/area.hpp"
#include "vngeo3d/d3/archive.hpp"
#include "vngeo3d/d3/textswrittenahead.hpp"

#include <cereal/cereal.hpp>
#include <cereal/types/string.hpp>

#include <cstdint>
#include <sstream>
#include <string>

namespace vngeo::d2 {

template <typename Archive>
void save(Archive &archive, const Area &area, std::uint32_t /*version*/)
{
    // A pass that gathers the texts still to write records the area and writes none.
    if (d3::TextsWrittenAhead *ahead = d3::TextsWrittenAhead::current()) {
        ahead->add(area);
        archive(cereal::make_nvp("text", std::string()));
        return;
    }
    // The kept text itself, not a copy of it made through a stream.
    archive(cereal::make_nvp("text", *area.savedText()));
}

template <typename Archive>
void load(Archive &archive, Area &area, std::uint32_t /*version*/)
{
    std::string text;
    d3::Internal::loadCheckedString(archive, text);
    if (text.empty()) {
        area = Area();
        return;
    }
    // The B-rep of a text read ahead from the archive's bytes, else read here.
    if (d3::SolidsReadAhead *reader = d3::SolidsReadAhead::current()) {
        const auto after = StoredBytesBound::position();
        if (after && *after >= text.size()) {
            if (auto ahead = reader->takeBrep(*after - text.size(), text)) {
                if (!*ahead) {
                    throw VNexception("Broken area text: " + ahead->error().message);
                }
                // The text read ahead is one B-rep's whole text: a save writes it again.
                area = Area(std::move(*ahead).value(), std::move(text));
                return;
            }
        }
    }
    Area loaded;
    loaded.load(std::move(text));
    area = std::move(loaded);
}

} // namespace vngeo::d2

CEREAL_CLASS_VERSION(vngeo::d2::Area, 0);
