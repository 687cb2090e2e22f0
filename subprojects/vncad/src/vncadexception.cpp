/*
 * Passes the message to VNexception; the destructor is defined here.
 */
#include "vncad/vncadexception.hpp"

namespace vncad {

Exception::Exception(std::string message)
    : VNexception(std::move(message))
{
}

Exception::~Exception() = default;

} // namespace vncad
