#pragma once

// The class versions of the laser actions in the program's cereal archives. No archive
// stores an action today; an archive that does writes these numbers. The sources that
// register them register the microjoint data of the polygon recognition as well.

#include "vncam/manufacturer/trumpf/laser/action.hpp"

#include "laser/microjointdataarchive.hpp"

#include <cereal/cereal.hpp>

CEREAL_CLASS_VERSION(vncam::manufacturer::trumpf::laser::action::Movement,
                     vncam::manufacturer::trumpf::laser::action::Movement::classVersion);
CEREAL_CLASS_VERSION(vncam::manufacturer::trumpf::laser::action::Wait,
                     vncam::manufacturer::trumpf::laser::action::Wait::classVersion);
