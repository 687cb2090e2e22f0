#include "scripting/jscamlaser.hpp"

#include "scripting/apivalues.hpp"
#include "scripting/bindinghelpers.hpp"
#include "scripting/geometryforms.hpp"
#include "scripting/jscall.hpp"
#include "scriptconversionimpl.hpp"

#include "vngeo/d2/archive.hpp"
#include "vncam/manufacturer/trumpf/laser/motiontime.hpp"
#include "vngeo/d2/path.hpp"
#include "vngeo/d2/polygon.hpp"
#include "vngeo/modellimits.hpp"
#include "vnstd/vnrange.hpp"

#include <wobjectimpl.h>

#include <algorithm>
#include <utility>
#include <limits>
#include <typeinfo>
#include <vector>

W_OBJECT_IMPL(zorv::backend::JsCamLaser)

namespace zorv::backend {

namespace {

using vncam::manufacturer::trumpf::MotionLimits;
using ScriptSegments = ApiReadonlyVector<ScriptSegment>;
using ScriptPoints = ApiReadonlyVector<vngeo::Point2d>;

// Ends of consecutive segments this far apart or more are joined by a line.
constexpr double gapTolerance = 1e-4;

QVariant constValue(double value)
{
    detail::ConstReferencer none;
    return toQVariant(none, value);
}

// A script polygon for timing. Its stored segments are checked before the polygon is built
// from them: a line with distinct ends whose stored length is not positive is refused (the
// model divides by lengths), as is a path that is not closed.
struct TimedContour
{
    vngeo::d2::Polygon polygon;

    template <typename Archive>
    void load(Archive &ar)
    {
        vngeo::d2::Path path;
        ar(cereal::make_nvp("path", path));
        const bool measured = std::none_of(path.begin(), path.end(), [](const vngeo::d2::Segment &s) {
            return s.type == vngeo::d2::Segment::Type::line &&
                   vngeo::squaredDistance(s.from, s.to) >= vngeo::d2::coincidentSquared && !(s.length > 0);
        });
        if (!measured) {
            throw VNCerealException("Line without a length");
        }
        if (!vngeo::d2::isClosed(path, vngeo::d2::usualTolerance)) {
            throw VNCerealException("Non-closed Path");
        }
        polygon = vngeo::d2::Polygon(path);
    }
};

vngeo::d2::Polygon contourArgument(ScriptReferencer &handles, const QVariant &value)
{
    try {
        return std::move(fromQVariant<TimedContour>(handles, value).polygon);
    } catch (const detail::ConversionException &) {
        throw detail::ConversionException(typeid(vngeo::d2::Polygon));
    }
}

// The script segments as they are named in the conversion error.
ScriptSegments segmentsArgument(ScriptReferencer &handles, const QVariant &value)
{
    try {
        return fromQVariant<ScriptSegments>(handles, value);
    } catch (const detail::ConversionException &) {
        throw detail::ConversionException(typeid(ApiReadonlyVector<ApiSegment>));
    }
}

// The segments in order, a line bridging every gap of gapTolerance or more; nothing when
// one of them is degenerate.
std::optional<std::vector<vngeo::d2::Segment>> bridgedPath(const ScriptSegments &segments)
{
    std::vector<vngeo::d2::Segment> path;
    path.reserve(segments.size());
    for (const ScriptSegment &segment : segments) {
        const auto converted = fromApiSegment(segment.segment);
        if (!converted) {
            return std::nullopt;
        }
        if (!path.empty() && vngeo::squaredDistance(path.back().to, converted->from) >= gapTolerance * gapTolerance) {
            path.emplace_back(path.back().to, converted->from);
        }
        path.push_back(*converted);
    }
    return path;
}

// The caps of a motion: a speed or an acceleration of 0, below or beyond what any machine
// reaches gives times that are not finite or below 0.
void checkMotionCaps(double speed, double acceleration)
{
    vnrange::finite(speed, "vMax", 0, vnrange::Lower::excluded, vngeo::largestLength);
    vnrange::finite(acceleration, "aMax", 0, vnrange::Lower::excluded, vngeo::largestLength);
}

} // namespace

QVariant JsCamLaser::computeContourTime(QVariant polygon, QVariant vMax, QVariant aMax)
{
    return scriptCall(*this, "computeContourTime", [&] {
        ScriptReferencer &handles = **activeReferencer;
        // The last argument first: of several bad ones, the script hears of the last.
        const double acceleration = fromQVariant<double>(handles, aMax);
        const double speed = fromQVariant<double>(handles, vMax);
        checkMotionCaps(speed, acceleration);
        const vngeo::d2::Polygon contour = contourArgument(handles, polygon);
        const MotionLimits limits{{speed, speed}, {acceleration, acceleration}};
        return constValue(vncam::manufacturer::trumpf::contourMotionTime(contour, limits, speed, acceleration));
    });
}

QVariant JsCamLaser::computeSegmentsTime(QVariant segments, QVariant vMax, QVariant aMax)
{
    return scriptCall(*this, "computeSegmentsTime", [&] {
        ScriptReferencer &handles = **activeReferencer;
        const double acceleration = fromQVariant<double>(handles, aMax);
        const double speed = fromQVariant<double>(handles, vMax);
        checkMotionCaps(speed, acceleration);
        const auto path = bridgedPath(segmentsArgument(handles, segments));
        if (!path) {
            raiseScriptError(QStringLiteral("cam.laser.computeSegmentsTime():  Invalid segment(s) submitted."));
            return constValue(0.0);
        }
        // The axes do not bind: only the two caps do.
        constexpr double unlimited = std::numeric_limits<double>::max();
        const MotionLimits limits{{unlimited, unlimited}, {unlimited, unlimited}};
        return constValue(vncam::manufacturer::trumpf::segmentsMotionTime(*path, limits, speed, acceleration));
    });
}

QVariant JsCamLaser::computePointsTime(QVariant points, QVariant vMax, QVariant aMax)
{
    return scriptCall(*this, "computePointsTime", [&] {
        ScriptReferencer &handles = **activeReferencer;
        const double acceleration = fromQVariant<double>(handles, aMax);
        const double speed = fromQVariant<double>(handles, vMax);
        checkMotionCaps(speed, acceleration);
        const auto list = fromQVariant<ScriptPoints>(handles, points);
        // The head stops at every point.
        double time = 0;
        for (std::size_t i = 1; i < list.size(); ++i) {
            time += vncam::manufacturer::trumpf::moveTime(vngeo::distance(list[i - 1], list[i]), 0, 0, acceleration,
                                                          speed);
        }
        return constValue(time);
    });
}

} // namespace zorv::backend
