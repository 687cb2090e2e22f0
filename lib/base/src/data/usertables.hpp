#pragma once

// The user tables: table types and their names, row records, table blobs, tube profile
// geometry and the checks of the tables.

#include "data/rowtypes.hpp"
#include "data/tableblob.hpp"
#include "data/tablecheck.hpp"
#include "data/tabletexts.hpp"
#include "data/tabletype.hpp"
#include "data/tubeprofilegeometry.hpp"
