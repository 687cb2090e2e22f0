#pragma once

#include <QString>

#include <wobjectdefs.h>

#include <cstdint>
#include <string>

namespace zorv {

// The program's version, fixed at build time.
struct ProgramVersion
{
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;

    // major.minor.patch in decimal.
    [[nodiscard]] QString toQString() const;
    [[nodiscard]] std::string toString() const;
};

// The version of this build.
inline constexpr ProgramVersion programVersion{1, 16, 3};

} // namespace zorv

W_REGISTER_ARGTYPE(zorv::ProgramVersion)
