/*
 * Reads key/value attributes out of a GEO model and builds changed models from an existing one,
 * leaving the model behind the given handle as it was. The two operations that change a model
 * start from NewModel, copy the first part, fill new tables and lists from it and return through
 * with(); the other parts stay shared. Adding works on point numbers: record ends are looked up or
 * created, elements are cut there, and chains between the ends become new contours. Removing first
 * finds the matching attribute numbers, then sorts the geometry into kept and removed, and closes
 * the gaps in the numbering last.
 */
#include "d2/geo/geoattributes.hpp"

#include "d2/geo/geoelementcopy.hpp"
#include "d2/geo/geoelements.hpp"

#include "vnstd/vnexception.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <climits>
#include <set>

namespace vngeo::d2 {

namespace {

// The type of the attributes that hold a key and a value.
constexpr int keyValueAttributeType = 18;
// Compared with a squared distance, so it stands for 1e-4 in drawing units.
constexpr double samePointSquared = 1e-8;

// The reference points into the handle's model, so the handle has to outlive its use. A null
// handle and a handle without a model end in the same exception, which names the operation.
const TnGeo::TiGeoFile &modelOf(const std::shared_ptr<GeoLocal> &handle, const char *operation)
{
    if (!handle || !handle->model) {
        throw VNexception(std::string(operation) + ": no GEO model");
    }
    return *handle->model;
}

// The next number after `largest`; a table that already uses the largest int has none.
int after(int largest, const char *what)
{
    // Tested before the addition, since adding 1 to INT_MAX is undefined for a signed int.
    if (largest == INT_MAX) {
        throw VNexception(std::string("GEO model has no ") + what + " number left");
    }
    return largest + 1;
}

// A new model being made of the handle's: a copy of the header and the same parts, the
// first of which the operation replaces by its changed copy.
struct NewModel
{
    std::shared_ptr<TnGeo::TcGeoFile> file;
    TnGeo::Parts parts;

    explicit NewModel(const TnGeo::TiGeoFile &model)
        : file(std::make_shared<TnGeo::TcGeoFile>())
        , parts(model.parts())
    {
        file->setHeader(TnGeo::TcHeader(model.header()));
        // The file is usable from here on: an operation that finds no parts returns it as an
        // unchanged copy without calling with().
        file->setParts(parts);
    }

    // Consumes the object, as both the parts and the file are moved out. The list of parts must
    // not be empty, which is why both callers return early for a model without parts.
    std::shared_ptr<GeoLocal> with(TnGeo::TcPart &&first)
    {
        parts.front() = std::make_shared<TnGeo::TcPart>(std::move(first));
        file->setParts(std::move(parts));
        return makeGeoLocal(std::move(file));
    }
};

// The number of the first point, in ascending order, at the position; a new point when
// there is none.
int pointAt(TnGeo::PointTable &points, Point2d p, int &largest)
{
    // Only x and y are compared, so a point with another z at the same place is a match.
    for (const auto &[number, q] : points) {
        const double dx = q.x - p.x();
        const double dy = q.y - p.y();
        if (dx * dx + dy * dy < samePointSquared) {
            return number;
        }
    }
    // The caller's counter moves along with the table, so that the next new point gets the
    // following number. With 7 as the largest number, two unknown positions become 8 and 9.
    largest = after(largest, "point");
    points.emplace(largest, TnGeo::Point3{p.x(), p.y(), 0});
    return largest;
}

} // namespace

// Gives one record for each path of an element that carries at least one readable key/value
// attribute. Elements with none of these, or without geometry, leave no record.
std::vector<AttributedPath> getAttributes(const TnGeo::Elements &elements, const TnGeo::AttributeTable &attributes,
                                          const TnGeo::PointTable &points)
{
    std::vector<AttributedPath> result;
    for (const auto &element : elements) {
        // Colors outside 1 to 7 are reported as 0.
        const int color = element->color() >= 1 && element->color() <= 7 ? element->color() : 0;
        std::vector<ElementAttribute> found;
        found.reserve(element->attributes().size());
        for (const int number : element->attributes()) {
            // An element that names a number missing from the table ends the call with
            // std::out_of_range.
            const auto &attribute = attributes.at(number);
            if (attribute->type() != keyValueAttributeType) {
                continue;
            }
            if (auto parsed = parseAttribute(attribute->values())) {
                found.emplace_back(std::get<0>(std::move(*parsed)));
            }
        }
        if (found.empty()) {
            continue;
        }
        std::vector<Path> paths;
        std::visit(
            [&](auto &&geometry) {
                using T = std::decay_t<decltype(geometry)>;
                if constexpr (std::is_same_v<T, Segment>) {
                    // A segment whose compared fields all equal those of a default-made one counts
                    // as no geometry, and its attributes are then skipped with a warning.
                    const Segment none;
                    const bool isDefault = geometry.from == none.from && geometry.to == none.to &&
                                           geometry.center == none.center && geometry.radius == none.radius &&
                                           geometry.length == none.length && geometry.type == none.type;
                    if (!isDefault) {
                        paths.push_back({geometry});
                    }
                } else if constexpr (std::is_same_v<T, Path>) {
                    paths.push_back(std::move(geometry));
                } else if constexpr (std::is_same_v<T, std::vector<Path>>) {
                    paths = std::move(geometry);
                }
            },
            transform(element, points));
        if (paths.empty()) {
            SPDLOG_WARN("Ignoring attributes of elements without geometry");
            continue;
        }
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // Only the first path takes the attributes, so that they are not repeated when the
            // records are added again. An element with three paths and two attributes gives
            // records with 2, 0 and 0 attributes, all in the element's color.
            result.push_back({std::move(paths[i]), color, i == 0 ? std::move(found) : std::vector<ElementAttribute>()});
        }
    }
    return result;
}

std::vector<AttributedPath> extractElementAttributes(const std::shared_ptr<GeoLocal> &handle)
{
    const TnGeo::Parts &parts = modelOf(handle, "extractElementAttributes").parts();
    if (parts.empty()) {
        return {};
    }
    if (parts.size() > 1) {
        SPDLOG_WARN("Only changing the first part.");
    }
    const TnGeo::TiPart &part = *parts.front();
    std::vector<AttributedPath> result = getAttributes(part.elements(), part.attributes(), part.points());
    for (const auto &contour : part.contours()) {
        // The contours' elements refer to the tables of the part, so the same attributes and
        // points serve for them.
        auto more = getAttributes(contour->elements(), part.attributes(), part.points());
        std::move(more.begin(), more.end(), std::back_inserter(result));
    }
    return result;
}

// Returns copies of just those elements that lie on a chain from an assignment's start point to
// its end point. With elements 1-2, 2-3 and 3-4 and an assignment from 1 to 3, the first two come
// back changed and the third is left out. Without assignments the whole list comes back unchanged
// instead.
TnGeo::Elements setAttributesAndColor(const TnGeo::Elements &elements,
                                      const std::vector<AttributeAssignment> &assignments)
{
    if (elements.empty() || assignments.empty()) {
        return elements;
    }
    // The elements that start at each point, in list order, with their end points.
    std::map<int, std::vector<std::size_t>> starting;
    // Elements without a start and an end keep 0 here; it is not read, because they are not
    // entered in `starting` either.
    std::vector<int> ends(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (const auto ends2 = getStartAndEndIndex(elements[i])) {
            starting[ends2->first].push_back(i);
            ends[i] = ends2->second;
        }
    }
    TnGeo::Elements result;
    // Marks the elements of the chain being followed. The marks are taken back after each
    // assignment, so one element can serve several assignments and then appears once for each.
    std::vector<char> taken(elements.size(), 0);
    std::vector<std::size_t> chain;
    for (const AttributeAssignment &assignment : assignments) {
        if (!starting.contains(assignment.startPoint)) {
            continue;
        }
        // Each element once: a chain that runs out of elements before the end point broke
        // off or came round.
        chain.clear();
        bool complete = false;
        // The end point is tested after a step, not before, so an assignment with equal start and
        // end needs at least one element. From 1 to 1 over 1-2 and 2-1 takes both. Elements are
        // followed only from their start to their end.
        for (int m = assignment.startPoint;;) {
            const auto at = starting.find(m);
            const auto next = at == starting.end() ? nullptr : [&]() -> const std::size_t * {
                // The first free element in list order wins and the choice is not taken back. With
                // 1-5 before 1-2 and the end point 2, the walk goes to 5, finds nothing there and
                // gives up.
                for (const std::size_t &i : at->second) {
                    if (!taken[i]) {
                        return &i;
                    }
                }
                return nullptr;
            }();
            if (!next) {
                break;
            }
            taken[*next] = 1;
            chain.push_back(*next);
            m = ends[*next];
            if (m == assignment.endPoint) {
                complete = true;
                break;
            }
        }
        // Also done for a broken chain, whose elements must be free for the next assignment.
        for (const std::size_t i : chain) {
            taken[i] = 0;
        }
        if (!complete) {
            SPDLOG_WARN("No chain of elements from point {} to point {}: it gets no attributes",
                        assignment.startPoint, assignment.endPoint);
            continue;
        }
        for (const std::size_t i : chain) {
            result.push_back(geodetail::changedCopy(*elements[i], [&](auto &copy) {
                TnGeo::IntList numbers = copy.attributes();
                // New numbers go behind those the element already has, while its color is
                // replaced.
                numbers.insert(numbers.end(), assignment.attributeNumbers.begin(), assignment.attributeNumbers.end());
                copy.setAttributes(std::move(numbers));
                copy.setColor(assignment.color);
            }));
        }
    }
    return result;
}

// The lower and upper corner of a line or an arc. Other kinds fall through to a pair of default
// points, with an error logged for null and for the two construction kinds.
std::pair<TnGeo::Point3, TnGeo::Point3> getMinMax(const std::shared_ptr<const TnGeo::TiElement> &element,
                                                  const TnGeo::PointTable &points)
{
    // minmax returns references here. They refer to the point table and not to locals, so they
    // still hold after the lambda has returned.
    const auto zRange = [&](int a, int b) { return std::minmax(points.at(a).z, points.at(b).z); };
    if (const auto *line = dynamic_cast<const TnGeo::TiLineSegment *>(element.get())) {
        const TnGeo::Point3 &s = points.at(line->startPoint());
        const TnGeo::Point3 &e = points.at(line->endPoint());
        return {{std::min(s.x, e.x), std::min(s.y, e.y), std::min(s.z, e.z)},
                {std::max(s.x, e.x), std::max(s.y, e.y), std::max(s.z, e.z)}};
    }
    if (const auto *arc = dynamic_cast<const TnGeo::TiArcSegment *>(element.get())) {
        // The ends alone would not do, since an arc can reach beyond them: a half circle from (1,
        // 0) to (-1, 0) around the origin also reaches y = 1 or y = -1. The z range still comes
        // from the ends.
        const Box2d box = boundingBox(arcSegment(*arc, points));
        const auto [zMin, zMax] = zRange(arc->startPoint(), arc->endPoint());
        return {{box.lower.x(), box.lower.y(), zMin}, {box.upper.x(), box.upper.y(), zMax}};
    }
    if (!element || dynamic_cast<const TnGeo::TiConstructionLineElement *>(element.get()) ||
        dynamic_cast<const TnGeo::TiConstructionCircleElement *>(element.get())) {
        SPDLOG_ERROR("Unhandled type \"{}\"", geodetail::elementInterfaceName);
    }
    return {};
}

// The part's own elements and contours stay as they are. The cut and attributed copies are added
// behind them, each in a contour of its own.
std::shared_ptr<GeoLocal> addElementAttributes(const std::shared_ptr<GeoLocal> &handle,
                                               const std::vector<AttributedPath> &records)
{
    NewModel result(modelOf(handle, "addElementAttributes"));
    if (result.parts.empty()) {
        return makeGeoLocal(std::move(result.file));
    }
    if (result.parts.size() > 1) {
        SPDLOG_WARN("Only changing the first part.");
    }
    TnGeo::TcPart part(*result.parts.front());
    TnGeo::PointTable points = part.points();
    TnGeo::AttributeTable attributes = part.attributes();
    // Tables are ordered by number, so the last entry holds the largest; an empty table starts the
    // count at 1.
    int maxPoint = points.empty() ? 0 : points.rbegin()->first;
    int maxAttribute = attributes.empty() ? 0 : attributes.rbegin()->first;

    std::vector<AttributeAssignment> assignments;
    assignments.reserve(records.size());
    std::vector<int> used;
    used.reserve(2 * records.size());
    for (const AttributedPath &record : records) {
        // A record without segments has no start or end; it is skipped before attributes are made
        // for it.
        if (record.path.empty()) {
            continue;
        }
        std::vector<int> numbers;
        for (const ElementAttribute &entry : record.attributes) {
            const auto &[key, value] = std::get<0>(entry);
            // Each entry gets an attribute of its own, even when another record holds the same key
            // and value.
            maxAttribute = after(maxAttribute, "attribute");
            auto attribute = std::make_shared<TnGeo::TcAttribute>();
            attribute->setNumber(maxAttribute);
            attribute->setType(keyValueAttributeType);
            // The value stands before the key: key PROCESS_TYPE with value MARK is stored as
            // "MARK", "PROCESS_TYPE", "0".
            attribute->setValues({value, key, "0"});
            attributes[maxAttribute] = std::move(attribute);
            numbers.push_back(maxAttribute);
        }
        const int start = pointAt(points, record.path.front().from, maxPoint);
        // Looked up after the start was entered, so a closed path finds its own new start point
        // and gets the same number twice.
        const int end = pointAt(points, record.path.back().to, maxPoint);
        used.push_back(start);
        used.push_back(end);
        assignments.push_back({start, end, record.color, std::move(numbers)});
    }
    part.setAttributes(std::move(attributes));
    // Records often share ends, as when one path starts where another stops; the cutting gets each
    // point number once.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());

    // No assignment, no new contour: cutting and copying would only repeat every element.
    TnGeo::Elements attributed;
    if (!assignments.empty()) {
        const auto add = [&](const TnGeo::Elements &elements) {
            // Cutting comes first because the chain search compares only the point numbers at the
            // ends of elements. Each list goes through alone, so a chain cannot run from one
            // contour into another.
            TnGeo::Elements pieces = splitElementsAtPoints(elements, used, points);
            TnGeo::Elements changed = setAttributesAndColor(pieces, assignments);
            attributed.insert(attributed.end(), changed.begin(), changed.end());
        };
        add(part.elements());
        for (const auto &contour : part.contours()) {
            add(contour->elements());
        }
    }
    TnGeo::Contours contours = part.contours();
    int maxContour = 0;
    // Contours form a list in which the largest number need not come last, so all are looked at.
    for (const auto &c : contours) {
        maxContour = std::max(maxContour, c->number());
    }
    for (const auto &element : attributed) {
        auto contour = std::make_shared<TnGeo::TcContour>();
        maxContour = after(maxContour, "contour");
        contour->setNumber(maxContour);
        // Needs the table with the points added above, which is moved into the part only after
        // this loop.
        const auto [lower, upper] = getMinMax(element, points);
        contour->setBoxMin(lower);
        contour->setBoxMax(upper);
        contour->setElements({element});
        contours.push_back(std::move(contour));
    }
    part.setContourCount(static_cast<int>(contours.size()));
    part.setContours(std::move(contours));
    part.setPoints(std::move(points));
    return result.with(std::move(part));
}

// Replaces the whole list of numbers, where setAttributesAndColor appends. When no copy can be
// made, the element itself is returned unchanged.
std::shared_ptr<const TnGeo::TiElement> setAttributes(const std::shared_ptr<const TnGeo::TiElement> &element,
                                                      std::vector<int> numbers)
{
    std::shared_ptr<const TnGeo::TiElement> copy;
    if (element) {
        copy = geodetail::changedCopy(*element, [&](auto &c) { c.setAttributes(std::move(numbers)); });
    }
    if (!copy) {
        SPDLOG_ERROR("Unhandled type \"{}\"", geodetail::elementInterfaceName);
        return element;
    }
    return copy;
}

std::shared_ptr<const TnGeo::TiElement> renumberAttributes(const std::shared_ptr<const TnGeo::TiElement> &element,
                                                           const std::map<int, int> &table)
{
    std::vector<int> numbers;
    if (element) {
        numbers.reserve(element->attributes().size());
        for (const int n : element->attributes()) {
            // A number missing from the table throws std::out_of_range, so the table must cover
            // the attributes of each element passed in.
            numbers.push_back(table.at(n));
        }
    }
    return setAttributes(element, std::move(numbers));
}

// Removes the geometry that carries an attribute equal to one of the keys, then renumbers the
// remaining attributes without new gaps.
std::shared_ptr<GeoLocal> removeElementsAndContoursWithAttributes(const std::shared_ptr<GeoLocal> &handle,
                                                                  const std::vector<std::string> &keys)
{
    NewModel result(modelOf(handle, "removeElementsAndContoursWithAttributes"));
    if (result.parts.empty()) {
        return makeGeoLocal(std::move(result.file));
    }
    if (result.parts.size() > 1) {
        SPDLOG_WARN("Only changing the first part.");
    }
    TnGeo::TcPart part(*result.parts.front());
    // Refers into the part and is read until the renumbered table replaces it near the end;
    // nothing may read it after that.
    const TnGeo::AttributeTable &attributes = part.attributes();

    std::vector<int> matching;
    matching.reserve(keys.size());
    for (const auto &[number, attribute] : attributes) {
        const auto parsed = parseAttribute(attribute->values());
        // One equal key is enough. An attribute that cannot be parsed matches none.
        if (parsed && std::any_of(keys.begin(), keys.end(), [&](const auto &k) { return attributeTextEquals(parsed, k); })) {
            matching.push_back(number);
        }
    }

    // Kept and removed geometry, and the attribute numbers that each side carries.
    std::set<int> keptCarry;
    std::set<int> removedCarry;
    const auto carry = [](const TnGeo::TiElement &e, std::set<int> &into) {
        into.insert(e.attributes().begin(), e.attributes().end());
    };
    TnGeo::Elements kept;
    for (const auto &element : part.elements()) {
        const bool removed = carriesAnyAttribute(matching, *element);
        if (!removed) {
            kept.push_back(element);
        }
        carry(*element, removed ? removedCarry : keptCarry);
    }
    TnGeo::Contours keptContours;
    for (const auto &contour : part.contours()) {
        // A contour goes or stays as a whole, so elements without a matching attribute leave with
        // it.
        const bool removed = contourCarriesAnyAttribute(matching, *contour);
        if (!removed) {
            keptContours.push_back(contour);
        }
        for (const auto &element : contour->elements()) {
            carry(*element, removed ? removedCarry : keptCarry);
        }
    }

    // Dropped: the matching attributes, and those that only removed geometry carries.
    std::vector<int> dropped = matching;
    for (const int n : removedCarry) {
        // Numbers without an entry in the table are left out, as they would be counted in the
        // shift below. If removed geometry carries 2, 3 and 5, kept geometry carries 5 and only 2
        // matches, then 2 and 3 are dropped.
        if (attributes.contains(n) && !keptCarry.contains(n)) {
            dropped.push_back(n);
        }
    }
    std::sort(dropped.begin(), dropped.end());
    // Matching numbers usually occur among the removed ones too. A duplicate would make the
    // numbers above it shift by one too many.
    dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());

    std::map<int, int> table;
    TnGeo::AttributeTable renumbered;
    for (const auto &[number, attribute] : attributes) {
        const auto below = std::lower_bound(dropped.begin(), dropped.end(), number);
        if (below != dropped.end() && *below == number) {
            continue;
        }
        // The shift is the count of dropped numbers below this one. With 2 and 3 dropped, 1 stays
        // 1 and 5 becomes 3; the order is kept and no two numbers collide.
        const int next = number - static_cast<int>(below - dropped.begin());
        table.emplace(number, next);
        // The source model shares the attribute, so the new number goes into a copy.
        auto copy = std::make_shared<TnGeo::TcAttribute>(*attribute);
        copy->setNumber(next);
        renumbered.emplace(next, std::move(copy));
    }

    TnGeo::Elements elements;
    elements.reserve(kept.size());
    for (const auto &element : kept) {
        elements.push_back(renumberAttributes(element, table));
    }
    TnGeo::Contours contours;
    contours.reserve(keptContours.size());
    for (const auto &contour : keptContours) {
        auto copy = std::make_shared<TnGeo::TcContour>(*contour);
        TnGeo::Elements own;
        own.reserve(contour->elements().size());
        for (const auto &element : contour->elements()) {
            own.push_back(renumberAttributes(element, table));
        }
        copy->setElements(std::move(own));
        contours.push_back(std::move(copy));
    }
    part.setElements(std::move(elements));
    // The count is taken while the list still holds its contours; the next step moves them out.
    part.setContourCount(static_cast<int>(contours.size()));
    part.setContours(std::move(contours));
    part.setAttributes(std::move(renumbered));
    return result.with(std::move(part));
}

} // namespace vngeo::d2
