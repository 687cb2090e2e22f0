#pragma once

#include <string>

// Root of the program's own exception classes. It deliberately does not derive from
// std::exception: handlers select on this family and read the message with what().
class VNexception
{
public:
    VNexception() = default;
    explicit VNexception(std::string message);
    virtual ~VNexception();

    [[nodiscard]] virtual const std::string &what() const;

private:
    std::string message;
};

// Failures of the archives and the readers built on them.
class VNCerealException : public VNexception
{
public:
    using VNexception::VNexception;
    ~VNCerealException() override;
};
