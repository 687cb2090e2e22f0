#pragma once

// The class version of the polygon recognition's microjoint data in the program's cereal
// archives.

#include "laser/microjointdata.hpp"

#include <cereal/cereal.hpp>

CEREAL_CLASS_VERSION(vncam::laser::polygonrecognition::MicrojointData,
                     vncam::laser::polygonrecognition::MicrojointData::classVersion);
