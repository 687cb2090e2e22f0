/*
 * Lays out outlines with libnest2d and returns one placement per outline in the caller's units.
 * The outlines and the sheet are scaled to integer coordinates, the nester records bin, rotation
 * and translation in the items, and the translations are scaled back at the end.
 */
#include "trackspeer.hpp"

#include <libnest2d/libnest2d.hpp>

#include <algorithm>
#include <cmath>

namespace trackspeer {

std::vector<PeerPlacement> libnest2dLayout(const std::vector<std::vector<std::array<double, 2>>> &outlines,
                                           const std::vector<double> &rotations, double length, double height,
                                           float accuracy)
{
    using Coord = ClipperLib::cInt;
    // The longer side of the sheet becomes 1e6 units: a 2000 x 1000 sheet has scale 500 and
    // measures 1000000 x 500000.
    const double scale = 1e6 / std::max(length, height);
    std::vector<libnest2d::Item> items;
    for (const auto &outline : outlines) {
        libnest2d::PolygonImpl shape;
        for (const auto &p : outline) {
            shape.Contour.emplace_back(static_cast<Coord>(std::llround(p[0] * scale)),
                                       static_cast<Coord>(std::llround(p[1] * scale)));
        }
        // Closes the ring by repeating its first point; an empty outline has no front to repeat.
        if (!shape.Contour.empty()) {
            shape.Contour.push_back(shape.Contour.front());
        }
        // The backend's outer contours run clockwise.
        if (ClipperLib::Orientation(shape.Contour)) {
            ClipperLib::ReversePath(shape.Contour);
        }
        items.emplace_back(shape);
    }
    using Config = libnest2d::NestConfig<libnest2d::NfpPlacer, libnest2d::FirstFitSelection>;
    Config config;
    config.placer_config.alignment = libnest2d::NfpPlacer::Config::Alignment::DONT_ALIGN;
    config.placer_config.starting_point = libnest2d::NfpPlacer::Config::Alignment::BOTTOM_LEFT;
    config.placer_config.accuracy = accuracy;
    config.placer_config.parallel = true;
    // Drops the placer's preset angles, so that it tries just the ones the caller lists.
    config.placer_config.rotations.clear();
    for (const double a : rotations) {
        config.placer_config.rotations.emplace_back(a);
    }
    // Centred at half its length and height, the sheet has its lower left corner at the origin,
    // and the translations refer to that corner.
    const libnest2d::Box bin(static_cast<Coord>(length * scale), static_cast<Coord>(height * scale),
                             {static_cast<Coord>(length * scale / 2), static_cast<Coord>(height * scale / 2)});
    libnest2d::nest(items, bin, 0, config);
    std::vector<PeerPlacement> placements;
    for (const auto &item : items) {
        const auto t = item.translation();
        // Only the translation is divided by the scale; an angle does not depend on it.
        placements.push_back({item.binId(), static_cast<double>(item.rotation()), double(t.X) / scale, double(t.Y) / scale});
    }
    return placements;
}

} // namespace trackspeer
