#pragma once

// The class versions of the slat position configurations in the program's cereal archives:
// 1 for the kind 0 and 0 for the kind 1; and of one exact slat position, 0.

#include "manufacturer/trumpf/laser/slatpositions.hpp"

#include <cereal/cereal.hpp>

CEREAL_CLASS_VERSION(vncam::manufacturer::trumpf::laser::detail::SlatPositionsConfigurationContent<
                         static_cast<vncam::manufacturer::trumpf::laser::detail::SlatPositionsType>(0)>,
                     1);
CEREAL_CLASS_VERSION(vncam::manufacturer::trumpf::laser::detail::SlatPositionsConfigurationContent<
                         static_cast<vncam::manufacturer::trumpf::laser::detail::SlatPositionsType>(1)>,
                     0);
CEREAL_CLASS_VERSION(vncam::manufacturer::trumpf::laser::ExactSlatPosition, 0);
