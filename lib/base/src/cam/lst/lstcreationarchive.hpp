#pragma once

// The script form of the LST parameters: an object with all nine keys (others are
// ignored), the enumerations by their exact names. A value the job's text cannot carry
// fails the load like a missing key.

#include "cam/lst/lstcreation.hpp"

#include <cereal/cereal.hpp>

namespace zorv::cam::sheet {

template <typename Archive>
void load(Archive &ar, LstCreationParameters &p)
{
    ar(cereal::make_nvp("programName", p.programName), cereal::make_nvp("lttIdentifier", p.lttIdentifier),
       cereal::make_nvp("sheetThickness", p.sheetThickness), cereal::make_nvp("sheetMaterial", p.sheetMaterial),
       cereal::make_nvp("measureSheet", p.measureSheet), cereal::make_nvp("loadingSystem", p.loadingSystem),
       cereal::make_nvp("evaporate", p.evaporate), cereal::make_nvp("measuringCorner", p.measuringCorner),
       cereal::make_nvp("sheetMetalStop", p.sheetMetalStop));
    checkLstCreationParameters(p);
}

} // namespace zorv::cam::sheet

CEREAL_CLASS_VERSION(zorv::cam::sheet::LstCreationParameters, 0)
