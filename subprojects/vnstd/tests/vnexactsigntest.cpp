// The orientation sign against integer arithmetic: points on a grid of 2^-30 with up to 50
// bits, so that the determinant is exact in 128-bit integers, taken on one line and the
// least step off it (where the rounded determinant cannot tell the sign).

#include "vnstd/vnexactsign.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

int integerSign(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx, std::int64_t cy)
{
    __extension__ using Wide = __int128;
    const Wide d = static_cast<Wide>(bx - ax) * (cy - ay) - static_cast<Wide>(by - ay) * (cx - ax);
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

// x and y with a x + b y = gcd(a, b).
void bezout(std::int64_t a, std::int64_t b, std::int64_t &x, std::int64_t &y)
{
    std::int64_t x0 = 1, y0 = 0, x1 = 0, y1 = 1;
    while (b != 0) {
        const std::int64_t q = a / b;
        std::int64_t t = a - q * b;
        a = b;
        b = t;
        t = x0 - q * x1;
        x0 = x1;
        x1 = t;
        t = y0 - q * y1;
        y0 = y1;
        y1 = t;
    }
    x = x0;
    y = y0;
}

TEST(ExactSign, OrientationNearAndOnALineIsTheIntegerSign)
{
    std::mt19937_64 random(20261231);
    std::uniform_int_distribution<std::int64_t> coordinate(-(std::int64_t{1} << 49), std::int64_t{1} << 49);
    std::uniform_int_distribution<std::int64_t> direction(-(std::int64_t{1} << 38), std::int64_t{1} << 38);
    std::uniform_int_distribution<std::int64_t> along(-500, 1500);
    std::uniform_int_distribution<int> side(-1, 1);
    const double unit = std::ldexp(1.0, -30);
    const auto scaled = [unit](std::int64_t v) { return static_cast<double>(v) * unit; };
    int signs[3] = {0, 0, 0};
    for (int k = 0; k < 20000; ++k) {
        // b = a + 1000 d, and c = a + j d + s e with d x e = gcd(d): on the line for s = 0,
        // else the least lattice step off it, far below what the rounded determinant
        // can tell.
        const std::int64_t ax = coordinate(random), ay = coordinate(random);
        const std::int64_t dx = direction(random), dy = direction(random) | 1;
        std::int64_t ex = 0, ey = 0;
        bezout(dx, dy, ey, ex);
        ex = -ex;
        const std::int64_t j = along(random), s = side(random);
        const std::int64_t bx = ax + 1000 * dx, by = ay + 1000 * dy;
        const std::int64_t cx = ax + j * dx + s * ex, cy = ay + j * dy + s * ey;
        const int expected = integerSign(ax, ay, bx, by, cx, cy);
        ASSERT_EQ(vnexact::orientation(scaled(ax), scaled(ay), scaled(bx), scaled(by), scaled(cx), scaled(cy)), expected)
            << k;
        ++signs[expected + 1];
    }
    // Every sign was met, and none by a margin the rounded determinant could see.
    EXPECT_GT(signs[0], 5000);
    EXPECT_GT(signs[1], 5000);
    EXPECT_GT(signs[2], 5000);
}

// Far ends of a line with points near its middle: a and b are +-2^40 d, c the least lattice
// step from a point j d of the line near the origin. The differences c - a then need some
// 80 bits and are not exact in doubles, so every product of the exact sum comes in.
TEST(ExactSign, OrientationWithInexactDifferencesIsTheIntegerSign)
{
    std::mt19937_64 random(20261230);
    std::uniform_int_distribution<std::int64_t> direction(-(std::int64_t{1} << 19), std::int64_t{1} << 19);
    std::uniform_int_distribution<std::int64_t> along(-1000, 1000);
    std::uniform_int_distribution<int> side(-1, 1);
    const double unit = std::ldexp(1.0, -30);
    const auto scaled = [unit](std::int64_t v) { return static_cast<double>(v) * unit; };
    const std::int64_t far = std::int64_t{1} << 40;
    int signs[3] = {0, 0, 0};
    int inexact = 0;
    for (int k = 0; k < 20000; ++k) {
        const std::int64_t dx = direction(random), dy = direction(random) | 1;
        std::int64_t ex = 0, ey = 0;
        bezout(dx, dy, ey, ex);
        ex = -ex;
        const std::int64_t j = along(random), s = side(random);
        const std::int64_t ax = far * dx, ay = far * dy, bx = -ax, by = -ay;
        const std::int64_t cx = j * dx + s * ex, cy = j * dy + s * ey;
        const double cMinusA = scaled(cx) - scaled(ax);
        inexact += cMinusA - scaled(cx) != -scaled(ax) || cMinusA + scaled(ax) != scaled(cx) ? 1 : 0;
        const int expected = integerSign(ax, ay, bx, by, cx, cy);
        for (const int turn : {0, 1, 2}) {
            // The same three points in each order of the arguments that keeps the sign.
            const std::int64_t p[3][2] = {{ax, ay}, {bx, by}, {cx, cy}};
            const auto &u = p[turn], &v = p[(turn + 1) % 3], &w = p[(turn + 2) % 3];
            ASSERT_EQ(vnexact::orientation(scaled(u[0]), scaled(u[1]), scaled(v[0]), scaled(v[1]), scaled(w[0]),
                                           scaled(w[1])),
                      expected)
                << k << " turn " << turn;
        }
        ++signs[expected + 1];
    }
    EXPECT_GT(signs[0], 5000);
    EXPECT_GT(signs[1], 5000);
    EXPECT_GT(signs[2], 5000);
    EXPECT_GT(inexact, 15000) << "rounded differences";
}

} // namespace
