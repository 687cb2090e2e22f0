#pragma once

// The class version of the part handler's contour data in the program's cereal archives.
// No archive stores it today; an archive that does writes this number.

#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"

#include <cereal/cereal.hpp>

CEREAL_CLASS_VERSION(vncam::manufacturer::trumpf::laser::polygonHandling::VendorPolygonData,
                     vncam::manufacturer::trumpf::laser::polygonHandling::VendorPolygonData::classVersion);
