/*
 * Flat contours are turned into JSON and compared with a drawing by running the same Python script
 * over both. matchesMakersDrawing sends the drawing's path in one run and the rings from ringsOf
 * in the other, then parses both answers and gathers the differences in one text, which stays
 * empty when they agree. ringsOf extends the object made by contourJson, which in turn is built
 * from ringJson. A run that yields nothing is not reported by runPython itself; it shows up as
 * output that does not parse to a JSON object.
 */
#include "oraclesupport.hpp"

#include "zorvbase/cam/twodimrep.hpp"

#include "testsupport.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace reptest {

std::string ringJson(const vngeo::d2::Polygon &ring)
{
    std::ostringstream json;
    // Seventeen significant digits let a double be read back unchanged.
    json.precision(17);
    json << '[';
    const auto &points = ring.points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        json << (i ? "," : "") << '[' << points[i].x() << ',' << points[i].y() << ']';
    }
    json << ']';
    return json.str();
}

std::string contourJson(const vngeo::d2::InnerOuterPolygon &contour)
{
    std::string json = "{\"outer\":" + ringJson(contour.outerPolygon) + ",\"holes\":[";
    for (std::size_t h = 0; h < contour.innerPolygons.size(); ++h) {
        json += (h ? "," : "") + ringJson(contour.innerPolygons[h]);
    }
    return json + "]}";
}

std::string runPython(const std::string &script, const std::string &arguments, const std::string &input)
{
    std::string command = zorvtest::python() + " '" + script + "' " + arguments;
    if (!input.empty()) {
        // popen opens the pipe for reading only, so the input goes through a file. The temporary
        // stream closes at the end of its statement, which writes out the text before the command
        // starts.
        const std::string file = zorvtest::makeTempDir("oracle") + "/input.json";
        std::ofstream(file) << input;
        command += " < '" + file + "'";
    }
    std::string output;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
            output.append(buffer.data(), n);
        }
        pclose(pipe);
    }
    return output;
}

namespace {

// The representation's largest contour and all its bend-line pieces, as the oracle reads
// them.
std::string ringsOf(const zorv::cam::TwoDimRepresentation &rep)
{
    // Needs at least one contour to point to; matchesMakersDrawing returns early on an empty list.
    // Of contours with equal areas the first is kept.
    const vngeo::d2::InnerOuterPolygon *largest = nullptr;
    for (const auto &c : rep.innerOuterPolygons) {
        if (!largest || c.area() > largest->area()) {
            largest = &c;
        }
    }
    std::string json = contourJson(*largest);
    // Drops the closing brace written by contourJson so that the bends become a third key of the
    // same object.
    json.pop_back();
    json += ",\"bends\":[";
    bool first = true;
    for (const auto &pieces : rep.bendLines) {
        for (const auto &s : pieces) {
            json += (first ? "[" : ",[") + std::to_string(s.from.x()) + "," + std::to_string(s.from.y()) + ","
                + std::to_string(s.to.x()) + "," + std::to_string(s.to.y()) + "]";
            first = false;
        }
    }
    return json + "]}";
}

} // namespace

::testing::AssertionResult matchesMakersDrawing(const zorv::cam::TwoDimRepresentation &rep, const std::string &dxf,
                                                double lineShortfall)
{
    if (rep.innerOuterPolygons.empty()) {
        return ::testing::AssertionFailure() << "no contour";
    }
    // With exceptions turned off, empty or broken output parses to a discarded value, which the
    // is_object test below rejects.
    const auto theirs =
        nlohmann::json::parse(runPython(BEND_LINE_ORACLE_SCRIPT, "dxf '" + dxf + "'"), nullptr, false);
    const auto ours =
        nlohmann::json::parse(runPython(BEND_LINE_ORACLE_SCRIPT, "rings /dev/stdin", ringsOf(rep)), nullptr, false);
    if (!theirs.is_object() || !ours.is_object()) {
        return ::testing::AssertionFailure() << "the oracle gave no answer";
    }
    std::ostringstream faults;
    const auto near = [&](double a, double b, double tolerance, const std::string &what) {
        // Written as a negation so that a NaN, for which <= is false, counts as a difference.
        if (!(std::abs(a - b) <= tolerance)) {
            faults << what << ": " << a << " against " << b << "; ";
        }
    };
    near(ours["rectLong"].get<double>(), theirs["rectLong"].get<double>(), 0.1, "long side");
    near(ours["rectShort"].get<double>(), theirs["rectShort"].get<double>(), 0.1, "short side");
    if (ours["holes"] != theirs["holes"]) {
        faults << "holes: " << ours["holes"] << " against " << theirs["holes"] << "; ";
    }
    const auto &lines = ours["bendLines"];
    const auto &expected = theirs["bendLines"];
    if (lines.size() != expected.size()) {
        faults << lines.size() << " bend lines against " << expected.size();
    } else {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string line = "bend line " + std::to_string(i);
            near(lines[i][0].get<double>(), expected[i][0].get<double>(), 0.1, line + " along");
            near(lines[i][1].get<double>(), expected[i][1].get<double>(), 0.1, line + " across");
            // With a shortfall of 2, a line of 48 matches a drawn one of 50, since 48 + 2 is what
            // gets compared.
            near(lines[i][2].get<double>() + lineShortfall, expected[i][2].get<double>(), 0.1, line + " length");
            near(lines[i][3].get<double>(), expected[i][3].get<double>(), 1e-3, line + " angle");
        }
    }
    const std::string text = faults.str();
    if (!text.empty()) {
        return ::testing::AssertionFailure() << text;
    }
    return ::testing::AssertionSuccess();
}

} // namespace reptest
