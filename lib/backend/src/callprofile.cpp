#include "zorvbackend/callprofile.hpp"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <vector>

namespace zorv::backend {

std::string functionCallProfileReport(const CallProfile &callProfile)
{
    std::size_t width = 0;
    std::vector<std::pair<std::string, CallProfileEntry>> entries(callProfile.begin(), callProfile.end());
    for (const auto &entry : entries) {
        width = std::max(width, entry.first.size());
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.second.combinedTime < b.second.combinedTime; });
    std::ostringstream out;
    // Summed wide: long profiling sessions must not wrap the total.
    std::uint64_t totalMicroseconds = 0;
    for (const auto &[key, entry] : entries) {
        const std::int64_t microseconds = entry.combinedTime / 1000;
        const std::int64_t average = entry.count == 0 ? 0 : microseconds / entry.count;
        totalMicroseconds += static_cast<std::uint64_t>(microseconds);
        out << std::setw(static_cast<int>(width + 4)) << key << std::setw(10) << entry.count
            << "    Combined time: " << std::setw(10) << microseconds << "us    Average time: " << std::setw(10)
            << average << "us\n";
    }
    out << "\xce\xa3 Combined time: " << std::setprecision(5) << std::setw(12)
        << static_cast<double>(totalMicroseconds) * 1e-6 << "s\n";
    return out.str();
}

} // namespace zorv::backend
