#pragma once

// The writer's text without a stream: what writeGeoFile writes, appended to `out`. A
// refusal or a missing point throws as from writeGeoFile; `out` then holds the text
// written before it.

#include "d2/geo/geomodel.hpp"

#include <string>

namespace TnGeo {

void writeGeoText(const TiGeoFile &model, bool compact, std::string &out);

} // namespace TnGeo
