// Closed offsets of the loops of real flat patterns (tests/data/dxf), lines and arcs as the
// drawings hold them, against shapely: the region swept by the exact buffers of their
// segments.

#include "../bench/flatloops.hpp"

#include "offsetoracle.hpp"

#include "d2/linebuffers.hpp"

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace vngeotest;

// Every loop of the pattern of three or more segments (a round hole of one arc is offset as
// that arc alone), both ways round, offset both ways by 0.5 and 2 and outwards by 10 (a
// positive distance grows a counter-clockwise loop): by the builder of the closed offsets.
TEST(DxfOutlineOffsetOracle, FlatPatternLoopsBoundTheSweptRegion)
{
    ZORV_REQUIRE_PYTHON("shapely");
    std::vector<RingCase> cases;
    for (const std::string file : {"openamr_MMP.00.00.00.001_Front_panel_flat.DXF", "openamr_MMP.01.00.00.001_Cover_flat.DXF",
                                   "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"}) {
        const std::vector<Path> loops = vngeobench::closedLoopsOfDxf(zorvtest::samplePath("dxf/" + file));
        ASSERT_FALSE(loops.empty()) << file;
        for (std::size_t k = 0; k < loops.size(); ++k) {
            if (loops[k].size() < 3) {
                continue;
            }
            Path ccwLoop = loops[k];
            if (Polygon(ccwLoop).orientation() != 1) {
                ccwLoop = vngeo::d2::reversed(std::move(ccwLoop));
            }
            const bool outer = std::all_of(loops.begin(), loops.end(), [&](const Path &other) {
                return std::abs(Polygon(other).area()) <= std::abs(Polygon(ccwLoop).area());
            });
            for (const double d : {0.5, -0.5, 2.0, -2.0, 10.0}) {
                if (!outer && std::abs(d) > 2) {
                    continue; // holes are narrower than that
                }
                for (const bool reversedLoop : {false, true}) {
                    const Path p = reversedLoop ? vngeo::d2::reversed(Path(ccwLoop)) : ccwLoop;
                    const double distance = reversedLoop ? -d : d;
                    const std::string name = file.substr(21, 8) + std::to_string(k) + (reversedLoop ? "cw" : "ccw") +
                        "d" + std::to_string(distance);
                    EXPECT_TRUE(vngeo::d2::Internal::closedPathOffset(p, distance).has_value()) << name;
                    cases.push_back({name, p, distance, false, true});
                }
            }
        }
    }
    expectRingsBoundBuffers(cases);
}

} // namespace
