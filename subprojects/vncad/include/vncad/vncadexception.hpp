#pragma once

// The exception of the sheet-metal model: failures of its own, with fixed texts.

#include "vnstd/vnexception.hpp"

#include <string>

namespace vncad {

class Exception : public VNexception
{
public:
    explicit Exception(std::string message);
    ~Exception() override;
};

// The text of a bend whose edge block has no bend line on one side.
inline constexpr const char *invalidEdgeBlockMessage = "Invalid edge block encountered when checking bend";

} // namespace vncad
