/*
 * Maps row records to archives, field by field, and offers the same walk to code that only looks
 * at a row. cereal calls serialize with the version it has for the row type; that forwards to the
 * serializeFields overload of the type, which passes name-value pairs to the archive and branches
 * on the version. Flags and process types go through two helpers in detail, so that overload
 * resolution can pick a special form for portable binary archives. RowFieldList poses as a saving
 * archive and runs the same overloads at the current version, recording pointers to the fields.
 */
#pragma once

// The serialisation routine of every row record: one function per row type
// (serializeFields, reached by cereal through serialize) that reads and writes, serves
// every archive (the portable binary table blobs, the QVariant archives of script values
// and the JSON archive of legacy tables) and chooses the fields and their names by the
// class version of the archive.
//
// Fields are processed in stored order, which for transportationCosts, sheet,
// upperDieGroup and lowerDieGroup differs from the declared order. A field that an older
// version lacks is neither read nor written; reading such a row keeps the field's default,
// or makes the assignment listed for the type. Writers always use the current version.
//
// Portable binary archives store flags as one byte and process types as their 32-bit
// value; the overloads below do that, and read any byte but 0 as true so that a damaged
// byte cannot make an invalid bool. Script values (the QVariant archives) name a process
// type by its script name; the JSON archive of legacy tables holds its number.

#include "zorvbase/data/rowtypes.hpp"
#include "zorvbase/graph/processtype.hpp"

#include <cereal/cereal.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>

namespace cereal {
// Declarations are enough here because the overloads below take the archives by reference; only
// the file that defines their bodies needs the full classes.
class PortableBinaryInputArchive;
class PortableBinaryOutputArchive;
} // namespace cereal

namespace zorv::rowapi {

namespace detail {

// The general form. There is no overload for the portable binary output archive, so writing a flag
// in that format lands here too: the value then comes from a live bool, and only reading has to
// cope with bytes other than 0 and 1.
template <class Archive>
void flagField(Archive &ar, const char *name, bool &value)
{
    // make_nvp keeps a reference to an lvalue, so a loading archive stores straight into the row
    // through the pair.
    ar(cereal::make_nvp(name, value));
}
// For this archive the plain function wins over the equally good template. It has to be declared
// before the serializeFields templates: they call detail::flagField by its qualified name, which
// rules out argument-dependent lookup, so an overload declared after them would be passed over
// silently in favour of the template.
void flagField(cereal::PortableBinaryInputArchive &ar, const char *name, bool &value);

// Hands the enumeration on as it is, so the archive decides how it is represented. RowFieldList
// relies on this as well: it needs the address of the ProcessType itself, not of a converted
// number.
template <class Archive>
void processTypeField(Archive &ar, const char *name, ProcessType &value)
{
    ar(cereal::make_nvp(name, value));
}
// Unlike flags, process types have an overload for each direction, so the binary format bypasses
// the template both when reading and when writing.
void processTypeField(cereal::PortableBinaryInputArchive &ar, const char *name, ProcessType &value);
void processTypeField(cereal::PortableBinaryOutputArchive &ar, const char *name, ProcessType &value);

} // namespace detail

// A commented-out version parameter marks a row whose fields and names are the same for every
// version. The parameter itself has to stay, because serialize passes three arguments to every
// overload.
template <class Archive>
void serializeFields(Archive &ar, Row<Type::sheetMaterial> &row, std::uint32_t /*version*/)
{
    // Portable binary archives do not store the names of the pairs, so position alone ties a value
    // to its field. Exchanging two texts here would still read stored tables without an error, but
    // with their contents swapped.
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("name", row.name),
       cereal::make_nvp("description", row.description));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::sheetMaterialDensity> &row, std::uint32_t version)
{
    // Only the stored key depends on the version, the member does not: a JSON row of version 0 is
    // looked up under "globalMaterialId", one of version 1 under "sheetMaterialId", and both end
    // up in sheetMaterialId. Binary data is unaffected by such a renaming, as it holds no keys.
    ar(cereal::make_nvp(version < 1 ? "globalMaterialId" : "sheetMaterialId", row.sheetMaterialId),
       cereal::make_nvp("density", row.density));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::sheetCuttingMaterialMapping> &row, std::uint32_t version)
{
    // Both keys switch at version 1, so a row of this type has either two old names or two new
    // ones, never a mixture.
    ar(cereal::make_nvp(version < 1 ? "globalMaterialId" : "sheetMaterialId", row.sheetMaterialId),
       cereal::make_nvp(version < 1 ? "laserSheetCuttingMaterialId" : "sheetCuttingMaterialId",
                        row.sheetCuttingMaterialId));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::sheetBendingMaterialMapping> &row, std::uint32_t version)
{
    // The key "bendMaterialId" is handled the same way in bendTimeParameters, bendRateParameters,
    // bendLineConstraint and bendDeduction. Each type counts its own versions, though, so raising
    // one of them does not move the others.
    ar(cereal::make_nvp(version < 1 ? "globalMaterialId" : "sheetMaterialId", row.sheetMaterialId),
       cereal::make_nvp(version < 1 ? "bendMaterialId" : "sheetBendingMaterialId", row.sheetBendingMaterialId));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::bendTime> &row, std::uint32_t version)
{
    ar(cereal::make_nvp("mass", row.mass),
       cereal::make_nvp("setupTime", row.setupTime),
       cereal::make_nvp("setupTimePerBend", row.setupTimePerBend));
    // The field sits in the middle, so the test must come exactly here. A binary row of version 0
    // with the values 5, 60, 10, 4 gives unitTime 0 and unitTimePerBend 4; read without the test,
    // the 4 would land in unitTime and the next read would run into the data that follows the row.
    if (version >= 1)
        ar(cereal::make_nvp("unitTime", row.unitTime));
    else if constexpr (Archive::is_loading::value)
        row.unitTime = 0.0;
    ar(cereal::make_nvp("unitTimePerBend", row.unitTimePerBend));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::bendTimeParameters> &row, std::uint32_t version)
{
    // After the first three fields come four pairs, each a factor followed by its delta. In binary
    // data nothing distinguishes the two, so the alternation has to be kept exactly.
    ar(cereal::make_nvp(version < 1 ? "bendMaterialId" : "sheetBendingMaterialId", row.sheetBendingMaterialId),
       cereal::make_nvp("thickness", row.thickness),
       cereal::make_nvp("bendLineNetLength", row.bendLineNetLength),
       cereal::make_nvp("setupTimeFactor", row.setupTimeFactor),
       cereal::make_nvp("setupTimeDelta", row.setupTimeDelta),
       cereal::make_nvp("setupTimePerBendFactor", row.setupTimePerBendFactor),
       cereal::make_nvp("setupTimePerBendDelta", row.setupTimePerBendDelta),
       cereal::make_nvp("unitTimeFactor", row.unitTimeFactor),
       cereal::make_nvp("unitTimeDelta", row.unitTimeDelta),
       cereal::make_nvp("unitTimePerBendFactor", row.unitTimePerBendFactor),
       cereal::make_nvp("unitTimePerBendDelta", row.unitTimePerBendDelta));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::bendRateParameters> &row, std::uint32_t version)
{
    ar(cereal::make_nvp(version < 1 ? "bendMaterialId" : "sheetBendingMaterialId", row.sheetBendingMaterialId),
       cereal::make_nvp("thickness", row.thickness),
       cereal::make_nvp("bendLineNetLength", row.bendLineNetLength),
       cereal::make_nvp("hourlyRateFactor", row.hourlyRateFactor),
       cereal::make_nvp("hourlyRateDelta", row.hourlyRateDelta));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::bendLineConstraint> &row, std::uint32_t version)
{
    ar(cereal::make_nvp(version < 1 ? "bendMaterialId" : "sheetBendingMaterialId", row.sheetBendingMaterialId),
       cereal::make_nvp("thickness", row.thickness),
       cereal::make_nvp("maxNetLength", row.maxNetLength));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::laserSheetCuttingGas> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("name", row.name));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::laserSheetCuttingSpeed> &row, std::uint32_t version)
{
    // Only the material key was renamed; the gas key is the same in every version. The pierce
    // time, rate and minimum area rows follow the same pattern.
    ar(cereal::make_nvp(version < 1 ? "laserSheetCuttingMaterialId" : "sheetCuttingMaterialId",
                        row.sheetCuttingMaterialId),
       cereal::make_nvp("laserSheetCuttingGasId", row.laserSheetCuttingGasId),
       cereal::make_nvp("thickness", row.thickness),
       cereal::make_nvp("speed", row.speed));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::laserSheetCuttingPierceTime> &row, std::uint32_t version)
{
    ar(cereal::make_nvp(version < 1 ? "laserSheetCuttingMaterialId" : "sheetCuttingMaterialId",
                        row.sheetCuttingMaterialId),
       cereal::make_nvp("laserSheetCuttingGasId", row.laserSheetCuttingGasId),
       cereal::make_nvp("thickness", row.thickness),
       cereal::make_nvp("time", row.time));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::laserSheetCuttingRate> &row, std::uint32_t version)
{
    ar(cereal::make_nvp(version < 1 ? "laserSheetCuttingMaterialId" : "sheetCuttingMaterialId",
                        row.sheetCuttingMaterialId),
       cereal::make_nvp("laserSheetCuttingGasId", row.laserSheetCuttingGasId),
       cereal::make_nvp("rate", row.rate));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::laserSheetCuttingMinArea> &row, std::uint32_t version)
{
    ar(cereal::make_nvp(version < 1 ? "laserSheetCuttingMaterialId" : "sheetCuttingMaterialId",
                        row.sheetCuttingMaterialId),
       cereal::make_nvp("laserSheetCuttingGasId", row.laserSheetCuttingGasId),
       cereal::make_nvp("thickness", row.thickness),
       cereal::make_nvp("area", row.area));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::laserSheetCuttingMaxThickness> &row, std::uint32_t version)
{
    // Here the key changes at version 2, not at version 1 as in the other laser rows, because
    // version 1 already stands for the added minThickness. A version 1 row therefore has the old
    // material key together with minThickness.
    ar(cereal::make_nvp(version < 2 ? "laserSheetCuttingMaterialId" : "sheetCuttingMaterialId",
                        row.sheetCuttingMaterialId),
       cereal::make_nvp("laserSheetCuttingGasId", row.laserSheetCuttingGasId),
       cereal::make_nvp("maxThickness", row.maxThickness));
    // Stored after maxThickness. For version 0 nothing is assigned, so the member holds its
    // default only if the row was freshly constructed; loading into a row already in use would
    // keep the earlier value.
    if (version >= 1)
        ar(cereal::make_nvp("minThickness", row.minThickness));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::packaging> &row, std::uint32_t version)
{
    // Version 0 and version 1 hold the same ten values and differ only in the keys of the three
    // dimensions: length, width and height became dimX, dimY and dimZ.
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("name", row.name),
       cereal::make_nvp(version < 1 ? "length" : "dimX", row.dimX),
       cereal::make_nvp(version < 1 ? "width" : "dimY", row.dimY),
       cereal::make_nvp(version < 1 ? "height" : "dimZ", row.dimZ),
       cereal::make_nvp("maxWeight", row.maxWeight),
       cereal::make_nvp("price", row.price),
       cereal::make_nvp("tr", row.tr),
       cereal::make_nvp("tep", row.tep),
       cereal::make_nvp("tea", row.tea));
    // The else branch is compiled only for loading archives, so saving an old layout or listing
    // the fields never changes the row. On loading, a version 1 row gets the weight 0 whatever the
    // member held before.
    if (version >= 2)
        ar(cereal::make_nvp("packagingWeight", row.packagingWeight));
    else if constexpr (Archive::is_loading::value)
        row.packagingWeight = 0.0;
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::transportationCosts> &row, std::uint32_t version)
{
    // These four fields are the whole of version 0, and later ones are appended behind them.
    // Version 0 thus has four fields, version 1 seven and version 2 nine.
    ar(cereal::make_nvp("packagingId", row.packagingId),
       cereal::make_nvp("fixedCosts", row.fixedCosts),
       cereal::make_nvp("minCosts", row.minCosts),
       cereal::make_nvp("kmKgFactor", row.kmKgFactor));
    // A version 0 row gets no identifier or name from here; nothing is derived from packagingId,
    // and both members stay as they were in the row.
    if (version >= 1)
        ar(cereal::make_nvp("identifier", row.identifier));
    if (version >= 1)
        ar(cereal::make_nvp("name", row.name));
    if (version >= 1)
        ar(cereal::make_nvp("kmFactor", row.kmFactor));
    if (version >= 2)
        ar(cereal::make_nvp("minDistance", row.minDistance));
    if (version >= 2)
        ar(cereal::make_nvp("maxDistance", row.maxDistance));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::surcharge> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("name", row.name),
       cereal::make_nvp("type", row.type),
       cereal::make_nvp("value", row.value),
       cereal::make_nvp("description", row.description));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::process> &row, std::uint32_t version)
{
    // The fields are split over several calls because some need a helper or a version test. This
    // does not alter the stored data: an archive handles the arguments of one call from left to
    // right, just as it would in separate calls.
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("parentIdentifier", row.parentIdentifier));
    detail::processTypeField(ar, "type", row.type);
    ar(cereal::make_nvp("name", row.name));
    // In binary data of version 0 the flags follow the name directly. Reading a cost centre there
    // would consume the flag bytes and part of the description as if they were text.
    if (version >= 1)
        ar(cereal::make_nvp("costCenter", row.costCenter));
    detail::flagField(ar, "active", row.active);
    detail::flagField(ar, "childrenActive", row.childrenActive);
    ar(cereal::make_nvp("description", row.description));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::processRate> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("processId", row.processId),
       cereal::make_nvp("rate", row.rate));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::processSetupTimeFallback> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("processId", row.processId),
       cereal::make_nvp("time", row.time));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::processUnitTimeFallback> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("processId", row.processId),
       cereal::make_nvp("time", row.time));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::sheet> &row, std::uint32_t version)
{
    // Has to be loaded before the name, which a version 0 row copies from it.
    ar(cereal::make_nvp("identifier", row.identifier));
    // A version 0 row with the identifier "S1" is loaded with the name "S1" too, so it still has a
    // text to show as its name.
    if (version >= 1)
        ar(cereal::make_nvp("name", row.name));
    else if constexpr (Archive::is_loading::value)
        row.name = row.identifier;
    // Unlike the name, a missing description is not derived from another field; the member is left
    // alone.
    if (version >= 1)
        ar(cereal::make_nvp("description", row.description));
    // Each key has its own threshold. Versions 0 and 1 use globalMaterialId, length and width;
    // version 2 uses globalMaterialId with dimX and dimY; version 3 uses sheetMaterialId with dimX
    // and dimY.
    ar(cereal::make_nvp(version < 3 ? "globalMaterialId" : "sheetMaterialId", row.sheetMaterialId),
       cereal::make_nvp(version < 2 ? "length" : "dimX", row.dimX),
       cereal::make_nvp(version < 2 ? "width" : "dimY", row.dimY),
       cereal::make_nvp("thickness", row.thickness));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::sheetModulus> &row, std::uint32_t version)
{
    ar(cereal::make_nvp("sheetId", row.sheetId),
       cereal::make_nvp("xModulus", row.xModulus));
    // For version 0 the modulus in y is not taken over from xModulus; it keeps the value the row
    // already had.
    if (version >= 1)
        ar(cereal::make_nvp("yModulus", row.yModulus));
    // Goes through the helper rather than straight to the archive, so that a binary byte such as 2
    // is read as true.
    if (version >= 2)
        detail::flagField(ar, "applyToAll", row.applyToAll);
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::sheetPrice> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("sheetId", row.sheetId),
       cereal::make_nvp("pricePerSheet", row.pricePerSheet));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::upperDieGroup> &row, std::uint32_t version)
{
    // The radius belongs to version 0 and so comes before the name, which was added behind it.
    // Moving the name up to the identifier would break the reading of stored binary tables.
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("radius", row.radius));
    if (version >= 1)
        ar(cereal::make_nvp("name", row.name));
    else if constexpr (Archive::is_loading::value)
        row.name = row.identifier;
    // Left untouched for versions 0 and 1; in contrast to the name, it is not filled from the
    // identifier.
    if (version >= 2)
        ar(cereal::make_nvp("exportIdentifier", row.exportIdentifier));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::lowerDieGroup> &row, std::uint32_t version)
{
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("openingWidth", row.openingWidth));
    // Same steps as in upperDieGroup: a version 0 row takes its name from the identifier read just
    // above, and exportIdentifier arrives with version 2. The two types still have separate
    // version numbers.
    if (version >= 1)
        ar(cereal::make_nvp("name", row.name));
    else if constexpr (Archive::is_loading::value)
        row.name = row.identifier;
    if (version >= 2)
        ar(cereal::make_nvp("exportIdentifier", row.exportIdentifier));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::bendDeduction> &row, std::uint32_t version)
{
    ar(cereal::make_nvp(version < 1 ? "bendMaterialId" : "sheetBendingMaterialId", row.sheetBendingMaterialId),
       cereal::make_nvp("upperDieGroupId", row.upperDieGroupId),
       cereal::make_nvp("lowerDieGroupId", row.lowerDieGroupId),
       cereal::make_nvp("thickness", row.thickness),
       cereal::make_nvp("bendAngle", row.bendAngle),
       cereal::make_nvp("innerRadius", row.innerRadius),
       cereal::make_nvp("sharpDeduction", row.sharpDeduction));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::setting> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("key", row.key),
       cereal::make_nvp("value", row.value));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::automaticMechanicalDeburringMaterial> &row, std::uint32_t version)
{
    // Only the first key was renamed. The second has kept its name, which is also the name of the
    // first field of automaticMechanicalDeburringParameters.
    ar(cereal::make_nvp(version < 1 ? "globalMaterialId" : "sheetMaterialId", row.sheetMaterialId),
       cereal::make_nvp("automaticMechanicalDeburringMaterialId", row.automaticMechanicalDeburringMaterialId));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::automaticMechanicalDeburringParameters> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("automaticMechanicalDeburringMaterialId", row.automaticMechanicalDeburringMaterialId),
       cereal::make_nvp("maxDimY", row.maxDimY),
       cereal::make_nvp("unitTimeBase", row.unitTimeBase),
       cereal::make_nvp("speed", row.speed));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::dimensionConstraints> &row, std::uint32_t version)
{
    ar(cereal::make_nvp("processId", row.processId));
    // The minima stand between processId and the maxima. A version 0 row goes straight from
    // processId to maxX, so without these tests its maxima would be read as minima.
    if (version >= 1)
        ar(cereal::make_nvp("minX", row.minX));
    if (version >= 1)
        ar(cereal::make_nvp("minY", row.minY));
    if (version >= 1)
        ar(cereal::make_nvp("minZ", row.minZ));
    ar(cereal::make_nvp("maxX", row.maxX),
       cereal::make_nvp("maxY", row.maxY),
       cereal::make_nvp("maxZ", row.maxZ));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::screwThread> &row, std::uint32_t version)
{
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("name", row.name),
       cereal::make_nvp("coreHoleDiameter", row.coreHoleDiameter),
       cereal::make_nvp("minDepth", row.minDepth));
    // The last field, so a version 0 row simply ends before it and the member keeps its value.
    if (version >= 1)
        ar(cereal::make_nvp("symmetricTolerance", row.symmetricTolerance));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::tappingTimeParameters> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("processId", row.processId),
       cereal::make_nvp("screwThreadId", row.screwThreadId),
       cereal::make_nvp("unitTimePerMm", row.unitTimePerMm));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::tubeMaterial> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("name", row.name),
       cereal::make_nvp("description", row.description));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::tubeMaterialDensity> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("tubeMaterialId", row.tubeMaterialId),
       cereal::make_nvp("density", row.density));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::tubeProfile> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("name", row.name),
       cereal::make_nvp("description", row.description),
       cereal::make_nvp("geometryJson", row.geometryJson));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::tubeSpecification> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("name", row.name),
       cereal::make_nvp("description", row.description));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::tube> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("name", row.name),
       cereal::make_nvp("tubeMaterialId", row.tubeMaterialId),
       cereal::make_nvp("tubeProfileId", row.tubeProfileId),
       cereal::make_nvp("tubeSpecificationId", row.tubeSpecificationId),
       cereal::make_nvp("dimX", row.dimX));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::upperDie> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("name", row.name),
       cereal::make_nvp("upperDieGroupId", row.upperDieGroupId),
       cereal::make_nvp("description", row.description));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::lowerDie> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("name", row.name),
       cereal::make_nvp("lowerDieGroupId", row.lowerDieGroupId),
       cereal::make_nvp("description", row.description));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::upperDieUnit> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("upperDieId", row.upperDieId),
       cereal::make_nvp("dimX", row.dimX),
       cereal::make_nvp("multiplicity", row.multiplicity));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::lowerDieUnit> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("lowerDieId", row.lowerDieId),
       cereal::make_nvp("dimX", row.dimX),
       cereal::make_nvp("multiplicity", row.multiplicity));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::processHandlingTime> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("processId", row.processId),
       cereal::make_nvp("mass", row.mass),
       cereal::make_nvp("setupTimeDelta", row.setupTimeDelta),
       cereal::make_nvp("unitTimeDelta", row.unitTimeDelta));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::sheetStock> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("sheetId", row.sheetId),
       cereal::make_nvp("count", row.count));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::processIdlePeriod> &row, std::uint32_t /*version*/)
{
    // Same field names and order as in processSetupTimeFallback and processUnitTimeFallback. The
    // data of a row does not tell which of these it belongs to; that follows only from the Row<T>
    // it is read into.
    ar(cereal::make_nvp("processId", row.processId),
       cereal::make_nvp("time", row.time));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::sheetMaterialScrapValue> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("sheetMaterialId", row.sheetMaterialId),
       cereal::make_nvp("scrapValue", row.scrapValue));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::sheetPriority> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("sheetId", row.sheetId),
       cereal::make_nvp("priority", row.priority));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::dieGroupPriority> &row, std::uint32_t /*version*/)
{
    // The version is not consulted, so this row knows only the key "sheetBendingMaterialId" and
    // would not find a value stored under "bendMaterialId".
    ar(cereal::make_nvp("upperDieGroupId", row.upperDieGroupId),
       cereal::make_nvp("lowerDieGroupId", row.lowerDieGroupId),
       cereal::make_nvp("sheetBendingMaterialId", row.sheetBendingMaterialId),
       cereal::make_nvp("sheetThickness", row.sheetThickness),
       cereal::make_nvp("priority", row.priority));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::sheetCuttingMaterial> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("name", row.name));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::sheetBendingMaterial> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("name", row.name));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::tubeCuttingProcess> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("identifier", row.identifier),
       cereal::make_nvp("name", row.name));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::tubeCuttingProcessMapping> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("processId", row.processId),
       cereal::make_nvp("tubeMaterialId", row.tubeMaterialId),
       cereal::make_nvp("tubeCuttingProcessId", row.tubeCuttingProcessId));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::tubeCuttingSpeed> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("tubeCuttingProcessId", row.tubeCuttingProcessId),
       cereal::make_nvp("thickness", row.thickness),
       cereal::make_nvp("speed", row.speed));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::tubeCuttingPierceTime> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("tubeCuttingProcessId", row.tubeCuttingProcessId),
       cereal::make_nvp("thickness", row.thickness),
       cereal::make_nvp("time", row.time));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::tubePrice> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("tubeId", row.tubeId),
       cereal::make_nvp("pricePerTube", row.pricePerTube));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::tubeStock> &row, std::uint32_t /*version*/)
{
    ar(cereal::make_nvp("tubeId", row.tubeId),
       cereal::make_nvp("count", row.count));
}

template <class Archive>
void serializeFields(Archive &ar, Row<Type::tubeMaterialScrapValue> &row, std::uint32_t /*version*/)
{
    // To add a field to a row that ignores its version, name the parameter, guard the field with
    // the first version that has it, and raise rowVersion for the type. Without the guard, rows
    // stored earlier would be read past their end in binary form.
    ar(cereal::make_nvp("tubeMaterialId", row.tubeMaterialId),
       cereal::make_nvp("scrapValue", row.scrapValue));
}

// The routine that cereal finds for every row type: one template, so that cereal's checks
// for serialisation functions meet one candidate instead of all 57 per row type.
template <class Archive, Type T>
void serialize(Archive &ar, Row<T> &row, std::uint32_t version)
{
    // The type of the row selects the overload, so a Type without its own serializeFields fails to
    // compile here. When loading, cereal's archives supply the version found in the data; when
    // saving, the registered class version. They store it once per type and archive, so all rows
    // of one type in an archive share it.
    serializeFields(ar, row, version);
}

// The fields of one row in stored order under their keys at the current class version,
// collected through the row's serialisation routine by an archive that only looks at them.
class RowFieldList
{
public:
    using is_loading = std::false_type;
    using is_saving = std::true_type;
    using Field =
        std::variant<const QString *, const double *, const std::int32_t *, const bool *, const ProcessType *>;

    // Room for the row type with the most fields, such as the eleven of bendTimeParameters. push
    // does not check the bound, so fieldCounts must be no smaller than the number of fields a type
    // passes on at its current version.
    static constexpr std::size_t capacity = *std::max_element(detail::fieldCounts.begin(), detail::fieldCounts.end());

    // The call through which the serialisation routines hand over their pairs. The comma fold runs
    // from left to right, which preserves the stored order. The value of a pair is a reference
    // into the row, so its address is that of the row's own member and not of a temporary copy.
    template <typename... Pairs>
    void operator()(Pairs &&...pairs)
    {
        (push(pairs.name, &pairs.value), ...);
    }

    // The list points into the row and copies none of its values. The row must therefore outlive
    // the list and stay where it is; a list made from a temporary row is usable only within the
    // same full expression.
    template <Type T>
    static RowFieldList of(const Row<T> &row)
    {
        // Because is_loading is false for this archive, the branches that assign defaults to
        // missing fields are not even compiled, which is what keeps the const row unchanged.
        RowFieldList list;
        // The routine serves reading too, hence the non-const row; this archive only reads.
        serializeFields(list, const_cast<Row<T> &>(row), rowVersion(T));
        // Copying or moving the list is harmless to its contents, since the pointers refer to the
        // row and not to the list.
        return list;
    }

    // Only the first count entries are meaningful. The rest stay value-initialised, which for this
    // variant means a null pointer to QString.
    std::array<Field, capacity> fields{};
    // Parallel to fields: the name at an index belongs to the field at the same index. The names
    // are string literals from the serialisation routines, so they stay valid independently of the
    // row.
    std::array<const char *, capacity> names{};
    std::size_t count = 0;

private:
    // Value is deduced from the member, and its pointer must match an alternative of Field. A row
    // member of another type, such as float, would fail to compile here until Field gets an
    // alternative for it.
    template <typename Value>
    void push(const char *name, const Value *value)
    {
        // Uses count before the next statement raises it, so that both arrays are filled at the
        // same index.
        names[count] = name;
        fields[count++] = value;
    }
};

} // namespace zorv::rowapi
