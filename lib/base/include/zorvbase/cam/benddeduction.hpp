#pragma once

// The deduction of one bend as the die choice gives it: the length the flat pattern is
// shortened by at a round bend, and the inner radius the dies bend with (millimetres).

namespace zorv::cam {

struct BendDeduction
{
    double roundDeduction = 0;
    double innerRadius = 0;
    friend bool operator==(const BendDeduction &, const BendDeduction &) = default;
};

} // namespace zorv::cam
