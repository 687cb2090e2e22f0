#pragma once

// The work step of a vertex and the values around it that the document graph model reads.
// They hold only what the graph model and its handler read so far; the CAM work steps and
// the two-dimensional representations give them their full content. Every computation on
// them goes through cam::services() (camservices.hpp).

#include "data/tubeprofilegeometry.hpp"
#include "graph/worksteptype.hpp"

#include <d2/innerouterpolygon.hpp>
#include <vngeotypes.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vngeo::d3 {
class Assembly;
} // namespace vngeo::d3

namespace vngeo::d2 {
struct Layered;
} // namespace vngeo::d2

namespace vncad {
// The sheet-metal part of a work step.
class Part;
} // namespace vncad

namespace zorv::cam {

// The options a work step was created with.
struct CreateWorkStepOptions
{
    bool flipSide = false;
    bool bendCorrection = false;
    std::int32_t workStepType = 0;

    friend bool operator==(const CreateWorkStepOptions &, const CreateWorkStepOptions &) = default;
};

// What one work-step type reported about the problems of its step: indicator codes, and
// the faces that no feature could be recognised for.
struct ReplyStateIndicators
{
    std::vector<std::int32_t> indicators;
    std::optional<std::vector<std::uint32_t>> unassignedFaceDescriptors{};
    friend bool operator==(const ReplyStateIndicators &, const ReplyStateIndicators &) = default;
};

namespace error {
// One optional entry per key value; a default map has every entry absent.
template <typename Key, typename Value>
struct Map
{
    std::array<std::optional<Value>, workStepTypeCount> entries;

    [[nodiscard]] std::optional<Value> &operator[](Key key) { return entries.at(static_cast<std::size_t>(key)); }
    [[nodiscard]] const std::optional<Value> &operator[](Key key) const
    {
        return entries.at(static_cast<std::size_t>(key));
    }
    [[nodiscard]] bool empty() const
    {
        for (const auto &e : entries) {
            if (e) {
                return false;
            }
        }
        return true;
    }
    friend bool operator==(const Map &, const Map &) = default;
};
} // namespace error

using ReplyStateIndicatorMap = error::Map<WorkStepType, ReplyStateIndicators>;

// One nesting of parts on a sheet; its content comes with the nesting results.
struct Nesting
{
    friend bool operator==(const Nesting &, const Nesting &) = default;
};

// The flat representation of a part: the lengths of the two bend lists the consistency
// check compares with the bend data, the part contours (the imports extrude the first)
// and the nestings of a sheet.
struct TwoDimRepresentation
{
    std::size_t bendLineCount = 0;
    std::size_t bendZoneCount = 0;
    std::vector<vngeo::d2::InnerOuterPolygon> partContours;
    std::vector<Nesting> nestings;
};

// More segments than a contour is extruded with, outer polygon and holes together.
inline constexpr std::size_t extrudedSegmentLimit = 1024;
[[nodiscard]] inline bool hasManyVertices(const vngeo::d2::InnerOuterPolygon &contour)
{
    std::size_t segments = contour.outerPolygon.path.size();
    for (const auto &hole : contour.innerPolygons) {
        segments += hole.path.size();
    }
    return segments > extrudedSegmentLimit;
}
// Whether the representation holds nesting results.
[[nodiscard]] inline bool isNesting(const TwoDimRepresentation &representation)
{
    return !representation.nestings.empty();
}

// The bend data of a work step: the number of bends it describes.
struct BendData
{
    std::int32_t bendCount = 0;
};

// How the parts of a tube are cut from stock lengths: each nesting places parts (one
// transformation each) and is cut `multiplicity` times.
struct TubeNestingResult
{
    struct Nesting
    {
        std::vector<vngeo::CoordinateSystem<double, 3>> transformations;
        std::int32_t multiplicity = 0;
        friend bool operator==(const Nesting &, const Nesting &) = default;
    };
    double inputLength = 0;
    std::vector<Nesting> nestings;
    friend bool operator==(const TubeNestingResult &, const TubeNestingResult &) = default;
};

// The data that only steps of one type carry.
struct TubeCuttingStepData
{
    double profileExtrusionLength = 0;
    std::optional<api::TubeOutline> profileDimensions;
    std::shared_ptr<const vngeo::d2::Layered> layered;
};
struct PackagingStepData
{
    std::vector<double> containerWeights;
};
struct TubeStepData
{
    std::optional<TubeNestingResult> tubeNestingResult;
};
// One command of a transform step; the CAM work steps give it its content.
struct Command
{
    friend bool operator==(const Command &, const Command &) = default;
};
struct TransformStepData
{
    std::vector<Command> commands;
};
using WorkStepData =
    std::variant<std::monostate, TubeCuttingStepData, PackagingStepData, TubeStepData, TransformStepData>;

struct WorkStep
{
    struct TwoDimInput
    {
        std::shared_ptr<const TwoDimRepresentation> representation;
        double thickness = 0;
    };

    WorkStepType type = WorkStepType::undefined;
    std::shared_ptr<const vncad::Part> part;
    std::shared_ptr<const vngeo::d3::Assembly> inputAssembly;
    std::optional<TwoDimInput> twoDimInput;
    std::shared_ptr<const vngeo::d3::Assembly> assembly;
    std::optional<std::shared_ptr<const TwoDimRepresentation>> twoDimRepresentation;
    std::shared_ptr<const BendData> bendData;
    // Kept together with the bend data; compared by identity like it.
    std::shared_ptr<const void> bendDataCompanion;
    CreateWorkStepOptions createWorkStepOptions;
    // The alternative of the step's type; monostate for the types without data of their own.
    WorkStepData data;
};

// The answer of a work-step computation: status 0 not created, 1 created, 2 created with
// problems.
struct WorkStepReply
{
    std::int32_t status = 0;
    ReplyStateIndicatorMap indicators;
    WorkStep workStep;
};

} // namespace zorv::cam
