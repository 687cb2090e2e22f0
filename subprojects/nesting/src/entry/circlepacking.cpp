#include "entry/circlepacking.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace vnnest {

namespace {

// 2 + sqrt(3): the height, in radii, that two staggered rows need.
constexpr double twoStaggeredRows = 3.732050807568877;
// 1 / sqrt(3)
constexpr double inverseSqrt3 = 0.5773502691896258;
// 1 + sqrt(3) / 2: distance, in radii, between the centres of neighbouring strips.
constexpr double stripSpacing = 1.8660254037844386;
// Slack that keeps a strip's own edge circles inside it despite rounding.
constexpr double stripSlack = 1e-6;
// Two kinds whose radius and cost agree within this are packed as one.
constexpr double sameKindTolerance = 1e-4;
// Above this ratio of the radii the small circles go into the gaps of a grid of large
// ones. A small circle fits a gap when K <= (sqrt(2) - 1) J, and the checkerboard's
// diagonal neighbours of the large kind keep apart when J <= (1 + sqrt(2)) K: the one
// ratio serves both arrangements.
constexpr double gapGridRatio = 2.414213562373095;

struct Packing
{
    std::vector<PackedCircle> circles;
    double sum = 0;

    void place(double x, double y, const CircleType &kind)
    {
        circles.push_back({x, y, kind.radius, kind.cost});
        sum += kind.cost;
    }
    // Appends circles packed elsewhere; returns how many.
    std::int32_t append(const std::vector<PackedCircle> &more)
    {
        for (const PackedCircle &c : more) {
            circles.push_back(c);
            sum += c.cost;
        }
        return static_cast<std::int32_t>(more.size());
    }
    [[nodiscard]] bool fits(double cost, double budget) const { return sum + cost <= budget; }
};

CircleType withCount(const CircleType &kind, std::int64_t count)
{
    CircleType k = kind;
    k.count = static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, INT_MAX));
    return k;
}

// Radii, costs and counts of the small and the large kind.
struct KindValues
{
    double K, J, h, m;
    std::int32_t S, L;
};
KindValues kindValues(const CircleType &small, const CircleType &large)
{
    return {small.radius, large.radius, small.cost, large.cost, small.count, large.count};
}

bool isUsableRadius(double r)
{
    return std::isfinite(r) && r > 0;
}

// Large circles in a square grid, small ones in the gaps between four large ones, then
// above the incomplete last column and to the right of the grid.
void packGridWithGaps(const CircleType &small, const CircleType &large, const PackingBox &box, double budget,
                      Packing &out)
{
    // Named copies, not a structured binding: clang 14 does not let the lambdas below
    // capture one.
    const KindValues values = kindValues(small, large);
    [[maybe_unused]] const double K = values.K, J = values.J, h = values.h, m = values.m;
    [[maybe_unused]] const std::int32_t S = values.S, L = values.L;
    const double W = box.width();
    const double H = box.height();

    const std::int64_t rows = static_cast<std::int64_t>(std::floor(H * 0.5 / J));
    const std::int64_t fullColumns = static_cast<std::int64_t>(std::floor(0.5 * W / J));
    const std::int64_t n = std::min<std::int64_t>(L, fullColumns * rows);
    const std::vector<PackedCircle> grid = packCirclesGrid(withCount(large, n), box, budget);
    const std::int64_t g = out.append(grid);
    if (g == 0 || (!out.fits(m, budget) && !out.fits(h, budget))) {
        return;
    }
    // The columns the grid occupies; the last one holds u circles when u is not 0. Gaps
    // and fills are placed against these, never against columns the grid left empty.
    const std::int64_t cols = (g + rows - 1) / rows;
    const double gx = grid.front().x + J;
    const double gy = grid.front().y + J;
    double right = grid.back().x + J;
    std::int32_t placedSmall = 0;

    const auto placeInGap = [&](double X, double Y) {
        if (Y < box.maxY && X < box.maxX - K && (Y - box.maxY) * (Y - box.maxY) + (X - box.maxX) * (X - box.maxX) >= K * K
            && (Y - box.minY) * (Y - box.minY) + (X - box.minX) * (X - box.minX) >= K * K) {
            out.place(X, Y, small);
            ++placedSmall;
        }
    };

    // The gaps between neighbouring columns; next to an incomplete column only as far
    // as that column reaches.
    if (cols >= 2 && rows >= 2) {
        std::int64_t a = g - rows - 1;
        bool done = false;
        for (std::int64_t k = 0; k <= cols - 2 && !done && out.fits(h, budget); ++k) {
            const double X = gx + 2 * J * static_cast<double>(k);
            for (std::int64_t i = 0; i <= rows - 2 && out.fits(h, budget); ++i) {
                if (placedSmall == S || i == a) {
                    done = true;
                    break;
                }
                placeInGap(X, gy + 2 * J * static_cast<double>(i));
            }
            a -= rows;
        }
    }

    const std::int64_t u = rows > 0 ? g % rows : 0;
    if (u != 0) {
        const PackingBox above{box.minX + 2 * J * static_cast<double>(cols - 1),
                               box.minY + 2 * J * static_cast<double>(u), box.minX + 2 * J * static_cast<double>(cols),
                               box.maxY};
        placedSmall += out.append(packCirclesStaggered(withCount(small, S - placedSmall), above, budget - out.sum));
    }

    if (g < L) {
        const std::vector<PackedCircle> more =
            packCirclesStaggered(withCount(large, L - g), {right, box.minY, box.maxX, box.maxY}, budget - out.sum);
        out.append(more);
        if (!more.empty()) {
            right = more.back().x + J;
        }
    }

    if (placedSmall < S) {
        if (2 * K > box.maxX - right) {
            // Half gaps on the right side of the last column, where that column has
            // circles on both sides of the gap.
            const std::int64_t lastColumn = u == 0 ? rows : u;
            const double X = gx + 2 * J * static_cast<double>(cols - 1);
            for (std::int64_t i = 0; i <= lastColumn - 2; ++i) {
                if (!out.fits(h, budget)) {
                    break;
                }
                placeInGap(X, gy + 2 * J * static_cast<double>(i));
                if (placedSmall == S) {
                    break;
                }
            }
        } else {
            out.append(packCirclesStaggered(withCount(small, S - placedSmall), {right, box.minY, box.maxX, box.maxY},
                                            budget - out.sum));
        }
    }
}

// Columns J + K apart, the kinds alternating along each column and from column to column.
void packCheckerboard(const CircleType &small, const CircleType &large, const PackingBox &box, double budget,
                      Packing &out)
{
    // Named copies, not a structured binding: clang 14 does not let the lambdas below
    // capture one.
    const KindValues values = kindValues(small, large);
    [[maybe_unused]] const double K = values.K, J = values.J, h = values.h, m = values.m;
    [[maybe_unused]] const std::int32_t S = values.S, L = values.L;
    std::int32_t placedLarge = 0;
    std::int32_t placedSmall = 0;

    const auto fillSmall = [&](const PackingBox &region) {
        placedSmall += out.append(packCirclesStaggered(withCount(small, S - placedSmall), region, budget - out.sum));
    };
    const auto fillLarge = [&](const PackingBox &region) {
        placedLarge += out.append(packCirclesStaggered(withCount(large, L - placedLarge), region, budget - out.sum));
    };

    std::int64_t k = 0;
    for (double x = box.minX + J; x + K <= box.maxX; x += J + K, ++k) {
        if (!out.fits(m, budget) && !out.fits(h, budget)) {
            return;
        }
        if (placedLarge == L || x + J > box.maxX) {
            if (placedSmall < S && out.fits(h, budget)) {
                fillSmall({x - K, box.minY, box.maxX, box.maxY});
            }
            return;
        }
        if (placedSmall == S) {
            if (out.fits(m, budget)) {
                fillLarge({x - K, box.minY, box.maxX, box.maxY});
            }
            return;
        }
        bool largeTurn = k % 2 == 0;
        bool lastWasSmall = false;
        for (double y = box.minY + J; y + K <= box.maxY; y += J + K) {
            if (!out.fits(m, budget) && !out.fits(h, budget)) {
                return;
            }
            if (placedLarge == L) {
                if (placedSmall == S) {
                    return;
                }
                if (out.fits(h, budget)) {
                    fillSmall({x - K, y - K, x + K, box.maxY});
                }
                break;
            }
            if (y + J > box.maxY) {
                if (placedSmall < S && out.fits(h, budget)) {
                    if (lastWasSmall) {
                        y -= J - K;
                    }
                    out.place(x, y, small);
                    ++placedSmall;
                    lastWasSmall = true;
                }
                continue;
            }
            if (placedSmall == S) {
                if (out.fits(m, budget)) {
                    fillLarge({x - K, y - K, box.maxX, y + J});
                }
                break;
            }
            // A small circle may take a large one's turn when the budget has no room
            // for the large one; the other way round the large one would reach into
            // its neighbours, so the place stays empty.
            const bool useLarge = largeTurn && out.fits(m, budget);
            if (!useLarge && !out.fits(h, budget)) {
                largeTurn = !largeTurn;
                lastWasSmall = false;
                continue;
            }
            if (useLarge) {
                out.place(x, y, large);
                ++placedLarge;
            } else {
                out.place(x, y, small);
                ++placedSmall;
            }
            lastWasSmall = !useLarge;
            largeTurn = !useLarge;
        }
    }
}

} // namespace

std::vector<PackedCircle> packCirclesGrid(const CircleType &kind, const PackingBox &box, double budget)
{
    std::vector<PackedCircle> circles;
    const double r = kind.radius;
    if (!isUsableRadius(r)) {
        return circles;
    }
    double sum = 0;
    for (double x = box.minX + r; x + r <= box.maxX; x += 2 * r) {
        if (static_cast<std::int64_t>(circles.size()) >= kind.count || sum + kind.cost > budget) {
            break;
        }
        for (double y = box.minY + r; y + r <= box.maxY; y += 2 * r) {
            if (static_cast<std::int64_t>(circles.size()) >= kind.count) {
                break;
            }
            if (sum + kind.cost > budget) {
                return circles;
            }
            circles.push_back({x, y, r, kind.cost});
            sum += kind.cost;
        }
    }
    return circles;
}

std::vector<PackedCircle> packCirclesStaggered(const CircleType &kind, const PackingBox &box, double budget)
{
    const double r = kind.radius;
    if (!isUsableRadius(r)) {
        return {};
    }
    const double W = box.width();
    const double H = box.height();
    const double f = std::floor(W * 0.5 / r);
    const double square = std::floor(H * 0.5 / r) * f;
    double staggered = 0;
    if (H > twoStaggeredRows * r) {
        const double rows = std::floor((H - twoStaggeredRows * r) * inverseSqrt3 / r) + 2;
        staggered = (std::floor((W - r) * 0.5 / r) + f) * std::floor(rows / 2);
        if (std::fmod(rows, 2) != 0) {
            staggered += f;
        }
    }
    if (staggered <= square) {
        return packCirclesGrid(kind, box, budget);
    }

    std::vector<PackedCircle> circles;
    const double s = stripSpacing * r;
    const double strips = std::round(W / s);
    double left = box.minX;
    double right = box.minX + 2 * r;
    double bottom = box.minY;
    double sum = 0;
    for (double i = 0; static_cast<std::int64_t>(circles.size()) < kind.count && i < strips; ++i) {
        if (sum + kind.cost > budget) {
            break;
        }
        const double stripRight = std::min(right, box.maxX);
        const std::vector<PackedCircle> column =
            packCirclesGrid(withCount(kind, std::int64_t{kind.count} - static_cast<std::int64_t>(circles.size())),
                            {left, bottom, stripRight + stripSlack, box.maxY + stripSlack}, budget - sum);
        circles.insert(circles.end(), column.begin(), column.end());
        sum += static_cast<double>(column.size()) * kind.cost;
        if (std::abs(stripRight - box.maxX) < stripSlack) {
            break;
        }
        bottom = std::fmod(i, 2) == 0 ? box.minY + r : box.minY;
        left += s;
        right += s;
    }
    return circles;
}

std::vector<PackedCircle> packEqualCircles(const CircleType &kind, const PackingBox &box, double budget)
{
    if (box.minX > box.maxX || box.minY > box.maxY || kind.count <= 0) {
        return {};
    }
    const bool turned = box.height() > box.width();
    return restoreCircleFrame(turned, packCirclesStaggered(kind, turned ? box.transposed() : box, budget));
}

std::vector<PackedCircle> packTwoCircleSizes(const CircleType &a, const CircleType &b, const PackingBox &box,
                                             double budget)
{
    if (box.minX > box.maxX || box.minY > box.maxY || (a.count <= 0 && b.count <= 0)) {
        return {};
    }
    const bool aIsSmall = a.radius <= b.radius;
    const CircleType &small = aIsSmall ? a : b;
    const CircleType &large = aIsSmall ? b : a;
    if (!isUsableRadius(small.radius) || 2 * small.radius > box.width() || 2 * large.radius > box.height()) {
        return {};
    }
    if (large.count <= 0 || large.cost > budget) {
        return packEqualCircles(small, box, budget);
    }
    if (small.count <= 0 || small.cost > budget) {
        return packEqualCircles(large, box, budget);
    }
    if (std::abs(large.radius - small.radius) < sameKindTolerance && std::abs(large.cost - small.cost) < sameKindTolerance) {
        CircleType merged = withCount(large, std::int64_t{large.count} + small.count);
        merged.cost = std::max(large.cost, small.cost);
        return packEqualCircles(merged, box, budget);
    }
    const bool turned = box.width() < box.height();
    const PackingBox used = turned ? box.transposed() : box;
    Packing out;
    if (large.radius > gapGridRatio * small.radius) {
        packGridWithGaps(small, large, used, budget, out);
    } else {
        packCheckerboard(small, large, used, budget, out);
    }
    return restoreCircleFrame(turned, out.circles);
}

std::vector<PackedCircle> restoreCircleFrame(bool turned, const std::vector<PackedCircle> &circles)
{
    std::vector<PackedCircle> result = circles;
    if (turned) {
        for (PackedCircle &c : result) {
            std::swap(c.x, c.y);
        }
    }
    return result;
}

} // namespace vnnest
