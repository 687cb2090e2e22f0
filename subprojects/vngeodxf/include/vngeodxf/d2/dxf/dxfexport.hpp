#pragma once

// The DXF export of a 2-D scene, in two stages: a builder turns the scene into an export
// document (the content of the HEADER, TABLES and ENTITIES sections as group lists), and
// `generate` writes a document as DXF text. Every exported document has the same two line
// types and seven colour layers; segments become LINE, ARC and CIRCLE entities (an arc
// that leaves its chord by less than 1e-6 becomes the LINE of its chord), and bend lines
// carry their bend data as extended data of the application "TC_BEND_DATA". Every written
// end lies within 1e-6 of the segment's end, also for arcs of very large radius.
// Exported files hold no header variables, handles or blocks (ezdxf reads them as R12).

#include "vngeodxf/d2/dxf/dxfgroups.hpp"
#include "vngeo/d2/scene.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vngeo::d2::dxf {

// One entry list per symbol table; the ascending key order is the output order.
using Tables = std::map<TableName, vnstd::vector<GroupList>>;

struct Document
{
    // Written in list order; the builder leaves it empty.
    vnstd::vector<HeaderVariable> header;
    // Each entry begins with its name group (2, name); the generator writes the entry
    // marker (0, table name) itself.
    Tables tables;
    // Each entity begins with its type group (0, type) and is written unchanged.
    vnstd::vector<GroupList> entities;

    friend bool operator==(const Document &, const Document &) = default;
};

// Extended data of an entity, written after its geometry as (1001, applicationName)
// followed by (1000, value) for each value.
struct ExtendedData
{
    std::string applicationName;
    std::vector<std::string> values;
};

// The line types CONTINUOUS and HIDDEN and the seven colour layers of every exported
// document; a new value on every call.
[[nodiscard]] Tables defaultTables();

// The ten "KEY: value" lines of the bend annotation of a bend line: material, thickness,
// process, method, opening angle, pre-bend angle, inner radius, sharp deduction and the
// die groups of the upper and the lower tool. Numbers are written with "." whatever the
// process locale.
[[nodiscard]] std::vector<std::string> bendDataLines(const scene::ObjectData &objectData,
                                                     const scene::SceneData &sceneData);

// Builds the export document of one scene. Used for one export and then discarded.
class DocumentBuilder
{
public:
    explicit DocumentBuilder(Scene scene);

    // Rebuilds the document from scratch. False when some object was left out (texts and
    // points, also inside groups); the document is complete and usable either way.
    bool createDocument();

    [[nodiscard]] const Document &document() const { return doc; }
    // The application names that have their entry in the APPID table.
    [[nodiscard]] const std::set<std::string> &registeredApplications() const { return applications; }

    // The export steps of createDocument; each appends to the document.
    // Every object of the scene in drawing order; clears `result` for each object that is
    // not exported.
    void addSceneObjects(bool &result);
    // One entity per segment (none for a segment of undefined type), each with the bend
    // annotation when the object data marks a bend line; registers its application also
    // when there is no segment.
    bool addPath(const std::vector<Segment> &segments, const scene::Style &style, const scene::ObjectData &objectData);
    bool addSegment(const Segment &segment, const scene::Style &style, const scene::ObjectData &objectData);
    bool addPolygon(const Polygon &polygon, const scene::Style &style, const scene::ObjectData &objectData);
    // The outer contour with the object data, the holes with default object data, so that
    // holes never carry a bend annotation.
    bool addInnerOuterPolygon(const InnerOuterPolygon &region, const scene::Style &style,
                              const scene::ObjectData &objectData);
    // The members in order; stops with false at the first text or point, keeping what was
    // written before it.
    bool addGroup(const Group &group, const scene::Style &style, const scene::ObjectData &objectData);

private:
    Scene scene;
    std::set<std::string> applications;
    Document doc;
};

// The DXF text of a document: HEADER, TABLES, an empty BLOCKS section, ENTITIES and EOF,
// every line ended by CR LF. Reals are written with eight decimals, except the angles of an
// ARC whose radius needs more (up to 15) to place its ends within 1e-7. Strings are
// written as the bytes they hold, except that CR and LF inside a string value are written
// as blanks so that they cannot split a group.
// Reads the document only; calls on several threads need no lock. A table key outside
// TableName throws vnenum::BadValue.
[[nodiscard]] std::string generate(const Document &document);

// The DXF file of a scene, as the scene rendering writes it: the document of a copy of the
// scene, generated. Texts and points cannot be exported; when the scene holds any (also in
// groups), the file is written without them and one warning in the log gives their numbers.
[[nodiscard]] std::string dxfText(const Scene &scene);

} // namespace vngeo::d2::dxf
