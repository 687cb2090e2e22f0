#pragma once

// The user tables: table types and their names, row records, table blobs, tube profile
// geometry and the checks of the tables.

#include "zorvbase/data/rowtypes.hpp"
#include "zorvbase/data/tableblob.hpp"
#include "zorvbase/data/tablecheck.hpp"
#include "zorvbase/data/tabletexts.hpp"
#include "zorvbase/data/tabletype.hpp"
#include "zorvbase/data/tubeprofilegeometry.hpp"
