// The Area value: ownership, measures, boxes, transforms, comparison, the stored text,
// edge tessellation and the constructions.

#include "vngeo3d/d2/area.hpp"

#include "d2/areainternal.hpp"
#include "d2/areakit.hpp"
#include "d3/kepttext.hpp"

#include "vnstd/vnexception.hpp"
#include "vnstd/vnmeasure.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

namespace vngeo::d2 {

using Internal::kitCheck;
using Internal::kitValue;

// Represents a planar region as a kit B-rep in z = 0 behind a pointer that is null for an empty
// Area. Measuring, comparing and constructing go through that B-rep, and kit failures mostly
// surface as VNexception. Beside it lies a cached text: the first save writes it, later saves
// reuse it, and transform() and scale() drop it before they touch the B-rep. The constructions
// from curves meet in createAreaFromCurves(), which finds the loops and builds faces from them;
// recreateArea() and splitIntoFaces() feed existing edges back through it.
struct Area::Impl
{
    explicit Impl(brepkit::Brep b)
        : brep(std::move(b))
    {
    }
    // A copy holds the same B-rep, and so the same text.
    Impl(const Impl &other)
        : brep(other.brep)
        , text(other.keptText())
    {
    }

    // Hands out a share of the text rather than a reference, so a caller can go on reading it
    // after another thread has swapped in the deflated form.
    std::shared_ptr<const d3::detail::KeptText> keptText() const
    {
        const std::lock_guard lock(textMutex);
        return text;
    }

    brepkit::Brep brep;
    // The text save() wrote for the B-rep, kept until the B-rep changes: an area saved
    // again (every save of a document holds all its flat parts) is not written anew.
    mutable std::mutex textMutex;
    mutable std::shared_ptr<const d3::detail::KeptText> text;
};

// ---- ownership -------------------------------------------------------------------------

Area::Area() = default;

// Gives an Area with a B-rep but no faces. It differs from a default-constructed one: isEmpty() is
// false and the tolerance is remembered, though area() is 0 for both.
Area::Area(double tolerance)
    : impl(std::make_unique<Impl>(brepkit::Brep(tolerance)))
{
}

Area::Area(brepkit::Brep &&brep)
    : impl(std::make_unique<Impl>(std::move(brep)))
{
}

// The text is stored without being compared with the B-rep, and save() will write it verbatim, so
// the caller must pass the text of exactly this B-rep.
Area::Area(brepkit::Brep &&brep, std::string text)
    : impl(std::make_unique<Impl>(std::move(brep)))
{
    impl->text = d3::detail::KeptText::raw(std::move(text));
}

Area::Area(const Area &other)
    : impl(other.impl ? std::make_unique<Impl>(*other.impl) : nullptr)
{
}

// The source is left with a null pointer, which makes it an empty Area.
Area::Area(Area &&other) noexcept = default;

Area &Area::operator=(Area &&other) noexcept
{
    // Without this test a self-move would lose the content: the exchange first moves the pointer
    // out, then reads the new value from the same, now null, pointer.
    if (this != &other) {
        // The new content is in place before the previous one is released.
        std::unique_ptr<Impl> previous = std::exchange(impl, std::move(other.impl));
    }
    return *this;
}

// Defined here because destroying the unique_ptr needs the complete Impl.
Area::~Area() = default;

bool Area::isEmpty() const
{
    // Only the missing B-rep counts; an Area whose B-rep has no faces is not empty in this sense.
    return !impl;
}

const brepkit::Brep *Area::kitBrep() const
{
    // The Area keeps ownership; the pointer must not be used once the B-rep it points to has been
    // replaced or destroyed.
    return impl ? &impl->brep : nullptr;
}

double Area::tolerance() const
{
    return impl ? impl->brep.tolerance() : 0;
}

// ---- measures and boxes ---------------------------------------------------------------

std::vector<Point<double, 3>> tessellateEdge3d(const brepkit::Edge &edge, double t0, double t1, double chordTolerance,
                                               double angleLimit)
{
    // The kit is asked for an ascending range and the points are then turned round: t0 = 1, t1 = 0
    // gives the points of 0 to 1, last one first.
    if (t0 > t1) {
        auto points = tessellateEdge3d(edge, t1, t0, chordTolerance, angleLimit);
        std::reverse(points.begin(), points.end());
        return points;
    }
    const auto [u0, u1] = edge.parameterRange();
    // Relative parameters become the curve's own: for an edge ranging from 2 to 6, t0 = 0.25 gives
    // 2 + 0.25 * 4 = 3.
    const double ua = u0 + t0 * (u1 - u0);
    const double ub = u0 + t1 * (u1 - u0);
    // DBL_MAX stands for no angle limit and selects the overload that bounds the chord distance
    // alone.
    auto kitPoints = kitValue(angleLimit < DBL_MAX ? edge.tessellate(ua, ub, chordTolerance, angleLimit)
                                                   : edge.tessellate(ua, ub, chordTolerance),
                              "Edge tessellation failed");
    std::vector<Point<double, 3>> points;
    points.reserve(kitPoints.size());
    for (const brepkit::Point3 &p : kitPoints) {
        points.emplace_back(p.x, p.y, p.z);
    }
    return points;
}

std::vector<Point2d> tessellateEdge(const brepkit::Edge &edge, double t0, double t1, double chordTolerance,
                                    double angleLimit)
{
    // Areas lie in z = 0, so dropping z loses nothing.
    const auto points3d = tessellateEdge3d(edge, t0, t1, chordTolerance, angleLimit);
    std::vector<Point2d> points;
    points.reserve(points3d.size());
    for (const auto &p : points3d) {
        points.emplace_back(p.x(), p.y());
    }
    return points;
}

namespace {

// Outer rings count, holes take away; each ring's area taken about its first point.
double plainArea(const brepkit::PlainRegion &plain)
{
    double total = 0;
    for (std::size_t f = 0; f < plain.faceCount(); ++f) {
        for (std::uint32_t r = plain.faceBegin(f); r < plain.faceEnds[f]; ++r) {
            const std::uint32_t begin = plain.ringBegin(r);
            const std::uint32_t end = plain.ringEnds[r];
            const vnmeasure::Origin2 origin{plain.points[begin].x, plain.points[begin].y};
            double sum = 0;
            // A fan of triangles about the ring's first point. The two chords touching that point
            // span no area and are left out. For the square (0,0), (2,0), (2,2), (0,2) the
            // remaining two chords add 4 each; the sum 8 is halved at the end to 4.
            for (std::uint32_t k = begin + 1; k + 1 < end; ++k) {
                const brepkit::PlainPoint &a = plain.points[k];
                const brepkit::PlainPoint &b = plain.points[k + 1];
                sum += origin.chord(a.x, a.y, b.x, b.y);
            }
            // The first ring of a face is its outline and the others are holes. Taking absolute
            // values makes the result independent of the direction in which a ring runs: an
            // outline sum of 32 with a hole sum of -8 gives 24, an area of 12.
            total += r == plain.faceBegin(f) ? std::abs(sum) : -std::abs(sum);
        }
    }
    return total / 2;
}

} // namespace

double Area::area() const
{
    if (!impl) {
        return 0;
    }
    // When the kit can give the region as plain rings of points, the sum is taken over those
    // directly, with no tessellation of edges.
    if (const brepkit::PlainRegion *plain = impl->brep.plainRegion()) {
        return plainArea(*plain);
    }
    const auto faces = impl->brep.faces();
    if (faces.empty()) {
        return 0;
    }
    const Box<double, 2> box = boundingBox();
    // The tolerance scales with the region, 1e-4 of the longer side of its box: 0.005 for a box of
    // 50 x 20. Curved edges are therefore measured approximately.
    const double chordTolerance =
        1e-4 * std::max(box.upper.x() - box.lower.x(), box.upper.y() - box.lower.y());
    // About a corner of the box: the terms are of the region's own size wherever it lies.
    const vnmeasure::Origin2 origin{box.lower.x(), box.lower.y()};
    double total = 0;
    for (const brepkit::Face &face : faces) {
        const auto loops = kitValue(face.loops(), "Area measure failed");
        for (std::size_t l = 0; l < loops.size(); ++l) {
            double sum = 0;
            for (const brepkit::EdgeUse &use : kitValue(loops[l].edgeUses(), "Area measure failed")) {
                // Each edge is walked in the direction of its use, not its own, so that the chords
                // of a loop follow one another head to tail. An edge taken backwards would enter
                // the sum with the wrong sign.
                const bool forward = use.runsWithEdge();
                const auto points = tessellateEdge(use.edge(), forward ? 0 : 1, forward ? 1 : 0, chordTolerance, DBL_MAX);
                for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                    sum += origin.chord(points[i].x(), points[i].y(), points[i + 1].x(), points[i + 1].y());
                }
            }
            total += l == 0 ? std::abs(sum) : -std::abs(sum);
        }
    }
    return total / 2;
}

Box<double, 2> Area::boundingBox() const
{
    if (!impl) {
        return {};
    }
    const brepkit::Box3 extent = kitValue(impl->brep.boundingBox(), "Area box failed");
    // A lower corner above the upper one is how the kit reports a box without content.
    if (extent.lower.x > extent.upper.x) {
        return {};
    }
    // The kit widens its quick box by its margin; take that back.
    constexpr double margin = brepkit::boundingBoxMargin;
    const double ax = extent.lower.x + margin;
    const double bx = extent.upper.x - margin;
    const double ay = extent.lower.y + margin;
    const double by = extent.upper.y - margin;
    Box<double, 2> box;
    // Taking the margin back from both sides can leave the corners crossed when the extent is
    // about zero in a direction; min and max put them in order again.
    box.lower = Point2d(std::min(ax, bx), std::min(ay, by));
    box.upper = Point2d(std::max(ax, bx), std::max(ay, by));
    return box;
}

Box<double, 2> Area::tightBoundingBox() const
{
    if (!impl) {
        return {};
    }
    // This box carries no margin, so nothing is taken back as in boundingBox().
    const brepkit::Box3 extent = kitValue(impl->brep.tightBoundingBox(), "Area box failed");
    if (extent.lower.x > extent.upper.x) {
        return {};
    }
    Box<double, 2> box;
    box.lower = Point2d(std::min(extent.lower.x, extent.upper.x), std::min(extent.lower.y, extent.upper.y));
    box.upper = Point2d(std::max(extent.lower.x, extent.upper.x), std::max(extent.lower.y, extent.upper.y));
    return box;
}

// ---- transforms -------------------------------------------------------------------------------

void Area::transform(const CoordinateSystem<double, 2> &cs)
{
    if (!impl) {
        return;
    }
    const auto &m = cs.unitaryMatrix;
    // The columns of the 2D matrix become the first two axes of the kit's frame, with z = 0
    // throughout, so the region stays in its plane.
    const brepkit::Placement placement{{cs.origin.x(), cs.origin.y(), 0}, {m(0, 0), m(1, 0), 0}, {m(0, 1), m(1, 1), 0}};
    // Dropped before the B-rep is touched, so a transform that fails cannot leave a text that no
    // longer belongs to it. The mutex is not taken: it orders const calls among themselves, and a
    // changing call needs the Area to itself.
    impl->text.reset();
    kitCheck(impl->brep.transform(placement), "Area transform failed");
}

void Area::scale(double sx, double sy)
{
    // Written as negated comparisons so that NaN is refused as well. The test comes before the one
    // for emptiness, so bad factors throw for an empty Area too.
    if (!(sx > 0) || !(sy > 0)) {
        throw VNexception("Area scaling failed: the factors must be positive");
    }
    // Factors of 1 leave the B-rep alone and so keep its text.
    if (!impl || (sx == 1 && sy == 1)) {
        return;
    }
    impl->text.reset();
    kitCheck(impl->brep.scale(sx, sy), "Area scaling failed");
    // The kit's scaling leaves free-form surfaces under the faces; an Area's faces lie in
    // the plane, so they are bounded anew by the scaled edge curves.
    *this = recreateArea(*this);
}

Area translated(Area &&area, double dx, double dy)
{
    // Takes over the argument's B-rep instead of copying it; the caller's Area is empty
    // afterwards.
    Area result(std::move(area));
    CoordinateSystem<double, 2> shift;
    shift.origin = Vector<double, 2>(dx, dy);
    result.transform(shift);
    return result;
}

Area scaled(Area &&area, double sx, double sy)
{
    Area result(std::move(area));
    result.scale(sx, sy);
    return result;
}

// ---- comparison ----------------------------------------------------------------------------------

namespace {

// Both empty, or the empty one's counterpart has no faces.
std::optional<bool> compareEmpty(const Area &a, const Area &b)
{
    // An absent result means that both sides have a B-rep, which is what lets the callers
    // dereference kitBrep() without a check. They test whether there is an answer first, then its
    // value.
    if (a.isEmpty() && b.isEmpty()) {
        return true;
    }
    if (a.isEmpty()) {
        return b.kitBrep()->faceCount() == 0;
    }
    if (b.isEmpty()) {
        return a.kitBrep()->faceCount() == 0;
    }
    return std::nullopt;
}

} // namespace

bool facesEqual(const brepkit::Face &a, const brepkit::Face &b, double tolerance)
{
    const auto usesA = a.edgeUses();
    const auto usesB = b.edgeUses();
    // A face whose edge uses cannot be listed counts as unequal; this comparison does not throw
    // for it.
    if (!usesA || !usesB) {
        return false;
    }
    return Internal::arePermutations(usesA.value(), usesB.value(),
                                     [tolerance](const brepkit::EdgeUse &x, const brepkit::EdgeUse &y) {
                                         return brepkit::edgeUsesEqual(x, y, tolerance);
                                     });
}

bool isEqual(const Area &a, const Area &b, double tolerance)
{
    // Matching runs on two levels, faces in any order and within each pair of faces the edge uses
    // in any order, so areas that list the same faces as F1, F2 and F2, F1 are equal.
    if (const auto answer = compareEmpty(a, b)) {
        return *answer;
    }
    return Internal::arePermutations(a.kitBrep()->faces(), b.kitBrep()->faces(),
                                     [tolerance](const brepkit::Face &x, const brepkit::Face &y) {
                                         return facesEqual(x, y, tolerance);
                                     });
}

bool operator==(const Area &a, const Area &b)
{
    if (const auto answer = compareEmpty(a, b)) {
        return *answer;
    }
    // Like isEqual(), but each pair of faces must be identical to the kit, with no tolerance.
    return Internal::arePermutations(a.kitBrep()->faces(), b.kitBrep()->faces(),
                                     [](const brepkit::Face &x, const brepkit::Face &y) { return brepkit::identical(x, y); });
}

// ---- the stored text --------------------------------------------------------------------------------

bool Area::keepsText() const
{
    // An empty Area saves nothing, so there is no text left to prepare.
    if (!impl) {
        return true;
    }
    const std::shared_ptr<const d3::detail::KeptText> kept = impl->keptText();
    // A deflated text answers false, since it would have to be inflated before it can be written.
    return kept != nullptr && !kept->isDeflated();
}

void Area::keepText() const
{
    if (!impl || impl->keptText()) {
        return;
    }
    // The writing happens outside the lock so that it does not block readers of the text. Two
    // threads may both write; the first to store wins, and the other's text, made from the same
    // B-rep, is discarded.
    std::ostringstream written;
    kitCheck(impl->brep.write(written), "Writing the area failed");
    auto text = d3::detail::KeptText::raw(std::move(written).str());
    const std::lock_guard lock(impl->textMutex);
    if (!impl->text) {
        impl->text = std::move(text);
    }
}

void Area::keepTextDeflated() const
{
    if (!impl) {
        return;
    }
    // Makes sure there is a text to pack; keptText() is not null from here on.
    keepText();
    const std::shared_ptr<const d3::detail::KeptText> kept = impl->keptText();
    if (kept->isDeflated()) {
        return;
    }
    // Packed outside the lock as well. The result may be held as it is where deflating gains
    // nothing, and a later call then tries again.
    auto packed = d3::detail::KeptText::deflated(*kept->shared());
    const std::lock_guard lock(impl->textMutex);
    // Unless the text was replaced meanwhile.
    if (impl->text == kept) {
        impl->text = std::move(packed);
    }
}

std::shared_ptr<const std::string> Area::savedText() const
{
    if (!impl) {
        // One shared empty string serves all empty Areas, so callers never get a null pointer.
        static const auto none = std::make_shared<const std::string>();
        return none;
    }
    keepText();
    // The text may be held in either form; shared() gives the plain bytes for both.
    return impl->keptText()->shared();
}

void Area::save(std::ostream &stream) const
{
    // Writes no bytes at all, which load() reads back as an empty Area.
    if (!impl) {
        return;
    }
    const std::shared_ptr<const std::string> text = savedText();
    stream.write(text->data(), static_cast<std::streamsize>(text->size()));
    if (!stream) {
        throw VNexception("Writing the area failed: the output stream failed");
    }
}

void Area::load(std::istream &stream)
{
    // A stream already at its end is an error here, whereas a stream in good state that holds
    // nothing, or only white space, gives an empty Area below.
    if ((stream.rdstate() & (std::ios::failbit | std::ios::badbit | std::ios::eofbit)) != 0) {
        throw VNexception("Broken istream");
    }
    stream >> std::ws;
    if (stream.peek() == std::char_traits<char>::eof()) {
        impl.reset(); // an empty text: what an empty Area saves
        return;
    }
    // Read into a local, so that a broken text leaves the Area's previous content in place.
    auto read = brepkit::Brep::read(stream);
    if (!read) {
        throw VNexception("Broken area text: " + read.error().message);
    }
    stream >> std::ws;
    if (stream.peek() == std::char_traits<char>::eof()) {
        impl = std::make_unique<Impl>(std::move(read).value());
        return;
    }
    std::string next;
    // Something follows the B-rep. If this line is the header of another one, the stream holds too
    // many B-reps; anything else is stray text. A carriage return is removed first so that CRLF
    // line ends compare equal.
    std::getline(stream, next);
    if (!next.empty() && next.back() == '\r') {
        next.pop_back();
    }
    if (next != brepkit::brepTextHeader) {
        throw VNexception("Broken area text: unexpected text after the B-rep");
    }
    // The first B-rep is taken before the throw, so a caller that catches this exception holds it.
    // The other failures above leave the Area unchanged.
    impl = std::make_unique<Impl>(std::move(read).value());
    throw VNexception("Stream contains invalid number of breps");
}

void Area::load(std::string text)
{
    // The stream works on a copy, which leaves the text itself intact to be moved into the cache
    // afterwards.
    std::istringstream stream(text);
    load(stream);
    // A second B-rep threw above; a text of one B-rep as a save writes it (no space around
    // it) is kept, so that saving a loaded document does not write every area anew.
    if (impl && text.starts_with(brepkit::brepTextHeader) && text.ends_with("\nend\n")) {
        impl->text = d3::detail::KeptText::raw(std::move(text));
    }
}

// ---- construction ----------------------------------------------------------------------------------

namespace {

constexpr double boxTolerance = 1e-4; // of boxes, circles and triangles

brepkit::Placement placementAt(double x, double y)
{
    return brepkit::Placement{{x, y, 0}, {1, 0, 0}, {0, 1, 0}};
}

// The edges' curves, trimmed to the edges' ranges, for a new construction.
void appendTrimmedCurves(std::vector<brepkit::Curve> &curves, const std::vector<brepkit::Edge> &edges)
{
    for (const brepkit::Edge &edge : edges) {
        curves.push_back(kitValue(edge.trimmedCurve(), "Area construction failed"));
    }
}

} // namespace

Area createAreaFromCurves(std::vector<brepkit::Curve> curves, double tolerance)
{
    // Null curves are expected input: createKitLine() gives one for coinciding ends.
    std::erase_if(curves, [](const brepkit::Curve &c) { return c.isNull(); });
    // 0.01 becomes 1e-3, 5e-4 stays, and 1e-6 becomes 1e-4. NaN fails both comparisons and also
    // ends at 1e-4.
    const double clamped = tolerance > 1e-3 ? 1e-3 : tolerance > 1e-4 ? tolerance : 1e-4;
    Area area(clamped);
    if (curves.empty()) {
        return area;
    }
    const double kitTolerance = area.tolerance();
    // Order and direction of the curves do not matter, because the loops are searched for here.
    // Curves that form no closed loops end in the VNexception.
    const auto loops = kitValue(brepkit::findPlanarLoops(std::move(curves), kitTolerance), "Area construction failed");

    // The faces are built in z = 0 whatever plane the curves lie in; say so when the
    // curves were not there.
    const brepkit::Vector3 n = loops.planeNormal();
    const brepkit::Point3 p = loops.planePoint();
    constexpr double nearlyUpSquared = 0.9999800001; // cos^2 of about 0.256 degrees
    // Squares are compared, so the normal need not be of unit length and may point up or down. For
    // (0, 0.01, 1) the left side is 1 and the right about 1.00008, which warns. Construction goes
    // on either way.
    if (n.z * n.z < nearlyUpSquared * (n.x * n.x + n.y * n.y + n.z * n.z)) {
        SPDLOG_WARN("Large inaccuracy in the geometry kit during area creation.");
    }
    // The plane may be level and still lie off z = 0; a height of 1e-4 or more is reported, not
    // refused.
    if (std::abs((n.z > 0 ? 1.0 : -1.0) * p.z) >= 1e-4) {
        SPDLOG_WARN("Large inaccuracy in the geometry kit during area creation.");
    }
    return Area(kitValue(brepkit::buildPlanarFaces(loops, kitTolerance), "Area construction failed"));
}

brepkit::Curve createKitLine(double x1, double y1, double x2, double y2)
{
    auto line = brepkit::Curve::line({x1, y1, 0}, {x2, y2, 0});
    // A line the kit refuses becomes a null curve, not an exception; createAreaFromCurves() then
    // skips it.
    return line ? std::move(line).value() : brepkit::Curve();
}

Area recreateArea(const Area &area)
{
    if (area.isEmpty()) {
        return Area();
    }
    // Outlines and holes of all faces go into one flat list. Which loop is a hole is worked out
    // again by the construction, and the edges' directions are not needed for it.
    std::vector<brepkit::Curve> curves;
    for (const brepkit::Face &face : area.kitBrep()->faces()) {
        for (const brepkit::LoopUse &loop : kitValue(face.loops(), "Area construction failed")) {
            std::vector<brepkit::Edge> edges;
            for (const brepkit::EdgeUse &use : kitValue(loop.edgeUses(), "Area construction failed")) {
                edges.push_back(use.edge());
            }
            appendTrimmedCurves(curves, edges);
        }
    }
    // The tolerance passes through the clamp again, so the result's can differ from the source's.
    return createAreaFromCurves(std::move(curves), area.tolerance());
}

std::vector<Area> splitIntoFaces(const Area &area)
{
    std::vector<Area> result;
    if (area.isEmpty()) {
        return result;
    }
    const auto faces = area.kitBrep()->faces();
    if (faces.empty()) {
        // No faces should mean no extent. A box that is not inverted shows that the B-rep still
        // holds something outside any face, and this throws rather than returning an empty list.
        const Box<double, 2> box = area.tightBoundingBox();
        if (box.lower.x() <= box.upper.x() && box.lower.y() <= box.upper.y()) {
            throw VNexception("Broken area encountered.");
        }
        return result;
    }
    result.reserve(faces.size());
    for (const brepkit::Face &face : faces) {
        std::vector<brepkit::Curve> curves;
        // A face's edges include those of its holes, so each resulting Area keeps the holes of its
        // face.
        appendTrimmedCurves(curves, face.edges());
        result.push_back(createAreaFromCurves(std::move(curves), area.tolerance()));
    }
    return result;
}

Area createAreaFromBox(const Box<double, 2> &box)
{
    const double width = box.upper.x() - box.lower.x();
    const double height = box.upper.y() - box.lower.y();
    const double size = height * width;
    // The corners are compared separately because two reversed sides multiply to a positive size:
    // -2 * -3 = 6. NaN passes the comparisons as false, hence its own test. Degenerate boxes give
    // an empty Area, not an exception.
    if (box.lower.x() > box.upper.x() || box.lower.y() > box.upper.y() || size == 0 || std::isnan(size)) {
        return Area();
    }
    return Area(kitValue(brepkit::rectangle(placementAt(box.lower.x(), box.lower.y()), width, height, boxTolerance),
                         "Area construction failed"));
}

Area createAreaFromCircle(double radius, Point2d center)
{
    // The radius is not checked here; one that the kit refuses becomes a VNexception, unlike the
    // degenerate box or triangle.
    return Area(kitValue(brepkit::disc(placementAt(center.x(), center.y()), radius, boxTolerance),
                         "Area construction failed"));
}

Area createAreaFromTriangle(Point2d p0, Point2d p1, Point2d p2)
{
    // Twice the signed area: (0,0), (4,0), (0,3) gives 4 * 3 - 0 * 0 = 12. Its sign does not
    // matter, as either direction round the corners is accepted; only exactly 0 or NaN gives an
    // empty Area.
    const double d = (p1.x() - p0.x()) * (p2.y() - p0.y()) - (p2.x() - p0.x()) * (p1.y() - p0.y());
    if (d == 0 || std::isnan(d)) {
        return Area();
    }
    std::vector<brepkit::Curve> curves{createKitLine(p0.x(), p0.y(), p1.x(), p1.y()),
                                       createKitLine(p1.x(), p1.y(), p2.x(), p2.y()),
                                       createKitLine(p2.x(), p2.y(), p0.x(), p0.y())};
    return createAreaFromCurves(std::move(curves), boxTolerance);
}

} // namespace vngeo::d2
