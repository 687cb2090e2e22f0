/*
 * Turns a part into one integer polygon per rotation, plus the coarsened outlines that the
 * settings' angle concepts ask for, and reuses earlier results where it can. preprocessPart starts
 * from the existing variants and takes the normalised angles in ascending order. A matching
 * variant is copied and completed; failing that, a variant an exact quarter turn away is turned;
 * failing that too, the polygon is computed from the part. Missing outlines look for a donor of
 * their own in the same list. Turning costs no precision because the matrix holds whole numbers,
 * so donors must pass a much tighter angle test than matches do.
 */
#include "nesting/api/preprocessing.hpp"

#include "vngeo/d2/polygon.hpp"
#include "intpolygon/intconversion.hpp"
#include "intpolygon/intinternal.hpp"
#include "intpolygon/intring.hpp"
#include "presteps/coarsening.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vnnest {

using vngeo::d2::AngleConcept;
using vngeo::d2::IntegerPolygon;
using vngeo::d2::IntegerRing;
using vngeo::d2::RectilinearPolygonWithHoles;

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
constexpr double quarterTurn = std::numbers::pi / 2;
// Two angles, nesting distances or contour tolerances within this count as equal.
constexpr double sameValue = 0.01;
// Two boundary polygons count as equal within this per segment.
constexpr double sameBoundary = 0.0001;
// A turn whose sine and cosine lie this close to integers is an exact quarter turn.
constexpr double exactTurn = 1e-9;

// Each angle is compared with the last one kept, not with its direct predecessor, so a chain of
// close angles does not collapse into one: 0, 0.006 and 0.012 give 0 and 0.012. The result is
// ascending.
std::vector<double> withoutNearDuplicates(std::vector<double> angles)
{
    std::sort(angles.begin(), angles.end());
    std::vector<double> kept;
    for (const double a : angles) {
        if (kept.empty() || std::abs(a - kept.back()) >= sameValue) {
            kept.push_back(a);
        }
    }
    return kept;
}

// The angle concepts are not compared, so a record can match and still lack an outline that the
// present settings need; fillMissingOutlines supplies it. Differences of exactly the tolerance
// count as different.
bool matches(const api::PreprocessedIopImpl &record, const api::GlobalSettings &settings, double x)
{
    return std::abs(x - record.angle) < sameValue &&
           vngeo::d2::isEqual(record.settings.boundary.polygon, settings.boundary.polygon, sameBoundary) &&
           std::abs(record.settings.nestingDistance - settings.nestingDistance) < sameValue &&
           std::abs(record.settings.contourTolerance - settings.contourTolerance) < sameValue &&
           record.settings.keepHoles == settings.keepHoles;
}

// The turn from `from` to `to`, in [0, 2 pi).
double turnBetween(double from, double to)
{
    const double d = to - from;
    return d < 0 ? d + twoPi : d;
}

// Accepts a turn of 0 as well, where cosine and sine are 1 and 0. This guards TurnMatrix, which
// rounds both to whole numbers whatever the angle.
bool isExactQuarterTurn(double d)
{
    const double c = std::cos(d);
    const double s = std::sin(d);
    return std::abs(c - std::round(c)) < exactTurn && std::abs(s - std::round(s)) < exactTurn;
}

// A variant that matches a quarter-turn equivalent of x and is an exact quarter turn away.
template <typename Accept>
std::shared_ptr<const api::PreprocessedIopImpl> findDonor(const VariantList &variants,
                                                          const api::GlobalSettings &settings, double x, Accept accept)
{
    // The first suitable variant in list order wins. The match alone is too loose for turning: a
    // variant at 0.005 matches the equivalent 0 of x = pi / 2, but the turn between them has a
    // cosine of about 0.005, so it is refused.
    const std::vector<double> equivalents = quarterTurnEquivalents(x);
    for (const auto &variant : variants) {
        for (const double e : equivalents) {
            if (accept(*variant) && matches(*variant, settings, e) && isExactQuarterTurn(turnBetween(variant->angle, x))) {
                return variant;
            }
        }
    }
    return nullptr;
}

// A quarter turn as a whole-number matrix, with c the cosine and n the sine. For d = pi / 2 they
// are 0 and 1, and the point (3, 1) lands at (-1, 3). The angle must have passed
// isExactQuarterTurn: pi / 4 would round to c = n = 1, which also stretches by the square root of
// 2.
struct TurnMatrix
{
    std::int64_t c = 1;
    std::int64_t n = 0;

    explicit TurnMatrix(double d)
        : c(std::lround(std::cos(d)))
        , n(std::lround(std::sin(d)))
    {
    }
    [[nodiscard]] vngeo::d2::IntPoint operator()(const vngeo::d2::IntPoint &p) const
    {
        // The 64-bit c and n widen the products, so negating the smallest 32-bit coordinate does
        // not overflow before the result is narrowed.
        return {vngeo::d2::Internal::saturatedInt32(c * p.x - n * p.y),
                vngeo::d2::Internal::saturatedInt32(n * p.x + c * p.y)};
    }
    [[nodiscard]] vngeo::Vector2d operator()(const vngeo::Vector2d &v) const
    {
        const auto cd = static_cast<double>(c);
        const auto nd = static_cast<double>(n);
        return {cd * v.x() - nd * v.y(), nd * v.x() + cd * v.y()};
    }
};

// The placement of a part at rotation a whose integer polygon was made from the part
// moved by -gridOrigin: a point p of the part lands at R (p - gridOrigin).
vngeo::CoordinateSystem<double, 2> gridPlacement(const vngeo::Point2d &gridOrigin, double a)
{
    vngeo::CoordinateSystem<double, 2> placement = rotationPlacement(a);
    const auto &m = placement.unitaryMatrix;
    // The origin is -R gridOrigin, since R p - R gridOrigin equals R (p - gridOrigin). With a = pi
    // / 2 and gridOrigin (10, 0) it is (0, -10), and the part's point (10, 0) lands at (0, 0).
    placement.origin = {-(m(0, 0) * gridOrigin.x() + m(0, 1) * gridOrigin.y()),
                        -(m(1, 0) * gridOrigin.x() + m(1, 1) * gridOrigin.y())};
    return placement;
}

template <AngleConcept model>
void fillOutline(api::PreprocessedIopImpl &record, const api::PreprocessedData &data,
                 const api::GlobalSettings &settings, double s)
{
    // The donor must already hold this model's outline, so a record being completed cannot be its
    // own donor through its empty one. Without a donor the outline is coarsened from the record's
    // own polygon and d is not used.
    const auto donor = findReusableVariant<model>(data, settings, record.angle);
    const double d = donor ? turnBetween(donor->angle, record.angle) : 0.0;
    if constexpr (model == AngleConcept::rectilinear) {
        record.polygon90 = donor ? rotateIntegerPolygon90(donor->polygon90, d)
                                 : vngeo::d2::simplifiedPartPolygon90(record.polygon, s);
    } else {
        record.simplifiedPolygon = donor ? rotateIntegerPolygon(donor->simplifiedPolygon, d)
                                         : vngeo::d2::simplifiedPartPolygon(record.polygon, s);
    }
}

// Outlines already present are left alone, and models that the settings do not list are not
// computed.
void fillMissingOutlines(api::PreprocessedIopImpl &record, const api::PreprocessedData &data,
                         const api::GlobalSettings &settings, double s)
{
    for (const AngleConcept model : settings.angleConcepts) {
        if (model == AngleConcept::rectilinear && record.polygon90.isEmpty()) {
            fillOutline<AngleConcept::rectilinear>(record, data, settings, s);
        } else if (model == AngleConcept::general && record.simplifiedPolygon.isEmpty()) {
            fillOutline<AngleConcept::general>(record, data, settings, s);
        }
    }
}

bool isEmptyPolygon(const IntegerPolygon &polygon)
{
    return polygon.outer.empty() &&
           std::all_of(polygon.holes.begin(), polygon.holes.end(), [](const IntegerRing &h) { return h.empty(); });
}

} // namespace

std::vector<double> normalizeRotations(const std::vector<double> &angles)
{
    std::vector<double> reduced;
    reduced.reserve(angles.size());
    for (const double angle : angles) {
        // An infinite angle would turn into NaN in the reduction below, and NaN breaks the
        // ordering that std::sort relies on.
        if (!std::isfinite(angle)) {
            continue;
        }
        double a = std::abs(angle);
        if (a >= twoPi) {
            // Takes off the whole turns: 7.854 holds one, which leaves about 1.571.
            a -= std::trunc(a * (1 / twoPi)) * twoPi;
        }
        reduced.push_back(a);
    }
    return withoutNearDuplicates(std::move(reduced));
}

// Steps down and up from x by 0 to 3 quarter turns and keeps what falls in [0, 2 pi). For x = 1
// that gives about 1, 2.571, 4.142 and 5.712; x itself arises twice at i = 0 and is merged at the
// end.
std::vector<double> quarterTurnEquivalents(double x)
{
    std::vector<double> angles;
    for (int i = 0; i < 4; ++i) {
        const double c = i * quarterTurn;
        if (x - c >= 0 && x - c < twoPi) {
            angles.push_back(x - c);
        }
        if (c + x >= 0 && c + x < twoPi) {
            angles.push_back(c + x);
        }
    }
    return withoutNearDuplicates(std::move(angles));
}

vngeo::CoordinateSystem<double, 2> rotationPlacement(double a)
{
    vngeo::CoordinateSystem<double, 2> placement;
    const double c = std::cos(a);
    const double s = std::sin(a);
    placement.unitaryMatrix(0, 0) = c;
    placement.unitaryMatrix(1, 0) = s;
    placement.unitaryMatrix(0, 1) = -s;
    placement.unitaryMatrix(1, 1) = c;
    return placement;
}

// Looks for x itself, not for its quarter-turn equivalents, and returns null when no variant
// matches.
std::shared_ptr<const api::PreprocessedIopImpl> findMatchingVariant(const VariantList &variants,
                                                                    const api::GlobalSettings &settings, double x)
{
    for (const auto &variant : variants) {
        if (matches(*variant, settings, x)) {
            return variant;
        }
    }
    return nullptr;
}

template <AngleConcept model>
std::shared_ptr<const api::PreprocessedIopImpl> findReusableVariant(const api::PreprocessedData &data,
                                                                    const api::GlobalSettings &settings, double x)
{
    return findDonor(data.variants, settings, x, [](const api::PreprocessedIopImpl &v) {
        if constexpr (model == AngleConcept::rectilinear) {
            return !v.polygon90.isEmpty();
        } else {
            return !v.simplifiedPolygon.isEmpty();
        }
    });
}

// The template is defined in this source file, so callers elsewhere link against these two
// instantiations.
template std::shared_ptr<const api::PreprocessedIopImpl>
findReusableVariant<AngleConcept::rectilinear>(const api::PreprocessedData &, const api::GlobalSettings &, double);
template std::shared_ptr<const api::PreprocessedIopImpl>
findReusableVariant<AngleConcept::general>(const api::PreprocessedData &, const api::GlobalSettings &, double);

// d must be an exact quarter turn. The order of the points and the orientation of the rings are
// kept, as a rotation does not mirror.
IntegerPolygon rotateIntegerPolygon(const IntegerPolygon &polygon, double d)
{
    if (isEmptyPolygon(polygon)) {
        return polygon;
    }
    const TurnMatrix turn(d);
    IntegerPolygon result = polygon;
    const auto turnRing = [&](IntegerRing &ring) { std::transform(ring.begin(), ring.end(), ring.begin(), turn); };
    turnRing(result.outer);
    std::for_each(result.holes.begin(), result.holes.end(), turnRing);
    return result;
}

RectilinearPolygonWithHoles rotateIntegerPolygon90(const RectilinearPolygonWithHoles &polygon, double d)
{
    if (polygon.outer.size() == 0 &&
        std::all_of(polygon.holes.begin(), polygon.holes.end(), [](const auto &h) { return h.size() == 0; })) {
        return polygon;
    }
    const TurnMatrix turn(d);
    // The turn is applied to the ring's points, and the ring is rebuilt from them; edges parallel
    // to the axes stay so under a quarter turn.
    const auto turnRing = [&](const vngeo::d2::RectilinearPolygon &ring) {
        IntegerRing points = vngeo::d2::rectilinearRingPoints(ring);
        std::transform(points.begin(), points.end(), points.begin(), turn);
        return vngeo::d2::rectilinearRingOf(points);
    };
    RectilinearPolygonWithHoles result{turnRing(polygon.outer), {}};
    for (const auto &hole : polygon.holes) {
        result.holes.push_back(turnRing(hole));
    }
    return result;
}

api::PreprocessedData preprocessPart(const vngeo::d2::InnerOuterPolygon &part, const std::vector<double> &rotations,
                                     const api::GlobalSettings &settings, const api::PreprocessedData &existing)
{
    const vngeo::d2::InnerOuterPolygon orientedPart = vngeo::d2::oriented(part, 1);
    // New variants join this same list, so a rotation handled early can be the donor of later
    // ones: of 0, pi / 2, pi and 3 pi / 2 on an empty list, 0 is computed and the others are
    // turned from it, provided 0 yields a polygon.
    api::PreprocessedData result{existing.polygon, existing.variants};
    const double s = vngeo::d2::integerScaleFactor(settings);
    // The part goes onto the grid about its own origin, wherever it was drawn: its
    // coordinates there stay small, and its integer polygon the same for every position.
    const vngeo::Point2d gridOrigin = vngeo::d2::partGridOrigin(orientedPart, s);
    const vngeo::d2::InnerOuterPolygon localPart =
        vngeo::d2::translated(orientedPart, -gridOrigin.x(), -gridOrigin.y());
    for (const double a : normalizeRotations(rotations)) {
        const auto match = findMatchingVariant(result.variants, settings, a);
        if (!match) {
            const auto donor = findDonor(result.variants, settings, a, [](const auto &) { return true; });
            IntegerPolygon polygon;
            vngeo::CoordinateSystem<double, 2> placement = rotationPlacement(a);
            if (donor) {
                // The donor's polygon and the origin of its placement turn together.
                const double d = turnBetween(donor->angle, a);
                polygon = rotateIntegerPolygon(donor->polygon, d);
                // Turning the donor's origin -R gridOrigin by d gives the origin that
                // gridPlacement would compute for angle a. Taking it from the donor keeps the
                // placement in step with the donor's polygon, which may come from an earlier call.
                placement.origin = TurnMatrix(d)(donor->placement.origin);
            } else {
                polygon = vngeo::d2::integerPartPolygon(localPart, rotationPlacement(a), settings);
                placement = gridPlacement(gridOrigin, a);
            }
            // Such a rotation adds no variant, so there can be fewer variants than rotations.
            if (isEmptyPolygon(polygon)) {
                continue; // the part does not fit at this rotation
            }
            auto record = std::make_shared<api::PreprocessedIopImpl>(
                api::PreprocessedIopImpl{a, placement, settings, std::move(polygon), {}, {}});
            fillMissingOutlines(*record, result, settings, s);
            result.variants.push_back(std::move(record));
            continue;
        }
        // Records are shared and const, so the outlines go into a copy and other holders keep
        // theirs unchanged. The copy takes the same place in the list, but its address is new even
        // when no outline was missing.
        auto record = std::make_shared<api::PreprocessedIopImpl>(*match);
        fillMissingOutlines(*record, result, settings, s);
        std::replace(result.variants.begin(), result.variants.end(), match,
                     std::shared_ptr<const api::PreprocessedIopImpl>(std::move(record)));
    }
    return result;
}

} // namespace vnnest

namespace vnnest::api {

// The returned record keeps the polygon and rotations as passed in; the orientation, the shift to
// the grid origin and the normalised angles affect the preprocessed data alone.
PreprocessedIop preprocessIop(const vngeo::d2::InnerOuterPolygon &polygon, const std::vector<double> &rotations,
                              const GlobalSettings &settings, const PreprocessedData &existing, std::int32_t minCount,
                              double limitValue, std::int32_t maxCount, std::int32_t sourceIndex)
{
    PreprocessedData preprocessed = preprocessPart(polygon, rotations, settings, existing);
    return {polygon, minCount, maxCount, rotations, std::move(preprocessed), polygon.area(), limitValue, sourceIndex};
}

// Turning a circle changes nothing, so one rotation is enough. The four angles otherwise are exact
// quarter turns of each other, which lets preprocessPart derive variants instead of computing
// each.
std::vector<double> defaultRotations(const vngeo::d2::InnerOuterPolygon &polygon)
{
    if (polygon.outerPolygon.isCircle()) {
        return {0.0};
    }
    return {0.0, quarterTurn, std::numbers::pi, 3 * quarterTurn};
}

} // namespace vnnest::api
