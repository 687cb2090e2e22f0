/*
 * Bends a strip, finds its flange faces on a B-rep of the still unpierced strip, places a cylinder
 * on them for each hole, and merges all the cylinders into the body in one step before writing
 * STEP text.
 */
#include "benchparts.hpp"

#include "vncad/bend.hpp"
#include "sheetfixtures.hpp"
#include "stepinputs.hpp"

#include "vngeo3d/d3/solid.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sheetbench {

std::string corrugatedPart(int bends, int holes)
{
    const double t = 1;
    const double r = 2;
    const double width = 60;
    std::vector<double> legs(bends + 1, 25);
    std::vector<int> turns;
    for (int k = 0; k < bends; ++k) {
        turns.push_back((k / 2) % 2 == 0 ? +1 : -1);
    }
    const brepkit::Solid strip = sheettest::bentStrip(legs, turns, t, r, width);
    const auto plain = sheettest::brepOf(strip);
    const sheettest::StripFaces faces = sheettest::stripFaces(*plain, legs, turns, t, r, width);

    vngeo::d3::Solid body = vngeo::d3::Solid::fromKitBody(strip);
    vngeo::d3::Solid cutters;
    // Rounded up so that no hole is left over: 100 holes on 20 bends give 120 / 21 = 5 a flange,
    // used up after 20 flanges.
    const int perFlange = (holes + bends) / (bends + 1);
    // Columns follow the 60 to 25 proportions: 5 holes give sqrt(12), so 4 columns and 2 rows.
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(perFlange * width / 25.0))));
    int made = 0;
    for (std::size_t leg = 0; leg < faces.flangesA.size() && made < holes; ++leg) {
        const auto use = faces.flangesA[leg];
        for (int i = 0; i < perFlange && made < holes; ++i, ++made) {
            const int rows = (perFlange + columns - 1) / columns;
            // Centres keep off the face's borders: 4 columns lie at 0.2, 0.4, 0.6 and 0.8.
            const double s = 0.1 + 0.8 * (i % columns + 0.5) / columns;
            const double u = 0.1 + 0.8 * (i / columns + 0.5) / rows;
            const auto p = plain->facePoint(vngeo::d3::Brep::face(use), s, u);
            const auto n = vncad::detail::normalized(vncad::detail::orientedFaceNormal(*plain, use, s, u));
            const vngeo::Vector<double, 3> x{0, 0, 1};
            const vngeo::Vector<double, 3> d = n * -1.0;
            vngeo::d3::Solid::Placement placement;
            // Starting 1 off the face, the cylinder of length 3 also ends 1 past the sheet's other
            // side.
            placement.origin = vngeo::asVector(p) + n;
            const auto y = vngeo::cross(d, x);
            for (std::size_t c = 0; c < 3; ++c) {
                placement.unitaryMatrix(c, 0) = x[c];
                placement.unitaryMatrix(c, 1) = y[c];
                placement.unitaryMatrix(c, 2) = d[c];
            }
            cutters.addCylinder(placement, t + 2, 0.4);
        }
    }
    if (!cutters.isEmpty()) {
        vngeo::d3::Solid::merge(2, body, cutters);
    }
    return sheetbench::stepOfSolid("corrugated", vngeo::d3::Solid::toBrep(body));
}

} // namespace sheetbench
