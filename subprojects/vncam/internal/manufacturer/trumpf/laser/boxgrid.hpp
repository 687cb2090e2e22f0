#pragma once

// A uniform grid over the bounding boxes of a sheet's polygons, so that the pairs of
// polygons whose boxes meet are found without looking at every pair. Each polygon is
// listed in every cell its box (grown by a margin) touches; a polygon whose box is not
// finite is listed with every query.

#include "vngeo/d2/polygon.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vncam::manufacturer::trumpf::laser {

class BoxGrid
{
public:
    BoxGrid(const std::vector<vngeo::d2::Polygon> &polygons, double margin)
        : margin(margin)
        , seen(polygons.size(), noQuery)
    {
        boxes.reserve(polygons.size());
        vngeo::Box2d all;
        double area = 0;
        for (std::uint32_t i = 0; i < polygons.size(); ++i) {
            const vngeo::Box2d &box = polygons[i].boundingBox();
            boxes.push_back(box);
            if (!isFinite(box)) {
                everywhere.push_back(i);
                continue;
            }
            all = united(all, box);
            area += (box.upper.x() - box.lower.x() + margin) * (box.upper.y() - box.lower.y() + margin);
        }
        const std::size_t count = polygons.size() - everywhere.size();
        if (count == 0) {
            return;
        }
        origin = all.lower;
        // Cells about as large as the mean box, and no more cells than four per polygon.
        const double width = all.upper.x() - all.lower.x() + 2 * margin;
        const double height = all.upper.y() - all.lower.y() + 2 * margin;
        cell = std::max({std::sqrt(area / static_cast<double>(count)), std::sqrt(width * height / (4.0 * count)),
                         margin, 1e-9});
        columns = static_cast<std::size_t>(width / cell) + 1;
        rows = static_cast<std::size_t>(height / cell) + 1;
        cells.resize(columns * rows);
        for (std::uint32_t i = 0; i < polygons.size(); ++i) {
            if (isFinite(boxes[i])) {
                forCells(boxes[i], [&](std::size_t c) { cells[c].push_back(i); });
            }
        }
    }

    // The polygons whose grown box meets the box (the polygon itself included), ascending.
    void overlapping(const vngeo::Box2d &box, std::vector<std::uint32_t> &out) const
    {
        out.clear();
        ++query;
        const auto add = [&](std::uint32_t i) {
            if (seen[i] != query) {
                seen[i] = query;
                out.push_back(i);
            }
        };
        for (const std::uint32_t i : everywhere) {
            add(i);
        }
        if (!cells.empty() && isFinite(box)) {
            forCells(box, [&](std::size_t c) {
                for (const std::uint32_t i : cells[c]) {
                    if (meets(boxes[i], box)) {
                        add(i);
                    }
                }
            });
        } else if (!cells.empty()) {
            for (std::uint32_t i = 0; i < boxes.size(); ++i) {
                add(i);
            }
        }
        std::sort(out.begin(), out.end());
    }

    // The same polygons, for callers on several threads at once: nothing of the grid changes.
    void overlappingShared(const vngeo::Box2d &box, std::vector<std::uint32_t> &out) const
    {
        out.assign(everywhere.begin(), everywhere.end());
        if (!cells.empty() && isFinite(box)) {
            forCells(box, [&](std::size_t c) {
                for (const std::uint32_t i : cells[c]) {
                    if (meets(boxes[i], box)) {
                        out.push_back(i);
                    }
                }
            });
        } else if (!cells.empty()) {
            for (std::uint32_t i = 0; i < boxes.size(); ++i) {
                out.push_back(i);
            }
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    static constexpr std::uint64_t noQuery = 0;

    static bool isFinite(const vngeo::Box2d &box)
    {
        return std::isfinite(box.lower.x()) && std::isfinite(box.lower.y()) && std::isfinite(box.upper.x()) &&
               std::isfinite(box.upper.y()) && box.lower.x() <= box.upper.x() && box.lower.y() <= box.upper.y();
    }

    static vngeo::Box2d united(const vngeo::Box2d &a, const vngeo::Box2d &b)
    {
        vngeo::Box2d u;
        u.lower = {std::min(a.lower.x(), b.lower.x()), std::min(a.lower.y(), b.lower.y())};
        u.upper = {std::max(a.upper.x(), b.upper.x()), std::max(a.upper.y(), b.upper.y())};
        return u;
    }

    // The boxes, one grown by the margin, are not apart.
    bool meets(const vngeo::Box2d &a, const vngeo::Box2d &b) const
    {
        return a.lower.x() - b.upper.x() < margin && b.lower.x() - a.upper.x() < margin &&
               a.lower.y() - b.upper.y() < margin && b.lower.y() - a.upper.y() < margin;
    }

    std::size_t column(double x) const
    {
        const double c = std::floor((x - origin.x() + margin) / cell);
        return static_cast<std::size_t>(std::clamp(c, 0.0, static_cast<double>(columns - 1)));
    }
    std::size_t row(double y) const
    {
        const double r = std::floor((y - origin.y() + margin) / cell);
        return static_cast<std::size_t>(std::clamp(r, 0.0, static_cast<double>(rows - 1)));
    }

    template <typename Visit>
    void forCells(const vngeo::Box2d &box, Visit &&visit) const
    {
        const std::size_t c0 = column(box.lower.x() - margin);
        const std::size_t c1 = column(box.upper.x() + margin);
        const std::size_t r0 = row(box.lower.y() - margin);
        const std::size_t r1 = row(box.upper.y() + margin);
        for (std::size_t r = r0; r <= r1; ++r) {
            for (std::size_t c = c0; c <= c1; ++c) {
                visit(r * columns + c);
            }
        }
    }

    double margin;
    std::vector<vngeo::Box2d> boxes;
    std::vector<std::uint32_t> everywhere;
    vngeo::Point2d origin{0, 0};
    double cell = 1;
    std::size_t columns = 0;
    std::size_t rows = 0;
    std::vector<std::vector<std::uint32_t>> cells;
    mutable std::vector<std::uint64_t> seen;
    mutable std::uint64_t query = noQuery;
};

} // namespace vncam::manufacturer::trumpf::laser
