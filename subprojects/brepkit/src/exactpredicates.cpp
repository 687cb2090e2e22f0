// Exact signs by adaptive evaluation: the double estimate with a proven error bound
// first, and where the bound does not settle the sign, the same polynomial on
// expansions. An expansion is a sum of doubles ordered by increasing magnitude, no two of
// which overlap in their bits; sums and products of expansions are exact (Shewchuk,
// "Adaptive Precision Floating-Point Arithmetic and Fast Robust Geometric Predicates",
// 1997), and the sign of an expansion is the sign of its largest term.

#include "exactpredicates.hpp"

#include <cmath>
#include <limits>
#include <vector>

namespace brepkit::Internal {

namespace {

using Expansion = std::vector<double>;

// Half the distance from 1 to the next double: the relative rounding error of one step.
constexpr double epsilon = std::numeric_limits<double>::epsilon() / 2;
static_assert(determinantBound == (3 + 16 * epsilon) * epsilon);

void twoSum(double a, double b, double &sum, double &error)
{
    sum = a + b;
    const double bVirtual = sum - a;
    const double aVirtual = sum - bVirtual;
    error = (a - aVirtual) + (b - bVirtual);
}

void fastTwoSum(double a, double b, double &sum, double &error) // |a| >= |b|
{
    sum = a + b;
    error = b - (sum - a);
}

void twoProduct(double a, double b, double &product, double &error)
{
    product = a * b;
    error = std::fma(a, b, -product);
}

// a - b exactly.
Expansion difference(double a, double b)
{
    double d = 0, e = 0;
    twoSum(a, -b, d, e);
    Expansion result;
    if (e != 0) {
        result.push_back(e);
    }
    if (d != 0) {
        result.push_back(d);
    }
    return result;
}

// e + b, zero terms left out.
Expansion grown(const Expansion &e, double b)
{
    Expansion h;
    h.reserve(e.size() + 1);
    double q = b;
    for (const double term : e) {
        double sum = 0, error = 0;
        twoSum(q, term, sum, error);
        if (error != 0) {
            h.push_back(error);
        }
        q = sum;
    }
    if (q != 0 || h.empty()) {
        h.push_back(q);
    }
    if (h.size() == 1 && h.front() == 0) {
        h.clear();
    }
    return h;
}

Expansion sum(const Expansion &e, const Expansion &f)
{
    Expansion h = e;
    for (const double term : f) {
        h = grown(h, term);
    }
    return h;
}

Expansion negated(Expansion e)
{
    for (double &term : e) {
        term = -term;
    }
    return e;
}

// e b, zero terms left out.
Expansion scaled(const Expansion &e, double b)
{
    Expansion h;
    if (e.empty() || b == 0) {
        return h;
    }
    h.reserve(2 * e.size());
    double q = 0, error = 0;
    twoProduct(e.front(), b, q, error);
    if (error != 0) {
        h.push_back(error);
    }
    for (std::size_t i = 1; i < e.size(); ++i) {
        double product = 0, productError = 0;
        twoProduct(e[i], b, product, productError);
        double sum1 = 0, error1 = 0;
        twoSum(q, productError, sum1, error1);
        if (error1 != 0) {
            h.push_back(error1);
        }
        double sum2 = 0, error2 = 0;
        fastTwoSum(product, sum1, sum2, error2);
        if (error2 != 0) {
            h.push_back(error2);
        }
        q = sum2;
    }
    if (q != 0) {
        h.push_back(q);
    }
    return h;
}

// The same value in as few terms as the bits allow.
Expansion compressed(const Expansion &e)
{
    if (e.size() < 2) {
        return e;
    }
    std::vector<double> g(e.size());
    std::size_t bottom = e.size() - 1;
    double q = e.back();
    for (std::size_t i = e.size() - 1; i-- > 0;) {
        double sum = 0, error = 0;
        fastTwoSum(q, e[i], sum, error);
        if (error != 0) {
            g[bottom--] = sum;
            q = error;
        } else {
            q = sum;
        }
    }
    Expansion h;
    for (std::size_t i = bottom + 1; i < e.size(); ++i) {
        double sum = 0, error = 0;
        fastTwoSum(g[i], q, sum, error);
        if (error != 0) {
            h.push_back(error);
        }
        q = sum;
    }
    if (q != 0) {
        h.push_back(q);
    }
    return h;
}

Expansion product(const Expansion &e, const Expansion &f)
{
    Expansion h;
    for (const double term : f) {
        h = sum(h, scaled(e, term));
    }
    return compressed(h);
}

int signOf(const Expansion &e)
{
    return e.empty() ? 0 : (e.back() > 0 ? 1 : -1);
}

// (ax - bx)(cy - dy) - (ay - by)(cx - dx) exactly: the cross product of a - b and c - d.
Expansion exactCross(PlainPoint a, PlainPoint b, PlainPoint c, PlainPoint d)
{
    const Expansion left = product(difference(a.x, b.x), difference(c.y, d.y));
    const Expansion right = product(difference(a.y, b.y), difference(c.x, d.x));
    return compressed(sum(left, negated(right)));
}

// The rounded cross product of a - b and c - d with the bound of its error.
double roundedCross(PlainPoint a, PlainPoint b, PlainPoint c, PlainPoint d, double &bound)
{
    const double left = (a.x - b.x) * (c.y - d.y);
    const double right = (a.y - b.y) * (c.x - d.x);
    bound = determinantBound * (std::abs(left) + std::abs(right));
    return left - right;
}

} // namespace

int orientation(PlainPoint a, PlainPoint b, PlainPoint c, double &estimate)
{
    double bound = 0;
    estimate = roundedCross(b, a, c, a, bound);
    if (estimate > bound) {
        return 1;
    }
    if (-estimate > bound) {
        return -1;
    }
    const Expansion exact = exactCross(b, a, c, a);
    const int sign = signOf(exact);
    double value = 0;
    for (const double term : exact) {
        value += term;
    }
    estimate = value;
    return sign;
}

int compareCrossings(PlainPoint p0, PlainPoint p1, PlainPoint q0, PlainPoint q1, PlainPoint r0, PlainPoint r1)
{
    // The parameter along p of q's crossing is N / D with N = (q1 - q0) x (p0 - q0) and
    // D = (q1 - q0) x (p0 - p1); likewise for r.
    double boundNq = 0, boundDq = 0, boundNr = 0, boundDr = 0;
    const double nq = roundedCross(q1, q0, p0, q0, boundNq);
    const double dq = roundedCross(q1, q0, p0, p1, boundDq);
    const double nr = roundedCross(r1, r0, p0, r0, boundNr);
    const double dr = roundedCross(r1, r0, p0, p1, boundDr);
    if (std::abs(dq) > 2 * boundDq && std::abs(dr) > 2 * boundDr) {
        const double tq = nq / dq;
        const double tr = nr / dr;
        // |N/D - (N + dN)/(D + dD)| <= (|dN| + |N/D| |dD|) / (|D| - |dD|), and the division
        // rounds once more.
        const double errorQ = (boundNq + std::abs(tq) * boundDq) / (std::abs(dq) - boundDq) + 2 * epsilon * std::abs(tq);
        const double errorR = (boundNr + std::abs(tr) * boundDr) / (std::abs(dr) - boundDr) + 2 * epsilon * std::abs(tr);
        if (tq + errorQ < tr - errorR) {
            return -1;
        }
        if (tr + errorR < tq - errorQ) {
            return 1;
        }
    }
    const Expansion exactNq = exactCross(q1, q0, p0, q0);
    const Expansion exactDq = exactCross(q1, q0, p0, p1);
    const Expansion exactNr = exactCross(r1, r0, p0, r0);
    const Expansion exactDr = exactCross(r1, r0, p0, p1);
    const int denominators = signOf(exactDq) * signOf(exactDr);
    const Expansion gap = sum(product(exactNq, exactDr), negated(product(exactNr, exactDq)));
    return signOf(compressed(gap)) * denominators;
}

} // namespace brepkit::Internal
