#pragma once

// The mesh of a solid as three.js JSON model text (format version 3) for older viewers:
// ten lines in a fixed order, "metadata", "materials" (empty), "vertices", "faces" (per
// triangle the type code 96, three vertex and three normal indices and the face as
// colour index), "colors" (one packed 0xRRGGBB per face of the solid), "edges" (the
// vertex pairs of every edge segment, for drawing the edges as lines), "normals" and
// "uvs" (empty). Written from text pieces, so that the bytes are exactly these.

#include <string>

namespace vngeo::d3 {

class Brep;
class PolyBrep;

// Waits for the solid's mesh (a failed tessellation is raised again). Throws VNexception
// naming the vertex or normal that has a coordinate that is not finite, which no JSON
// reader would take.
[[nodiscard]] std::string toPolyJson(const Brep &brep);

// The text of one coordinate: fixed notation, the value rounded half up to two decimals
// with a second decimal of zero left out ("0.13", "2.0", "-2.5"); no sign for a value that
// rounds to zero; "nan", "inf" with their sign.
[[nodiscard]] std::string formatReal(double value);
// The three coordinates, each followed by ",".
[[nodiscard]] std::string tripleText(double x, double y, double z);
// The whole "faces" array, brackets included.
[[nodiscard]] std::string facesText(const PolyBrep &mesh);
// The whole "edges" array, brackets included.
[[nodiscard]] std::string edgesText(const PolyBrep &mesh);
// Removes the last character while it is "," or " ".
void trimTrailingSeparators(std::string &text);

} // namespace vngeo::d3
