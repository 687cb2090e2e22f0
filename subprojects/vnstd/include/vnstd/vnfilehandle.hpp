#pragma once

#include <unistd.h>

#include <utility>

// An open file descriptor of the operating system, closed with its owner; -1 when it holds
// none.
class VNFileHandle
{
public:
    VNFileHandle() = default;
    explicit VNFileHandle(int fd) : fd_(fd) {}
    VNFileHandle(VNFileHandle &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    VNFileHandle &operator=(VNFileHandle &&other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    VNFileHandle(const VNFileHandle &) = delete;
    VNFileHandle &operator=(const VNFileHandle &) = delete;
    ~VNFileHandle()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    // The descriptor, handed to an owner of its own (such as a folder stream).
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};
