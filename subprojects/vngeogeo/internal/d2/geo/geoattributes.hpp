#pragma once

// Key-value attributes of GEO elements: read out with the elements' plane geometry,
// written back as new one-element contours, and removed together with the elements and
// contours that carry them. A key-value attribute has type 18 and three value lines: the
// value, the key and "0". Every operation works on the first part of a model and changes
// nothing it is given: it returns a new model (other parts shared) or new elements.
// An empty handle throws a VNexception; a model without parts gives nothing to read and an
// equal new model.

#include "vngeogeo/d2/geo/geodrawing.hpp"
#include "d2/geo/geomodel.hpp"
#include "vngeo/d2/path.hpp"

#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vngeo::d2 {

// {key, value}.
using ElementAttribute = std::variant<std::pair<std::string, std::string>>;

// The geometry of one element (one path of it) with its colour (0 to 7) and its key-value
// attributes in the order of its attribute numbers.
struct AttributedPath
{
    Path path;
    int color = 0;
    std::vector<ElementAttribute> attributes;
};

// For every element with key-value attributes: one record per path of its geometry, the
// attributes on the first. std::out_of_range for a missing attribute or point number.
[[nodiscard]] std::vector<AttributedPath> getAttributes(const TnGeo::Elements &elements,
                                                        const TnGeo::AttributeTable &attributes,
                                                        const TnGeo::PointTable &points);
// The records of the first part's free elements, then of its contours' elements.
[[nodiscard]] std::vector<AttributedPath> extractElementAttributes(const std::shared_ptr<GeoLocal> &handle);

// What one chain of elements gets: from the point startPoint to the point endPoint, the
// colour and the attribute numbers to add.
struct AttributeAssignment
{
    int startPoint = 0;
    int endPoint = 0;
    int color = 0;
    std::vector<int> attributeNumbers;
};

// A new model whose first part has each record's attributes as new type-18 attributes and,
// for each record, the elements that run from its start to its end (cut there) as new
// contours of one element each, in the record's colour with the new attribute numbers.
// Records without a segment are passed over.
[[nodiscard]] std::shared_ptr<GeoLocal> addElementAttributes(const std::shared_ptr<GeoLocal> &handle,
                                                             const std::vector<AttributedPath> &records);
// Copies of the line and arc elements on each assignment's chain, chain by chain, with the
// assignment's colour and its attribute numbers added. A chain takes every element at most
// once; an assignment whose chain breaks off or comes round without reaching its end gives
// nothing and one warning.
[[nodiscard]] TnGeo::Elements setAttributesAndColor(const TnGeo::Elements &elements,
                                                    const std::vector<AttributeAssignment> &assignments);
// The box of a line or arc element; (0, 0, 0) twice for other kinds.
[[nodiscard]] std::pair<TnGeo::Point3, TnGeo::Point3> getMinMax(const std::shared_ptr<const TnGeo::TiElement> &element,
                                                               const TnGeo::PointTable &points);

// A new model whose first part has lost every free element and contour that carries an
// attribute with one of the keys, and the attributes that match or that only removed
// geometry carried; the other attributes are numbered again from 1 in their order and
// every kept element refers to the new numbers.
[[nodiscard]] std::shared_ptr<GeoLocal>
removeElementsAndContoursWithAttributes(const std::shared_ptr<GeoLocal> &handle, const std::vector<std::string> &keys);
// A copy of the element with these attribute numbers; construction elements (and a null
// element) come back as they are, with an error record.
[[nodiscard]] std::shared_ptr<const TnGeo::TiElement> setAttributes(const std::shared_ptr<const TnGeo::TiElement> &element,
                                                                    std::vector<int> numbers);
// setAttributes with every number mapped through the table (std::out_of_range for a
// number it lacks).
[[nodiscard]] std::shared_ptr<const TnGeo::TiElement>
renumberAttributes(const std::shared_ptr<const TnGeo::TiElement> &element, const std::map<int, int> &table);

} // namespace vngeo::d2
