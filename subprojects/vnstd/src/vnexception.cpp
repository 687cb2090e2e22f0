/*
 * Stores a message string and returns it by reference, valid while the exception object lives.
 */
#include "vnstd/vnexception.hpp"

#include <utility>

VNexception::VNexception(std::string message)
    : message(std::move(message))
{
}

VNexception::~VNexception() = default;

const std::string &VNexception::what() const
{
    return message;
}

VNCerealException::~VNCerealException() = default;
