#pragma once

// The microjoint data of the polygon recognition. Nothing fills or stores it yet; only its
// class version is fixed (microjointdataarchive.hpp).

#include <cstdint>

namespace vncam::laser::polygonrecognition {

struct MicrojointData
{
    static constexpr std::uint32_t classVersion = 0;
};

} // namespace vncam::laser::polygonrecognition
