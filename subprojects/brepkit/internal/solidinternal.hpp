#pragma once

// The inside of the 3-D kit handles, shared by the kit's solid, tessellation, stream and
// STEP sources. Included by the kit's .cpp files only: it pulls in Open CASCADE.

#include "brepkitinternal.hpp"
#include "brepkit/solid.hpp"

#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace brepkit {

struct Solid::Impl
{
    TopoDS_Shape shape;
    double tolerance = 1e-4;
    // Index maps, in exploration order; edges without geometry (degenerated edges at
    // the poles of surfaces) are not numbered.
    TopTools_IndexedMapOfShape faces;
    TopTools_IndexedMapOfShape edges;
    TopTools_IndexedMapOfShape vertices;
    std::vector<bool> planar;
    std::vector<std::optional<Rgb>> colors; // empty, or one per face

    // The face's parameter box: umin, vmin, umax, vmax. All boxes are computed on the
    // first request (by whichever thread asks first), since reading a solid and writing
    // it again needs none of them. The face index must be below the face count.
    [[nodiscard]] const std::array<double, 4> &uvBox(std::uint32_t face) const;

    // Shared by the copies that differ only in their colours: the same shape.
    struct UvBoxes
    {
        std::once_flag computed;
        std::vector<std::array<double, 4>> boxes;
    };
    std::shared_ptr<UvBoxes> uvBoxes = std::make_shared<UvBoxes>();
};

struct StepBody::Impl
{
    TopoDS_Shape shape;
    // Colours of the body's faces as the file gives them (faces of `shape`).
    std::vector<std::pair<TopoDS_Shape, Rgb>> faceColors;
    std::optional<Rgb> bodyColor;
    std::uint32_t faceCount = 0;
};

namespace Internal {

struct SolidAccess
{
    // Numbers the shape's entities and computes the per-face data. Throws on failure.
    static Solid make(TopoDS_Shape shape, double tolerance, std::vector<std::optional<Rgb>> colors);
    static const Solid::Impl &impl(const Solid &s) { return *s.impl; }
    static bool holdsShape(const Solid &s) { return s.impl && !s.impl->shape.IsNull(); }
    static StepBody body(std::shared_ptr<const StepBody::Impl> impl)
    {
        StepBody b;
        b.impl = std::move(impl);
        return b;
    }
    static const StepBody::Impl &impl(const StepBody &b) { return *b.impl; }
    static bool holdsBody(const StepBody &b) { return b.impl != nullptr; }
};

// Whether the surface is a plane: planes are; bilinear B-spline nets are tested with
// 1e-4, every other surface with 1e-12.
bool isPlanarSurface(const TopoDS_Face &face);

// The placement's frame: z the cross product of its x and y axes.
inline gp_Ax2 axesOf(const Placement &placement)
{
    return gp_Ax2(toOcct(placement.origin), gp_Dir(toOcct(placement.xAxis).Crossed(toOcct(placement.yAxis))),
                  gp_Dir(toOcct(placement.xAxis)));
}

} // namespace Internal
} // namespace brepkit
