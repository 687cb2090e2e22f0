#include "testshapes.hpp"

#include <testsupport.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

namespace vngeotest {

Path polyline(const std::vector<Point2d> &corners)
{
    Path path;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        path.emplace_back(corners[i], corners[(i + 1) % corners.size()]);
    }
    return path;
}

Path square(double x, double y, double side)
{
    return polyline({Point2d(x, y), Point2d(x + side, y), Point2d(x + side, y + side), Point2d(x, y + side)});
}

Path circle(Point2d center, double radius, Segment::Type type)
{
    const Point2d start(center.x() + radius, center.y());
    return {Segment(start, start, center, type)};
}

Path randomStar(std::mt19937 &random, Point2d center, double minRadius, double maxRadius, int n, bool withArcs)
{
    std::uniform_real_distribution<double> radius(minRadius, maxRadius);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Point2d> corners;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * (i + 0.5 + jitter(random)) / n;
        const double r = radius(random);
        corners.emplace_back(center.x() + r * std::cos(a), center.y() + r * std::sin(a));
    }
    return withArcs ? withRandomArcs(random, corners) : polyline(corners);
}

Path withRandomArcs(std::mt19937 &random, const std::vector<Point2d> &corners)
{
    std::uniform_real_distribution<double> unit(0, 1);
    Path path;
    const std::size_t n = corners.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2d a = corners[i];
        const Point2d b = corners[(i + 1) % n];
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
            const Point2d c(mx - side * dy / l * offset, my + side * dx / l * offset);
            path.emplace_back(a, b, c, left ? Segment::Type::arcCcw : Segment::Type::arcCw);
        } else {
            path.emplace_back(a, b);
        }
    }
    return path;
}

Path mapped(const Path &path, const std::function<Point2d(Point2d)> &map)
{
    Path result;
    result.reserve(path.size());
    for (const Segment &s : path) {
        result.push_back(s.type == Segment::Type::line ? Segment(map(s.from), map(s.to))
                                                       : Segment(map(s.from), map(s.to), map(s.center), s.type));
    }
    return result;
}

testing::AssertionResult near(Point2d actual, Point2d expected, double tolerance)
{
    const double d = std::hypot(actual.x() - expected.x(), actual.y() - expected.y());
    if (d <= tolerance) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "(" << actual.x() << ", " << actual.y() << ") is " << d << " from ("
                                       << expected.x() << ", " << expected.y() << ")";
}

std::vector<std::string> askOracle(const std::vector<std::string> &requests)
{
    std::vector<std::string> answers;
    const std::string dir = zorvtest::makeTempDir("oracle");
    const std::string in = dir + "/requests.txt";
    const std::string out = dir + "/answers.txt";
    {
        std::ofstream file(in);
        file.precision(17);
        for (const auto &r : requests) {
            file << r << "\n";
        }
    }
    const std::string command = zorvtest::python() + " " + VNGEO_ORACLE_SCRIPT + " " + in + " " + out;
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "the oracle script failed: " << command;
        return answers;
    }
    std::ifstream file(out);
    std::string lineText;
    while (std::getline(file, lineText)) {
        answers.push_back(lineText);
    }
    return answers;
}

std::string oracleContour(const Path &path)
{
    std::ostringstream out;
    out.precision(17);
    for (const Segment &s : path) {
        if (s.type == Segment::Type::line) {
            out << " L " << s.from.x() << " " << s.from.y() << " " << s.to.x() << " " << s.to.y();
        } else {
            out << " A " << s.from.x() << " " << s.from.y() << " " << s.to.x() << " " << s.to.y() << " "
                << s.center.x() << " " << s.center.y() << " " << (s.type == Segment::Type::arcCcw ? "ccw" : "cw");
        }
    }
    return out.str();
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
    while (in >> v) {
        values.push_back(v);
    }
    return values;
}

} // namespace vngeotest
