/*
 * Shows a nesting result in two ways: nestingAssembly builds a solid model with extruded parts,
 * and addNestingToScene builds a flat drawing with outlines and labels. Both stack the sheets
 * along y by a running offset and look up parts and boundaries through partAt and outlineOf, which
 * throw on an index outside the result. They run through the nestings in opposite directions and
 * space them differently, so a sheet's position in one does not carry over to the other.
 */
#include "zorvbase/cam/nestingmodel.hpp"

#include "vngeo3d/d2/areaconversion.hpp"
#include "vngeo/d2/innerouterpolygon.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/axesframe.hpp"
#include "vngeo3d/d3/extrusion.hpp"
#include "vnstd/vnexception.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zorv::cam {

namespace {

// Gap between the sheets of the model, in drawing units.
constexpr double modelSheetGap = 10.0;
// Lift of each further sheet of the drawing, as a factor of the outline heights below it.
constexpr double sceneSheetSpacing = 1.25;
// Stroke width of the sheet-count labels, whatever width the caller asks for.
constexpr double labelStrokeWidth = 1.0;

// Returns a reference into result, so it is valid only as long as result lives and its parts are
// not changed.
const NestingResult::Part &partAt(const NestingResult &result, std::uint32_t index)
{
    if (index >= result.parts.size()) {
        throw VNexception("Nesting places part " + std::to_string(index) + " but holds only " +
                          std::to_string(result.parts.size()) + " parts");
    }
    return result.parts[index];
}

const vngeo::d2::Polygon &outlineOf(const NestingResult &result, const NestingResult::Nesting &nesting)
{
    if (nesting.boundaryIndex >= result.boundaries.size()) {
        throw VNexception("Nesting lies on boundary " + std::to_string(nesting.boundaryIndex) + " but holds only " +
                          std::to_string(result.boundaries.size()) + " boundaries");
    }
    return result.boundaries[nesting.boundaryIndex].polygon;
}

// Measures the extent along y, the direction in which sheets are stacked; where the outline starts
// plays no part.
double outlineHeight(const vngeo::d2::Polygon &outline)
{
    const vngeo::Box<double, 2> &box = outline.boundingBox();
    return box.upper.y() - box.lower.y();
}

vngeo::d2::scene::Style style(vngeo::d2::scene::Color color, double strokeWidth)
{
    vngeo::d2::scene::Style s;
    s.strokeColor = color;
    s.strokeWidth = strokeWidth;
    return s;
}

vngeo::d2::scene::ObjectData atDepth(double zValue)
{
    vngeo::d2::scene::ObjectData data;
    data.zValue = zValue;
    return data;
}

} // namespace

// Produces root, then one placement node per nested part, then a copy of the part's body. A
// nesting appears once whatever its multiplicity, which is not read here.
std::shared_ptr<vngeo::d3::Assembly> nestingAssembly(const NestingResult &result, double thickness)
{
    using vngeo::d3::Assembly;
    auto root = Assembly::create();
    std::size_t placements = 0;
    for (const auto &nesting : result.nestings) {
        placements += nesting.nestedParts.size();
    }
    std::vector<std::shared_ptr<Assembly>> children;
    children.reserve(placements);

    // One extruded body per part; its placements hold copies that share the B-rep.
    std::map<std::uint32_t, std::shared_ptr<const Assembly>> bodies;
    // Extrudes a part on first use only, so parts that are never placed cost nothing and an
    // invalid index throws here. The contour stays at z = 0 of the body's frame and the material
    // extends towards negative z. The returned reference stays valid as the map grows, because the
    // map owns the body through a shared pointer.
    auto bodyOf = [&](std::uint32_t index) -> const Assembly & {
        auto found = bodies.find(index);
        if (found == bodies.end()) {
            auto body = Assembly::create();
            body->setBrep(vngeo::d3::extrudeArea(vngeo::d2::createArea(partAt(result, index).contour),
                                                 vngeo::Vector<double, 3>(0.0, 0.0, -thickness)));
            found = bodies.emplace(index, std::move(body)).first;
        }
        return *found->second;
    };

    double offset = 0;
    // Runs backwards, so the last nesting sits at offset 0 and the first ends up farthest along y.
    // If the last sheet is 100 high, the one before it starts at 110.
    for (auto nesting = result.nestings.rbegin(); nesting != result.nestings.rend(); ++nesting) {
        const double height = outlineHeight(outlineOf(result, *nesting));
        for (const auto &placed : nesting->nestedParts) {
            const auto &m = placed.placement.unitaryMatrix;
            const auto &t = placed.placement.origin;
            // The node is given root as parent at creation, but root learns of its children only
            // through setChildList after the loop.
            auto placement = Assembly::create(std::weak_ptr<Assembly>(root));
            // The third axis x × y points down for a mirrored placement: the body turns over.
            placement->setCoordinateSystem(vngeo::d3::coordinateSystemFromAxes<double>(
                {t.x(), t.y() + offset, 0.0}, {m(0, 0), m(1, 0), 0.0}, {m(0, 1), m(1, 1), 0.0}));
            // Each placement needs a node of its own, since a body shared between placements could
            // not have several parents.
            placement->addSubAssembly(Assembly::deepCopy(bodyOf(placed.partIndex), nullptr));
            children.push_back(std::move(placement));
        }
        offset += modelSheetGap + height;
    }
    root->setChildList(std::move(children));
    return root;
}

// Without nestings only the plain contours are drawn, at their own coordinates and with no sheet
// or label. Otherwise every nesting gets its outline, a count label and its placed parts, on
// separate depths: -1, 2 and 0.
vngeo::d2::Scene addNestingToScene(const TwoDimRepresentation &representation, double strokeWidth)
{
    using vngeo::d2::scene::Color;
    vngeo::d2::Scene output;
    const NestingResult &result = representation.nestingResult;
    if (result.nestings.empty()) {
        for (const auto &contour : representation.innerOuterPolygons) {
            output.add(contour, style(Color::black, strokeWidth), atDepth(0));
        }
        return output;
    }
    double offset = 0;
    for (const auto &nesting : result.nestings) {
        const vngeo::d2::Polygon &outline = outlineOf(result, nesting);
        // Each sheet is composed in its own coordinates and shifted as a whole afterwards, so
        // outline, label and parts cannot drift apart.
        vngeo::d2::Scene sheet;
        sheet.add(outline, style(Color::blue, strokeWidth), atDepth(-1));
        const vngeo::Box<double, 2> &box = outline.boundingBox();
        vngeo::d2::Text label;
        label.text = std::to_string(nesting.multiplicity) + " x";
        label.position = box.lower;
        sheet.add(std::move(label), style(Color::black, labelStrokeWidth), atDepth(2));
        for (const auto &placed : nesting.nestedParts) {
            // Taken by value, because the contour in result has to stay untouched while this copy
            // is transformed.
            vngeo::d2::InnerOuterPolygon contour = partAt(result, placed.partIndex).contour;
            sheet.add(vngeo::d2::transformed(std::move(contour), placed.placement), style(Color::black, strokeWidth),
                      atDepth(0));
        }
        output.append(vngeo::d2::translated(sheet, 0.0, offset));
        // The step depends on the height of the sheet just drawn: heights of 100 and 60 put the
        // next sheets at 125 and 200.
        offset += sceneSheetSpacing * (box.upper.y() - box.lower.y());
    }
    return output;
}

} // namespace zorv::cam
