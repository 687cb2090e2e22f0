#pragma once

// The exception of the work steps: input that a step cannot work on at all (what the user
// can fix goes into the reply's status and indicators instead).

#include "vnstd/vnexception.hpp"

#include <string>

namespace zorv::cam {

class Exception : public VNexception
{
public:
    explicit Exception(std::string message);
    ~Exception() override;
};

} // namespace zorv::cam
