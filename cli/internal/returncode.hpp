#pragma once

#include "vnstd/vnflagset.hpp"

#include <QString>

#include <wobjectdefs.h>

#include <cstdint>

// The kinds of outcome of a run; every code but success is one bit of the exit status.
enum class ReturnCode : std::uint8_t {
    success = 0,
    commandLineError = 1,
    networkError = 2,
    scriptError = 3,
    fileError = 4,
    internalError = 5,
    unspecifiedError = 6,
};

using ReturnCodes = VNflagSet<ReturnCode>;

// OR of 1 << (ordinal - 1) over the members other than success; between 0 and 0x3F.
[[nodiscard]] int exitCodeFromReturnCodes(ReturnCodes returnCodes);

// One line per code for the help text: a tab, "0x", the two hex digits, two blanks, the text.
[[nodiscard]] QString returnCodesHelpText();

W_REGISTER_ARGTYPE(VNflagSet<ReturnCode>)
