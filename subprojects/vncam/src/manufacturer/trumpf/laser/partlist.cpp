// The part list of a sheet's job: default names of the part outlines, crossing contours,
// and the parts that the job's PARTS_IN_PROGRAM and PARTS_IN_PROGRAM_POS blocks list,
// matched to the outlines by part number, place, size and turn.

#include "manufacturer/trumpf/laser/boxgrid.hpp"
#include "vncam/manufacturer/trumpf/laser/parthandler.hpp"
#include "vncam/manufacturer/trumpf/laser/program.hpp"

#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygonrelations.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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

// A row's size as listed in two fields of a block, with the fields' units.
struct ListedSize
{
    double x = 0;
    double y = 0;
    std::string unitX;
    std::string unitY;

    [[nodiscard]] double width() const { return millimetres(x, unitX); }
    [[nodiscard]] double height() const { return millimetres(y, unitY); }
};

// Nothing, with the error, when a value or a unit is missing.
std::optional<ListedSize> listedSize(const Program &program, const std::string &block, std::uint32_t fieldX,
                                     std::uint32_t fieldY, std::uint32_t row, std::ostream &errors)
{
    const auto sizeX = program.doubleValue(block, fieldX, row);
    const auto sizeY = program.doubleValue(block, fieldY, row);
    const auto unitX = program.identifierUnit(block, fieldX);
    const auto unitY = program.identifierUnit(block, fieldY);
    if (!sizeX || !sizeY || !unitX || !unitY) {
        errors << "Error: cannot understand part #" + std::to_string(row) + " in " + block + ".\n";
        return std::nullopt;
    }
    return ListedSize{*sizeX, *sizeY, *unitX, *unitY};
}

bool isLengthUnit(const std::string &unit)
{
    return unit == "in" || unit == "mm";
}

// Warnings about the contours that cross, in the order of their pairs.
void warnCrossingContours(const std::vector<vngeo::d2::Polygon> &polygons, std::ostream &warnings)
{
    const BoxGrid grid(polygons, tolerance);
    std::vector<std::uint32_t> candidates;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        grid.overlapping(polygons[i].boundingBox(), candidates);
        for (const std::uint32_t j : candidates) {
            if (j <= i || !vngeo::d2::intersects(polygons[i], polygons[j], tolerance)) {
                continue;
            }
            const vngeo::Point2d a = polygons[i].path.front().from;
            const vngeo::Point2d b = polygons[j].path.front().from;
            warnings << "Warning: polygon starting at (" << a.x() << ", " << a.y() << ") intersects polygon starting at ("
                     << b.x() << ", " << b.y() << ").\n";
        }
    }
}

// The sheet's size in mm, as SHEET_TECH gives it.
struct SheetSize
{
    double width = 0;
    double height = 0;

    // A listed size this close to the sheet's in either direction is the sheet itself.
    [[nodiscard]] bool isSheet(double sizeX, double sizeY) const
    {
        return std::abs(sizeX - width) <= sheetSizeTolerance || std::abs(sizeY - height) <= sheetSizeTolerance;
    }
};

// Nothing, with the error, when the size is missing or in a unit other than mm and in.
std::optional<SheetSize> sheetSize(const Program &program, std::ostream &errors)
{
    const std::string sheetBlock = "SHEET_TECH";
    const auto sheetX = program.doubleValue(sheetBlock, 20, 0);
    const auto sheetY = program.doubleValue(sheetBlock, 30, 0);
    const auto unitX = program.identifierUnit(sheetBlock, 20);
    const auto unitY = program.identifierUnit(sheetBlock, 30);
    if (!sheetX || !sheetY || !unitX || !unitY) {
        errors << "Error: cannot read sheet dimensions.\n";
        return std::nullopt;
    }
    for (const std::string *unit : {&*unitX, &*unitY}) {
        if (*unit != "mm" && *unit != "in") {
            errors << "Error: sheet size specified in unknown unit \"" + *unit + "\".\n";
            return std::nullopt;
        }
    }
    return SheetSize{millimetres(*sheetX, unitX), millimetres(*sheetY, unitY)};
}

// How many parts PARTS_IN_PROGRAM lists, the sheet's own row left out; nothing when the block
// or its counts and sizes are missing (with the warning) or a row's size cannot be read (with
// the error). Sizes in other units than mm and in are warned about and taken as they stand.
std::optional<std::int64_t> listedPartCount(const Program &program, const SheetSize &sheet, std::ostream &warnings,
                                            std::ostream &errors)
{
    if (!program.hasBlock(partsBlock)) {
        warnings << "Warning: no PARTS_IN_PROGRAM block found.\n";
        return std::nullopt;
    }
    if (!program.hasIdentifier(partsBlock, 60)) {
        warnings << "Warning: PARTS_IN_PROGRAM does not list number of parts.\n";
        return std::nullopt;
    }
    if (!program.hasIdentifier(partsBlock, 130) || !program.hasIdentifier(partsBlock, 140)) {
        warnings << "Warning: PARTS_IN_PROGRAM does not list size of parts.\n";
        return std::nullopt;
    }
    std::int64_t listed = 0;
    for (std::uint32_t row = 0; row < program.rowCount(partsBlock); ++row) {
        const std::optional<ListedSize> size = listedSize(program, partsBlock, 130, 140, row, errors);
        if (!size) {
            return std::nullopt;
        }
        if (!isLengthUnit(size->unitX)) {
            warnings << "Warning: PARTS_IN_PROGRAM lists PARTS_IN_PROGRAM_SIZEX not in mm or in.\n";
        }
        if (!isLengthUnit(size->unitY)) {
            warnings << "Warning: PARTS_IN_PROGRAM lists PARTS_IN_PROGRAM_SIZEY not in mm or in.\n";
        }
        if (!sheet.isSheet(size->width(), size->height())) {
            listed += program.intValue(partsBlock, 60, row).value_or(0);
        }
    }
    return listed;
}

// PARTS_IN_PROGRAM_POS is there and lists part numbers, ids and sizes; the warning when not.
bool listsPlacedParts(const Program &program, std::ostream &warnings)
{
    if (!program.hasBlock(positionsBlock)) {
        warnings << "Warning: no PARTS_IN_PROGRAM_POS block found.\n";
        return false;
    }
    if (!program.hasIdentifier(positionsBlock, 10)) {
        warnings << "Warning: PARTS_IN_PROGRAM_POS does not list part numbers.\n";
        return false;
    }
    if (!program.hasIdentifier(positionsBlock, 30)) {
        warnings << "Warning: PARTS_IN_PROGRAM_POS does not list part ids.\n";
        return false;
    }
    if (!program.hasIdentifier(positionsBlock, 80) || !program.hasIdentifier(positionsBlock, 90)) {
        warnings << "Warning: PARTS_IN_PROGRAM_POS does not list size of parts.\n";
        return false;
    }
    return true;
}

// One row of PARTS_IN_PROGRAM_POS: the part's id, number and value, its size in mm, the box
// it is placed in (empty without its corner) and its angle.
struct PlacedPart
{
    std::optional<std::string> id;
    std::optional<int> number;
    std::optional<int> value;
    double width = 0;
    double height = 0;
    vngeo::Box2d box;
    std::optional<double> angle;
};

// Nothing, with the error, when the row's size cannot be read; sizes in other units than mm
// and in are warned about and taken as they stand.
std::optional<PlacedPart> placedPart(const Program &program, std::uint32_t row, std::ostream &warnings,
                                     std::ostream &errors)
{
    PlacedPart part;
    part.id = program.textValue(positionsBlock, 30, row);
    part.number = program.intValue(positionsBlock, 10, row);
    part.value = program.intValue(positionsBlock, 320, row);
    const std::optional<ListedSize> size = listedSize(program, positionsBlock, 80, 90, row, errors);
    if (!size) {
        return std::nullopt;
    }
    for (const auto &[unit, field] : {std::pair{&size->unitX, 80}, std::pair{&size->unitY, 90}}) {
        if (!isLengthUnit(*unit)) {
            warnings << "Warning: PARTS_IN_PROGRAM_POS lists entry " + std::to_string(field) + " not in mm or in.\n";
        }
    }
    part.width = size->width();
    part.height = size->height();
    const auto cornerX = program.doubleValue(positionsBlock, 60, row);
    const auto cornerY = program.doubleValue(positionsBlock, 70, row);
    if (cornerX && cornerY) {
        const double x = millimetres(*cornerX, program.identifierUnit(positionsBlock, 60));
        const double y = millimetres(*cornerY, program.identifierUnit(positionsBlock, 70));
        part.box.lower = {std::min(x, x + part.width), std::min(y, y + part.height)};
        part.box.upper = {std::max(x, x + part.width), std::max(y, y + part.height)};
    }
    part.angle = program.doubleValue(positionsBlock, 100, row);
    return part;
}

// The outline turned back about the listed corner (clockwise for a positive angle) fills the
// listed box; false without an angle or a box.
bool turnedBackFits(const vngeo::d2::Polygon &outline, const PlacedPart &part)
{
    if (!part.angle || part.box.isEmpty()) {
        return false;
    }
    const double a = *part.angle * std::numbers::pi / 180;
    const double c = std::cos(a);
    const double s = std::sin(a);
    vngeo::CoordinateSystem<double, 2> turn;
    // Axis columns (cos a, -sin a) and (sin a, cos a); the corner stays where it is.
    turn.unitaryMatrix.entries = {c, -s, s, c};
    const vngeo::Point2d fixed = part.box.lower;
    turn.origin = vngeo::Vector2d{fixed.x() - (c * fixed.x() + s * fixed.y()),
                                  fixed.y() - (-s * fixed.x() + c * fixed.y())};
    const vngeo::d2::Polygon turned(vngeo::d2::transformed(outline.path, turn));
    return boxesMatch(turned.boundingBox(), part.box);
}

// The outline a placed part stands for, and whether it was found by its geometry alone: by
// part number and box, by part number and the turned box, then by box or turned box alone.
struct PlacedOutline
{
    PolygonDescriptor outline;
    bool byGeometryAlone = false;
};

std::optional<PlacedOutline> placedOutline(const PartHandler &h, const PlacedPart &part)
{
    const auto partNumber = static_cast<std::uint32_t>(*part.number);
    const auto numbered = [&](PolygonDescriptor d) { return h.vendorPolygonData[d.value()].partNumber == partNumber; };
    const auto boxed = [&](PolygonDescriptor d) { return boxesMatch(h.polygon(d).boundingBox(), part.box); };
    const auto turnedOver = [&](PolygonDescriptor d) { return turnedBackFits(h.polygon(d), part); };
    std::optional<PlacedOutline> found;
    const auto pass = [&](auto &&test, bool geometryAlone) {
        if (found) {
            return;
        }
        for (const PolygonDescriptor d : h.outerPolygons) {
            if (test(d)) {
                found = PlacedOutline{d, geometryAlone};
                return;
            }
        }
    };
    pass([&](PolygonDescriptor d) { return numbered(d) && boxed(d); }, false);
    pass([&](PolygonDescriptor d) { return numbered(d) && turnedOver(d); }, false);
    pass(boxed, true);
    pass(turnedOver, true);
    return found;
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
    warnCrossingContours(polygons, *warningStream);

    // The parts listed, against the outlines found.
    const std::optional<SheetSize> sheet = sheetSize(program, *errorStream);
    if (!sheet) {
        return;
    }
    const std::optional<std::int64_t> listed = listedPartCount(program, *sheet, *warningStream, *errorStream);
    if (!listed) {
        return;
    }
    const auto detected = static_cast<std::int64_t>(outerPolygons.size());
    const std::string counts = std::to_string(detected) + " detected, " + std::to_string(*listed) +
                               " listed in PARTS_IN_PROGRAM.\n";
    if (*listed > detected) {
        fail("Error: Did not find sufficiently many parts in program. " + counts);
    } else if (*listed < detected) {
        warn("Warning: parts listed in PARTS_IN_PROGRAM do not match those detected, " + counts);
    }

    // The placed parts, each named after its row.
    if (!listsPlacedParts(program, *warningStream)) {
        return;
    }
    bool allFound = true;
    for (std::uint32_t row = 0; row < program.rowCount(positionsBlock); ++row) {
        const std::optional<PlacedPart> part = placedPart(program, row, *warningStream, *errorStream);
        if (!part) {
            return;
        }
        if (sheet->isSheet(part->width, part->height) || !part->id || !part->number) {
            continue;
        }
        const std::optional<PlacedOutline> found = placedOutline(*this, *part);
        if (!found) {
            warn("Warning: cannot find part \"" + *part->id + "\" in program.\n");
            allFound = false;
            continue;
        }
        const std::size_t d = found->outline.value();
        partNames[d] = *part->id;
        partNamedFromPositions[d] = 1;
        if (part->value) {
            partPositionValues[d] = *part->value;
        }
        if (found->byGeometryAlone) {
            vendorPolygonData[d].partNumber = static_cast<std::uint32_t>(*part->number);
        }
    }
    if (!allFound) {
        warn("Warning: could not find all parts listed in PARTS_IN_PROGRAM_POS.\n");
    }
}

} // namespace vncam::manufacturer::trumpf::laser
