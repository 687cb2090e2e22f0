// The kit's reader of Open CASCADE's binary shape form, as BinTools::Write makes it with
// format version 4 and without triangulations:
//
//   "\nOpen CASCADE Topology V4, (c) Open Cascade\n"
//   "Locations <n>\n"                 each: 1, then the 3 x 4 matrix of a transformation
//                                     row by row; or 2, then (elementary location, power)
//                                     pairs that end with index 0
//   "Curve2ds <n>\n", "Curves <n>\n"   each: its kind (one byte), then its numbers
//   "Polygon3D 0\n", "PolygonOnTriangulations 0\n"
//   "Surfaces <n>\n"
//   "Triangulations 0\n"
//   "\nTShapes <n>\n"                  each: its kind, its geometry, seven flags, then its
//                                     sub-shapes (orientation, index counted back from the
//                                     last shape, location) up to '*'
//   then the shape itself as one more sub-shape reference.
//
// Numbers are little-endian: 8-byte reals, 4-byte integers, 2-byte degrees, 1-byte flags.
// Indices count from 1; 0 stands for no geometry or the identity location.
//
// Each object is made by the same constructor or builder call, with the same numbers, as
// Open CASCADE's reader makes it, so the two readers give shapes that write the same bytes.

#include "shapebytes.hpp"

#include <BRep_Builder.hxx>
#include <BRep_CurveRepresentation.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_Tool.hxx>
#include <BinTools.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_BezierCurve.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Ellipse.hxx>
#include <Geom2d_Hyperbola.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_Parabola.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomAbs_Shape.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Hyperbola.hxx>
#include <Geom_Line.hxx>
#include <Geom_Parabola.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_CompSolid.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax22d.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <sstream>
#include <vector>

namespace brepkit::Internal {

namespace {

static_assert(std::endian::native == std::endian::little, "the binary shape form is read as little-endian");

// Thrown inside the reader: a form it does not read, and bytes that are not a shape.
struct Unknown {};
struct Damaged {
    const char *what;
};

constexpr std::string_view versionPrefix = "\nOpen CASCADE Topology V";
constexpr std::string_view versionLine = "\nOpen CASCADE Topology V4, (c) Open Cascade\n";

// How deep trimmed curves, swept and trimmed surfaces may nest, and how many pairs a
// location may compose: far beyond what modelling makes, and a bound on the recursion
// that damaged bytes could ask for.
constexpr int maxNesting = 16;
constexpr int maxLocationPairs = 64;

// The smallest bytes of one entry of each list, which bound a count read from the bytes.
constexpr std::size_t realBytes = 8;
constexpr std::size_t integerBytes = 4;
constexpr std::size_t smallestGeometry = 1 + 2 * 2 * realBytes; // a 2-D line
constexpr std::size_t smallestLocation = 1 + integerBytes;      // "2" and the ending 0
constexpr std::size_t smallestShape = 1 + 7 + 1;                // kind, flags, '*'

class Bytes
{
public:
    explicit Bytes(std::string_view bytes) : begin(bytes.data()), at(bytes.data()), end(bytes.data() + bytes.size()) {}

    [[nodiscard]] std::size_t offset() const { return static_cast<std::size_t>(at - begin); }

    // Whether every number read so far is held by what was made of it bit for bit, and
    // every flag, count and heading is as the writer writes it (cleared, never set again).
    bool settled = true;

    void expectSame(double read, double held)
    {
        if (std::bit_cast<std::uint64_t>(read) != std::bit_cast<std::uint64_t>(held)) {
            settled = false;
        }
    }

    void expectSame(const gp_XYZ &read, const gp_XYZ &held)
    {
        expectSame(read.X(), held.X());
        expectSame(read.Y(), held.Y());
        expectSame(read.Z(), held.Z());
    }

    void expectSame(const gp_XY &read, const gp_XY &held)
    {
        expectSame(read.X(), held.X());
        expectSame(read.Y(), held.Y());
    }

    void expect(bool holds)
    {
        settled = settled && holds;
    }

    [[nodiscard]] std::size_t left() const { return static_cast<std::size_t>(end - at); }

    bool skip(std::string_view text)
    {
        if (left() < text.size() || std::memcmp(at, text.data(), text.size()) != 0) {
            return false;
        }
        at += text.size();
        return true;
    }

    std::uint8_t byte()
    {
        need(1);
        return static_cast<std::uint8_t>(*at++);
    }

    bool flag()
    {
        const std::uint8_t b = byte();
        if (b > 1) {
            throw Damaged{"a flag is neither 0 nor 1"};
        }
        return b == 1;
    }

    // The writer writes finite numbers only (Open CASCADE's infinity is 2e100); a NaN or
    // infinity is damage, and would send the trimming of periodic geometry into endless
    // recursion.
    double real()
    {
        const double v = number<double>();
        if (!std::isfinite(v)) {
            throw Damaged{"a number that is not finite"};
        }
        return v;
    }
    int integer() { return number<std::int32_t>(); }
    int degree() { return number<std::uint16_t>(); }

    // A count of entries of at least `entryBytes` bytes each, which the bytes left hold.
    int count(std::size_t entryBytes)
    {
        const int n = integer();
        if (n < 0 || static_cast<std::size_t>(n) > left() / entryBytes) {
            throw Damaged{"a count exceeds the bytes"};
        }
        return n;
    }

    gp_Pnt point()
    {
        const double x = real();
        const double y = real();
        const double z = real();
        return gp_Pnt(x, y, z);
    }

    // Directions are normalised as they are made, which can move their last bits.
    gp_Dir direction()
    {
        const double x = real();
        const double y = real();
        const double z = real();
        gp_Dir d;
        d.SetCoord(x, y, z);
        expectSame(x, d.X());
        expectSame(y, d.Y());
        expectSame(z, d.Z());
        return d;
    }

    gp_Pnt2d point2d()
    {
        const double x = real();
        const double y = real();
        return gp_Pnt2d(x, y);
    }

    gp_Dir2d direction2d()
    {
        const double x = real();
        const double y = real();
        gp_Dir2d d;
        d.SetCoord(x, y);
        expectSame(x, d.X());
        expectSame(y, d.Y());
        return d;
    }

    // A list's heading: "<word> <count>\n" after any line breaks; the count bounded by
    // the bytes left at `entryBytes` an entry.
    int heading(std::string_view word, std::size_t entryBytes, int lineBreaks = 0)
    {
        int breaks = 0;
        while (left() > 0 && *at == '\n') {
            ++at;
            ++breaks;
        }
        if (breaks != lineBreaks) {
            settled = false;
        }
        if (!skip(word) || !skip(" ")) {
            throw Damaged{"a list heading is missing"};
        }
        std::uint64_t n = 0;
        const char *digits = at;
        while (left() > 0 && *at >= '0' && *at <= '9' && at - digits < 10) {
            n = n * 10 + static_cast<std::uint64_t>(*at++ - '0');
        }
        if (at == digits || !skip("\n") || n > left() / entryBytes) {
            throw Damaged{"a list heading is broken"};
        }
        if (*digits == '0' && n != 0) {
            settled = false;
        }
        return static_cast<int>(n);
    }

private:
    void need(std::size_t n) const
    {
        if (left() < n) {
            throw Damaged{"the bytes end early"};
        }
    }

    template <typename T>
    T number()
    {
        need(sizeof(T));
        T v;
        std::memcpy(&v, at, sizeof(T));
        at += sizeof(T);
        return v;
    }

    const char *begin;
    const char *at;
    const char *end;
};

// The kinds of curve of space and of the parameter plane, and how their points,
// directions and frames are written.
struct Space3d {
    using Curve = Geom_Curve;
    using Point = gp_Pnt;
    using Points = TColgp_Array1OfPnt;
    using Line = Geom_Line;
    using Circle = Geom_Circle;
    using Ellipse = Geom_Ellipse;
    using Parabola = Geom_Parabola;
    using Hyperbola = Geom_Hyperbola;
    using Bezier = Geom_BezierCurve;
    using BSpline = Geom_BSplineCurve;
    using Trimmed = Geom_TrimmedCurve;
    static constexpr std::size_t dimension = 3;
    static gp_Pnt point(Bytes &in) { return in.point(); }
    static gp_Dir direction(Bytes &in) { return in.direction(); }
    // Origin, main direction, X and Y directions; the Y direction is read and not used,
    // as Open CASCADE's reader does.
    static gp_Ax2 frame(Bytes &in)
    {
        const gp_Pnt p = in.point();
        const gp_Dir main = in.direction();
        const gp_Dir x = in.direction();
        const gp_Dir y = in.direction();
        const gp_Ax2 a(p, main, x);
        in.expectSame(x.XYZ(), a.XDirection().XYZ());
        in.expectSame(y.XYZ(), a.YDirection().XYZ());
        return a;
    }
};

struct Space2d {
    using Curve = Geom2d_Curve;
    using Point = gp_Pnt2d;
    using Points = TColgp_Array1OfPnt2d;
    using Line = Geom2d_Line;
    using Circle = Geom2d_Circle;
    using Ellipse = Geom2d_Ellipse;
    using Parabola = Geom2d_Parabola;
    using Hyperbola = Geom2d_Hyperbola;
    using Bezier = Geom2d_BezierCurve;
    using BSpline = Geom2d_BSplineCurve;
    using Trimmed = Geom2d_TrimmedCurve;
    static constexpr std::size_t dimension = 2;
    static gp_Pnt2d point(Bytes &in) { return in.point2d(); }
    static gp_Dir2d direction(Bytes &in) { return in.direction2d(); }
    static gp_Ax22d frame(Bytes &in)
    {
        const gp_Pnt2d p = in.point2d();
        const gp_Dir2d x = in.direction2d();
        const gp_Dir2d y = in.direction2d();
        const gp_Ax22d a(p, x, y);
        in.expectSame(x.XY(), a.XDirection().XY());
        in.expectSame(y.XY(), a.YDirection().XY());
        return a;
    }
};

// The lists of a shape's bytes, and the reading of each.
class Reader
{
public:
    explicit Reader(std::string_view bytes) : in(bytes) {}

    // Where the reading stands, for the message of damaged bytes.
    [[nodiscard]] std::size_t offset() const { return in.offset(); }

    TopoDS_Shape read()
    {
        if (!in.skip(versionLine)) {
            // Other versions of the form are read by Open CASCADE; anything else is no shape.
            if (in.skip(versionPrefix)) {
                throw Unknown{};
            }
            throw Damaged{"no shape form"};
        }
        readLocations();
        const int curves2dCount = in.heading("Curve2ds", smallestGeometry);
        curves2d.reserve(static_cast<std::size_t>(curves2dCount));
        for (int i = 0; i < curves2dCount; ++i) {
            curves2d.push_back(curve2d(0));
        }
        const int curvesCount = in.heading("Curves", smallestGeometry);
        curves.reserve(static_cast<std::size_t>(curvesCount));
        for (int i = 0; i < curvesCount; ++i) {
            curves.push_back(curve(0));
        }
        if (in.heading("Polygon3D", 1) != 0 || in.heading("PolygonOnTriangulations", 1) != 0) {
            throw Unknown{};
        }
        const int surfacesCount = in.heading("Surfaces", smallestGeometry);
        surfaces.reserve(static_cast<std::size_t>(surfacesCount));
        for (int i = 0; i < surfacesCount; ++i) {
            surfaces.push_back(surface(0));
        }
        if (in.heading("Triangulations", 1) != 0) {
            throw Unknown{};
        }
        readShapes();
        TopoDS_Shape shape = reference();
        in.expect(in.left() == 0 && locations.empty() && !shape.IsNull() && numberedAsWritten());
        return shape;
    }

    // Whether the bytes are as the writer writes this shape: no bytes after it, no
    // locations (their numbering is left to the write itself), every number held bit for
    // bit, and the sub-shapes and geometry numbered as the writer numbers them: the shapes
    // in the order a depth-first walk from the shape finishes them, each curve and surface
    // in the order the walk first meets it (a shape's own geometry before its sub-shapes').
    [[nodiscard]] bool settled() const { return in.settled; }

    static unsigned flagsOf(const TopoDS_Shape &s)
    {
        return unsigned(s.Free()) | unsigned(s.Modified()) << 1 | unsigned(s.Checked()) << 2 |
               unsigned(s.Orientable()) << 3 | unsigned(s.Closed()) << 4 | unsigned(s.Infinite()) << 5 |
               unsigned(s.Convex()) << 6;
    }

    bool numberedAsWritten()
    {
        usesStart.push_back(uses.size());
        subShapesStart.push_back(subShapes.size());
        std::array<int, 3> numbered{};
        std::array<std::vector<bool>, 3> met{std::vector<bool>(curves2d.size() + 1),
                                             std::vector<bool>(curves.size() + 1),
                                             std::vector<bool>(surfaces.size() + 1)};
        std::vector<bool> visited(shapes.size());
        int finished = 0;
        // (shape, next sub-shape to walk) pairs: the walk without recursion.
        std::vector<std::pair<int, std::size_t>> walk;
        const auto enter = [&](int shape) {
            visited[static_cast<std::size_t>(shape)] = true;
            for (std::size_t u = usesStart[static_cast<std::size_t>(shape)]; u < usesStart[static_cast<std::size_t>(shape) + 1]; ++u) {
                const auto [list, index] = uses[u];
                if (!met[list][static_cast<std::size_t>(index)]) {
                    met[list][static_cast<std::size_t>(index)] = true;
                    if (index != ++numbered[list]) {
                        return false;
                    }
                }
            }
            walk.emplace_back(shape, subShapesStart[static_cast<std::size_t>(shape)]);
            return true;
        };
        if (!enter(referenced)) {
            return false;
        }
        while (!walk.empty()) {
            auto &[shape, next] = walk.back();
            if (next == subShapesStart[static_cast<std::size_t>(shape) + 1]) {
                if (shape != finished++) {
                    return false;
                }
                walk.pop_back();
                continue;
            }
            const int sub = subShapes[next++];
            if (!visited[static_cast<std::size_t>(sub)] && !enter(sub)) {
                return false;
            }
        }
        // Adding a shape to another one changes its flags (it is no longer free).
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            if (flagsOf(shapes[i]) != flagsRead[i]) {
                return false;
            }
        }
        return finished == count && numbered[0] == static_cast<int>(curves2d.size()) &&
               numbered[1] == static_cast<int>(curves.size()) && numbered[2] == static_cast<int>(surfaces.size());
    }

private:
    // Locations

    void readLocations()
    {
        const int n = in.heading("Locations", smallestLocation);
        locations.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const std::uint8_t kind = in.byte();
            TopLoc_Location location;
            bool elementary = false;
            if (kind == 1) {
                double v[12];
                for (double &x : v) {
                    x = in.real();
                }
                gp_Trsf trsf;
                trsf.SetValues(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
                location = TopLoc_Location(trsf);
                elementary = true;
            } else if (kind == 2) {
                int pairs = 0;
                for (int index = in.integer(); index != 0; index = in.integer()) {
                    const int power = in.integer();
                    // The writer composes elementary locations only, which keeps the
                    // composition flat.
                    if (index < 0 || static_cast<std::size_t>(index) > locations.size() ||
                        !locationIsElementary[static_cast<std::size_t>(index) - 1] || ++pairs > maxLocationPairs) {
                        throw Damaged{"a composed location is broken"};
                    }
                    location = locations[static_cast<std::size_t>(index) - 1].Powered(power) * location;
                }
                // Open CASCADE's reader keeps a location once: one equal to an earlier
                // one (or the identity) would number the rest differently.
                if (location.IsIdentity() || std::any_of(locations.begin(), locations.end(), [&](const TopLoc_Location &l) {
                        return l == location;
                    })) {
                    throw Unknown{};
                }
            } else {
                throw Damaged{"a location of no known kind"};
            }
            locations.push_back(location);
            locationIsElementary.push_back(elementary);
        }
    }

    const TopLoc_Location &location(int index) const
    {
        static const TopLoc_Location identity;
        if (index == 0) {
            return identity;
        }
        if (index < 0 || static_cast<std::size_t>(index) > locations.size()) {
            throw Damaged{"a location index is out of range"};
        }
        return locations[static_cast<std::size_t>(index) - 1];
    }

    // Geometry

    template <typename T>
    static const T &entry(const std::vector<T> &list, int index)
    {
        static const T none;
        if (index == 0) {
            return none;
        }
        if (index < 0 || static_cast<std::size_t>(index) > list.size()) {
            throw Damaged{"a geometry index is out of range"};
        }
        return list[static_cast<std::size_t>(index) - 1];
    }

    // A curve or surface that a shape names, noted for numberedAsWritten; the writer never
    // names none.
    template <typename T>
    const T &used(std::uint8_t list, const std::vector<T> &entries, int index)
    {
        const T &e = entry(entries, index);
        in.expect(!e.IsNull());
        uses.emplace_back(list, index);
        return e;
    }

    static void deeper(int depth)
    {
        if (depth >= maxNesting) {
            throw Damaged{"geometry nests too deep"};
        }
    }

    // Poles and weights of a B-spline or Bézier curve.
    template <typename Array, typename ReadPoint>
    void poles(int n, bool rational, Array &points, TColStd_Array1OfReal &weights, const ReadPoint &point)
    {
        for (int i = 1; i <= n; ++i) {
            points(i) = point();
            if (rational) {
                weights(i) = in.real();
            }
        }
    }

    void knots(int n, TColStd_Array1OfReal &values, TColStd_Array1OfInteger &multiplicities)
    {
        for (int i = 1; i <= n; ++i) {
            values(i) = in.real();
            multiplicities(i) = in.integer();
        }
    }

    // The frame of an elementary surface: right- or left-handed as its Y direction says.
    gp_Ax3 frame3()
    {
        const gp_Pnt p = in.point();
        const gp_Dir main = in.direction();
        const gp_Dir x = in.direction();
        const gp_Dir y = in.direction();
        gp_Ax3 a(p, main, x);
        if (y.DotCross(main, x) < 0) {
            a.YReverse();
        }
        in.expectSame(x.XYZ(), a.XDirection().XYZ());
        in.expectSame(y.XYZ(), a.YDirection().XYZ());
        return a;
    }

    template <typename Space>
    opencascade::handle<typename Space::Curve> curveOf(int depth)
    {
        deeper(depth);
        using Point = typename Space::Point;
        using Points = typename Space::Points;
        constexpr std::size_t pointBytes = Space::dimension * realBytes;
        const auto point = [&] { return Space::point(in); };
        const auto frame = [&] { return Space::frame(in); };
        switch (in.byte()) {
        case 1: {
            const Point p = point();
            const auto d = Space::direction(in);
            return new typename Space::Line(p, d);
        }
        case 2: {
            const auto a = frame();
            const double r = in.real();
            return new typename Space::Circle(a, r);
        }
        case 3: {
            const auto a = frame();
            const double major = in.real();
            const double minor = in.real();
            return new typename Space::Ellipse(a, major, minor);
        }
        case 4: {
            const auto a = frame();
            const double focal = in.real();
            return new typename Space::Parabola(a, focal);
        }
        case 5: {
            const auto a = frame();
            const double major = in.real();
            const double minor = in.real();
            return new typename Space::Hyperbola(a, major, minor);
        }
        case 6: {
            const bool rational = in.flag();
            const int degree = in.degree();
            if (static_cast<std::size_t>(degree) + 1 > in.left() / pointBytes) {
                throw Damaged{"a count exceeds the bytes"};
            }
            Points points(1, degree + 1);
            TColStd_Array1OfReal weights(1, degree + 1);
            poles(degree + 1, rational, points, weights, point);
            const opencascade::handle<typename Space::Bezier> c =
                rational ? new typename Space::Bezier(points, weights) : new typename Space::Bezier(points);
            in.expect(c->IsRational() == rational); // equal weights make a polynomial curve
            return opencascade::handle<typename Space::Curve>(c);
        }
        case 7: {
            const bool rational = in.flag();
            const bool periodic = in.flag();
            const int degree = in.degree();
            const int n = in.count(pointBytes);
            const int k = in.count(realBytes + integerBytes);
            Points points(1, n);
            TColStd_Array1OfReal weights(1, n);
            poles(n, rational, points, weights, point);
            TColStd_Array1OfReal values(1, k);
            TColStd_Array1OfInteger multiplicities(1, k);
            knots(k, values, multiplicities);
            const opencascade::handle<typename Space::BSpline> c =
                rational ? new typename Space::BSpline(points, weights, values, multiplicities, degree, periodic)
                         : new typename Space::BSpline(points, values, multiplicities, degree, periodic);
            in.expect(c->IsRational() == rational);
            return opencascade::handle<typename Space::Curve>(c);
        }
        case 8: {
            const double u1 = in.real();
            const double u2 = in.real();
            const opencascade::handle<typename Space::Curve> basis = curveOf<Space>(depth + 1);
            const opencascade::handle<typename Space::Trimmed> c = new typename Space::Trimmed(basis, u1, u2);
            // A trimmed basis is taken apart, and a periodic one's bounds move into its period.
            in.expect(!basis->IsKind(Space::Trimmed::get_type_descriptor()));
            in.expectSame(u1, c->FirstParameter());
            in.expectSame(u2, c->LastParameter());
            return opencascade::handle<typename Space::Curve>(c);
        }
        case 9:
            throw Unknown{}; // offset curves
        default:
            throw Damaged{"a curve of no known kind"};
        }
    }

    Handle(Geom_Curve) curve(int depth) { return curveOf<Space3d>(depth); }
    Handle(Geom2d_Curve) curve2d(int depth) { return curveOf<Space2d>(depth); }

    Handle(Geom_Surface) surface(int depth)
    {
        deeper(depth);
        switch (in.byte()) {
        case 1:
            return new Geom_Plane(frame3());
        case 2: {
            const gp_Ax3 a = frame3();
            const double r = in.real();
            return new Geom_CylindricalSurface(a, r);
        }
        case 3: {
            const gp_Ax3 a = frame3();
            const double radius = in.real();
            const double angle = in.real();
            return new Geom_ConicalSurface(a, angle, radius);
        }
        case 4: {
            const gp_Ax3 a = frame3();
            const double r = in.real();
            return new Geom_SphericalSurface(a, r);
        }
        case 5: {
            const gp_Ax3 a = frame3();
            const double major = in.real();
            const double minor = in.real();
            return new Geom_ToroidalSurface(a, major, minor);
        }
        case 6: {
            const gp_Dir d = in.direction();
            const Handle(Geom_Curve) basis = curve(depth + 1);
            return new Geom_SurfaceOfLinearExtrusion(basis, d);
        }
        case 7: {
            const gp_Pnt p = in.point();
            const gp_Dir d = in.direction();
            const Handle(Geom_Curve) basis = curve(depth + 1);
            return new Geom_SurfaceOfRevolution(basis, gp_Ax1(p, d));
        }
        case 8: {
            const bool uRational = in.flag();
            const bool vRational = in.flag();
            const int uDegree = in.degree();
            const int vDegree = in.degree();
            const bool rational = uRational || vRational;
            const std::size_t poleBytes = (rational ? 4 : 3) * realBytes;
            if (static_cast<std::uint64_t>(uDegree + 1) * static_cast<std::uint64_t>(vDegree + 1) > in.left() / poleBytes) {
                throw Damaged{"a count exceeds the bytes"};
            }
            TColgp_Array2OfPnt points(1, uDegree + 1, 1, vDegree + 1);
            TColStd_Array2OfReal weights(1, uDegree + 1, 1, vDegree + 1);
            surfacePoles(uDegree + 1, vDegree + 1, rational, points, weights);
            const Handle(Geom_BezierSurface) s =
                rational ? new Geom_BezierSurface(points, weights) : new Geom_BezierSurface(points);
            in.expect(s->IsURational() == uRational && s->IsVRational() == vRational);
            return Handle(Geom_Surface)(s);
        }
        case 9: {
            const bool uRational = in.flag();
            const bool vRational = in.flag();
            const bool uPeriodic = in.flag();
            const bool vPeriodic = in.flag();
            const int uDegree = in.degree();
            const int vDegree = in.degree();
            const int nu = in.integer();
            const int nv = in.integer();
            const int ku = in.integer();
            const int kv = in.integer();
            const bool rational = uRational || vRational;
            const std::size_t poleBytes = (rational ? 4 : 3) * realBytes;
            const std::size_t knotBytes = realBytes + integerBytes;
            if (nu < 1 || nv < 1 || ku < 1 || kv < 1 ||
                static_cast<std::uint64_t>(nu) * static_cast<std::uint64_t>(nv) > in.left() / poleBytes ||
                static_cast<std::uint64_t>(ku) + static_cast<std::uint64_t>(kv) > in.left() / knotBytes) {
                throw Damaged{"a count exceeds the bytes"};
            }
            TColgp_Array2OfPnt points(1, nu, 1, nv);
            TColStd_Array2OfReal weights(1, nu, 1, nv);
            surfacePoles(nu, nv, rational, points, weights);
            TColStd_Array1OfReal uKnots(1, ku);
            TColStd_Array1OfInteger uMultiplicities(1, ku);
            knots(ku, uKnots, uMultiplicities);
            TColStd_Array1OfReal vKnots(1, kv);
            TColStd_Array1OfInteger vMultiplicities(1, kv);
            knots(kv, vKnots, vMultiplicities);
            const Handle(Geom_BSplineSurface) s =
                rational ? new Geom_BSplineSurface(points, weights, uKnots, vKnots, uMultiplicities, vMultiplicities,
                                                   uDegree, vDegree, uPeriodic, vPeriodic)
                         : new Geom_BSplineSurface(points, uKnots, vKnots, uMultiplicities, vMultiplicities, uDegree,
                                                   vDegree, uPeriodic, vPeriodic);
            in.expect(s->IsURational() == uRational && s->IsVRational() == vRational);
            return Handle(Geom_Surface)(s);
        }
        case 10: {
            const double u1 = in.real();
            const double u2 = in.real();
            const double v1 = in.real();
            const double v2 = in.real();
            const Handle(Geom_Surface) basis = surface(depth + 1);
            const Handle(Geom_RectangularTrimmedSurface) s = new Geom_RectangularTrimmedSurface(basis, u1, u2, v1, v2);
            in.expect(!basis->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)));
            double bounds[4];
            s->Bounds(bounds[0], bounds[1], bounds[2], bounds[3]);
            in.expectSame(u1, bounds[0]);
            in.expectSame(u2, bounds[1]);
            in.expectSame(v1, bounds[2]);
            in.expectSame(v2, bounds[3]);
            return Handle(Geom_Surface)(s);
        }
        case 11:
            throw Unknown{}; // offset surfaces
        default:
            throw Damaged{"a surface of no known kind"};
        }
    }

    void surfacePoles(int nu, int nv, bool rational, TColgp_Array2OfPnt &points, TColStd_Array2OfReal &weights)
    {
        for (int i = 1; i <= nu; ++i) {
            for (int j = 1; j <= nv; ++j) {
                points(i, j) = in.point();
                if (rational) {
                    weights(i, j) = in.real();
                }
            }
        }
    }

    // Shapes

    void readShapes()
    {
        const int n = in.heading("TShapes", smallestShape, 1);
        count = n;
        shapes.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            usesStart.push_back(uses.size());
            TopoDS_Shape shape = geometryOfShape(in.byte());
            const bool isFree = in.flag();
            const bool modified = in.flag();
            // Open CASCADE's reader of this version checks every shape anew.
            in.expect(!in.flag());
            const bool orientable = in.flag();
            const bool closed = in.flag();
            const bool infinite = in.flag();
            const bool convex = in.flag();
            subShapesStart.push_back(subShapes.size());
            for (TopoDS_Shape sub = reference(); !sub.IsNull(); sub = reference()) {
                builder.Add(shape, sub);
                subShapes.push_back(referenced);
            }
            shape.Free(isFree);
            shape.Modified(modified);
            shape.Checked(false);
            shape.Orientable(orientable);
            shape.Closed(closed);
            shape.Infinite(infinite);
            shape.Convex(convex);
            flagsRead.push_back(flagsOf(shape));
            shapes.push_back(shape);
        }
    }

    // A reference to a shape read before: '*' for none, or its orientation, its index
    // counted back from the last shape and its location.
    TopoDS_Shape reference()
    {
        const std::uint8_t orientation = in.byte();
        if (orientation == '*') {
            return TopoDS_Shape();
        }
        if (orientation > TopAbs_EXTERNAL) {
            throw Damaged{"a sub-shape of no known orientation"};
        }
        const int back = in.integer();
        const int l = in.integer();
        const std::int64_t index = static_cast<std::int64_t>(count) - back; // from 0
        if (index < 0 || index >= static_cast<std::int64_t>(shapes.size())) {
            throw Damaged{"a shape index is out of range"};
        }
        referenced = static_cast<int>(index);
        TopoDS_Shape shape = shapes[static_cast<std::size_t>(index)];
        shape.Orientation(static_cast<TopAbs_Orientation>(orientation));
        shape.Location(location(l));
        return shape;
    }

    TopoDS_Shape geometryOfShape(std::uint8_t kind)
    {
        switch (kind) {
        case TopAbs_VERTEX:
            return vertex();
        case TopAbs_EDGE:
            return edge();
        case TopAbs_FACE:
            return face();
        case TopAbs_WIRE: {
            TopoDS_Wire w;
            builder.MakeWire(w);
            return w;
        }
        case TopAbs_SHELL: {
            TopoDS_Shell s;
            builder.MakeShell(s);
            return s;
        }
        case TopAbs_SOLID: {
            TopoDS_Solid s;
            builder.MakeSolid(s);
            return s;
        }
        case TopAbs_COMPSOLID: {
            TopoDS_CompSolid s;
            builder.MakeCompSolid(s);
            return s;
        }
        case TopAbs_COMPOUND: {
            TopoDS_Compound c;
            builder.MakeCompound(c);
            return c;
        }
        default:
            throw Damaged{"a shape of no known kind"};
        }
    }

    TopoDS_Shape vertex()
    {
        const double tolerance = in.real();
        const gp_Pnt p = in.point();
        TopoDS_Vertex v;
        builder.MakeVertex(v, p, tolerance);
        in.expectSame(tolerance, BRep_Tool::Tolerance(v)); // a vertex keeps at least the least tolerance
        const std::uint8_t points = in.byte();
        if (points != 0) {
            if (points <= 3) {
                throw Unknown{}; // points on curves and surfaces
            }
            throw Damaged{"a vertex point of no known kind"};
        }
        return v;
    }

    TopoDS_Shape edge()
    {
        const double tolerance = in.real();
        TopoDS_Edge e;
        builder.MakeEdge(e);
        builder.SameParameter(e, in.flag());
        builder.SameRange(e, in.flag());
        builder.Degenerated(e, in.flag());
        representations.clear();
        for (std::uint8_t kind = in.byte(); kind != 0; kind = in.byte()) {
            representations.emplace_back(kind, -1);
            switch (kind) {
            case 1: {
                const Handle(Geom_Curve) &c = used(1, curves, in.integer());
                const TopLoc_Location &l = location(in.integer());
                const double first = in.real();
                const double last = in.real();
                if (!c.IsNull()) {
                    builder.UpdateEdge(e, c, l, tolerance);
                    builder.Range(e, first, last, Standard_True);
                }
                break;
            }
            case 2:
            case 3: {
                const bool closed = kind == 3;
                const Handle(Geom2d_Curve) &c1 = used(0, curves2d, in.integer());
                Handle(Geom2d_Curve) c2;
                GeomAbs_Shape continuity = GeomAbs_C0;
                if (closed) {
                    c2 = used(0, curves2d, in.integer());
                    continuity = regularity(in.byte());
                    representations.back().second = continuity;
                }
                const Handle(Geom_Surface) &s = used(2, surfaces, in.integer());
                const TopLoc_Location &l = location(in.integer());
                const double first = in.real();
                const double last = in.real();
                if (c1.IsNull() || (closed && c2.IsNull()) || s.IsNull()) {
                    break;
                }
                if (closed) {
                    builder.UpdateEdge(e, c1, c2, s, l, tolerance);
                    builder.Continuity(e, s, s, l, l, continuity);
                } else {
                    builder.UpdateEdge(e, c1, s, l, tolerance);
                }
                builder.Range(e, s, l, first, last);
                break;
            }
            case 4: {
                const GeomAbs_Shape continuity = regularity(in.byte());
                representations.back().second = continuity;
                const Handle(Geom_Surface) &s1 = used(2, surfaces, in.integer());
                const TopLoc_Location &l1 = location(in.integer());
                const Handle(Geom_Surface) &s2 = used(2, surfaces, in.integer());
                const TopLoc_Location &l2 = location(in.integer());
                if (!s1.IsNull() && !s2.IsNull()) {
                    builder.Continuity(e, s1, s2, l1, l2, continuity);
                }
                break;
            }
            case 5:
            case 6:
            case 7:
                throw Unknown{}; // polygons
            default:
                throw Damaged{"an edge representation of no known kind"};
            }
        }
        in.expect(heldAsRead(e, tolerance));
        return e;
    }

    // Whether the edge holds its representations as read, in their order, and the
    // tolerance read: a representation of a surface met again replaces the first, and an
    // edge keeps at least the least tolerance.
    bool heldAsRead(const TopoDS_Edge &e, double tolerance) const
    {
        const auto *edge = static_cast<const BRep_TEdge *>(e.TShape().get());
        if (std::bit_cast<std::uint64_t>(edge->Tolerance()) != std::bit_cast<std::uint64_t>(tolerance)) {
            return false;
        }
        std::size_t i = 0;
        for (const Handle(BRep_CurveRepresentation) &r : edge->Curves()) {
            if (i == representations.size()) {
                return false;
            }
            const auto [kind, continuity] = representations[i++];
            const std::uint8_t held = r->IsCurve3D()                 ? 1
                                      : r->IsCurveOnClosedSurface() ? 3
                                      : r->IsCurveOnSurface()       ? 2
                                      : r->IsRegularity()           ? 4
                                                                    : 0;
            if (held != kind || (continuity >= 0 && r->Continuity() != continuity)) {
                return false;
            }
        }
        return i == representations.size();
    }

    static GeomAbs_Shape regularity(std::uint8_t value)
    {
        if (value > GeomAbs_CN) {
            throw Damaged{"a regularity of no known kind"};
        }
        return static_cast<GeomAbs_Shape>(value);
    }

    TopoDS_Shape face()
    {
        const bool natural = in.flag();
        const double tolerance = in.real();
        const int surfaceIndex = in.integer();
        const Handle(Geom_Surface) &s = surfaceIndex == 0 ? entry(surfaces, 0) : used(2, surfaces, surfaceIndex);
        const TopLoc_Location &l = location(in.integer());
        // A face without a surface keeps its tolerance and restriction flag as well.
        TopoDS_Face f;
        builder.MakeFace(f, s, l, tolerance);
        builder.NaturalRestriction(f, natural);
        const std::uint8_t triangulation = in.byte();
        if (triangulation == 2) {
            throw Unknown{};
        }
        if (triangulation > 2) {
            throw Damaged{"a face's triangulation mark of no known kind"};
        }
        in.expect(triangulation == (s.IsNull() ? 1 : 0));
        return f;
    }

    Bytes in;
    BRep_Builder builder;
    std::vector<TopLoc_Location> locations;
    std::vector<bool> locationIsElementary;
    std::vector<Handle(Geom2d_Curve)> curves2d;
    std::vector<Handle(Geom_Curve)> curves;
    std::vector<Handle(Geom_Surface)> surfaces;
    std::vector<TopoDS_Shape> shapes;
    int count = 0;
    // The shape the last reference named (from 0).
    int referenced = -1;
    // What each shape refers to, for numberedAsWritten: its curves and surfaces in the
    // order of its representations (list 0 the 2-D curves, 1 the curves, 2 the surfaces),
    // and its sub-shapes; shape i's from start[i] to start[i + 1].
    std::vector<std::size_t> usesStart;
    std::vector<std::pair<std::uint8_t, int>> uses;
    std::vector<std::size_t> subShapesStart;
    std::vector<int> subShapes;
    // Each shape's flags as read (flagsOf).
    std::vector<unsigned> flagsRead;
    // The representations of the edge being read: kind and continuity (-1 for none).
    std::vector<std::pair<std::uint8_t, int>> representations;
};

} // namespace

ShapeBytesOutcome readOwnShapeBytes(std::string_view bytes, bool *settled)
{
    Reader reader(bytes);
    const auto at = [&] { return " at byte " + std::to_string(reader.offset()); };
    if (settled) {
        *settled = false;
    }
    try {
        TopoDS_Shape shape = reader.read();
        if (settled) {
            *settled = reader.settled();
        }
        return shape;
    } catch (const Unknown &) {
        return ShapeBytesUnknown{};
    } catch (const Damaged &damaged) {
        return ShapeBytesDamaged{damaged.what + at()};
    } catch (const Standard_Failure &failure) {
        const char *what = failure.GetMessageString();
        return ShapeBytesDamaged{std::string(failure.DynamicType()->Name()) +
                                 (what && *what ? std::string(": ") + what : std::string()) + at()};
    } catch (const std::bad_alloc &) {
        return ShapeBytesDamaged{"out of memory" + at()};
    }
}

TopoDS_Shape readShapeBytes(std::string_view bytes, bool *fellBack, bool *settled)
{
    ShapeBytesOutcome outcome = readOwnShapeBytes(bytes, settled);
    if (auto *shape = std::get_if<TopoDS_Shape>(&outcome)) {
        if (fellBack) {
            *fellBack = false;
        }
        return std::move(*shape);
    }
    if (const auto *damaged = std::get_if<ShapeBytesDamaged>(&outcome)) {
        throw Standard_Failure(("damaged shape bytes: " + damaged->what).c_str());
    }
    if (fellBack) {
        *fellBack = true;
    }
    std::istringstream stream(std::string(bytes), std::ios::in | std::ios::binary);
    TopoDS_Shape shape;
    BinTools::Read(shape, stream);
    return shape;
}

} // namespace brepkit::Internal
