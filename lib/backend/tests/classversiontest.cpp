// The class versions of the stored types as one table: the number each type declares,
// whether it declares one at all, and the number a portable binary archive writes ahead of
// the first object of the type (and of no later one). Readers of documents, table blobs,
// storage keys and script values branch on these numbers, so each row is typed here
// independently of the declarations.

#include "zorvbase/cam/optionsarchive.hpp"
#include "cam/twodimreparchive.hpp"
#include "zorvbase/cam/workstepdataarchive.hpp"
#include "cam/workstepsarchive.hpp"
#include "vngeo3d/d2/areaarchive.hpp"
#include "vngeo/d2/archive.hpp"
#include "vngeo3d/d3/archive.hpp"
#include "zorvbase/data/binaryarchive.hpp"
#include "zorvbase/data/rowserialization.hpp"
#include "zorvbase/data/rowtypes.hpp"
#include "vncad/deductionbendgrapharchive.hpp"
#include "vncad/bendgrapharchive.hpp"
#include "graph/documentarchive.hpp"
#include "zorvbase/graph/grapharchive.hpp"
#include "api/nestingarchive.hpp"
#include "manufacturer/trumpf/laser/actionarchive.hpp"
#include "manufacturer/trumpf/laser/parthandlerarchive.hpp"
#include "manufacturer/trumpf/laser/slatpositionsarchive.hpp"
#include "vncad/partarchive.hpp"
#include "vngeo/vngeoarchive.hpp"
#include "vnstd/vngrapharchive.hpp"

#include <cereal/archives/portable_binary.hpp>
#include <cereal/cereal.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace {

using zorv::cam::WorkStepType;

// One line of the table. The name, the version and the declared flag are typed by hand; the other
// fields are read from cereal when the row is built. The test then compares the two halves, so a
// number changed in only one place fails.
struct VersionRow
{
    std::string name; // ours, and the other name where the two differ
    std::uint32_t version;
    bool declared; // false: stored with 0 and needs no registration
    // Read from cereal's Version trait. The primary template holds 0, so a type without a
    // declaration also gives a number here, and 0 alone does not show whether a declaration
    // exists. The field isDeclared settles that.
    std::uint32_t declaredVersion;
    bool isDeclared;
    // Looked up by type in cereal's global version map, which is where an output archive takes the
    // number it writes. It is kept apart from declaredVersion because the first registration of a
    // type wins in that map: a second, different number for the same type would show up as a
    // difference between the two.
    std::uint32_t registered; // what the process registry holds after start-up
    // Writes 1, 2 and 3 default objects into a portable binary archive; empty where a
    // default object cannot be written on its own.
    std::function<std::vector<std::string>()> writeObjects;
};

// Returns three strings; the one at index n holds n + 1 objects. Each starts from a fresh archive,
// so each one carries the flag byte and the versions again. The strings therefore share their
// beginnings, and the test gets the bytes of the second and third object by cutting off the
// shorter string.
template <typename T>
std::vector<std::string> writeDefaults()
{
    std::vector<std::string> out;
    for (int count = 1; count <= 3; ++count) {
        std::ostringstream stream;
        {
            // The archive remembers which types it has already given a version, so one archive
            // must write all objects of a count. It lives in its own block because cereal promises
            // complete output only once the archive is destroyed, and the stream is read right
            // after the block.
            cereal::PortableBinaryOutputArchive archive(stream);
            for (int i = 0; i < count; ++i) {
                // The braces value-initialise the object, so plain members of a type without its
                // own constructor start at zero instead of holding whatever was in memory. The
                // test needs this, as it expects two default objects to give identical bytes.
                const T object{};
                archive(object);
            }
        }
        out.push_back(stream.str());
    }
    return out;
}

// Reads the number registered for T without changing the map. Cereal's own Versions::find inserts
// the type when it is missing, so asking through it would create the very entry this function is
// meant to look for. The lookup goes to the mapping directly.
template <typename T>
std::uint32_t registryVersion()
{
    auto &registry = cereal::detail::StaticObject<cereal::detail::Versions>::getInstance();
    // Held until the function returns, so that the iterator is still valid when its value is read.
    // Cereal makes this a real mutex lock only when it is built thread-safe; otherwise it is an
    // empty guard.
    const auto lock = cereal::detail::StaticObject<cereal::detail::Versions>::lock();
    const auto found = registry.mapping.find(std::type_index(typeid(T)).hash_code());
    // A missing entry counts as 0, the number cereal stores for a type without a declaration. Rows
    // typed with version 0 and no declaration pass the registry check this way.
    return found == registry.mapping.end() ? 0 : found->second;
}

// written: a default object goes into a portable binary archive on its own.
enum class Sample { written, none };

// Builds the row for T from the typed half and what cereal knows about T. The Sample argument
// defaults to written, so T must be default-constructible and writable on its own; a type that is
// not needs Sample::none, or the row does not compile or cannot be written.
template <typename T, Sample S = Sample::written>
VersionRow row(std::string name, std::uint32_t version, bool declared)
{
    // The registry is read here, while the table is being built, and the test writes its first
    // object only after the whole table exists. Writing adds types to the registry, so reading it
    // later could show an entry made by this test. The requires expression is true only if the
    // Version specialisation has registerVersion, which cereal's declaration macro provides and
    // the primary template lacks.
    VersionRow r{std::move(name), version, declared, cereal::detail::Version<T>::version,
                 requires { cereal::detail::Version<T>::registerVersion(); }, registryVersion<T>(), {}};
    // The constexpr matters: for Sample::none the body is discarded and writeDefaults<T> is never
    // instantiated. An ordinary if would still compile it, and fail for types without a default
    // constructor or without a way to be written alone.
    if constexpr (S == Sample::written) {
        r.writeObjects = writeDefaults<T>;
    }
    return r;
}

namespace rowapi = zorv::rowapi;
using rowapi::Type;

// Row for one user table type. The declared flag is fixed to true and the sample to written, so a
// table row type needs a declaration even when its version is 0, and its default row must be
// writable. The name only labels the trace of a failure.
template <Type T>
VersionRow tableRow(std::uint32_t version)
{
    return row<rowapi::Row<T>>("Row<" + std::string(vnenum::toString(T)) + ">", version, true);
}

namespace laser = vncam::manufacturer::trumpf::laser;

// Whoever raises the version of a stored type has to change its number here as well, and a type
// that gets its first version needs a new row: nothing collects the types automatically. The order
// of the rows has no influence on the result.
std::vector<VersionRow> versionTable()
{
    using namespace zorv;
    using cam::detail::StoredIndicators;
    // Rows marked Sample::none still have their numbers checked; only the written bytes are
    // skipped. For vngeo::d3::Brep, typed as 4 and declared, the trait and the registry must both
    // give 4 and registerVersion must exist, and the loop then moves on to the next row.
    return {
        // The document file and its graph.
        row<FileHeader, Sample::none>("FileHeader", 1, true),
        row<GraphNode, Sample::none>("GraphNode", 0, true),
        row<GraphNodeContentRecord, Sample::none>("GraphNodeContentRecord (GraphNodeContent)", 9, true),
        row<GraphData, Sample::none>("GraphData", 3, true),
        row<ArcData, Sample::none>("ArcData", 0, true),
        row<GraphNodeAttributes, Sample::none>("GraphNodeAttributes", 0, true),
        row<InitialGraphNodeAttributes>("InitialGraphNodeAttributes", 2, true),
        row<ImportGraphNodeAttributes>("ImportGraphNodeAttributes", 0, true),
        row<ArticleAttributes, Sample::none>("ArticleAttributes", 1, true),
        row<legacy::Attachment, Sample::none>("legacy::Attachment", 1, true),
        row<WorkStepSpecificContent<WorkStepType::sheet>>("WorkStepSpecificContent<sheet>", 0, true),
        row<WorkStepSpecificContent<WorkStepType::joining>>("WorkStepSpecificContent<joining>", 0, true),
        row<WorkStepSpecificContent<WorkStepType::sheetBending>>("WorkStepSpecificContent<sheetBending>", 0, true),
        row<SheetFilter>("SheetFilter", 0, true),
        row<DieChoiceMapEntry, Sample::none>("DieChoiceMapEntry", 0, true),
        row<BendDieChoice, Sample::none>("BendDieChoice", 2, true),
        // Work steps and CAM.
        row<cam::WorkStep, Sample::none>("cam::WorkStep", 3, true),
        row<cam::CreateWorkStepOptions>("cam::CreateWorkStepOptions", 3, true),
        row<cam::detail::InternalWorkStepDetails, Sample::none>("cam::detail::InternalWorkStepDetails", 2, true),
        row<cam::WorkStepDataContent<WorkStepType::sheet>>("cam::WorkStepDataContent<sheet>", 5, true),
        row<cam::WorkStepDataContent<WorkStepType::tubeCutting>>("cam::WorkStepDataContent<tubeCutting>", 0, true),
        row<cam::WorkStepDataContent<WorkStepType::sheetBending>>("cam::WorkStepDataContent<sheetBending>", 2, true),
        row<cam::WorkStepDataContent<WorkStepType::packaging>>("cam::WorkStepDataContent<packaging>", 1, true),
        row<cam::BendDeduction>("cam::BendDeduction", 1, true),
        row<cam::NestingResult>("cam::NestingResult", 1, true),
        row<cam::IndividualSource, Sample::none>("cam::IndividualSource", 0, true),
        row<cam::TwoDimRepresentation, Sample::none>("cam::TwoDimRepresentation", 6, true),
        row<cam::detail::LegacyTwoDimRepBendLine, Sample::none>("cam::detail::LegacyTwoDimRepBendLine", 2, true),
        row<cam::WorkStepReply, Sample::none>("cam::WorkStepReply", 1, true),
        row<cam::WorkStepSource, Sample::none>("cam::WorkStepSource", 0, true),
        row<cam::joining::Joining>("cam::joining::Joining", 0, true),
        row<cam::joining::JoiningStep>("cam::joining::JoiningStep", 2, true),
        row<cam::joining::JoiningStepEntry>("cam::joining::JoiningStepEntry", 0, true),
        // The reply-state maps: as many entries as their key has enumerators.
        row<cam::ReplyStateIndicatorMap>("cam::ReplyStateIndicatorMap (error::Map<WorkStepType, …>)", 11, true),
        row<StoredIndicators<WorkStepType::undefined>>("StoredIndicators<undefined>", 1, true),
        row<StoredIndicators<WorkStepType::sheet>>("StoredIndicators<sheet>", 2, true),
        row<StoredIndicators<WorkStepType::sheetCutting>>("StoredIndicators<sheetCutting> (laser)", 4, true),
        row<StoredIndicators<WorkStepType::joining>>("StoredIndicators<joining>", 1, true),
        row<StoredIndicators<WorkStepType::tubeCutting>>("StoredIndicators<tubeCutting>", 2, true),
        row<StoredIndicators<WorkStepType::sheetBending>>("StoredIndicators<sheetBending> (bend)", 5, true),
        row<StoredIndicators<WorkStepType::userDefined>>("StoredIndicators<userDefined>", 1, true),
        row<StoredIndicators<WorkStepType::userDefinedBase>>("StoredIndicators<userDefinedBase>", 1, true),
        row<StoredIndicators<WorkStepType::packaging>>("StoredIndicators<packaging>", 3, true),
        row<StoredIndicators<WorkStepType::transform>>("StoredIndicators<transform>", 1, true),
        row<StoredIndicators<WorkStepType::tube>>("StoredIndicators<tube>", 1, true),
        // Stored with 0 although they need no registration.
        row<DocumentGraph, Sample::none>("DocumentGraph", 0, false),
        row<WorkStepSpecificContent<WorkStepType::undefined>>("WorkStepSpecificContent<undefined>", 0, false),
        row<WorkStepSpecificContent<WorkStepType::sheetCutting>>("WorkStepSpecificContent<sheetCutting>", 0, false),
        row<WorkStepSpecificContent<WorkStepType::tubeCutting>>("WorkStepSpecificContent<tubeCutting>", 0, false),
        row<WorkStepSpecificContent<WorkStepType::userDefined>>("WorkStepSpecificContent<userDefined>", 0, false),
        row<WorkStepSpecificContent<WorkStepType::userDefinedBase>>("WorkStepSpecificContent<userDefinedBase>", 0,
                                                                    false),
        row<WorkStepSpecificContent<WorkStepType::packaging>>("WorkStepSpecificContent<packaging>", 0, false),
        row<WorkStepSpecificContent<WorkStepType::transform>>("WorkStepSpecificContent<transform>", 0, false),
        row<WorkStepSpecificContent<WorkStepType::tube>>("WorkStepSpecificContent<tube>", 0, false),
        row<LegacyWorkStepSpecificContent<WorkStepType::sheet>, Sample::none>("LegacyWorkStepSpecificContent<sheet>",
                                                                              0, false),
        row<cam::TubeNestingResult>("cam::TubeNestingResult", 0, false),
        row<cam::TubeNestingResult::Nesting>("cam::TubeNestingResult::Nesting", 0, false),
        row<cam::LegacyNestingInformation, Sample::none>("cam::LegacyNestingInformation", 0, false),
        row<cam::LegacyNestorConfiguration, Sample::none>("cam::LegacyNestorConfiguration", 0, false),
        row<cam::RectangularShape>("cam::RectangularShape", 0, false),
        row<cam::CircularShape>("cam::CircularShape", 0, false),
        row<cam::WorkStepDataContent<WorkStepType::transform>>("cam::WorkStepDataContent<transform>", 0, false),
        row<cam::WorkStepDataContent<WorkStepType::tube>>("cam::WorkStepDataContent<tube>", 0, false),
        row<cam::WorkStep::TwoDimInput, Sample::none>("cam::WorkStep::TwoDimInput", 0, false),
        row<cam::detail::LegacyNestingResult, Sample::none>("cam::detail::LegacyNestingResult", 0, false),
        row<cam::CommandContent<cam::CommandType::setColor>>("cam::CommandContent<setColor>", 0, false),
        // User table rows.
        tableRow<Type::sheetMaterial>(0), tableRow<Type::sheetMaterialDensity>(1),
        tableRow<Type::sheetCuttingMaterialMapping>(1), tableRow<Type::sheetBendingMaterialMapping>(1),
        tableRow<Type::bendTime>(1), tableRow<Type::bendTimeParameters>(1), tableRow<Type::bendRateParameters>(1),
        tableRow<Type::bendLineConstraint>(1), tableRow<Type::laserSheetCuttingGas>(0),
        tableRow<Type::laserSheetCuttingSpeed>(1), tableRow<Type::laserSheetCuttingPierceTime>(1),
        tableRow<Type::laserSheetCuttingRate>(1), tableRow<Type::laserSheetCuttingMinArea>(1),
        tableRow<Type::laserSheetCuttingMaxThickness>(2), tableRow<Type::packaging>(2),
        tableRow<Type::transportationCosts>(2), tableRow<Type::surcharge>(0), tableRow<Type::process>(1),
        tableRow<Type::processRate>(0), tableRow<Type::processSetupTimeFallback>(0),
        tableRow<Type::processUnitTimeFallback>(0), tableRow<Type::sheet>(3), tableRow<Type::sheetModulus>(2),
        tableRow<Type::sheetPrice>(0), tableRow<Type::upperDieGroup>(2), tableRow<Type::lowerDieGroup>(2),
        tableRow<Type::bendDeduction>(1), tableRow<Type::setting>(0),
        tableRow<Type::automaticMechanicalDeburringMaterial>(1),
        tableRow<Type::automaticMechanicalDeburringParameters>(0), tableRow<Type::dimensionConstraints>(1),
        tableRow<Type::screwThread>(1), tableRow<Type::tappingTimeParameters>(0), tableRow<Type::tubeMaterial>(0),
        tableRow<Type::tubeMaterialDensity>(0), tableRow<Type::tubeProfile>(0), tableRow<Type::tubeSpecification>(0),
        tableRow<Type::tube>(0), tableRow<Type::upperDie>(0), tableRow<Type::lowerDie>(0),
        tableRow<Type::upperDieUnit>(0), tableRow<Type::lowerDieUnit>(0), tableRow<Type::processHandlingTime>(0),
        tableRow<Type::sheetStock>(0), tableRow<Type::processIdlePeriod>(0),
        tableRow<Type::sheetMaterialScrapValue>(0), tableRow<Type::sheetPriority>(0),
        tableRow<Type::dieGroupPriority>(0), tableRow<Type::sheetCuttingMaterial>(0),
        tableRow<Type::sheetBendingMaterial>(0), tableRow<Type::tubeCuttingProcess>(0),
        tableRow<Type::tubeCuttingProcessMapping>(0), tableRow<Type::tubeCuttingSpeed>(0),
        tableRow<Type::tubeCuttingPierceTime>(0), tableRow<Type::tubePrice>(0), tableRow<Type::tubeStock>(0),
        tableRow<Type::tubeMaterialScrapValue>(0),
        // Geometry, graphs and sheet-metal parts.
        row<vngeo::Internal::CoordinateSystem2d>("vngeo::Internal::CoordinateSystem2d (CoordinateSystem<double, 2>)",
                                                 1, true),
        row<vngeo::Internal::CoordinateSystem3d>("vngeo::Internal::CoordinateSystem3d (CoordinateSystem<double, 3>)",
                                                 1, true),
        row<vngeo::d2::Area>("vngeo::d2::Area", 0, true),
        row<vngeo::d2::Segment>("vngeo::d2::Segment", 1, true),
        row<vngeo::d3::Assembly, Sample::none>("vngeo::d3::Assembly", 1, true),
        row<vngeo::d3::Brep, Sample::none>("vngeo::d3::Brep", 4, true),
        row<vngeo::d3::BrepSharedData, Sample::none>("vngeo::d3::BrepSharedData", 1, true),
        row<vngeo::d3::PolyBrep, Sample::none>("vngeo::d3::PolyBrep", 3, true),
        row<vngeo::d3::PolyTriangle>("vngeo::d3::PolyTriangle", 1, true),
        row<vngraph::Arc, Sample::none>("vngraph::Arc", 1, true),
        row<vngraph::Edge, Sample::none>("vngraph::Edge", 1, true),
        row<vncad::Part, Sample::none>("vncad::Part", 1, true),
        row<vncad::Sheet, Sample::none>("vncad::Sheet", 0, true),
        row<vncad::Protrusion>("vncad::Protrusion", 0, true),
        row<vncad::Beading>("vncad::Beading", 0, true),
        row<vncad::Pocket>("vncad::Pocket", 0, true),
        row<vncad::Countersinking>("vncad::Countersinking", 0, true),
        row<vncad::CircularTube>("vncad::CircularTube", 0, true),
        row<vngeo::d3::graph::FaceGraph>("vngeo::d3::graph::FaceGraph", 0, true),
        row<vngeo::d3::graph::BaseGraph>("vngeo::d3::graph::BaseGraph (vngraph::Graph<NodeBlock, EdgeBlock>)", 0, true),
        row<vngeo::d3::graph::NodeBlock>("vngeo::d3::graph::NodeBlock", 0, true),
        row<vngeo::d3::graph::EdgeBlock>("vngeo::d3::graph::EdgeBlock", 0, true),
        row<vncad::bendgraph::BendGraph>("vncad::bendgraph::BendGraph", 0, true),
        row<vncad::bendgraph::LegacyBendGraph>("vncad::bendgraph::LegacyBendGraph", 0, true),
        row<vncad::bendgraph::VertexData>("vncad::bendgraph::VertexData", 0, true),
        row<vncad::ProjectedFeature>("vncad::ProjectedFeature", 0, true),
        row<vncad::bendgraph::Bend>("vncad::bendgraph::Bend", 0, true),
        row<vncad::bendgraph::BendDataStandard>("vncad::bendgraph::BendDataStandard", 0, true),
        row<vncad::bendgraph::VertexBendData>("vncad::bendgraph::VertexBendData", 0, true),
        row<vncad::SceneData, Sample::none>("vncad::SceneData", 1, true),
        row<vncad::LegacySheet>("vncad::LegacySheet", 1, true),
        row<vncad::bendgraph::BendGraphData>("vncad::bendgraph::BendGraphData", 1, true),
        row<vncad::bendgraph::DeductionBendGraph, Sample::none>("vncad::bendgraph::DeductionBendGraph", 2, true),
        // Nesting and laser.
        row<vnnest::api::GlobalSettings, Sample::none>("vnnest::api::GlobalSettings", 0, true),
        // The default objects of the boundary settings, the input IOP and the nesting result's
        // parts and boundaries hold an empty polygon, which no file may hold: declarations only.
        row<vnnest::api::BoundarySettings, Sample::none>("vnnest::api::BoundarySettings", 1, true),
        row<vnnest::api::GeneticAlgorithmSettings>("vnnest::api::GeneticAlgorithmSettings", 0, true),
        row<vnnest::api::InputIop, Sample::none>("vnnest::api::InputIop", 1, true),
        row<vnnest::api::PreprocessedIop, Sample::none>("vnnest::api::PreprocessedIop", 0, true),
        row<vnnest::api::PreprocessedIopImpl, Sample::none>("vnnest::api::PreprocessedIopImpl", 0, true),
        row<vnnest::api::PreprocessedData, Sample::none>("vnnest::api::PreprocessedData", 0, true),
        row<cam::NestingResult::Part, Sample::none>("cam::NestingResult::Part (vnnest::Part)", 1, true),
        row<cam::detail::PartList, Sample::none>("cam::detail::PartList (vnnest::MultiPart)", 3, true),
        row<cam::NestingResult::Boundary, Sample::none>("cam::NestingResult::Boundary (vnnest::Boundary)", 1, true),
        row<cam::detail::BoundaryList, Sample::none>("cam::detail::BoundaryList (vnnest::MultiBoundary)", 2, true),
        row<vnnest::api::Nesting>("vnnest::api::Nesting", 0, true),
        row<vnnest::api::NestedPart>("vnnest::api::NestedPart", 0, true),
        row<vnnest::nesting::Input, Sample::none>("vnnest::nesting::Input", 0, true),
        row<laser::polygonHandling::VendorPolygonData, Sample::none>("laser::polygonHandling::VendorPolygonData", 1, true),
        row<laser::action::Movement, Sample::none>("laser::action::Movement", 3, true),
        row<laser::action::Wait, Sample::none>("laser::action::Wait", 1, true),
        row<vncam::laser::polygonrecognition::MicrojointData, Sample::none>("laser::polygonrecognition::MicrojointData", 0, true),
        row<laser::detail::SlatPositionsConfigurationContent<static_cast<laser::detail::SlatPositionsType>(0)>, Sample::none>(
            "laser::detail::SlatPositionsConfigurationContent<0>", 1, true),
        row<laser::detail::SlatPositionsConfigurationContent<static_cast<laser::detail::SlatPositionsType>(1)>, Sample::none>(
            "laser::detail::SlatPositionsConfigurationContent<1>", 0, true),
        row<laser::ExactSlatPosition, Sample::none>("laser::ExactSlatPosition", 0, true),
    };
}

// Spells a version as the four bytes expected in the archive, lowest byte first: 9 becomes 09 00
// 00 00 and 258 becomes 02 01 00 00. The portable archive writes in the byte order of the machine
// unless told otherwise, so the comparison presumes a little-endian machine.
std::string littleEndian(std::uint32_t value)
{
    // Built with a length and a fill character because a string literal would end at the first
    // zero byte. The comparison in the test counts all four bytes, zeros included.
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        // Shifts by 0, 8, 16 and 24 bits, always less than the 32 bits of the value. For 11 the
        // first pass gives 0b and the other three give 00.
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
    return bytes;
}

// Checks each row in two stages: first the typed numbers against cereal's trait and registry, then
// the bytes of one, two and three written objects. Most checks are EXPECT, so one wrong row does
// not hide the others; the ASSERT on the length ends the whole test.
TEST(ClassVersions, EveryStoredTypeCarriesItsNumber)
{
    for (const VersionRow &r : versionTable()) {
        SCOPED_TRACE(r.name);
        // The check goes one way only. A row typed as not declared makes no statement about
        // registerVersion, because the stored number is 0 with or without a declaration of 0.
        if (r.declared) {
            EXPECT_TRUE(r.isDeclared);
        }
        EXPECT_EQ(r.declaredVersion, r.version);
        EXPECT_EQ(r.registered, r.version);
        // An empty std::function converts to false, which is how rows built with Sample::none are
        // recognised; calling it would throw.
        if (!r.writeObjects) {
            continue;
        }
        const auto written = r.writeObjects();
        // One flag byte, the version, the first object; later objects without a version.
        ASSERT_GE(written[0].size(), 5u);
        // Byte 0 is the archive's flag for its byte order and is skipped. For a row with version
        // 3, bytes 1 to 4 must be 03 00 00 00. The length check above keeps five bytes as the
        // minimum: a type that writes nothing of its own still leaves the flag and the version.
        EXPECT_EQ(written[0].substr(1, 4), littleEndian(r.version));
        // With 15 bytes for one object and 25 for two, the second object is the 10 bytes from
        // position 15 on. This works because the first object is written the same way in each
        // archive.
        const std::string second = written[1].substr(written[0].size());
        const std::string third = written[2].substr(written[1].size());
        // From the second object on, no versions are left to write, so repeated default objects
        // must look the same.
        EXPECT_EQ(second, third);
        // The first object without the flag byte must be at least four bytes longer than a later
        // one, for its version. With 15 and 10 bytes that is 14 against 14. It may be longer
        // still, since members with versions of their own write those with the first object too;
        // hence not an equality.
        EXPECT_LE(second.size() + 4, written[0].size() - 1);
    }
}

} // namespace
