#pragma once

// The x-sweep over the edges of a closed ring that finds two edges which are no
// neighbours along the ring and share a point. Integer rings and discretised contours
// use it with their own edge and contact tests.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vngeo::d2::sweep {

// edgeAt(i) gives edge i as a pair (start, end), xOf(point) its x coordinate and
// touch(edge, edge) whether two edges share a point. `reach` is how far in x beyond an
// edge a point can lie and still touch it: 0 for exact contact, the tolerance for
// tolerant tests. The edges are sorted by their smaller x; each scan ends at the first
// edge that starts beyond the current one's larger x plus the reach. Returns the first
// pair found as (smaller index, larger index).
template <typename EdgeAt, typename XOf, typename Touch, typename Coordinate>
[[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>>
firstMeetingEdges(std::size_t n, EdgeAt edgeAt, XOf xOf, Touch touch, Coordinate reach)
{
    if (n == 0) {
        return std::nullopt;
    }
    using Edge = decltype(edgeAt(std::uint32_t{}));
    static_assert(std::is_same_v<Coordinate, decltype(xOf(edgeAt(std::uint32_t{}).first))>);
    struct Record
    {
        std::uint32_t index;
        Edge edge;
        Coordinate minX;
        Coordinate maxX;
    };
    std::vector<Record> records;
    records.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Edge edge = edgeAt(static_cast<std::uint32_t>(i));
        const Coordinate a = xOf(edge.first);
        const Coordinate b = xOf(edge.second);
        records.push_back({static_cast<std::uint32_t>(i), std::move(edge), std::min(a, b), std::max(a, b)});
    }
    std::sort(records.begin(), records.end(), [](const Record &a, const Record &b) { return a.minX < b.minX; });
    const auto successor = [n](std::uint32_t k) { return static_cast<std::size_t>(k) + 1 == n ? 0u : k + 1; };
    for (std::size_t a = 0; a < n; ++a) {
        const Record &recordA = records[a];
        for (std::size_t b = a + 1; b < n; ++b) {
            const Record &recordB = records[b];
            if (successor(recordA.index) == recordB.index || successor(recordB.index) == recordA.index) {
                continue;
            }
            if (recordA.maxX + reach < recordB.minX) {
                break;
            }
            if (touch(recordA.edge, recordB.edge)) {
                const std::size_t i = recordA.index;
                const std::size_t j = recordB.index;
                return std::make_pair(std::min(i, j), std::max(i, j));
            }
        }
    }
    return std::nullopt;
}

} // namespace vngeo::d2::sweep
