#pragma once

// The preprocessing of one part: one shared, immutable record per usable rotation with the
// part moved to its own grid origin, rotated, grown and converted to integer coordinates
// and its reduced outline per angle concept. Where the part was drawn changes only the
// placements, not the integer polygons. Work is reused: a rotation that already has a
// record made under the same settings is completed, not remade, and a rotation a quarter
// turn away from an existing record is that record's integer polygons turned exactly.

#include "nesting/api/nestingrecords.hpp"

#include <memory>
#include <vector>

namespace vnnest {

using VariantList = std::vector<std::shared_ptr<const api::PreprocessedIopImpl>>;

// Absolute values reduced below 2 pi, sorted, angles within 0.01 of the last kept one
// dropped. Angles that are not finite are dropped: they have no place in the order.
[[nodiscard]] std::vector<double> normalizeRotations(const std::vector<double> &angles);
// The four angles x + k pi/2 within [0, 2 pi), ascending, near-duplicates dropped.
[[nodiscard]] std::vector<double> quarterTurnEquivalents(double x);
// Rotation about the origin by a.
[[nodiscard]] vngeo::CoordinateSystem<double, 2> rotationPlacement(double a);

// The first variant made for an angle within 0.01 of x under settings of the same
// boundary, nesting distance, contour tolerance and hole flag.
[[nodiscard]] std::shared_ptr<const api::PreprocessedIopImpl>
findMatchingVariant(const VariantList &variants, const api::GlobalSettings &settings, double x);
// The first variant, by list order and then by quarter-turn equivalent of x, that matches
// and carries the outline of that angle concept; only variants an exact quarter turn away count,
// so that turning them reproduces the part at x.
template <vngeo::d2::AngleConcept model>
[[nodiscard]] std::shared_ptr<const api::PreprocessedIopImpl>
findReusableVariant(const api::PreprocessedData &data, const api::GlobalSettings &settings, double x);

// The polygon turned by d, a multiple of a quarter turn, in exact integer arithmetic.
[[nodiscard]] vngeo::d2::IntegerPolygon rotateIntegerPolygon(const vngeo::d2::IntegerPolygon &polygon, double d);
[[nodiscard]] vngeo::d2::RectilinearPolygonWithHoles
rotateIntegerPolygon90(const vngeo::d2::RectilinearPolygonWithHoles &polygon, double d);

[[nodiscard]] api::PreprocessedData preprocessPart(const vngeo::d2::InnerOuterPolygon &part,
                                                   const std::vector<double> &rotations,
                                                   const api::GlobalSettings &settings,
                                                   const api::PreprocessedData &existing);

} // namespace vnnest

namespace vnnest::api {

[[nodiscard]] PreprocessedIop preprocessIop(const vngeo::d2::InnerOuterPolygon &polygon,
                                            const std::vector<double> &rotations, const GlobalSettings &settings,
                                            const PreprocessedData &existing, std::int32_t minCount,
                                            double limitValue, std::int32_t maxCount, std::int32_t sourceIndex);

// {0} for a round part, else the four right angles. Rethrows a failure of the outline's
// circle test.
[[nodiscard]] std::vector<double> defaultRotations(const vngeo::d2::InnerOuterPolygon &polygon);

} // namespace vnnest::api
