#include "vnqtbase/qvariantarchivecommon.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>

namespace vnqtbase {

std::string demangledTypeName(const char *mangled)
{
    int status = 0;
    char *readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (status != 0 || readable == nullptr) {
        std::free(readable);
        return mangled;
    }
    std::string result(readable);
    std::free(readable);
    return result;
}

namespace detail {

bool isVersionName(const char *name)
{
    // cereal's name for the class version that it reads and writes itself
    return std::strcmp(name, "cereal_class_version") == 0;
}

} // namespace detail

} // namespace vnqtbase
