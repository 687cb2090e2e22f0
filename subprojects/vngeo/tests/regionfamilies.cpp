/*
 * Builds the families of regions that tests feed to the region code, from plain blobs with holes
 * to rings with nearly degenerate sides. Outer rings are listed counter-clockwise; holes are
 * written the same way and turned round by one helper. The random families draw from the generator
 * the caller passes in, so a changed number or order of draws alters the shapes that come after
 * it. Sizes are given as a rough count, and where it does not divide evenly the remainder is
 * dropped.
 */
#include "regionfamilies.hpp"

#include "d2/regionunion.hpp"
#include "vngeo/d2/pathoffset.hpp"
#include "vngeo/d2/strokefont.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vngeotest {

namespace {

constexpr double pi = std::numbers::pi;

// The ring through the corners in reverse order: a hole's direction.
Polygon holeRing(std::vector<Point2d> corners)
{
    // Callers list the corners counter-clockwise. The vector is taken by value, so only the copy
    // is reversed.
    std::reverse(corners.begin(), corners.end());
    return Polygon(polyline(corners));
}

} // namespace

// Corners run counter-clockwise from the angle phase, and the first is not repeated at the end.
// Four corners of radius 1 about the origin with phase 0 give (1, 0), (0, 1), (-1, 0), (0, -1).
std::vector<Point2d> regularPolygon(Point2d centre, double radius, int corners, double phase)
{
    std::vector<Point2d> points;
    for (int k = 0; k < corners; ++k) {
        const double a = phase + 2 * pi * k / corners;
        points.emplace_back(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a));
    }
    return points;
}

std::vector<InnerOuterPolygon> blobsWithHoles(std::mt19937 &random, int n)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<InnerOuterPolygon> discs;
    // For n = 100 this gives 2 clusters of 50 discs; for n = 85 it gives 2 of 42, one disc short.
    const int clusters = std::max(1, n / 40);
    for (int c = 0; c < clusters; ++c) {
        // The side of the area grows with the root of the number of clusters, so their density
        // stays the same for any n.
        const double spread = 250 * std::sqrt(static_cast<double>(clusters));
        Point2d at(spread * unit(random), spread * unit(random));
        for (int k = 0; k < n / clusters; ++k) {
            // A step is shorter than 60 and a radius at least 30, so each disc overlaps the one
            // before it or all but touches it. That makes the union grow into connected blobs.
            const double step = 60 * unit(random);
            const double heading = 2 * pi * unit(random);
            at = Point2d(at.x() + step * std::cos(heading), at.y() + step * std::sin(heading));
            discs.push_back(region(polyline(regularPolygon(at, 30 + 50 * unit(random), 24, 2 * pi * unit(random)))));
        }
    }
    // The union may already enclose holes of its own, so the search below has to keep clear of
    // those too.
    std::vector<InnerOuterPolygon> blobs = vngeo::d2::uniteRegions(discs);
    std::vector<std::pair<Point2d, double>> placed;
    for (InnerOuterPolygon &blob : blobs) {
        const auto box = blob.outerPolygon.boundingBox();
        // Larger outlines get more tries: 100 segments give 4 * (4 + 1) = 20, and even the
        // smallest blob gets 4. A failed try is not repeated, so the number of holes varies.
        for (int tries = 0; tries < 4 * static_cast<int>(blob.outerPolygon.path.size() / 24 + 1); ++tries) {
            const Point2d p(box.lower.x() + (box.upper.x() - box.lower.x()) * unit(random),
                            box.lower.y() + (box.upper.y() - box.lower.y()) * unit(random));
            const double r = 3 + 5 * unit(random);
            // A hole must lie inside the outline and outside the other holes, with more than 1
            // left between them. The distance is needed besides the inside test, since a centre
            // may be inside while its circle sticks out.
            const bool clear = blob.outerPolygon.contains(p, 0) && blob.outerPolygon.distance(p, 1e-4) > r + 1 &&
                               std::all_of(blob.innerPolygons.begin(), blob.innerPolygons.end(),
                                           [&](const Polygon &h) { return !h.contains(p, 0) && h.distance(p, 1e-4) > r + 1; }) &&
                               std::all_of(placed.begin(), placed.end(), [&](const auto &q) {
                                   return std::hypot(q.first.x() - p.x(), q.first.y() - p.y()) > q.second + r + 1;
                               });
            if (clear) {
                placed.emplace_back(p, r);
                blob.innerPolygons.push_back(holeRing(regularPolygon(p, r, 12, 2 * pi * unit(random))));
            }
        }
    }
    return blobs;
}

// A disc of radius 500 with n needles reaching to 600. The value n must be at least 1, and half
// the base must stay below the spacing of the rim points, or the corners run out of order. For n =
// 64 that spacing is 2 pi / 256 of a turn's angle, so base has to be less than about 24.5.
InnerOuterPolygon needleDisc(int n, double base, double phase)
{
    std::vector<Point2d> corners;
    // The rim is filled up to about 256 steps: n = 64 gives 4 steps and so 3 extra points between
    // needles. From n = 129 on there are none.
    const int between = std::max(1, 256 / n);
    for (int k = 0; k < n; ++k) {
        const double a = phase + 2 * pi * k / n;
        const double half = base / 2 / 500;
        corners.emplace_back(500 * std::cos(a - half), 500 * std::sin(a - half));
        corners.emplace_back(600 * std::cos(a), 600 * std::sin(a));
        corners.emplace_back(500 * std::cos(a + half), 500 * std::sin(a + half));
        for (int j = 1; j < between; ++j) {
            const double b = a + 2 * pi * j / (n * between);
            corners.emplace_back(500 * std::cos(b), 500 * std::sin(b));
        }
    }
    return region(polyline(corners));
}

std::vector<InnerOuterPolygon> footprints(std::mt19937 &random, int houses, Point2d corner)
{
    std::uniform_int_distribution<int> halves(8, 24);  // widths 4 to 12
    std::uniform_int_distribution<int> depths(16, 32); // depths 8 to 16
    std::uniform_real_distribution<double> unit(0, 1);
    // About twice as many houses in a row as there are rows: 50 houses make 5 rows of 10.
    const int perRow = std::max(2, static_cast<int>(std::lround(std::sqrt(houses * 2.0))));
    std::vector<InnerOuterPolygon> result;
    double x = corner.x();
    for (int k = 0; k < houses; ++k) {
        const int row = k / perRow;
        const int column = k % perRow;
        if (column == 0) {
            x = corner.x();
        }
        // A house is at most 16 deep and its wing at most 12, so rows 40 apart never meet.
        const double y = corner.y() + 40.0 * row;
        const double width = 0.5 * halves(random);
        const double depth = 0.5 * depths(random);
        double left = x;
        double right = x + width;
        // A side wall drawn 1e-9 off the neighbour's: overlapping it or leaving a slit.
        if (column > 0 && unit(random) < 0.15) {
            left += unit(random) < 0.5 ? 1e-9 : -1e-9;
        }
        result.push_back(region(rectangle(left, y, right, y + depth)));
        if (unit(random) < 0.3) {
            // A wing behind that shares a stretch of the back wall.
            const double from = left + 0.5 * std::floor(unit(random) * 2 * (width - 2));
            // Example: for width 8 a draw of 0.6 puts the start at 0.5 * floor(7.2) = 3.5 from the
            // left, and a draw of 10 makes the wing 2.5 wide. The minimum keeps it from reaching
            // past the house.
            const double to = std::min(right, from + 0.5 * halves(random) / 2);
            if (to - from >= 1) {
                // The wing starts at y + depth, computed just as for the house, so the two walls
                // lie on exactly the same line.
                result.push_back(region(rectangle(from, y + depth, to, y + depth + 0.5 * halves(random))));
            }
        }
        // Taken from the right wall, which the shift of 1e-9 leaves alone, so the shifts do not
        // add up along the row.
        x = right;
    }
    return result;
}

InnerOuterPolygon touchingHolesPlate(std::mt19937 &random, int holes, Point2d corner)
{
    std::uniform_real_distribution<double> unit(0, 1);
    // For 50 holes this gives 4 rows of 12, so 48 are made. Even a count of 0 gives one row with
    // one hole.
    const int rows = std::max(1, static_cast<int>(std::lround(std::sqrt(holes / 3.0))));
    const int perRow = std::max(1, holes / rows);
    std::vector<Polygon> rings;
    double y = corner.y() + 3;
    double right = corner.x() + 10;
    for (int r = 0; r < rows; ++r) {
        const double s = 2 + 4 * unit(random);
        const bool diamonds = unit(random) < 0.6;
        const bool touchesSide = unit(random) < 0.4;
        y += s + 2;
        // The touch points first, so that neighbours share them exactly.
        std::vector<double> t;
        // When the row touches the side, its first hole has a corner exactly on the plate's outer
        // contour; otherwise it starts 2 to 5 further in.
        const double x0 = touchesSide ? corner.x() : corner.x() + 2 + 3 * unit(random);
        for (int k = 0; k <= perRow; ++k) {
            t.push_back(x0 + 2 * s * k);
        }
        for (int k = 0; k < perRow; ++k) {
            const double mid = (t[k] + t[k + 1]) / 2;
            if (diamonds) {
                rings.push_back(holeRing({Point2d(t[k], y), Point2d(mid, y - s), Point2d(t[k + 1], y), Point2d(mid, y + s)}));
            } else {
                rings.push_back(holeRing({Point2d(t[k], y), Point2d(t[k + 1], y), Point2d(mid, y + s)}));
            }
        }
        right = std::max(right, t.back() + 3);
        y += s;
    }
    // Built last, because the width and height follow from the rows. The margin of 3 keeps the
    // right and top sides clear of the holes.
    InnerOuterPolygon plate = region(rectangle(corner.x(), corner.y(), right, y + 3));
    plate.innerPolygons.assign(rings.begin(), rings.end());
    return plate;
}

InnerOuterPolygon degenerateRing(std::mt19937 &random, int n)
{
    std::uniform_real_distribution<double> unit(0, 1);
    // Spreads the draws evenly over the powers of ten; a plain uniform draw would hardly ever give
    // the small sizes. Between 1e-7 and 1e-4 a draw of 0.5 gives about 3.2e-6.
    const auto logUniform = [&](double low, double high) { return low * std::pow(high / low, unit(random)); };
    // A mild star, so that the spikes and notches stay clear of the neighbouring sides.
    const Path star = simpleRandomStar(random, Point2d(0, 0), 90, 100, std::max(6, n / 4), false);
    std::vector<Point2d> corners;
    for (const Segment &side : star) {
        const Point2d a = side.from, b = side.to;
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double length = std::hypot(dx, dy);
        const Point2d u(dx / length, dy / length);
        const Point2d outwards(u.y(), -u.x()); // the right side of a counter-clockwise ring
        const auto along = [&](double t) { return Point2d(a.x() + t * dx, a.y() + t * dy); };
        corners.push_back(a);
        // Of the sides, about 25% get collinear points, 20% a tiny side, 25% a spike or notch, and
        // the remaining 30% stay plain.
        const double kind = unit(random);
        if (kind < 0.25) {
            // Collinear pieces.
            std::vector<double> ts;
            const int pieces = 1 + static_cast<int>(unit(random) * 4);
            for (int k = 0; k < pieces; ++k) {
                ts.push_back(unit(random));
            }
            // The points must follow the direction of the side; unsorted, the ring would double
            // back on itself.
            std::sort(ts.begin(), ts.end());
            for (const double t : ts) {
                corners.push_back(along(t));
            }
        } else if (kind < 0.45) {
            // A side of 1e-9 to 1e-6 right after the corner.
            const double e = logUniform(1e-9, 1e-6);
            corners.emplace_back(a.x() + e * u.x(), a.y() + e * u.y());
        } else if (kind < 0.7) {
            // A spike outwards or a notch inwards at the middle, 1e-7 to 1e-4 wide.
            const double w = logUniform(1e-7, 1e-4);
            // The sign picks a spike (positive, outwards) or a notch. A side of length 15 gives a
            // height between 0.45 and 1.5, and longer sides never give more than 2.
            const double h = (unit(random) < 0.5 ? 1 : -1) * std::min(2.0, 0.1 * length) * (0.3 + 0.7 * unit(random));
            const Point2d m = along(0.5);
            corners.emplace_back(m.x() - w / 2 * u.x(), m.y() - w / 2 * u.y());
            corners.emplace_back(m.x() + h * outwards.x(), m.y() + h * outwards.y());
            corners.emplace_back(m.x() + w / 2 * u.x(), m.y() + w / 2 * u.y());
        }
    }
    InnerOuterPolygon ring = region(polyline(corners));
    // A sliver hole about the centre.
    const double w = logUniform(1e-7, 1e-4);
    // A triangle 10 long and 2w across at its right end, running to a point at (-5, 0).
    ring.innerPolygons.push_back(holeRing({Point2d(-5, 0), Point2d(5, -w), Point2d(5, w)}));
    return ring;
}

std::vector<InnerOuterPolygon> textStrokes(std::mt19937 &random, int letters, double height, double halfWidth,
                                           Point2d corner)
{
    static constexpr char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The bounds are inclusive and sizeof counts the terminating zero: 37 - 2 = 35 is the index of
    // the last letter.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof alphabet) - 2);
    std::string text;
    for (int k = 0; k < letters; ++k) {
        text += alphabet[pick(random)];
    }
    const Path strokes = vngeo::d2::translated(vngeo::d2::textToPaths(text, height), corner.x(), corner.y());
    std::vector<InnerOuterPolygon> pieces;
    // The returned buffers live until the loop ends, so each can be moved out. They are kept as
    // separate regions without holes and are not united here.
    for (Polygon &buffer : vngeo::d2::segmentBuffers(strokes, halfWidth)) {
        pieces.push_back({std::move(buffer), {}});
    }
    return pieces;
}

} // namespace vngeotest
