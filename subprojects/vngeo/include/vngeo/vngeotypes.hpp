/*
 * Lets the compiler tell positions from displacements: subtracting two points gives a vector, and
 * a point moves only by a vector. The coordinate-by-coordinate operators hand a small lambda to
 * one shared helper, while products and norms run their own loops. Boxes grow through free
 * functions that return a new box, starting from the empty default. A coordinate system ties the
 * parts together: mapping a point turns it into a vector, applies the matrix, adds the origin and
 * turns the result back into a point. Indices and divisors are not checked, so callers keep them
 * in range and nonzero.
 */
#pragma once

// Fixed-size value types of the geometry: points, vectors, matrices, axis-aligned boxes
// and coordinate systems. Plain values over a scalar type (always double in this
// program) and a dimension; no heap storage, copied freely.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

namespace vngeo {

namespace Internal {
// Holds for exactly N arithmetic arguments. Two ints can therefore build a Vector2d, while a wrong
// count of coordinates, or a Point given in place of numbers, is rejected at compile time.
template <typename T, std::size_t N, typename... A>
inline constexpr bool coordinateArguments = sizeof...(A) == N && (std::is_arithmetic_v<A> && ...);
} // namespace Internal

// A displacement or direction; the 4-component instance holds RGBA colours.
template <typename T, std::size_t N>
struct Vector
{
    // The initializer makes a default vector zero. vngeoarchive.hpp archives this array under the
    // key "entries", so the order and type of the entries are part of the stored form.
    std::array<T, N> entries{};

    constexpr Vector() = default;
    // Not explicit, so a function can return a braced list of coordinates, as the 3-D cross does.
    // The cast allows int arguments, which list initialization of doubles would otherwise refuse
    // as narrowing.
    template <typename... A>
        requires Internal::coordinateArguments<T, N, A...>
    constexpr Vector(A... values)
        : entries{static_cast<T>(values)...}
    {
    }

    // The index must be below N.
    constexpr T &operator[](std::size_t i) { return entries[i]; }
    constexpr const T &operator[](std::size_t i) const { return entries[i]; }
    constexpr T &x() { return entries[0]; }
    constexpr T x() const { return entries[0]; }
    // The constraint removes the accessor from vectors with too few components, so a misuse fails
    // at compile time instead of reading past the array.
    constexpr T &y() requires(N >= 2) { return entries[1]; }
    constexpr T y() const requires(N >= 2) { return entries[1]; }
    constexpr T &z() requires(N >= 3) { return entries[2]; }
    constexpr T z() const requires(N >= 3) { return entries[2]; }

    // Compares without tolerance: a component that is NaN makes a vector unequal even to itself,
    // while 0.0 and -0.0 count as equal.
    friend constexpr bool operator==(const Vector &, const Vector &) = default;
};

// A position.
template <typename T, std::size_t N>
struct Point
{
    // The layout matches Vector's, which lets asVector and asPoint copy the whole array.
    std::array<T, N> entries{};

    constexpr Point() = default;
    template <typename... A>
        requires Internal::coordinateArguments<T, N, A...>
    constexpr Point(A... values)
        : entries{static_cast<T>(values)...}
    {
    }

    constexpr T &operator[](std::size_t i) { return entries[i]; }
    constexpr const T &operator[](std::size_t i) const { return entries[i]; }
    constexpr T &x() { return entries[0]; }
    constexpr T x() const { return entries[0]; }
    constexpr T &y() requires(N >= 2) { return entries[1]; }
    constexpr T y() const requires(N >= 2) { return entries[1]; }
    constexpr T &z() requires(N >= 3) { return entries[2]; }
    constexpr T z() const requires(N >= 3) { return entries[2]; }

    // Exact comparison of every coordinate.
    friend constexpr bool operator==(const Point &, const Point &) = default;
};

using Point2d = Point<double, 2>;
using Vector2d = Vector<double, 2>;

// R x C entries stored column by column: entry (r, c) is entries[c * R + r].
template <typename T, std::size_t R, std::size_t C>
struct Matrix
{
    // A default matrix is all zeros, not the identity. In a matrix of 2 rows and 3 columns, entry
    // (1, 2) is entries[2 * 2 + 1], the last of the six.
    std::array<T, R * C> entries{};

    constexpr T &operator()(std::size_t row, std::size_t column) { return entries[column * R + row]; }
    constexpr T operator()(std::size_t row, std::size_t column) const { return entries[column * R + row]; }

    static constexpr Matrix identity() requires(R == C)
    {
        // Starts at zero, so only the diagonal has to be set.
        Matrix m;
        for (std::size_t i = 0; i < R; ++i) {
            m(i, i) = T(1);
        }
        return m;
    }

    friend constexpr bool operator==(const Matrix &, const Matrix &) = default;
};

// Axis-aligned box. The default box is the empty box: lower is the largest value and
// upper the lowest in every coordinate, so that it is the neutral element of
// extension and union.
template <typename T, std::size_t N>
struct Box
{
    Point<T, N> lower = filled(std::numeric_limits<T>::max());
    // lowest() and not min(), which for floating-point types is the smallest positive normal value
    // and would break the union of boxes with negative coordinates.
    Point<T, N> upper = filled(std::numeric_limits<T>::lowest());

    // True when some lower coordinate exceeds the upper one.
    [[nodiscard]] constexpr bool isEmpty() const
    {
        // One inverted coordinate is enough. Equal bounds do not count as empty, so the box of a
        // single point is not empty.
        for (std::size_t i = 0; i < N; ++i) {
            if (lower[i] > upper[i]) {
                return true;
            }
        }
        return false;
    }

    // Compares the bounds, not the region covered: two empty boxes with different bounds are
    // unequal.
    friend constexpr bool operator==(const Box &, const Box &) = default;

private:
    static constexpr Point<T, N> filled(T value)
    {
        Point<T, N> p;
        p.entries.fill(value);
        return p;
    }
};

using Box2d = Box<double, 2>;
using Box3d = Box<double, 3>;

// A frame placed in its parent frame: a point p of the frame lies at
// unitaryMatrix * p + origin in the parent. The matrix columns are the images of the
// axes. Nothing checks that the matrix is unitary.
template <typename T, std::size_t N>
struct CoordinateSystem
{
    Vector<T, N> origin{};
    // Must be set explicitly, since a zero matrix would map every point to the origin. The default
    // frame coincides with its parent.
    Matrix<T, N, N> unitaryMatrix = Matrix<T, N, N>::identity();

    friend constexpr bool operator==(const CoordinateSystem &, const CoordinateSystem &) = default;
};

// ---- arithmetic ----------------------------------------------------------------

namespace Internal {
// Result r with r[i] = op(i) for every coordinate.
template <typename R, std::size_t N, typename Op>
constexpr R coordinatewise(Op op)
{
    // R needs a default constructor and a writable operator[]. It cannot be deduced from op, so
    // callers name it along with N.
    R r;
    for (std::size_t i = 0; i < N; ++i) {
        r[i] = op(i);
    }
    return r;
}
} // namespace Internal

template <typename T, std::size_t N>
constexpr Vector<T, N> operator-(const Point<T, N> &a, const Point<T, N> &b)
{
    return Internal::coordinatewise<Vector<T, N>, N>([&](std::size_t i) { return a[i] - b[i]; });
}

template <typename T, std::size_t N>
constexpr Point<T, N> operator+(const Point<T, N> &p, const Vector<T, N> &v)
{
    return Internal::coordinatewise<Point<T, N>, N>([&](std::size_t i) { return p[i] + v[i]; });
}

template <typename T, std::size_t N>
constexpr Point<T, N> operator-(const Point<T, N> &p, const Vector<T, N> &v)
{
    return Internal::coordinatewise<Point<T, N>, N>([&](std::size_t i) { return p[i] - v[i]; });
}

template <typename T, std::size_t N>
constexpr Vector<T, N> operator+(const Vector<T, N> &a, const Vector<T, N> &b)
{
    return Internal::coordinatewise<Vector<T, N>, N>([&](std::size_t i) { return a[i] + b[i]; });
}

template <typename T, std::size_t N>
constexpr Vector<T, N> operator-(const Vector<T, N> &a, const Vector<T, N> &b)
{
    return Internal::coordinatewise<Vector<T, N>, N>([&](std::size_t i) { return a[i] - b[i]; });
}

template <typename T, std::size_t N>
constexpr Vector<T, N> operator-(const Vector<T, N> &a)
{
    return Internal::coordinatewise<Vector<T, N>, N>([&](std::size_t i) { return -a[i]; });
}

// T is deduced from both arguments, so the factor must have the scalar type itself: a Vector2d
// times 2.0 compiles, times 2 does not.
template <typename T, std::size_t N>
constexpr Vector<T, N> operator*(const Vector<T, N> &a, T s)
{
    return Internal::coordinatewise<Vector<T, N>, N>([&](std::size_t i) { return a[i] * s; });
}

template <typename T, std::size_t N>
constexpr Vector<T, N> operator*(T s, const Vector<T, N> &a)
{
    return a * s;
}

template <typename T, std::size_t N>
constexpr Vector<T, N> operator/(const Vector<T, N> &a, T s)
{
    return Internal::coordinatewise<Vector<T, N>, N>([&](std::size_t i) { return a[i] / s; });
}

template <typename T, std::size_t N>
constexpr T dot(const Vector<T, N> &a, const Vector<T, N> &b)
{
    T s = T(0);
    for (std::size_t i = 0; i < N; ++i) {
        s += a[i] * b[i];
    }
    return s;
}

// The 2-D cross product a.x b.y - a.y b.x.
template <typename T>
constexpr T cross(const Vector<T, 2> &a, const Vector<T, 2> &b)
{
    // Positive when b lies counterclockwise of a: (1, 0) with (0, 1) gives 1, the reverse order
    // -1.
    return a[0] * b[1] - a[1] * b[0];
}

template <typename T>
constexpr Vector<T, 3> cross(const Vector<T, 3> &a, const Vector<T, 3> &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

template <typename T, std::size_t N>
constexpr T squaredNorm(const Vector<T, N> &a)
{
    return dot(a, a);
}

// Not constexpr, unlike squaredNorm, because of std::sqrt. The squares can overflow before the
// root is taken, for doubles from about 1e154 on.
template <typename T, std::size_t N>
T norm(const Vector<T, N> &a)
{
    return std::sqrt(squaredNorm(a));
}

// The vector divided by its Euclidean length.
template <typename T, std::size_t N>
Vector<T, N> normalized(const Vector<T, N> &a)
{
    // The vector must not be zero: with IEEE doubles 0 / 0 makes every component NaN.
    return a / norm(a);
}

// Orders distances just as distance does, without the cost of a root; a limit compared with it
// must be squared too.
template <typename T, std::size_t N>
constexpr T squaredDistance(const Point<T, N> &a, const Point<T, N> &b)
{
    return squaredNorm(a - b);
}

template <typename T, std::size_t N>
T distance(const Point<T, N> &a, const Point<T, N> &b)
{
    return std::sqrt(squaredDistance(a, b));
}

template <typename T, std::size_t N>
constexpr Point<T, N> midpoint(const Point<T, N> &a, const Point<T, N> &b)
{
    return Internal::coordinatewise<Point<T, N>, N>([&](std::size_t i) { return (a[i] + b[i]) / T(2); });
}

// The vector turned by +90 degrees: (-y, x).
template <typename T>
constexpr Vector<T, 2> leftPerpendicular(const Vector<T, 2> &v)
{
    // cross(v, leftPerpendicular(v)) is x * x + y * y, so the result lies on the counterclockwise
    // side of v.
    return Vector<T, 2>(-v[1], v[0]);
}

template <typename T, std::size_t N>
constexpr Vector<T, N> asVector(const Point<T, N> &p)
{
    Vector<T, N> v;
    v.entries = p.entries;
    return v;
}

template <typename T, std::size_t N>
constexpr Point<T, N> asPoint(const Vector<T, N> &v)
{
    Point<T, N> p;
    p.entries = v.entries;
    return p;
}

template <typename T, std::size_t R, std::size_t C>
constexpr Vector<T, R> operator*(const Matrix<T, R, C> &m, const Vector<T, C> &v)
{
    Vector<T, R> r;
    for (std::size_t row = 0; row < R; ++row) {
        T s = T(0);
        for (std::size_t column = 0; column < C; ++column) {
            s += m(row, column) * v[column];
        }
        r[row] = s;
    }
    return r;
}

// The inner dimensions must agree or no overload matches. Applied to a vector, the product acts as
// b first and then a.
template <typename T, std::size_t R, std::size_t K, std::size_t C>
constexpr Matrix<T, R, C> operator*(const Matrix<T, R, K> &a, const Matrix<T, K, C> &b)
{
    Matrix<T, R, C> p;
    for (std::size_t row = 0; row < R; ++row) {
        for (std::size_t column = 0; column < C; ++column) {
            T s = T(0);
            for (std::size_t k = 0; k < K; ++k) {
                s += a(row, k) * b(k, column);
            }
            p(row, column) = s;
        }
    }
    return p;
}

template <typename T>
constexpr T determinant(const Matrix<T, 2, 2> &m)
{
    // For a unitary matrix this is 1 for a rotation and -1 for one that mirrors, up to rounding.
    return m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
}

// ---- boxes ---------------------------------------------------------------------

template <typename T, std::size_t N>
constexpr Box<T, N> boxOf(const Point<T, N> &a, const Point<T, N> &b)
{
    // The corners may come in any order: (4, 1) and (2, 3) give lower (2, 1) and upper (4, 3).
    Box<T, N> box;
    for (std::size_t i = 0; i < N; ++i) {
        box.lower[i] = std::min(a[i], b[i]);
        box.upper[i] = std::max(a[i], b[i]);
    }
    return box;
}

// Works on a copy, so the caller must take the result. Extending the default box by p gives the
// box holding p alone.
template <typename T, std::size_t N>
constexpr Box<T, N> extended(Box<T, N> box, const Point<T, N> &p)
{
    for (std::size_t i = 0; i < N; ++i) {
        // The box's own bound comes first on purpose to keep: std::min and std::max return their
        // first argument when the comparison is false, so a NaN coordinate of p leaves the bound
        // as it was.
        box.lower[i] = std::min(box.lower[i], p[i]);
        box.upper[i] = std::max(box.upper[i], p[i]);
    }
    return box;
}

template <typename T, std::size_t N>
constexpr Box<T, N> united(Box<T, N> a, const Box<T, N> &b)
{
    for (std::size_t i = 0; i < N; ++i) {
        // Does not test for emptiness. Only the default box is sure to be neutral: in one
        // coordinate, 0 to 1 united with the inverted 5 to 3 gives 0 to 3.
        a.lower[i] = std::min(a.lower[i], b.lower[i]);
        a.upper[i] = std::max(a.upper[i], b.upper[i]);
    }
    return a;
}

// ---- coordinate systems ----------------------------------------------------------

// The point of the frame expressed in the parent frame.
template <typename T, std::size_t N>
constexpr Point<T, N> mapToParent(const CoordinateSystem<T, N> &cs, const Point<T, N> &p)
{
    // The matrix acts before the shift. With columns (0, 1) and (-1, 0) and origin (10, 0), the
    // point (2, 1) turns to (-1, 2) and lands at (9, 2).
    return asPoint(cs.unitaryMatrix * asVector(p) + cs.origin);
}

} // namespace vngeo
