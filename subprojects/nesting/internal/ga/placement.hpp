#pragma once

// The greedy decoder of a chromosome: the instances in key-over-area order, each at a
// vertex of the smallest piece of its feasible region (the inner-fit region of its
// rotation minus the no-fit polygons of everything placed before, shifted to where it
// lies), leftmost or lowest by its mode gene; then the four measures of the layout that
// the fitness weights.

#include "ga/boundarynestor.hpp"
#include "ga/placementrecords.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace vnnest {

// The smallest x, and the smallest y among those points; reorders the non-empty range.
[[nodiscard]] vngeo::d2::IntPoint leftBottomPoint(std::vector<vngeo::d2::IntPoint>::iterator first,
                                                  std::vector<vngeo::d2::IntPoint>::iterator last);
// The smallest y, and the smallest x among those points; reorders the non-empty range.
[[nodiscard]] vngeo::d2::IntPoint bottomLeftPoint(std::vector<vngeo::d2::IntPoint>::iterator first,
                                                  std::vector<vngeo::d2::IntPoint>::iterator last);

} // namespace vnnest

namespace vnnest::ga {

// free share, right extent, upper extent and rotation mixing of a layout; smaller is better.
[[nodiscard]] std::array<double, 4> placementMeasures(const LayoutState &state);
[[nodiscard]] std::vector<std::int64_t> usedRotationAreas(const std::vector<std::vector<RotationUse>> &rows,
                                                          std::uint32_t row);
[[nodiscard]] std::int64_t smallestUsedRotationArea(const std::vector<std::vector<RotationUse>> &rows,
                                                    std::uint32_t row);

// Leading positions at which both lists agree.
[[nodiscard]] std::size_t commonRequestPrefix(const std::vector<PlacementRequest> &a,
                                              const std::vector<PlacementRequest> &b);

template <AngleConcept concept_>
[[nodiscard]] std::vector<PlacementRequest> decodeChromosome(const BoundaryNestor &nestor,
                                                             const PolygonInformation<concept_> &information,
                                                             const Chromosome &chromosome);

// The layout before anything is placed.
template <AngleConcept concept_>
[[nodiscard]] LayoutState startState(const BoundaryNestor &nestor, const PolygonInformation<concept_> &information);

// Places the chromosome, continuing the collected placement that shares the longest
// prefix of requests (or returning the first that shares all of them). Requires at least
// one gene. Only reads the nestor and the information. A `stop` that answers true before
// some part ends the placement there and the answer is null: its search has what it needs.
template <AngleConcept concept_>
[[nodiscard]] SharedPlacement placeChromosome(const BoundaryNestor &nestor,
                                              const PolygonInformation<concept_> &information,
                                              const Chromosome &chromosome,
                                              const std::function<bool()> &stop = {});

// Places the requests one by one after the records present, appending one record each.
// A `stop` that answers true before some request ends the work there; the answer says
// whether that happened (and the records are then incomplete).
template <AngleConcept concept_>
bool placeRequests(const BoundaryNestor &nestor, const PolygonInformation<concept_> &information,
                   const std::vector<PlacementRequest> &requests, LayoutState &state,
                   std::vector<PlacedPartRecord> &placedParts, const std::function<bool()> &stop = {});

// The vertices of the outer rings of the pieces of smallest net area.
template <AngleConcept concept_>
[[nodiscard]] std::vector<vngeo::d2::IntPoint>
smallestPieceCandidates(const std::vector<typename ModelTypes<concept_>::Polygon> &pieces);

// The no-fit polygon of the request against a placed record, at the record's position.
template <AngleConcept concept_>
[[nodiscard]] typename ModelTypes<concept_>::Polygon
placedNoFitPolygon(const PolygonInformation<concept_> &information, const PlacementRequest &request,
                   const PlacedPartRecord &placed);

} // namespace vnnest::ga
