/*
 * Builds test regions from closed rings of lines and arcs, turns them into areas, and exchanges
 * text with a Python script that computes reference answers. The shape builders return plain
 * paths, which region() combines into an outline with holes and areaOf() passes to createArea. For
 * a comparison, defineRegion() appends lines to a request list, askOracle() runs the script once
 * over the whole list, and numbersOf() reads the figures out of an answer line. The random
 * builders draw from the caller's generator, so earlier draws affect later shapes.
 */
#include "areatestshapes.hpp"

#include <d2/path.hpp>

#include <testsupport.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

namespace areatest {

namespace {

constexpr double pi = std::numbers::pi;
constexpr auto ccw = Segment::Type::arcCcw;

// The modulo closes the ring: with four corners the last segment runs from corner 3 back to corner
// 0. An empty list gives an empty path.
Path polyline(const std::vector<Point2d> &corners)
{
    Path path;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        path.emplace_back(corners[i], corners[(i + 1) % corners.size()]);
    }
    return path;
}

} // namespace

// The corner order is counter-clockwise only while x0 < x1 and y0 < y1; swapping one pair turns
// the ring clockwise.
Path rectangle(double x0, double y0, double x1, double y1)
{
    return polyline({Point2d(x0, y0), Point2d(x1, y0), Point2d(x1, y1), Point2d(x0, y1)});
}

Path circle(Point2d center, double radius)
{
    const Point2d start(center.x() + radius, center.y());
    // One arc whose start and end coincide stands for the full turn.
    return {Segment(start, start, center, ccw)};
}

// Needs 2r below both width and height, or the straight sides shrink to nothing or run backwards.
// For (0, 0) to (10, 6) with r = 2, the bottom side runs (2, 0) to (8, 0) and the first arc goes
// on to (10, 2) about (8, 2).
Path roundedRectangle(double x0, double y0, double x1, double y1, double r)
{
    return {Segment(Point2d(x0 + r, y0), Point2d(x1 - r, y0)),
            Segment(Point2d(x1 - r, y0), Point2d(x1, y0 + r), Point2d(x1 - r, y0 + r), ccw),
            Segment(Point2d(x1, y0 + r), Point2d(x1, y1 - r)),
            Segment(Point2d(x1, y1 - r), Point2d(x1 - r, y1), Point2d(x1 - r, y1 - r), ccw),
            Segment(Point2d(x1 - r, y1), Point2d(x0 + r, y1)),
            Segment(Point2d(x0 + r, y1), Point2d(x0, y1 - r), Point2d(x0 + r, y1 - r), ccw),
            Segment(Point2d(x0, y1 - r), Point2d(x0, y0 + r)),
            Segment(Point2d(x0, y0 + r), Point2d(x0 + r, y0), Point2d(x0 + r, y0 + r), ccw)};
}

Path star(std::mt19937 &random, Point2d center, double minRadius, double maxRadius, int n, bool withArcs)
{
    std::uniform_real_distribution<double> radius(minRadius, maxRadius);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::uniform_real_distribution<double> unit(0, 1);
    for (;;) {
        std::vector<Point2d> corners;
        for (int i = 0; i < n; ++i) {
            // Corner i stays between i + 0.2 and i + 0.8 steps of 1/n turn, so the angles rise
            // strictly and neighbours are at least 0.4 steps apart.
            const double a = 2 * pi * (i + 0.5 + jitter(random)) / n;
            const double r = radius(random);
            corners.emplace_back(center.x() + r * std::cos(a), center.y() + r * std::sin(a));
        }
        Path path = polyline(corners);
        if (withArcs) {
            for (Segment &s : path) {
                if (unit(random) < 0.4) {
                    // The centre two chord lengths inside: a shallow outward bulge.
                    const double dx = s.to.x() - s.from.x();
                    const double dy = s.to.y() - s.from.y();
                    // (-dy, dx) points left of the side, which is inwards on a counter-clockwise
                    // ring. A side (0, 0) to (4, 0) gets centre (2, 8) and radius 8.25, so it
                    // bulges by about 0.25.
                    const Point2d c((s.from.x() + s.to.x()) / 2 - 2 * dy, (s.from.y() + s.to.y()) / 2 + 2 * dx);
                    s = Segment(s.from, s.to, c, ccw);
                }
            }
        }
        // A bulge can run into a neighbouring side; the whole star is then drawn afresh, which
        // uses up more random numbers.
        if (vngeo::d2::isSimple(path)) {
            return path;
        }
    }
}

InnerOuterPolygon region(const Path &outer, const std::vector<Path> &holes)
{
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
    const Path outer = star(random, center, 0.6 * size, size, corners(random), unit(random) < 0.7);
    std::vector<Path> holes;
    if (unit(random) < 0.7) {
        holes.push_back(circle(center, size * (0.15 + 0.1 * unit(random))));
    }
    // Small holes on a ring between the central hole and the outline, far apart.
    const double first = 2 * pi * unit(random);
    // Truncation gives 0, 1 or 2, as unit stays below 1.
    const int count = static_cast<int>(unit(random) * 3);
    for (int k = 0; k < count; ++k) {
        const double a = first + k * 2.2;
        const Point2d c(center.x() + 0.42 * size * std::cos(a), center.y() + 0.42 * size * std::sin(a));
        // Even the corner of a square hole reaches only 0.071 size from its centre, so it stays
        // beyond 0.34 size, clear of the central hole's largest radius of 0.25 size.
        const double h = 0.05 * size;
        holes.push_back(k % 2 == 0 ? roundedRectangle(c.x() - h, c.y() - h, c.x() + h, c.y() + h, h / 3)
                                   : rectangle(c.x() - h, c.y() - h, c.x() + h, c.y() + h));
    }
    return region(outer, holes);
}

Area areaOf(const InnerOuterPolygon &r)
{
    return vngeo::d2::createArea(r);
}

Area areaOf(const std::vector<InnerOuterPolygon> &regions)
{
    return vngeo::d2::createArea(regions);
}

// ---- the shapely reference ---------------------------------------------------------------------

namespace {

// Seventeen digits let each double be read back exactly. Every segment starts with a space, so the
// text can follow a name directly.
std::string ringText(const Path &path)
{
    std::ostringstream out;
    out.precision(17);
    for (const Segment &s : path) {
        if (s.type == Segment::Type::line) {
            out << " L " << s.from.x() << " " << s.from.y() << " " << s.to.x() << " " << s.to.y();
        } else {
            out << " A " << s.from.x() << " " << s.from.y() << " " << s.to.x() << " " << s.to.y() << " "
                << s.center.x() << " " << s.center.y() << " " << (s.type == ccw ? "ccw" : "cw");
        }
    }
    return out.str();
}

} // namespace

std::vector<std::string> askOracle(const std::vector<std::string> &requests)
{
    std::vector<std::string> answers;
    const std::string dir = zorvtest::makeTempDir("areaoracle");
    const std::string in = dir + "/requests.txt";
    const std::string out = dir + "/answers.txt";
    {
        std::ofstream file(in);
        for (const auto &r : requests) {
            file << r << "\n";
        }
    }
    const std::string command = zorvtest::python() + " " + VNGEO_AREA_ORACLE_SCRIPT + " " + in + " " + out;
    if (std::system(command.c_str()) != 0) {
        // This failure does not stop the test: the caller goes on with an empty list and must
        // check its size before indexing.
        ADD_FAILURE() << "the reference script failed: " << command;
        return answers;
    }
    std::ifstream file(out);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty()) {
            answers.push_back(line);
        }
    }
    return answers;
}

void defineRegion(std::vector<std::string> &requests, const std::string &name,
                  const std::vector<InnerOuterPolygon> &regions)
{
    if (regions.empty()) {
        // Without this line a region with no faces would leave its name out of the requests.
        requests.push_back("empty " + name);
    }
    for (const InnerOuterPolygon &r : regions) {
        requests.push_back("face " + name + ringText(r.outerPolygon.path));
        // Hole lines carry the region's name but no face number, so each must directly follow its
        // own face.
        for (const Polygon &h : r.innerPolygons) {
            requests.push_back("hole " + name + ringText(h.path));
        }
    }
}

void defineRegion(std::vector<std::string> &requests, const std::string &name, const Area &area)
{
    defineRegion(requests, name, vngeo::d2::innerOuterPolygons(area, 1e-4, 1e-4, 1e-4));
}

// Reading stops at the first word that is not a number: "area a 12.5 3" with skip 2 gives 12.5 and
// 3, with skip 0 nothing.
std::vector<double> numbersOf(const std::string &answer, std::size_t skip)
{
    std::istringstream in(answer);
    std::string word;
    for (std::size_t i = 0; i < skip; ++i) {
        in >> word;
    }
    std::vector<double> values;
    double v = 0;
    while (in >> v) {
        values.push_back(v);
    }
    return values;
}

// Hole contours add to the sum: a 10 by 10 square with a 2 by 2 hole gives 48. The local variable
// hides the library's length(), hence the qualified calls.
double boundaryLength(const std::vector<InnerOuterPolygon> &regions)
{
    double length = 0;
    for (const InnerOuterPolygon &r : regions) {
        length += vngeo::d2::length(r.outerPolygon.path);
        for (const Polygon &h : r.innerPolygons) {
            length += vngeo::d2::length(h.path);
        }
    }
    return length;
}

} // namespace areatest
