#pragma once

// Models built with Open CASCADE for the tests of the 3-D geometry, written as STEP
// text, and Open CASCADE's own figures of STEP text to compare with. Test code only.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace brepkit::testmodels {

// A 100 x 60 x 2 plate in z from 0 to 2 with four 8 mm holes near its corners and a
// 20 mm hole in the middle; one part named "plate".
std::string plateWithHoles();
// A 10 mm cube with its corner at the origin; one part named "cube".
std::string cube();
// A 2 mm sheet bent by 90 degrees with inner radius 3: a 40 mm flange along x and a
// 30 mm flange up z, 50 mm wide in y; one part named "bracket".
std::string bentBracket();
// "frame" holds the plate once and the sub-assembly "pair" three times; "pair" holds
// the bracket twice (one of them turned by 90 degrees about z): 6 brackets in all.
std::string assemblyWithRepeats();
// A plate 2 thick with the given number of 6 mm holes on a 10 mm grid (as near to a
// square as the count allows), cut in one boolean; one part named "perforated".
std::string perforatedPlate(int holes);
// "Sheet parts", an assembly of sheet parts 1 mm thick unless said, each part placed as
// often as the count in brackets: "Hem strip" (3) and "Hem clip" (2), each folded back on
// itself by a hem of inner radius hemRadius; "Angle bracket" (2), bent by 90 degrees with
// inner radius 1; "Plate" (1), 60 x 40; "Shim" (4), 20 x 20 x 0.5; "Long bar" (1),
// 3200 x 60 x 2, longer than a 3000 x 1500 sheet; and "Ball" (2), a 10 mm sphere, which is
// no sheet part.
std::string sheetPartsAssembly(double hemRadius);
// "Encoder", an assembly of two flat sheet parts: "Encoder board" (1), 40 x 50 x 1.5 with a
// 0.9 mm hole whose box is (7.693, 25.793) to (8.593, 26.693), too small for a laser's lead-in,
// and a 3 mm hole; and "Encoder bracket" (1), 30 x 20 x 2 with a 4 mm hole.
std::string encoderAssembly();
// "Tube parts", an assembly of a tube cut to length and sheet parts: "Frame tube" (4), a
// round tube of 60 x 3 mm (walls closed by a seam), 400 mm long; "Corner bracket" (4), 2 mm
// bent by 90 degrees with inner radius 2; "Base plate" (1), 200 x 100 x 3.
std::string tubePartsAssembly();
// The lateral face of a truncated cone alone: one part named "lamp", an open body.
std::string openShell();

// The kit's text of one shape that holds a 10 mm cube and a free straight edge beside it,
// or (withCube false) that edge alone.
std::string kitTextWithLooseEdge(bool withCube);
// The B-rep text of a unit square face whose plane normal Open CASCADE's reader moves by
// a last bit, and moves again when the shape read is written and read once more: a text
// that another writer could make, which reading must settle.
std::string unsettledSquareText();

struct Figures
{
    double volume = 0;
    double area = 0;
    std::array<double, 6> box{}; // xmin, ymin, zmin, xmax, ymax, zmax
    int solids = 0;
    int faces = 0;
};

// Open CASCADE's plain reader (all roots, one shape in world coordinates), its mass
// properties and its optimal box.
Figures occtFigures(const std::string &stepText);

// Plain Open CASCADE for comparison: STEPCAFControl_Reader into a document, then
// BRepMesh_IncrementalMesh over every distinct part with the chord height
// relativeDeflection times the part's largest extent and the angle. Returns the
// triangle count, or -1 when reading fails or Open CASCADE raises a failure.
long occtReadAndMesh(const std::string &stepText, double relativeDeflection, double angle, bool parallel);

// The distinct parts of STEP text as Open CASCADE's document reader gives them, kept for
// timing Open CASCADE's boxes on them.
class OcctParts
{
public:
    explicit OcctParts(const std::string &stepText);
    ~OcctParts();
    [[nodiscard]] std::size_t size() const;
    // The summed diagonals of the parts' boxes: BRepBndLib::Add, or with optimal
    // BRepBndLib::AddOptimal without the shapes' tolerances.
    [[nodiscard]] double boxDiagonals(bool optimal) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace brepkit::testmodels
