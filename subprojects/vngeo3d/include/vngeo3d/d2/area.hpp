#pragma once

// A planar region held by the geometry kit: any number of disjoint faces in the plane
// z = 0, each with one outer boundary and any number of holes, bounded by lines, arcs or
// free curves. The kit does the geometry (booleans, boxes, tessellation, the stored
// text); the Area owns the kit's B-rep, guards against empty input and turns the kit's
// results into the planar value types.
//
// An Area is empty (no B-rep), holds a B-rep without faces, or holds faces. A B-rep
// without faces has area 0 and empty boxes, compares equal to an empty Area and counts
// as the empty region in booleans. The functions that reach into the kit itself
// (construction from kit curves, edge tessellation, loops to polygons) are in
// d2/areakit.hpp.

#include "vngeo/vngeotypes.hpp"

#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brepkit {
class Brep;
}

namespace vngeo::d2 {

class Area
{
public:
    // The empty Area.
    Area();
    // A B-rep without faces with the absolute value of the tolerance; the constructions
    // start from it.
    explicit Area(double tolerance);
    // Takes the kit B-rep over.
    explicit Area(brepkit::Brep &&brep);
    // Takes over the kit B-rep read from `text`, which is that B-rep's whole text as save()
    // writes it: save() writes the text again, unless the Area changes.
    Area(brepkit::Brep &&brep, std::string text);
    Area(const Area &other);
    Area(Area &&other) noexcept;
    Area &operator=(Area &&other) noexcept;
    Area &operator=(const Area &) = delete;
    ~Area();

    [[nodiscard]] bool isEmpty() const;
    // The kit B-rep; null for an empty Area.
    [[nodiscard]] const brepkit::Brep *kitBrep() const;

    // The distance within which the B-rep's curve ends meet; 0 for an empty Area.
    [[nodiscard]] double tolerance() const;
    // Outer loops count, holes take away; from the edges' tessellation with a chord
    // tolerance of 1e-4 times the larger side of boundingBox().
    [[nodiscard]] double area() const;
    // The kit's quick box moved inwards by the kit's margin: it holds the region and is
    // close to tightBoundingBox().
    [[nodiscard]] Box<double, 2> boundingBox() const;
    // The exact box of the vertices and edge curves.
    [[nodiscard]] Box<double, 2> tightBoundingBox() const;

    // Maps the Area into the parent frame of the coordinate system: a point p goes to
    // origin + p.x column 1 + p.y column 2. The columns must be orthonormal.
    void transform(const CoordinateSystem<double, 2> &cs);
    // Scales the Area about the origin by (sx, sy); unequal factors turn its lines and
    // arcs into free curves. Throws VNexception for a factor that is not positive.
    void scale(double sx, double sy);

    // Writes the kit's lossless text of the B-rep; nothing for an empty Area.
    void save(std::ostream &stream) const;
    // The text that save() writes (empty for an empty Area), kept as keepText() keeps it.
    [[nodiscard]] std::shared_ptr<const std::string> savedText() const;
    // Whether that text is kept ready to copy, not deflated (an empty Area writes none).
    [[nodiscard]] bool keepsText() const;
    // Writes that text and keeps it for save(), which then only copies it.
    void keepText() const;
    // Likewise, and holds the kept text deflated, for an area that waits for its saves
    // (save() inflates it, or a save's helpers).
    void keepTextDeflated() const;
    // Replaces the content from what save() wrote: an empty text gives the empty Area.
    // Throws VNexception "Broken istream" when the stream has failed or is at its end
    // (the Area keeps its content), "Broken area text: ..." when the text is damaged
    // (likewise), and "Stream contains invalid number of breps" when a second B-rep
    // follows the first (the Area then holds the first).
    void load(std::istream &stream);
    // Likewise from the whole text; a text of one B-rep is what save() writes again.
    void load(std::string text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The moved-in Area shifted by (dx, dy).
[[nodiscard]] Area translated(Area &&area, double dx, double dy);
// The moved-in Area scaled about the origin by (sx, sy) (see Area::scale).
[[nodiscard]] Area scaled(Area &&area, double sx, double sy);

// The same faces, in any order, each with the same edges in any order: compared exactly
// by operator==, within the tolerance by isEqual (edge curves at 32 samples).
[[nodiscard]] bool operator==(const Area &a, const Area &b);
[[nodiscard]] bool isEqual(const Area &a, const Area &b, double tolerance);

// ---- booleans and splitting ---------------------------------------------------------

enum class BooleanOperationType {
    unite = 0,               // points in either Area
    intersect = 1,           // points in both
    subtract = 2,            // points of the first not in the second
    symmetricDifference = 3, // points in exactly one
};

// How the kit evaluates a boolean. All three run the kit's one boolean; the values stay
// apart so that stored settings and callers keep their meaning.
enum class BooleanMethod {
    brepBoolean = 0,
    merge = 1,
    mergeVariant = 2,
};

// first = first (operation) second. An empty operand (or one without faces) is the
// empty region: unite and symmetricDifference with an empty first operand take the
// second one over, intersect with an empty second operand empties the first. Otherwise
// the kit computes the result; on success second is left empty. On failure throws
// VNexception "Boolean operation failed: ..." and leaves both operands as they were.
void booleanOperation(Area &first, Area &&second, BooleanOperationType operation,
                      BooleanMethod method = BooleanMethod::merge);

// The intersection of a moved to the right of the directed line from -> to and b moved
// to its left, each by (d1 + d2) / 2; computed in the line's frame. a and b are unchanged.
[[nodiscard]] Area overlapInLineFrame(const Area &a, const Area &b, Point2d from, Point2d to, double d1, double d2);
// (the part left of the directed line from -> to, the part right of it). An Area below
// 1e-4 in area gives two empty Areas.
[[nodiscard]] std::pair<Area, Area> splitArea(const Area &area, Point2d from, Point2d to);

// ---- construction ---------------------------------------------------------------------------

// A new Area rebuilt from the curves of the Area's edges.
[[nodiscard]] Area recreateArea(const Area &area);
// One Area per face. Throws VNexception "Broken area encountered." for a B-rep with
// geometry but no faces.
[[nodiscard]] std::vector<Area> splitIntoFaces(const Area &area);
// The rectangle of the box; the empty Area for a box without width or height.
[[nodiscard]] Area createAreaFromBox(const Box<double, 2> &box);
// The disc; a radius that is not positive makes the construction fail.
[[nodiscard]] Area createAreaFromCircle(double radius, Point2d center);
// The triangle; the empty Area for three collinear points.
[[nodiscard]] Area createAreaFromTriangle(Point2d p0, Point2d p1, Point2d p2);

} // namespace vngeo::d2
