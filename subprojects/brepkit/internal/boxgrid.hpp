#pragma once

// A uniform grid of item boxes for finding the items near a point or a box.

#include <Bnd_Box.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace brepkit::Internal {

// Boxes of items in a uniform grid of cells over their common box, so that a point or a
// box meets only the items of the cells it falls in. The cells an item is listed in are
// found by the same monotone map as the cell of a point, so every item whose box holds
// the point (or meets the box) is among the answers; callers still test the boxes.
// Answers come in ascending item order, so walks in item order keep their order.
class BoxGrid
{
public:
    explicit BoxGrid(const std::vector<const Bnd_Box *> &boxes)
    {
        Bnd_Box all;
        bool open = false;
        for (const Bnd_Box *b : boxes) {
            if (b->IsVoid()) {
                continue;
            }
            open = open || b->IsOpen() || b->IsWhole();
            all.Add(*b);
        }
        double z0 = 0, z1 = 0;
        if (!all.IsVoid() && !open) {
            all.Get(x0, y0, z0, x1, y1, z1);
            const double n = std::max(1.0, std::sqrt(static_cast<double>(boxes.size())));
            const double w = x1 - x0, h = y1 - y0;
            // About one item a cell, cells roughly square.
            if (w > 0 && h > 0) {
                nx = static_cast<int>(std::clamp(n * std::sqrt(w / h), 1.0, 4096.0));
                ny = static_cast<int>(std::clamp(n * std::sqrt(h / w), 1.0, 4096.0));
            } else if (w > 0) {
                nx = static_cast<int>(std::clamp(n * n, 1.0, 4096.0));
            } else if (h > 0) {
                ny = static_cast<int>(std::clamp(n * n, 1.0, 4096.0));
            }
            sx = w > 0 ? nx / w : 0;
            sy = h > 0 ? ny / h : 0;
        }
        cells.resize(static_cast<std::size_t>(nx) * ny);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Bnd_Box &b = *boxes[i];
            if (b.IsVoid()) {
                continue;
            }
            const CellRange range = open ? CellRange{0, nx - 1, 0, ny - 1} : cellsOf(b);
            for (int j = range.j0; j <= range.j1; ++j) {
                for (int k = range.i0; k <= range.i1; ++k) {
                    cells[static_cast<std::size_t>(j) * nx + k].push_back(i);
                }
            }
        }
    }

    // The items whose cell holds the point, ascending.
    [[nodiscard]] const std::vector<std::size_t> &at(const gp_Pnt &p) const
    {
        return cells[static_cast<std::size_t>(row(p.Y())) * nx + column(p.X())];
    }

    // The items listed in a cell the box meets, ascending and each once.
    [[nodiscard]] std::vector<std::size_t> meeting(const Bnd_Box &box) const
    {
        std::vector<std::size_t> found;
        if (box.IsVoid()) {
            return found;
        }
        const CellRange range =
            box.IsOpen() || box.IsWhole() ? CellRange{0, nx - 1, 0, ny - 1} : cellsOf(box);
        for (int j = range.j0; j <= range.j1; ++j) {
            for (int k = range.i0; k <= range.i1; ++k) {
                const auto &cell = cells[static_cast<std::size_t>(j) * nx + k];
                found.insert(found.end(), cell.begin(), cell.end());
            }
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }

private:
    struct CellRange
    {
        int i0, i1, j0, j1;
    };

    // The columns and rows of the cells a closed box meets.
    [[nodiscard]] CellRange cellsOf(const Bnd_Box &b) const
    {
        double bx0 = 0, by0 = 0, bz0 = 0, bx1 = 0, by1 = 0, bz1 = 0;
        b.Get(bx0, by0, bz0, bx1, by1, bz1);
        return {column(bx0), column(bx1), row(by0), row(by1)};
    }

    // Monotone in x: a value inside an item's range falls in a cell between its ends' cells.
    [[nodiscard]] int column(double x) const
    {
        const double c = std::floor((x - x0) * sx);
        return c < 0 || std::isnan(c) ? 0 : c > nx - 1 ? nx - 1 : static_cast<int>(c);
    }
    [[nodiscard]] int row(double y) const
    {
        const double c = std::floor((y - y0) * sy);
        return c < 0 || std::isnan(c) ? 0 : c > ny - 1 ? ny - 1 : static_cast<int>(c);
    }

    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double sx = 0, sy = 0;
    int nx = 1, ny = 1;
    std::vector<std::vector<std::size_t>> cells;
};

} // namespace brepkit::Internal
