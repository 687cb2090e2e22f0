// The part list of a sheet's job: default names of the part outlines, crossing contours,
// and the parts that the job's PARTS_IN_PROGRAM and PARTS_IN_PROGRAM_POS blocks list,
// matched to the outlines by part number, place, size and turn.

#include "manufacturer/trumpf/laser/boxgrid.hpp"
#include "manufacturer/trumpf/laser/parthandler.hpp"
#include "manufacturer/trumpf/laser/program.hpp"

#include <d2/path.hpp>
#include <d2/polygonrelations.hpp>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <ostream>

namespace vncam::manufacturer::trumpf::laser {

namespace {

constexpr double tolerance = 1e-4;
constexpr double millimetresPerInch = 25.4;
// A listed size this close to the sheet's is the sheet itself.
constexpr double sheetSizeTolerance = 0.02;
// Listed boxes match an outline's box when both corners are closer than 4 mm.
constexpr double boxCornerSquared = 16;

const std::string partsBlock = "PARTS_IN_PROGRAM";
const std::string positionsBlock = "PARTS_IN_PROGRAM_POS";

// "part" and the class index, at least three digits.
std::string defaultPartName(std::int32_t partClass)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", partClass);
    return std::string("part") + digits;
}

bool boxesMatch(const vngeo::Box2d &a, const vngeo::Box2d &b)
{
    const bool emptyA = a.isEmpty();
    const bool emptyB = b.isEmpty();
    if (emptyA || emptyB) {
        return emptyA && emptyB;
    }
    return vngeo::squaredDistance(a.lower, b.lower) < boxCornerSquared &&
           vngeo::squaredDistance(a.upper, b.upper) < boxCornerSquared;
}

// A length of the table in mm: inches converted, any other unit as it stands.
double millimetres(double value, const std::optional<std::string> &unit)
{
    return unit && *unit == "in" ? value * millimetresPerInch : value;
}

} // namespace

void PartHandler::readPartList(const Program &program)
{
    const std::size_t n = polygons.size();
    partNames.assign(n, std::string());
    partNamedFromPositions.assign(n, 0);
    partPositionValues.assign(n, 0);
    for (const PolygonDescriptor outline : outerPolygons) {
        partNames[outline.value()] = defaultPartName(partClass.at(outline.value()));
    }

    // Crossing contours, in the order of their pairs.
    const BoxGrid grid(polygons, tolerance);
    std::vector<std::uint32_t> candidates;
    for (std::size_t i = 0; i < n; ++i) {
        grid.overlapping(polygons[i].boundingBox(), candidates);
        for (const std::uint32_t j : candidates) {
            if (j <= i || !vngeo::d2::intersects(polygons[i], polygons[j], tolerance)) {
                continue;
            }
            const vngeo::Point2d a = polygons[i].path.front().from;
            const vngeo::Point2d b = polygons[j].path.front().from;
            *warningStream << "Warning: polygon starting at (" << a.x() << ", " << a.y()
                           << ") intersects polygon starting at (" << b.x() << ", " << b.y() << ").\n";
        }
    }

    // The sheet.
    const std::string sheetBlock = "SHEET_TECH";
    const auto sheetX = program.doubleValue(sheetBlock, 20, 0);
    const auto sheetY = program.doubleValue(sheetBlock, 30, 0);
    const auto unitX = program.identifierUnit(sheetBlock, 20);
    const auto unitY = program.identifierUnit(sheetBlock, 30);
    if (!sheetX || !sheetY || !unitX || !unitY) {
        fail("Error: cannot read sheet dimensions.\n");
        return;
    }
    for (const std::string *unit : {&*unitX, &*unitY}) {
        if (*unit != "mm" && *unit != "in") {
            fail("Error: sheet size specified in unknown unit \"" + *unit + "\".\n");
            return;
        }
    }
    const double sheetWidth = millimetres(*sheetX, unitX);
    const double sheetHeight = millimetres(*sheetY, unitY);
    const auto isSheet = [&](double sizeX, double sizeY) {
        return std::abs(sizeX - sheetWidth) <= sheetSizeTolerance || std::abs(sizeY - sheetHeight) <= sheetSizeTolerance;
    };

    // The parts listed, against the outlines found.
    if (!program.hasBlock(partsBlock)) {
        warn("Warning: no PARTS_IN_PROGRAM block found.\n");
        return;
    }
    if (!program.hasIdentifier(partsBlock, 60)) {
        warn("Warning: PARTS_IN_PROGRAM does not list number of parts.\n");
        return;
    }
    if (!program.hasIdentifier(partsBlock, 130) || !program.hasIdentifier(partsBlock, 140)) {
        warn("Warning: PARTS_IN_PROGRAM does not list size of parts.\n");
        return;
    }
    std::int64_t listed = 0;
    for (std::uint32_t row = 0; row < program.rowCount(partsBlock); ++row) {
        const auto sizeX = program.doubleValue(partsBlock, 130, row);
        const auto sizeY = program.doubleValue(partsBlock, 140, row);
        const auto sizeUnitX = program.identifierUnit(partsBlock, 130);
        const auto sizeUnitY = program.identifierUnit(partsBlock, 140);
        if (!sizeX || !sizeY || !sizeUnitX || !sizeUnitY) {
            fail("Error: cannot understand part #" + std::to_string(row) + " in PARTS_IN_PROGRAM.\n");
            return;
        }
        if (*sizeUnitX != "in" && *sizeUnitX != "mm") {
            warn("Warning: PARTS_IN_PROGRAM lists PARTS_IN_PROGRAM_SIZEX not in mm or in.\n");
        }
        if (*sizeUnitY != "in" && *sizeUnitY != "mm") {
            warn("Warning: PARTS_IN_PROGRAM lists PARTS_IN_PROGRAM_SIZEY not in mm or in.\n");
        }
        if (!isSheet(millimetres(*sizeX, sizeUnitX), millimetres(*sizeY, sizeUnitY))) {
            listed += program.intValue(partsBlock, 60, row).value_or(0);
        }
    }
    const auto detected = static_cast<std::int64_t>(outerPolygons.size());
    const std::string counts = std::to_string(detected) + " detected, " + std::to_string(listed) +
                               " listed in PARTS_IN_PROGRAM.\n";
    if (listed > detected) {
        fail("Error: Did not find sufficiently many parts in program. " + counts);
    } else if (listed < detected) {
        warn("Warning: parts listed in PARTS_IN_PROGRAM do not match those detected, " + counts);
    }

    // The placed parts.
    if (!program.hasBlock(positionsBlock)) {
        warn("Warning: no PARTS_IN_PROGRAM_POS block found.\n");
        return;
    }
    if (!program.hasIdentifier(positionsBlock, 10)) {
        warn("Warning: PARTS_IN_PROGRAM_POS does not list part numbers.\n");
        return;
    }
    if (!program.hasIdentifier(positionsBlock, 30)) {
        warn("Warning: PARTS_IN_PROGRAM_POS does not list part ids.\n");
        return;
    }
    if (!program.hasIdentifier(positionsBlock, 80) || !program.hasIdentifier(positionsBlock, 90)) {
        warn("Warning: PARTS_IN_PROGRAM_POS does not list size of parts.\n");
        return;
    }
    bool allFound = true;
    for (std::uint32_t row = 0; row < program.rowCount(positionsBlock); ++row) {
        const auto id = program.textValue(positionsBlock, 30, row);
        const auto number = program.intValue(positionsBlock, 10, row);
        const auto value = program.intValue(positionsBlock, 320, row);
        const auto sizeX = program.doubleValue(positionsBlock, 80, row);
        const auto sizeY = program.doubleValue(positionsBlock, 90, row);
        const auto sizeUnitX = program.identifierUnit(positionsBlock, 80);
        const auto sizeUnitY = program.identifierUnit(positionsBlock, 90);
        if (!sizeX || !sizeY || !sizeUnitX || !sizeUnitY) {
            fail("Error: cannot understand part #" + std::to_string(row) + " in PARTS_IN_PROGRAM_POS.\n");
            return;
        }
        for (const auto &[unit, field] : {std::pair{&*sizeUnitX, 80}, std::pair{&*sizeUnitY, 90}}) {
            if (*unit != "in" && *unit != "mm") {
                warn("Warning: PARTS_IN_PROGRAM_POS lists entry " + std::to_string(field) + " not in mm or in.\n");
            }
        }
        const double width = millimetres(*sizeX, sizeUnitX);
        const double height = millimetres(*sizeY, sizeUnitY);
        if (isSheet(width, height) || !id || !number) {
            continue;
        }
        // The box the row lists; empty without its corner.
        vngeo::Box2d listedBox;
        const auto cornerX = program.doubleValue(positionsBlock, 60, row);
        const auto cornerY = program.doubleValue(positionsBlock, 70, row);
        if (cornerX && cornerY) {
            const double x = millimetres(*cornerX, program.identifierUnit(positionsBlock, 60));
            const double y = millimetres(*cornerY, program.identifierUnit(positionsBlock, 70));
            listedBox.lower = {std::min(x, x + width), std::min(y, y + height)};
            listedBox.upper = {std::max(x, x + width), std::max(y, y + height)};
        }
        const auto angle = program.doubleValue(positionsBlock, 100, row);
        // The outline turned back about the listed corner (clockwise for a positive angle).
        const auto turnedBack = [&](const vngeo::d2::Polygon &outline) {
            if (!angle || listedBox.isEmpty()) {
                return false;
            }
            const double a = *angle * std::numbers::pi / 180;
            const double c = std::cos(a);
            const double s = std::sin(a);
            vngeo::CoordinateSystem<double, 2> turn;
            // Axis columns (cos a, -sin a) and (sin a, cos a); the corner stays where it is.
            turn.unitaryMatrix.entries = {c, -s, s, c};
            const vngeo::Point2d fixed = listedBox.lower;
            turn.origin = vngeo::Vector2d{fixed.x() - (c * fixed.x() + s * fixed.y()),
                                          fixed.y() - (-s * fixed.x() + c * fixed.y())};
            const vngeo::d2::Polygon turned(vngeo::d2::transformed(outline.path, turn));
            return boxesMatch(turned.boundingBox(), listedBox);
        };
        const auto partNumber = static_cast<std::uint32_t>(*number);
        const auto numbered = [&](PolygonDescriptor d) { return vendorPolygonData[d.value()].partNumber == partNumber; };
        const auto boxed = [&](PolygonDescriptor d) { return boxesMatch(polygon(d).boundingBox(), listedBox); };
        const auto turnedOver = [&](PolygonDescriptor d) { return turnedBack(polygon(d)); };
        std::optional<PolygonDescriptor> found;
        bool byGeometryAlone = false;
        const auto pass = [&](auto &&test, bool geometryAlone) {
            if (found) {
                return;
            }
            for (const PolygonDescriptor d : outerPolygons) {
                if (test(d)) {
                    found = d;
                    byGeometryAlone = geometryAlone;
                    return;
                }
            }
        };
        pass([&](PolygonDescriptor d) { return numbered(d) && boxed(d); }, false);
        pass([&](PolygonDescriptor d) { return numbered(d) && turnedOver(d); }, false);
        pass(boxed, true);
        pass(turnedOver, true);
        if (!found) {
            warn("Warning: cannot find part \"" + *id + "\" in program.\n");
            allFound = false;
            continue;
        }
        const std::size_t d = found->value();
        partNames[d] = *id;
        partNamedFromPositions[d] = 1;
        if (value) {
            partPositionValues[d] = *value;
        }
        if (byGeometryAlone) {
            vendorPolygonData[d].partNumber = partNumber;
        }
    }
    if (!allFound) {
        warn("Warning: could not find all parts listed in PARTS_IN_PROGRAM_POS.\n");
    }
}

} // namespace vncam::manufacturer::trumpf::laser
