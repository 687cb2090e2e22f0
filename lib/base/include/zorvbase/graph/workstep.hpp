#pragma once

// The work step of a vertex and the values around it that the document graph model reads
// (cam/workstep.hpp); computations on them go through cam::services() (camservices.hpp).
// The flat representation's members are in cam/twodimrep.hpp.

#include "zorvbase/cam/workstep.hpp"
