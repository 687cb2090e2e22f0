#pragma once

// The user tables: table types and their names, row records, table blobs and tube profile
// geometry.

#include "data/rowtypes.hpp"
#include "data/tableblob.hpp"
#include "data/tabletexts.hpp"
#include "data/tabletype.hpp"
#include "data/tubeprofilegeometry.hpp"
