// The layout check of the nesting tracks on parts placed as the nestor places them: at
// whole steps of its grid, converted back to doubles.

#include "layoutfaults.hpp"

#include "testsupport.hpp"

#include <cmath>

namespace {

using trackfaults::Outline;

// The shapes0 diamond and U part; the grid of a strip 71.375 long: 324 steps a unit.
const Outline diamond{{0, 0}, {6, -6}, {12, 0}, {6, 6}};
const Outline uPart{{0, 0}, {2, 0}, {2, 3}, {12, 3}, {12, 0}, {14, 0}, {14, 5}, {0, 5}};
constexpr double gridScale = 324;
constexpr double sheetLength = 71.375;
constexpr double sheetHeight = 40.004;

// The outline at a grid position, as the nesting result turns it into doubles.
Outline placed(const Outline &part, std::int64_t x, std::int64_t y)
{
    const double r = 1.0 / gridScale;
    Outline result;
    for (const auto &p : part) {
        result.push_back({double(x) * r + p[0], double(y) * r + p[1]});
    }
    return result;
}

TEST(TrackLayoutFaults, TouchingPartsPassAndOverlapsOfOneGridStepFail)
{
    struct Case
    {
        const char *name;
        const Outline *moved;
        std::int64_t x, y;         // grid position of the moved part
        std::int64_t baseX, baseY; // grid position of the diamond that stays
        double exactArea;          // the area they share, in grid steps squared
    };
    // Diamonds placed edge to edge: one's position relative to the other on the boundary of
    // their no-fit polygon, |dx| + |dy| = 12 units.
    const std::vector<Case> cases{
        {"diamonds edge to edge", &diamond, 7284 + 1845, -2512 - 2043, 7284, -2512, 0},
        {"diamonds edge to edge, lower right", &diamond, 10572 + 1458, -132 - 2430, 10572, -132, 0},
        {"diamonds edge to edge, upper right", &diamond, 503 + 2043, 753 + 1845, 503, 753, 0},
        {"diamonds edge to edge, upper left", &diamond, -2555 - 1845, 10239 + 2043, -2555, 10239, 0},
        {"diamond a step into the other", &diamond, 7284 + 1844, -2512 - 2043, 7284, -2512, -1},
        {"U corner on the diamond's edge", &uPart, 503 + 9 * 324, 753 + 3 * 324, 503, 753, 0},
        {"U corner a step into the diamond's edge", &uPart, 503 + 9 * 324, 753 + 3 * 324 - 1, 503, 753, 0.5},
    };
    const double slack = 1e-6 * sheetLength;
    const double limit = 100 * slack * slack;
    for (const Case &c : cases) {
        const Outline a = placed(*c.moved, c.x, c.y);
        const Outline b = placed(diamond, c.baseX, c.baseY);
        // Only the overlaps count here: the grid positions are those of the runs, not all on a
        // sheet at the origin.
        std::vector<std::string> faults = trackfaults::layoutFaults({{a, b}}, sheetLength, sheetHeight, slack, limit);
        std::erase_if(faults, [](const std::string &f) { return f.find(" overlap ") == std::string::npos; });
        const std::optional<double> exact = trackfaults::exactOverlapArea(a, b);
        ASSERT_TRUE(exact.has_value()) << c.name;
        if (c.exactArea < 0) {
            // An overlap along the whole shared edge: far above the limit.
            EXPECT_GT(*exact, 1000 * limit) << c.name;
            EXPECT_EQ(faults.size(), 1u) << c.name;
            continue;
        }
        EXPECT_NEAR(*exact * gridScale * gridScale, c.exactArea, 1e-6) << c.name;
        EXPECT_EQ(faults.size(), c.exactArea > 0 ? 1u : 0u) << c.name << (faults.empty() ? "" : ": " + faults[0]);
    }
}

TEST(TrackLayoutFaults, ExactAreaOfNonConvexOutlines)
{
    // Non-convex and convex outlines on themselves, across each other and apart, in either
    // vertex order and with a repeated closing point.
    Outline clockwise(uPart.rbegin(), uPart.rend());
    clockwise.push_back(clockwise.front());
    const Outline across = placed(diamond, 324, 0); // x from 1 to 13, y from -6 to 6
    struct Case
    {
        const char *name;
        Outline a, b;
        double area;
    };
    const std::vector<Case> cases{
        {"U on itself", uPart, uPart, 40},
        {"U on itself, clockwise and closed", clockwise, uPart, 40},
        {"diamond on itself", diamond, diamond, 72},
        // A corner of 0.5 in each leg and 8 of the band from y 3 to 5.
        {"diamond across the U", uPart, across, 9},
        {"apart", uPart, placed(diamond, 20 * 324, 0), 0},
    };
    for (const Case &c : cases) {
        const std::optional<double> exact = trackfaults::exactOverlapArea(c.a, c.b);
        ASSERT_TRUE(exact.has_value()) << c.name;
        EXPECT_NEAR(*exact, c.area, 1e-9) << c.name;
    }
}

} // namespace
