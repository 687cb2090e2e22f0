/*
 * Builds test shapes as closed contours of lines and arcs, writes them out as text lines and reads
 * numbers back from answer lines. Generators mostly work out a list of corners and hand it to
 * polyline or withRandomArcs, which close it to a contour; region then joins an outline and its
 * holes into one polygon. Functions that take a std::mt19937 advance the caller's generator, so a
 * draw added, dropped or moved changes the later shapes of the same seed, while holedSheet and
 * vertexTouchingPair seed a generator of their own from their count. Letters pass from a table of
 * curves through glyphCorners and orientedPolyline.
 */
#include "shapefixtures.hpp"

#include "vngeo/d2/path.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace vngeotest {

namespace {

constexpr double pi = std::numbers::pi;

// n corners at the angles 2 pi (i + 0.5 + jitter) / n with radii uniform between the two.
std::vector<Point2d> randomStarCorners(std::mt19937 &random, Point2d center, double minRadius, double maxRadius,
                                       int n)
{
    std::uniform_real_distribution<double> radius(minRadius, maxRadius);
    // The jitter stays below half a slot, so the angles keep rising and the corners run
    // counter-clockwise: corner 0 lies at most at 0.8 slots and corner 1 at least at 1.2.
    // Neighbours are thus 0.4 to 1.6 slots apart, which for n = 6 is 24 to 96 degrees.
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<Point2d> corners;
    for (int i = 0; i < n; ++i) {
        // The jitter is drawn before the radius, in statements of their own, which fixes the order
        // of the draws and with it the corners a seed gives.
        const double a = 2 * pi * (i + 0.5 + jitter(random)) / n;
        const double r = radius(random);
        corners.emplace_back(center.x() + r * std::cos(a), center.y() + r * std::sin(a));
    }
    return corners;
}

} // namespace

Path polyline(const std::vector<Point2d> &corners)
{
    Path path;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // The remainder leads the last corner back to the first. An empty list gives an empty
        // path, since the loop body with its division by the size is not entered.
        path.emplace_back(corners[i], corners[(i + 1) % corners.size()]);
    }
    return path;
}

Segment turningArc(Point2d at, double heading, double radius, double sweep, bool left)
{
    // The centre lies one radius from `at`, square to the heading, which makes the heading the
    // tangent there. From (0, 0) with heading 0, radius 2 and a sweep of pi / 2 to the left, the
    // normal is (0, 1), the centre (0, 2), the start angle -pi / 2 and the end angle 0, so the arc
    // ends at (2, 2). To the right it ends at (2, -2).
    const Point2d normal = left ? Point2d(-std::sin(heading), std::cos(heading)) : Point2d(std::sin(heading), -std::cos(heading));
    const Point2d center(at.x() + radius * normal.x(), at.y() + radius * normal.y());
    const double start = std::atan2(at.y() - center.y(), at.x() - center.x());
    const double end = start + (left ? sweep : -sweep);
    const Point2d to(center.x() + radius * std::cos(end), center.y() + radius * std::sin(end));
    return Segment(at, to, center, left ? ccw : cw);
}

Path square(double x, double y, double side)
{
    return polyline({Point2d(x, y), Point2d(x + side, y), Point2d(x + side, y + side), Point2d(x, y + side)});
}

Path rectangle(double x0, double y0, double x1, double y1)
{
    return polyline({Point2d(x0, y0), Point2d(x1, y0), Point2d(x1, y1), Point2d(x0, y1)});
}

Path roundedRectangle(double x0, double y0, double x1, double y1, double r)
{
    // Lines and arcs alternate, counter-clockwise from the lower side, and each arc's centre lies
    // r inside both sides it joins. 2 r must be less than the width and the height, or the
    // straight pieces shrink to nothing or run backwards.
    return {Segment(Point2d(x0 + r, y0), Point2d(x1 - r, y0)),
            Segment(Point2d(x1 - r, y0), Point2d(x1, y0 + r), Point2d(x1 - r, y0 + r), ccw),
            Segment(Point2d(x1, y0 + r), Point2d(x1, y1 - r)),
            Segment(Point2d(x1, y1 - r), Point2d(x1 - r, y1), Point2d(x1 - r, y1 - r), ccw),
            Segment(Point2d(x1 - r, y1), Point2d(x0 + r, y1)),
            Segment(Point2d(x0 + r, y1), Point2d(x0, y1 - r), Point2d(x0 + r, y1 - r), ccw),
            Segment(Point2d(x0, y1 - r), Point2d(x0, y0 + r)),
            Segment(Point2d(x0, y0 + r), Point2d(x0 + r, y0), Point2d(x0 + r, y0 + r), ccw)};
}

Path circle(Point2d center, double radius, Segment::Type type)
{
    const Point2d start(center.x() + radius, center.y());
    // Equal ends with an arc type stand for the whole turn, not for an arc of length zero; the
    // type alone tells its direction.
    return {Segment(start, start, center, type)};
}

Path randomStar(std::mt19937 &random, Point2d center, double minRadius, double maxRadius, int n, bool withArcs)
{
    const std::vector<Point2d> corners = randomStarCorners(random, center, minRadius, maxRadius, n);
    // The corners are all drawn before the first arc, so for the same generator state both forms
    // start from the same corners.
    return withArcs ? withRandomArcs(random, corners) : polyline(corners);
}

Path simpleRandomStar(std::mt19937 &random, Point2d center, double minRadius, double maxRadius, int n,
                      bool withArcs)
{
    std::uniform_real_distribution<double> unit(0, 1);
    // A rejected contour is thrown away whole, corners and arcs, and the next round goes on with
    // the generator where it stands. How many draws a call uses therefore depends on the
    // rejections, and the loop ends only with a simple contour.
    for (;;) {
        Path path = polyline(randomStarCorners(random, center, minRadius, maxRadius, n));
        if (withArcs) {
            for (Segment &s : path) {
                if (unit(random) < 0.4) {
                    // The centre two chord lengths inside: a shallow outward bulge.
                    const double dx = s.to.x() - s.from.x();
                    const double dy = s.to.y() - s.from.y();
                    // (-dy, dx) is the side turned to the left, which is inwards on a
                    // counter-clockwise star. For the side from (0, 0) to (1, 0) the centre is
                    // (0.5, 2) and the radius about 2.06, so the arc passes about 0.06 below the
                    // side, outside the star.
                    const Point2d c((s.from.x() + s.to.x()) / 2 - 2 * dy, (s.from.y() + s.to.y()) / 2 + 2 * dx);
                    s = Segment(s.from, s.to, c, ccw);
                }
            }
        }
        // Straight stars are tested as well as those with arcs. A bulge can meet a neighbouring
        // side, so the test has to come after the arcs are in place.
        if (vngeo::d2::isSimple(path)) {
            return path;
        }
    }
}

Path equiangularStar(std::mt19937 &random, Point2d center, double r, int n)
{
    std::uniform_real_distribution<double> radius(0.8 * r, r);
    std::vector<Point2d> corners;
    corners.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        // Without jitter, two stars of the same centre and n have their corners on the same rays.
        // Between two neighbouring rays each has one side, and these cross where the order of the
        // two radii changes from one ray to the next.
        const double a = 2 * pi * k / n;
        const double rk = radius(random);
        corners.emplace_back(center.x() + rk * std::cos(a), center.y() + rk * std::sin(a));
    }
    return polyline(corners);
}

Path wavyDisc(Point2d center, int n, double phase)
{
    std::vector<Point2d> corners;
    corners.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double a = 2 * pi * k / n;
        // Seven waves run round the disc, with radii from 840 to 960. No random number is used, so
        // the phase alone tells two discs of the same centre and n apart: with phases 0 and pi the
        // waves are opposite and change order at 14 angles.
        const double r = 900 + 60 * std::sin(7 * a + phase);
        corners.emplace_back(center.x() + r * std::cos(a), center.y() + r * std::sin(a));
    }
    return polyline(corners);
}

Path radialWalk(std::mt19937 &random, Point2d center, int n)
{
    std::uniform_real_distribution<double> step(-10, 10);
    std::vector<Point2d> corners;
    corners.reserve(static_cast<std::size_t>(n));
    // The first corner is placed before any step is taken, so it lies at exactly 900. The closing
    // side joins the last radius to this one and may jump by much more than the 10 of a single
    // step.
    double r = 900;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * pi * k / n;
        corners.emplace_back(center.x() + r * std::cos(a), center.y() + r * std::sin(a));
        // The clamp keeps the radius positive however long the walk is, so each corner stays on
        // its own ray and the angles keep their order.
        r = std::clamp(r + step(random), 700.0, 1100.0);
    }
    return polyline(corners);
}

InnerOuterPolygon holedSheet(int holes, Point2d corner)
{
    std::mt19937 random(static_cast<std::mt19937::result_type>(holes));
    std::uniform_real_distribution<double> jitter(-3, 3);
    // The sheet is twice as wide as high, so about twice as many columns as rows keep the cells
    // near square: 50 holes give 5 rows and 10 columns of 300 x 300. The columns are rounded up so
    // that the grid has room for all holes. With no holes there is 1 row and 0 columns, and the
    // loop that divides by the columns is not entered.
    const int rows = std::max(1, static_cast<int>(std::lround(std::sqrt(holes / 2.0))));
    const int columns = (holes + rows - 1) / rows;
    std::vector<Path> inner;
    for (int h = 0; h < holes; ++h) {
        // Holes fill the grid row by row, each near the middle of its cell. With a radius of 20
        // and a jitter of up to 3 either way, cells must be more than 46 wide and high to keep
        // holes apart from each other and from the sheet's edge.
        const double x = corner.x() + 3000.0 * (h % columns + 0.5) / columns + jitter(random);
        const double y = corner.y() + 1500.0 * (h / columns + 0.5) / rows + jitter(random);
        std::vector<Point2d> corners;
        for (int k = 0; k < 64; ++k) {
            const double a = 2 * pi * k / 64;
            corners.emplace_back(x + 20 * std::cos(a), y + 20 * std::sin(a));
        }
        inner.push_back(polyline(corners));
    }
    return region(rectangle(corner.x(), corner.y(), corner.x() + 3000, corner.y() + 1500), inner);
}

std::pair<InnerOuterPolygon, InnerOuterPolygon> edgeSharingPair(int n)
{
    // The first runs along y = 5 from x = 10 back to 0 through n corners in (3, 10); the
    // second from x = 3 to 10 through n - 1 corners between those.
    std::vector<Point2d> first{Point2d(0, 0), Point2d(10, 0), Point2d(10, 5)};
    for (int k = n; k >= 1; --k) {
        first.emplace_back(3 + 7.0 * k / (n + 1), 5);
    }
    first.emplace_back(0, 5);
    std::vector<Point2d> second{Point2d(3, 5)};
    for (int k = 1; k < n; ++k) {
        second.emplace_back(3 + 7.0 * (k + 0.5) / (n + 1), 5);
    }
    second.insert(second.end(), {Point2d(10, 5), Point2d(13, 5), Point2d(13, 9), Point2d(3, 9)});
    return {region(polyline(first)), region(polyline(second))};
}

std::pair<InnerOuterPolygon, InnerOuterPolygon> vertexTouchingPair(int n)
{
    std::mt19937 random(static_cast<std::mt19937::result_type>(n));
    const auto star = [&](Point2d center, double turn) {
        std::uniform_real_distribution<double> radius(800, 1000);
        // The shared corner is written as a literal and the loop starts at 1. Computed for the
        // second star, its y would come from sin(pi), which is not quite 0 in doubles, and the
        // stars would miss each other by a rounding error.
        std::vector<Point2d> corners{Point2d(1000, 0)};
        for (int k = 1; k < n; ++k) {
            const double a = turn + 2 * pi * k / n;
            const double r = radius(random);
            corners.emplace_back(center.x() + r * std::cos(a), center.y() + r * std::sin(a));
        }
        return region(polyline(corners));
    };
    // The braces evaluate the stars from left to right and both use the one generator, so the
    // second has other radii than the first. Turned by pi, its first corner points back at the
    // first star.
    return {star(Point2d(0, 0), 0), star(Point2d(2000, 0), pi)};
}

std::vector<InnerOuterPolygon> jitteredSquares(std::mt19937 &random, int m)
{
    std::uniform_real_distribution<double> shift(-0.1, 0.1);
    // A quarter turn covers all positions of a square, as it looks the same after 90 degrees.
    std::uniform_real_distribution<double> angle(0, pi / 2);
    std::vector<InnerOuterPolygon> squares;
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            const double cx = i + shift(random);
            const double cy = j + shift(random);
            const double a = angle(random);
            std::vector<Point2d> corners;
            for (int k = 0; k < 4; ++k) {
                const double t = a + (0.25 + 0.5 * k) * pi;
                // 0.6 sqrt(2) is half the diagonal of a square of side 1.2. With the angle 0 the
                // corners lie at 45, 135, 225 and 315 degrees, that is at (cx ± 0.6, cy ± 0.6).
                corners.emplace_back(cx + 0.6 * std::sqrt(2.0) * std::cos(t), cy + 0.6 * std::sqrt(2.0) * std::sin(t));
            }
            squares.push_back(region(polyline(corners)));
        }
    }
    return squares;
}

InnerOuterPolygon notchedPart(int notches, Point2d corner)
{
    const double width = 4.0 * (notches + 1);
    std::vector<Point2d> corners{Point2d(0, 0)};
    // The lower side is walked to the right and the upper one back to the left, which keeps the
    // outline counter-clockwise, so the second loop counts down. One notch gives a part 8 wide,
    // cut from below at x = 4 to 4.01 up to y = 2 and from above at 5 to 5.01 down to y = 18.
    // Without notches a 4 x 20 rectangle is left.
    for (int k = 1; k <= notches; ++k) {
        const double x = 4.0 * k;
        corners.insert(corners.end(), {Point2d(x, 0), Point2d(x, 2), Point2d(x + 0.01, 2), Point2d(x + 0.01, 0)});
    }
    corners.insert(corners.end(), {Point2d(width, 0), Point2d(width, 20)});
    for (int k = notches; k >= 1; --k) {
        const double x = 4.0 * k + 1;
        corners.insert(corners.end(), {Point2d(x + 0.01, 20), Point2d(x + 0.01, 18), Point2d(x, 18), Point2d(x, 20)});
    }
    corners.emplace_back(0, 20);
    for (Point2d &c : corners) {
        c = Point2d(c.x() + corner.x(), c.y() + corner.y());
    }
    return region(polyline(corners));
}

InnerOuterPolygon touchingHolesPlate(int columns, int rows, Point2d corner)
{
    const double width = 10.0 * columns + 15;
    const double height = 15.0 * (rows + 1);
    const auto at = [&](double x, double y) { return Point2d(corner.x() + x, corner.y() + y); };
    std::vector<Path> holes;
    // The left side runs down through the rows' touching corners, a corner of its own at
    // every other row's.
    std::vector<Point2d> outline{at(0, 0), at(width, 0), at(width, height), at(0, height)};
    // Rows are taken from the top because the outline has just reached the upper left corner and
    // goes down from there. With 2 rows the height is 45 and row 2 adds the corner (0, 30); row 1
    // then touches at (0, 15), the middle of the side from there to (0, 0).
    for (int j = rows; j >= 1; --j) {
        const double y = 15.0 * j;
        if (j % 2 == 0) {
            outline.push_back(at(0, y));
        }
        for (int i = 0; i < columns; ++i) {
            const double x = 10.0 * i + 5;
            // The holes run clockwise from their left corner. Neighbours form their common corner
            // from the same sum, such as x = 10 for the first two, so the points are equal and not
            // merely close.
            holes.push_back(polyline({at(x - 5, y), at(x, y + 5), at(x + 5, y), at(x, y - 5)}));
        }
    }
    return region(polyline(outline), holes);
}

namespace {

// A glyph's contour: a start point, then lines and cubic Bezier curves to their end points;
// the last one returns to the start or is closed by a line.
struct GlyphStep
{
    // For a line c1 and c2 stay unused. A step does not hold its start, which is the `to` of the
    // step before it or the contour's start.
    bool curve = false;
    Point2d c1, c2, to;
};

struct GlyphContour
{
    Point2d start;
    std::vector<GlyphStep> steps;
};

GlyphStep lineTo(double x, double y)
{
    return {false, {}, {}, Point2d(x, y)};
}

GlyphStep curveTo(double x1, double y1, double x2, double y2, double x, double y)
{
    return {true, Point2d(x1, y1), Point2d(x2, y2), Point2d(x, y)};
}

// The ellipse about (cx, cy) as four cubic quarters, counter-clockwise from its right point.
GlyphContour ellipse(double cx, double cy, double rx, double ry)
{
    // This factor puts the middle of each quarter on the ellipse: on the unit circle both
    // coordinates are (4 + 3 k) / 8 = 0.7071 there, the cosine of 45 degrees.
    const double k = 0.5522847498;
    return {Point2d(cx + rx, cy),
            {curveTo(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry),
             curveTo(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy),
             curveTo(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry),
             curveTo(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy)}};
}

// The radius of the rounded feet of some letters' stems: a curve 0.008 long, whose pieces
// are shorter than the kit's tolerance twice over from 40 pieces a curve on.
constexpr double footRadius = 0.005;

// The quarter circle from (x0, y0) to (x1, y1) that leaves the first along x and reaches
// the second along y (or, not leavingAlongX, the other way round): a rounded corner.
GlyphStep quarterRound(double x0, double y0, double x1, double y1, bool leavingAlongX)
{
    const double k = 0.5522847498;
    // The differences keep their signs, so one formula serves for rising and falling corners. The
    // right foot of the A goes from (4.7, 0.005) to (4.705, 0): dy is negative, and the curve
    // first leads down, then to the right.
    const double dx = x1 - x0, dy = y1 - y0;
    return leavingAlongX ? curveTo(x0 + k * dx, y0, x1, y1 - k * dy, x1, y1)
                         : curveTo(x0, y0 + k * dy, x1 - k * dx, y1, x1, y1);
}

// The letters' contours in a box 6 wide and 10 high, the outline first.
const std::vector<std::vector<GlyphContour>> &glyphs()
{
    // Built at the first call and kept, so references into the table stay valid. In each letter
    // the first contour has to be the outline, as glyphLine takes the rest for holes. The
    // direction in which a contour is written does not matter, because orientedPolyline sets it.
    static const std::vector<std::vector<GlyphContour>> all = {
        // O
        {ellipse(3, 5, 3, 5), ellipse(3, 5, 1.8, 3.7)},
        // D
        {{Point2d(0, 0), {lineTo(2.5, 0), curveTo(4.8, 0, 6, 2, 6, 5), curveTo(6, 8, 4.8, 10, 2.5, 10), lineTo(0, 10)}},
         {Point2d(1.2, 1.2),
          {lineTo(2.5, 1.2), curveTo(4, 1.2, 4.8, 2.6, 4.8, 5), curveTo(4.8, 7.4, 4, 8.8, 2.5, 8.8), lineTo(1.2, 8.8)}}},
        // P: the stem's foot rounded on the right.
        {{Point2d(0, 0),
          {lineTo(1.2 - footRadius, 0), quarterRound(1.2 - footRadius, 0, 1.2, footRadius, true), lineTo(1.2, 4), lineTo(3, 4), curveTo(4.6, 4, 5.5, 5.3, 5.5, 7),
           curveTo(5.5, 8.7, 4.6, 10, 3, 10), lineTo(0, 10)}},
         {Point2d(1.2, 5.1),
          {lineTo(3, 5.1), curveTo(3.8, 5.1, 4.3, 5.9, 4.3, 7), curveTo(4.3, 8.1, 3.8, 8.9, 3, 8.9), lineTo(1.2, 8.9)}}},
        // A: the feet rounded on the inside.
        {{Point2d(0, 0),
          {lineTo(1.3 - footRadius, 0), quarterRound(1.3 - footRadius, 0, 1.3, footRadius, true), lineTo(1.9, 2.5),
           lineTo(4.1, 2.5), lineTo(4.7, footRadius), quarterRound(4.7, footRadius, 4.7 + footRadius, 0, false), lineTo(6, 0),
           lineTo(3.6, 10), lineTo(2.4, 10)}},
         {Point2d(2.2, 3.6), {lineTo(3.8, 3.6), lineTo(3, 7.2)}}},
        // B
        {{Point2d(0, 0),
          {lineTo(3, 0), curveTo(4.9, 0, 5.8, 1.2, 5.8, 2.6), curveTo(5.8, 3.9, 4.9, 4.9, 3.8, 5.2),
           curveTo(4.8, 5.6, 5.4, 6.5, 5.4, 7.6), curveTo(5.4, 9, 4.4, 10, 3, 10), lineTo(0, 10)}},
         {Point2d(1.2, 1.1),
          {lineTo(2.9, 1.1), curveTo(3.9, 1.1, 4.5, 1.7, 4.5, 2.7), curveTo(4.5, 3.7, 3.9, 4.4, 2.9, 4.4), lineTo(1.2, 4.4)}},
         {Point2d(1.2, 5.6),
          {lineTo(2.8, 5.6), curveTo(3.7, 5.6, 4.2, 6.3, 4.2, 7.3), curveTo(4.2, 8.3, 3.7, 8.9, 2.8, 8.9), lineTo(1.2, 8.9)}}},
        // 8
        {{Point2d(3, 0),
          {curveTo(4.8, 0, 6, 1.1, 6, 2.6), curveTo(6, 3.9, 5.2, 4.8, 4.2, 5.2), curveTo(5.1, 5.6, 5.6, 6.5, 5.6, 7.5),
           curveTo(5.6, 9, 4.5, 10, 3, 10), curveTo(1.5, 10, 0.4, 9, 0.4, 7.5), curveTo(0.4, 6.5, 0.9, 5.6, 1.8, 5.2),
           curveTo(0.8, 4.8, 0, 3.9, 0, 2.6), curveTo(0, 1.1, 1.2, 0, 3, 0)}},
         ellipse(3, 2.6, 1.7, 1.5), ellipse(3, 7.5, 1.4, 1.3)},
        // R: the stem's foot rounded on the right.
        {{Point2d(0, 0),
          {lineTo(1.2 - footRadius, 0), quarterRound(1.2 - footRadius, 0, 1.2, footRadius, true), lineTo(1.2, 4),
           lineTo(2.6, 4), lineTo(4.6, 0), lineTo(6, 0), lineTo(3.9, 4.2), curveTo(5, 4.6, 5.6, 5.7, 5.6, 7.1), curveTo(5.6, 8.8, 4.6, 10, 3, 10), lineTo(0, 10)}},
         {Point2d(1.2, 5.1),
          {lineTo(3, 5.1), curveTo(3.8, 5.1, 4.4, 5.9, 4.4, 7), curveTo(4.4, 8.1, 3.8, 8.9, 3, 8.9), lineTo(1.2, 8.9)}}},
    };
    return all;
}

// The contour's corners with each curve cut into `pieces` lines, moved by `shift`.
std::vector<Point2d> glyphCorners(const GlyphContour &contour, int pieces, Point2d shift)
{
    std::vector<Point2d> corners;
    const auto put = [&](Point2d p) { corners.emplace_back(p.x() + shift.x(), p.y() + shift.y()); };
    Point2d p = contour.start;
    put(p);
    for (std::size_t i = 0; i < contour.steps.size(); ++i) {
        const GlyphStep &s = contour.steps[i];
        // Only the points inside a curve are put here; its start is already there and its end
        // follows below. A curve thus becomes `pieces` lines, and with 1 piece just its chord.
        for (int k = 1; s.curve && k < pieces; ++k) {
            const double t = static_cast<double>(k) / pieces;
            const double u = 1 - t;
            // The four weights sum to 1; halfway along they are 1/8, 3/8, 3/8 and 1/8.
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            put(Point2d(a * p.x() + b * s.c1.x() + c * s.c2.x() + d * s.to.x(),
                        a * p.y() + b * s.c1.y() + c * s.c2.y() + d * s.to.y()));
        }
        // p is the start of the curve in the sums above, so it may move on only once the curve's
        // points are done.
        p = s.to;
        // A last step that returns to the start is not put again, since polyline closes the
        // contour and would add a side of length zero. An ellipse in 8 pieces a quarter gives 1 +
        // 4 * 7 + 3 = 32 corners.
        if (i + 1 < contour.steps.size() || !(p == contour.start)) {
            put(p);
        }
    }
    return corners;
}

// The corners as a contour of the orientation asked for.
Path orientedPolyline(std::vector<Point2d> corners, bool counterClockwise)
{
    // A positive signed area means counter-clockwise. Turning the list round keeps the same
    // corners but makes the last one the first.
    if ((Polygon(polyline(corners)).signedArea() > 0) != counterClockwise) {
        std::reverse(corners.begin(), corners.end());
    }
    return polyline(corners);
}

} // namespace

std::vector<InnerOuterPolygon> glyphLine(int letters, int pieces, Point2d corner)
{
    std::vector<InnerOuterPolygon> line;
    for (int k = 0; k < letters; ++k) {
        // The letters repeat after the seventh: k = 8 is a D again, at 56 to the right of
        // `corner`. The boxes are 6 wide, so a step of 7 leaves a gap of 1.
        const auto &glyph = glyphs()[static_cast<std::size_t>(k) % glyphs().size()];
        const Point2d at(corner.x() + 7.0 * k, corner.y());
        std::vector<Path> holes;
        for (std::size_t h = 1; h < glyph.size(); ++h) {
            holes.push_back(orientedPolyline(glyphCorners(glyph[h], pieces, at), false));
        }
        line.push_back(region(orientedPolyline(glyphCorners(glyph.front(), pieces, at), true), holes));
    }
    return line;
}

Path withRandomArcs(std::mt19937 &random, const std::vector<Point2d> &corners)
{
    std::uniform_real_distribution<double> unit(0, 1);
    Path path;
    const std::size_t n = corners.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2d a = corners[i];
        const Point2d b = corners[(i + 1) % n];
        // A side takes one draw if it stays straight and three if it becomes an arc, so the choice
        // for one side shifts the numbers the later ones get.
        if (unit(random) < 0.4) {
            // A shallow arc: its centre 1.5 to 3 chord lengths away on one side. With the
            // centre on the left it bulges to the right (counter-clockwise), and back.
            const double mx = (a.x() + b.x()) / 2;
            const double my = (a.y() + b.y()) / 2;
            const double dx = b.x() - a.x();
            const double dy = b.y() - a.y();
            const double l = std::hypot(dx, dy);
            const double offset = l * (1.5 + 1.5 * unit(random));
            const bool left = unit(random) < 0.5;
            const double side = left ? 1 : -1;
            // (-dy, dx) / l is the unit normal to the left. For the side from (0, 0) to (2, 0) the
            // offset is 3 to 6 and the centre (1, 3) to (1, 6), or the same below; at 3 the arc
            // leaves the chord by about 0.16. Neighbouring corners must differ, as a length of 0
            // gives a centre that is not a number.
            const Point2d c(mx - side * dy / l * offset, my + side * dx / l * offset);
            path.emplace_back(a, b, c, left ? ccw : cw);
        } else {
            path.emplace_back(a, b);
        }
    }
    return path;
}

InnerOuterPolygon shiftedRegion(const InnerOuterPolygon &r, double dx, double dy)
{
    const auto shift = [&](const Polygon &p) {
        Path path = p.path;
        for (Segment &s : path) {
            // Ends that coincide before the move get the same sums and coincide after it, so the
            // contour stays closed.
            const Point2d from(s.from.x() + dx, s.from.y() + dy), to(s.to.x() + dx, s.to.y() + dy);
            // A line needs new ends only, as its length does not change with the move.
            if (s.type == Segment::Type::line) {
                s.from = from;
                s.to = to;
            } else {
                // An arc moves with its centre: its ends alone would leave its circle.
                s = vngeo::d2::arcOnCircle(from, to, Point2d(s.center.x() + dx, s.center.y() + dy), s.radius, s.type);
            }
        }
        return Polygon(std::move(path));
    };
    InnerOuterPolygon moved;
    moved.outerPolygon = shift(r.outerPolygon);
    for (const Polygon &h : r.innerPolygons) {
        moved.innerPolygons.push_back(shift(h));
    }
    return moved;
}

InnerOuterPolygon region(const Path &outer, const std::vector<Path> &holes)
{
    // The contours are taken in the direction and order in which they come; a caller that needs
    // holes clockwise, as glyphLine does, turns them beforehand.
    InnerOuterPolygon r;
    r.outerPolygon = Polygon(outer);
    for (const Path &h : holes) {
        r.innerPolygons.push_back(Polygon(h));
    }
    return r;
}

InnerOuterPolygon randomRegion(std::mt19937 &random, Point2d center, double size)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> corners(6, 14);
    const Path outer = simpleRandomStar(random, center, 0.6 * size, size, corners(random), unit(random) < 0.7);
    std::vector<Path> holes;
    if (unit(random) < 0.7) {
        holes.push_back(circle(center, size * (0.15 + 0.1 * unit(random))));
    }
    // Small holes on a ring between the central hole and the outline, far apart.
    const double first = 2 * pi * unit(random);
    // The cast cuts off the fraction, giving 0, 1 or 2 small holes.
    const int count = static_cast<int>(unit(random) * 3);
    for (int k = 0; k < count; ++k) {
        // Two holes 2.2 radians apart on a ring of 0.42 size have centres about 0.75 size from
        // each other. Their corners come no nearer to the centre than about 0.35 size, while the
        // central hole ends at 0.25 size.
        const double a = first + k * 2.2;
        const Point2d c(center.x() + 0.42 * size * std::cos(a), center.y() + 0.42 * size * std::sin(a));
        const double h = 0.05 * size;
        holes.push_back(k % 2 == 0 ? roundedRectangle(c.x() - h, c.y() - h, c.x() + h, c.y() + h, h / 3)
                                   : rectangle(c.x() - h, c.y() - h, c.x() + h, c.y() + h));
    }
    return region(outer, holes);
}

std::string oracleContour(const Path &path)
{
    std::ostringstream out;
    // 17 significant digits are enough to read back exactly the same double.
    out.precision(17);
    for (const Segment &s : path) {
        if (s.type == line) {
            out << " L " << s.from.x() << " " << s.from.y() << " " << s.to.x() << " " << s.to.y();
        } else {
            out << " A " << s.from.x() << " " << s.from.y() << " " << s.to.x() << " " << s.to.y() << " "
                << s.center.x() << " " << s.center.y() << " " << (s.type == ccw ? "ccw" : "cw");
        }
    }
    return out.str();
}

std::vector<std::string> regionLines(const std::string &name, const std::vector<InnerOuterPolygon> &regions)
{
    std::vector<std::string> lines;
    for (const InnerOuterPolygon &r : regions) {
        // A hole's line carries the name but no number of its region, so only its place after the
        // face line tells which region it belongs to. The contour text begins with a space, which
        // separates it from the name.
        lines.push_back("face " + name + oracleContour(r.outerPolygon.path));
        for (const Polygon &h : r.innerPolygons) {
            lines.push_back("hole " + name + oracleContour(h.path));
        }
    }
    return lines;
}

std::vector<double> oracleNumbers(const std::string &answer, std::size_t skip)
{
    std::istringstream in(answer);
    std::string word;
    for (std::size_t i = 0; i < skip; ++i) {
        in >> word;
    }
    std::vector<double> values;
    double v = 0;
    // Reading stops at the end or at the first word that is not a number. An answer with no more
    // than `skip` words gives an empty list.
    while (in >> v) {
        values.push_back(v);
    }
    return values;
}

} // namespace vngeotest
