#pragma once

// What the archive library's tables hold, asked without including any header of vncad.

#include <string>
#include <vector>

namespace bindingnames {

// The class names that the archive kind ("binary", "portable binary", "XML") can read
// through pointers, sorted.
std::vector<std::string> readable(const std::string &archive);

} // namespace bindingnames
