#pragma once

// The geometry kit's 3-D part: solids and shells held by Open CASCADE, addressed by
// small indices. A Solid is immutable and cheap to copy (copies share the shape);
// everything here reads it, so any number of threads may query one Solid at once.
// Work that writes into a shape (meshing, sewing) runs on a private copy.
//
// Indices are fixed by the order in which the shape's faces, edges and vertices are
// first met when the shape is explored; the text stream keeps that order.
//
// Nothing of Open CASCADE shows here; every failure comes back as an Error.

#include "brepkit/brepkit.hpp"
#include "brepkit/kitparallel.hpp"

#include "vnstd/vnreach.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brepkit {

// Marks a missing index in the tables below.
inline constexpr std::uint32_t noIndex = 0xFFFFFFFFu;

// The radial-edge index tables of a solid. Open CASCADE knows faces, wires, edges and
// shells of solids; the tables add what a radial-edge model has: both sides of every
// face (face uses 2f and 2f+1, 2f on the side of the surface normal), both sides of
// every edge occurrence in a loop (edge uses 2k and 2k+1), the ordering of the edge
// uses around each edge, shells as connected sets of face uses and regions of space.
struct SolidTopology
{
    std::uint32_t edgeCount = 0;
    std::uint32_t faceCount = 0;
    std::uint32_t vertexCount = 0;
    // Per region: its first shell (noIndex for region 0, the infinite outside).
    std::vector<std::uint32_t> regionOuterShell;
    // Region 0: every shell facing the outside. Other regions: their further shells.
    std::vector<std::vector<std::uint32_t>> regionShells;
    std::vector<std::uint32_t> shellRegion;
    // Face uses of each shell, ascending.
    std::vector<std::vector<std::uint32_t>> shellFaceUses;
    std::vector<std::uint32_t> faceUseShell;
    // Per face {outer loop, last loop}; a face without loops has last = outer - 1.
    std::vector<std::array<std::uint32_t, 2>> faceLoopRange;
    // Per loop: its even edge uses 2k in the order the loop runs on the face's front.
    std::vector<std::vector<std::uint32_t>> loopEdgeUses;
    // Per edge: the edge uses of all its coedges in radial order; the partner of an
    // edge use (across the edge, on the same side of space) is its neighbour in this
    // list that is not its own mate.
    std::vector<std::vector<std::uint32_t>> edgeEdgeUses;
    std::vector<std::uint32_t> coedgeEdge;
    std::vector<std::uint32_t> coedgeLoop;
    std::vector<std::uint32_t> coedgeFace;
    // Start and end vertex of every edge at 2e and 2e + 1; the end is noIndex for an
    // edge that starts and ends at one vertex.
    std::vector<std::uint32_t> edgeVertexPairs;
    std::vector<std::vector<std::uint32_t>> vertexFaces;
    // Whether coedge k runs along its edge's own direction on the face's front.
    std::vector<bool> coedgeSameSense;
    std::vector<bool> facePlanar;
};

struct MassProperties
{
    double area = 0;
    double volume = 0;
    // The centre of the volume; of the surface for bodies that enclose no volume.
    Point3 centroid;
};

struct Rgb
{
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

namespace Internal {
struct SolidAccess;
}

class Solid
{
public:
    // The null solid: no faces, no shape.
    Solid();
    ~Solid();
    Solid(const Solid &);
    Solid(Solid &&) noexcept;
    Solid &operator=(const Solid &);
    Solid &operator=(Solid &&) noexcept;

    [[nodiscard]] bool isNull() const;
    // The distance within which the solid's entities count as meeting (1e-4 unless the
    // solid was made with another one).
    [[nodiscard]] double tolerance() const;
    // How far the solid's pieces lie apart where they meet, at most: the widest tolerance
    // of its edges (the distance between an edge's curve and its faces) and vertices (the
    // distance to the ends of their edges). The kit widens them as it closes gaps; a gap
    // wider than the STEP translation closes (1 mm) leaves a solid whose measures do not
    // hold. 0 for a null solid.
    [[nodiscard]] double widestGap() const;
    [[nodiscard]] std::uint32_t faceCount() const;
    [[nodiscard]] std::uint32_t edgeCount() const;
    [[nodiscard]] std::uint32_t vertexCount() const;

    // The index tables; computed on each call (the caller keeps them).
    [[nodiscard]] Result<SolidTopology> topology() const;

    // Colours that came with the solid (from a STEP file), one per face; empty when
    // there are none. A face without a colour of its own has nullopt.
    [[nodiscard]] const std::vector<std::optional<Rgb>> &faceColors() const;

    // ---- faces: (s, t) relative to the face's parameter box, (0.5, 0.5) its middle.
    // The parameter box (umin, vmin, umax, vmax) of the face's trimmed extent.
    [[nodiscard]] std::array<double, 4> faceParameterBox(std::uint32_t face) const;
    [[nodiscard]] Result<Point3> facePoint(std::uint32_t face, double s, double t) const;
    // Unit normal of the surface (not turned for reversed faces): the front side.
    [[nodiscard]] Result<Vector3> faceNormal(std::uint32_t face, double s, double t) const;
    // First partial derivatives along u and along v.
    [[nodiscard]] Result<std::array<Vector3, 2>> faceDerivatives(std::uint32_t face, double s, double t) const;
    // The nearest point of the face's surface within its parameter box and its (s, t).
    [[nodiscard]] Result<std::array<double, 2>> closestFaceParameters(std::uint32_t face, Point3 point) const;
    // The closest pair of points of two faces' surfaces within their parameter boxes;
    // nullopt when the solver finds none.
    [[nodiscard]] Result<std::optional<std::array<Point3, 2>>> closestFacePoints(std::uint32_t faceA,
                                                                                  std::uint32_t faceB) const;
    [[nodiscard]] Result<double> faceArea(std::uint32_t face) const;
    // Whether the face's surface is a plane (within 1e-12, or 1e-4 for bilinear nets).
    [[nodiscard]] bool isPlanarFace(std::uint32_t face) const;

    // ---- edges: r relative to the edge's parameter range [u0, u1].
    [[nodiscard]] std::array<double, 2> edgeParameterRange(std::uint32_t edge) const;
    [[nodiscard]] Result<Point3> edgePoint(std::uint32_t edge, double r) const;
    // First derivative of the curve, not normalised.
    [[nodiscard]] Result<Vector3> edgeTangent(std::uint32_t edge, double r) const;
    [[nodiscard]] Result<double> edgeLength(std::uint32_t edge) const;
    // Whether the curve is a straight line within the tolerance.
    [[nodiscard]] bool isStraightEdge(std::uint32_t edge, double tolerance) const;
    // The circle the edge lies on: its own curve when that is a circle, else a planar,
    // not straight curve within 1e-4 of the circle through three of its points.
    [[nodiscard]] Result<std::optional<Circle>> edgeCircle(std::uint32_t edge) const;
    // Points from r0 to r1 (r0 <= r1), both ends included, no chord farther than the
    // tolerance from the curve.
    [[nodiscard]] Result<std::vector<Point3>> edgePolyline(std::uint32_t edge, double r0, double r1,
                                                           double chordTolerance) const;
    // The relative parameter of the curve point nearest to the point, within the range.
    [[nodiscard]] Result<double> closestEdgeParameter(std::uint32_t edge, Point3 point) const;
    [[nodiscard]] Result<std::optional<std::array<Point3, 2>>> closestEdgePoints(std::uint32_t edgeA,
                                                                                  std::uint32_t edgeB) const;

    [[nodiscard]] Result<Point3> vertexPoint(std::uint32_t vertex) const;

    // Handles of single entities for the kit operations on edges and faces. The edge
    // runs along its own direction; the face is the side whose loops the topology
    // tables walk.
    [[nodiscard]] Result<Edge> edge(std::uint32_t edge) const;
    [[nodiscard]] Result<Face> face(std::uint32_t face) const;

    // ---- the whole solid.
    [[nodiscard]] Result<MassProperties> massProperties() const;
    // A quick box that holds the whole solid, every face within its trimming, with the
    // entities' tolerances and widened by at least boundingBoxMargin on every side.
    [[nodiscard]] Result<Box3> boundingBox() const;
    // The box of the exact geometry, without tolerance margins.
    [[nodiscard]] Result<Box3> tightBoundingBox() const;
    // Edges that bound only one face (the borders of sheets and of gaps).
    [[nodiscard]] std::uint32_t freeEdgeCount() const;
    // Edges on no face: curves beside the faces, or the whole of a shape of curves alone.
    [[nodiscard]] std::uint32_t looseEdgeCount() const;

    // A copy moved by the placement (p -> placement(p)); indices stay as they are.
    [[nodiscard]] Result<Solid> transformed(const Placement &placement) const;
    // The same solid with other face colours (one entry per face, or none).
    [[nodiscard]] Result<Solid> withFaceColors(std::vector<std::optional<Rgb>> colors) const;

    // The lossless text form: every number exactly, the face colours, a checksum; plain
    // ASCII lines. read() gives a solid with the same indices.
    Status write(std::ostream &stream) const;
    // The packed form: the text form's lines with the shape's bytes raw in place of their
    // base64 lines, a quarter smaller and read without decoding, for streams that carry any
    // byte (archives). read() takes either form.
    Status writePacked(std::ostream &stream) const;
    static Result<Solid> read(std::istream &stream);

    struct Impl; // opaque

private:
    friend struct Internal::SolidAccess;
    std::shared_ptr<const Impl> impl;
};

// The first line of every solid text, and of every packed one.
inline constexpr const char *solidTextHeader = "brepkit-solid 1";
inline constexpr const char *packedSolidHeader = "brepkit-solid 2";

// The length of the solid text or packed solid at the start of `bytes`: all of it when it
// lies within them, 0 when they begin with neither, nullopt when it may go on beyond them.
[[nodiscard]] std::optional<std::size_t> solidTextLength(std::string_view bytes);

// Exact comparison: vertices within 1e-12 relative to their magnitude, then edges and
// faces in index order by their geometry sampled at fixed parameters, and ranges.
[[nodiscard]] bool geometricallyEqual(const Solid &a, const Solid &b);
// The same with an absolute distance tolerance.
[[nodiscard]] bool geometricallyEqual(const Solid &a, const Solid &b, double tolerance);

// ---- building solids.
// The box between the two corners (one face per side).
Result<Solid> makeBox(Point3 lower, Point3 upper);
// The cylinder of the radius about the placement's z axis, from its origin up by the height.
Result<Solid> makeCylinder(const Placement &placement, double radius, double height);
// The longest sweep the kit makes: the geometry's largest length (vnreach.hpp).
inline constexpr double longestSweep = vnreach::largestLength;
// The planar faces swept along the vector into a solid per face. Fails for a vector that
// is not finite, not longer than the faces' tolerance or longer than longestSweep.
Result<Solid> extrude(const Brep &planarFaces, Vector3 direction);
// Unites several solids into one compound solid, faces in order; tolerances: the largest.
Result<Solid> compound(const std::vector<Solid> &solids);
// The box with the edge lengths a, b and c along the placement's x, y and z axes, its
// corner at the placement's origin. Fails for a length that is not above 0.
Result<Solid> makeBox(const Placement &placement, double a, double b, double c);
// Heights below this give the null cone.
inline constexpr double smallestConeHeight = 1e-12;
// The truncated cone about the placement's z axis, a full turn: the base circle of
// radius1 about the origin in the placement's xy-plane, the top circle of radius2 at the
// height. Equal radii give the cylinder; a height below smallestConeHeight gives the null
// solid. Fails for a negative radius or two zero radii.
Result<Solid> makeCone(const Placement &placement, double radius1, double radius2, double height);
// The body with the planar faces' sweep along the vector added to it (one more solid per
// face). Fails when the faces cannot be swept (a vector that extrude refuses).
Result<Solid> addExtrusion(const Solid &body, const Brep &planarFaces, Vector3 vector);
// The boolean of two solids (subtract: a minus b). A solid without faces counts as the
// empty set. Fails with the messages of Open CASCADE's boolean operation when it reports
// an error, for example for an operand that is no solid (an open shell) where the
// operation needs one. The result keeps the larger tolerance and has no face colours.
Result<Solid> boolean(const Solid &a, const Solid &b, BooleanOperation operation);
// The body minus every tool, in one boolean operation with all tools at once; tools
// without faces are left out, and none leaves the body as it is. Fails as boolean does.
Result<Solid> subtractAll(const Solid &body, const std::vector<Solid> &tools);

// ---- tessellation.

struct TessellationSettings
{
    double chordHeight = 0.1;   // largest distance of a triangle from the surface
    double angle = 0.2617993877991494; // 15 degrees: largest turn between neighbours
    double sewingTolerance = 1e-4;
};

struct FaceMesh
{
    std::vector<Point3> nodes;
    // Outward normal at every node (the side the face shows in its solid).
    std::vector<Vector3> normals;
    // Corners counter-clockwise seen from the normal side.
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

struct EdgePolyline
{
    // The face whose mesh nodes the polyline runs through; noIndex when the edge has
    // no polyline.
    std::uint32_t face = noIndex;
    // Node indices into that face's mesh, from the edge's start to its end.
    std::vector<std::uint32_t> nodes;
};

struct TessellationResult
{
    std::vector<FaceMesh> faces;      // by face index
    std::vector<EdgePolyline> edges;  // by edge index
};

// One tessellation of one solid, cut into steps so that the faces can be meshed in
// parallel: prepare() copies the solid, sews the copy and discretises its edges;
// tessellateFace() meshes one face (calls for different faces may run at once, each
// face at most once); finish() collects the meshes. The solid itself is never changed.
// prepare() and finish() spread their work per edge over `parallel`; the results do not
// depend on it.
class Tessellation
{
public:
    Tessellation();
    ~Tessellation();
    Tessellation(Tessellation &&) noexcept;
    Tessellation &operator=(Tessellation &&) noexcept;

    static Result<Tessellation> prepare(const Solid &solid, const TessellationSettings &settings,
                                        const ParallelFor &parallel = {});

    [[nodiscard]] std::uint32_t faceCount() const;
    // Sewing passes run on the copy (0 when it had no free edges) and free edges left.
    [[nodiscard]] int sewingPasses() const;
    [[nodiscard]] std::uint32_t freeEdgesLeft() const;

    Status tessellateFace(std::uint32_t face);
    // Faces that were not tessellated, or failed, have empty meshes.
    Result<TessellationResult> finish(const ParallelFor &parallel = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// ---- STEP.

// The six header texts: 0 name, 1 originating system, 2 preprocessor version,
// 3 author, 4 organisation, 5 authorisation. Absent where the file gives none.
using StepHeaderTexts = std::array<std::optional<std::string>, 6>;

// One body of a STEP definition as the translator gave it; turned into a Solid later.
class StepBody
{
public:
    StepBody();
    ~StepBody();
    StepBody(const StepBody &);
    StepBody(StepBody &&) noexcept;
    StepBody &operator=(const StepBody &);
    StepBody &operator=(StepBody &&) noexcept;

    // Whether the body has faces (a solid, shell or surface model) that make a Solid.
    [[nodiscard]] bool hasFaces() const;
    [[nodiscard]] std::uint32_t faceCount() const;

    struct Impl; // opaque

private:
    friend struct Internal::SolidAccess;
    std::shared_ptr<const Impl> impl;
};

// A placed reference to a definition: origin, then the x and y axes of its frame.
struct StepInstance
{
    std::uint32_t definition = 0;
    Placement placement;
};

struct StepDefinition
{
    std::string name;
    bool hasName = false;
    // The definition's own tolerance, 0 when it gives none.
    double tolerance = 0;
    std::vector<StepBody> bodies;
    std::vector<StepInstance> children;
};

struct StepModel
{
    StepHeaderTexts header;
    // The model's tolerance in millimetres (1e-6 when the file gives none).
    double tolerance = 1e-6;
    std::vector<StepDefinition> definitions;
    // The top of the structure: instances of the file's top definitions.
    std::vector<StepInstance> roots;
    // What the translation made of the file without a failure but not as the file holds
    // it, one text per body, naming its entities ("STEP import: in a body of ..."): the
    // bodies are there, their measures do not hold. Before them, one text for the whole
    // file when it leaves names unset that were read as empty, with their count and kinds.
    std::vector<std::string> warnings;
};

// Why readStep refused a text: the code of its Error.
enum class StepRefusal : int {
    unreadable = 1,       // no STEP text, or the translator could not transfer it
    damagedStructure = 2, // syntax errors, references to missing or wrong entities, ids defined twice
    valueOutOfRange = 3,  // a number that is not finite or beyond the kit's range
    geometryLost = 4,     // the translation failed on an entity or made a shape that is not sound
    cyclicAssembly = 5,   // an assembly that contains itself
};

// Reads STEP text (lengths in millimetres). The translator's messages go to the stream.
// A file that would lose geometry or structure in the translation is refused as a whole:
// the text is checked before the translator reads it (names of the product structure
// that the file leaves unset are given as empty strings, with a warning), the
// translator's reading checks of the geometric, topological and product entities must be
// clean, no assembly may contain
// itself, the transfer must report no failure, and every body must come out valid, a
// solid closed. The bodies are oriented and checked on `parallel`'s threads; the model
// is the same with or without them, and wherever `place` has it translated.
Result<StepModel> readStep(std::string_view text, std::ostream &messages, const ParallelFor &parallel = {},
                           StepTranslationPlace place = StepTranslationPlace::firstFree);
// Turns a body into a solid with the tolerance; the body's colours become face colours.
Result<Solid> convertStepBody(const StepBody &body, double tolerance, std::ostream &messages);

struct StepExportDefinition
{
    std::string name;
    std::optional<Solid> body;
    std::vector<StepInstance> children; // definitions by index, each written before use
};

// Writes the definitions as STEP text (AP214, millimetres), the definition `root`
// placed once at the top. Fails, with the translator's messages in the stream, when
// the translator reports any failure or a body cannot be written.
Result<std::string> writeStep(const std::vector<StepExportDefinition> &definitions, std::uint32_t root,
                              const StepHeaderTexts &header, std::ostream &messages);

} // namespace brepkit
