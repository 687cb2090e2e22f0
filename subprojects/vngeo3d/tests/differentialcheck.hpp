#pragma once

// A differential check of the plain 2-D geometry against GEOS (its C API, in the same
// process). A case draws two operands of a family from a seed and runs a chain of
// operations on them, each result fed to the next: region making (createArea and the
// regions read back), the four booleans of Areas, uniteRegions, closed offsets of a ring
// outwards and inwards and each offset offset back, the offset of the regions outwards
// (uniteRegions with the buffers of their rings) and inwards (a boolean with them), the
// band between a region and its offset, and the union of the pieces that the booleans
// cut. Every operation is compared with GEOS's on the same input (the program's arcs cut
// into chords for GEOS): the result must be valid for GEOS, its area and the area of its
// symmetric difference with GEOS's must lie within the operation's tolerance, and where
// timed, the cost beside GEOS's is recorded for the ratio and its growth over sizes.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace geomcheck {

enum class Family {
    randomWalks,     // rings whose radius walks, two of them apart by a seeded shift
    fractalRings,    // random Koch rings, the second turned and moved
    blobsWithHoles,  // unions of discs in clusters less small discs
    footprints,      // orthogonal houses in rows sharing walls, some 1e-9 off
    glyphOutlines,   // the buffers of the strokes of random text, and the text moved
    needles,         // discs with needles and wedges 1e-3 to 1e-5 at their base
    touchingHoles,   // plates whose holes touch each other and the outline at points
    degenerateRings, // collinear pieces, sides of 1e-9, spikes and slivers 1e-7 wide
    farParts,        // small regions with arcs about a point 1e7 to 1e8 from the origin
    arcParts,        // the same about the origin
};

struct FamilyName
{
    Family family;
    const char *name;
};
[[nodiscard]] const std::vector<FamilyName> &families();
[[nodiscard]] std::optional<Family> familyNamed(std::string_view name);
[[nodiscard]] const char *nameOf(Family family);

// What one comparison found beyond its tolerance: `check` is "validity" (GEOS rejects
// the result; `detail` says why), "area" (|area - GEOS's area|), "distance" (the area of
// the symmetric difference with GEOS's result; `width` is that area over the boundary's
// length), "empty" (no result where GEOS has one), "refused" (the operation threw),
// "ratio" (GEOS's time over the program's below 1) or "growth" (the program's cost grows
// faster with the size than GEOS's by more than the allowance).
struct Finding
{
    std::string family;
    std::string operation;
    unsigned seed = 0;
    int size = 0;
    std::string check;
    double figure = 0;
    double bound = 0;
    double width = 0;
    std::string detail;
};
std::ostream &operator<<(std::ostream &stream, const Finding &finding);

// The seconds that one operation took in the program and in GEOS.
struct Cost
{
    std::string operation;
    double program = 0;
    double geos = 0;
};

// The figures of one comparison.
struct Comparison
{
    std::string operation;
    double area = 0;        // the program's result
    double geosArea = 0;    // GEOS's
    double apart = 0;       // the area of their symmetric difference
    double length = 0;      // the longer of their boundaries
    double bound = 0;       // what `apart` may reach
};
std::ostream &operator<<(std::ostream &stream, const Comparison &comparison);

struct CaseResult
{
    std::vector<Finding> findings;
    std::vector<Cost> costs;
    std::vector<Comparison> figures;
    int comparisons = 0;
    // Operations left out because GEOS refused their input or failed itself.
    std::vector<std::string> notes;
};

// One case: the family's operands of about `size` vertices drawn from the seed, every
// operation of the chain compared with GEOS. With `timed`, each operation and GEOS's are
// timed (the best of a few runs where they are quick).
[[nodiscard]] CaseResult runCase(Family family, unsigned seed, int size, bool timed = false);

// The glyph family's first operand of the seed and size (strokes' buffers of one half
// width w, united) shrunk by w + excess and compared with GEOS: for a small negative
// excess a strip of width 2 |excess| stays of every stroke, whose two sides nearly meet
// at its round ends.
[[nodiscard]] CaseResult narrowStrokesCase(unsigned seed, int size, double excess);

// The cases of one seed at each of the sizes (ascending), timed: their findings, and
// "ratio" and "growth" findings of every operation whose GEOS time over the program's is
// below 1 at the largest size, or whose cost grows by an exponent (the slope of the
// least-squares line through the log costs over the log sizes) above both 1.25 and GEOS's
// exponent plus 0.25, where the
// program's operation takes 5 ms or more at the largest size. GEOS's side of region
// making is building its polygons and finding them valid.
[[nodiscard]] std::vector<Finding> growthCase(Family family, unsigned seed, const std::vector<int> &sizes,
                                              std::ostream *log = nullptr);

} // namespace geomcheck
