// The comparison of two GEO models, value by value in getter order, stopping at the first
// difference. The field lists of the model drive it, so every field takes part.

#include "vngeogeo/d2/geo/geodrawing.hpp"

#include "d2/geo/geomodel.hpp"

#include <cmath>
#include <string_view>
#include <typeinfo>

namespace vngeo::d2 {

namespace {

using namespace TnGeo;

// Reals differ by less than this, points by less than its square in squared distance.
constexpr double realTolerance = 1e-4;
// The square of realTolerance. Points 0.00005 apart give 2.5e-9 and are the same; 0.0002 apart
// gives 4e-8, a difference.
constexpr double pointToleranceSquared = 1e-8;

bool same(int a, int b)
{
    return a == b;
}
bool same(bool a, bool b)
{
    return a == b;
}
bool same(double a, double b)
{
    // A NaN on either side makes the comparison false, so a model that holds one differs even from
    // itself. The same goes for two equal infinities, whose difference is NaN.
    return std::abs(a - b) < realTolerance;
}
bool same(const std::string &a, const std::string &b)
{
    return a == b;
}
bool same(const Point3 &a, const Point3 &b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    // The axes count together: an offset of 0.00008 in both x and y gives 1.28e-8 and is a
    // difference, although each coordinate alone would pass as a real.
    return dx * dx + dy * dy + dz * dz < pointToleranceSquared;
}
bool same(const Matrix4 &a, const Matrix4 &b)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) {
            return false;
        }
    }
    return true;
}
bool same(const IntList &a, const IntList &b)
{
    // Order and repetition count: 1, 2 differs from 2, 1.
    return a == b;
}
bool same(const TextLines &a, const TextLines &b)
{
    return a == b;
}

// The records, defined below; the containers of them are compared by the templates.
bool same(const TiAttribute &a, const TiAttribute &b);
// These declarations have to stand before the templates. The records belong to namespace TnGeo, so
// a lookup by argument would not search this namespace, and the templates see only the overloads
// declared above them.
bool same(const TiElement &a, const TiElement &b);
bool same(const TiContour &a, const TiContour &b);
bool same(const TiBending &a, const TiBending &b);
bool same(const TiPartCopy &a, const TiPartCopy &b);
bool same(const TiSubpart &a, const TiSubpart &b);
bool same(const TiPart &a, const TiPart &b);

// Two entries of a list or a table: both empty, or both present and equal.
template <typename T>
bool same(const std::shared_ptr<const T> &a, const std::shared_ptr<const T> &b)
{
    if (!a || !b) {
        // Reached when at least one side is empty, so the result is true only if both are.
        return !a && !b;
    }
    return same(*a, *b);
}

template <typename Key, typename Value>
bool same(const std::map<Key, Value> &a, const std::map<Key, Value> &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    // With equal sizes, finding each key of `a` in `b` proves that the key sets are equal. Keys
    // are matched exactly, so the same points under other numbers are a difference.
    for (const auto &[key, value] : a) {
        const auto it = b.find(key);
        if (it == b.end() || !same(value, it->second)) {
            return false;
        }
    }
    return true;
}

template <typename T>
bool same(const std::vector<std::shared_ptr<const T>> &a, const std::vector<std::shared_ptr<const T>> &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    // Compared place by place: the same entries in another order are a difference.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

// Expects the two records under the names a and b, and returns from the function it is expanded in
// at the first differing field.
#define GEO_SAME_FIELD(kind, Type, name, Name)                                                                    \
    if (!same(a.name(), b.name())) {                                                                              \
        return false;                                                                                             \
    }

// A record: every field of its list.
#define GEO_SAME_RECORD(Class, FIELDS)                                                                            \
    bool same(const Ti##Class &a, const Ti##Class &b)                                                             \
    {                                                                                                             \
        FIELDS(GEO_SAME_FIELD)                                                                                    \
        return true;                                                                                              \
    }

GEO_SAME_RECORD(Attribute, TNGEO_ATTRIBUTE_FIELDS)

// The kinds of both elements agree, then every value of that kind.
#define GEO_AND_SAME_FIELD(kind, Type, name, Name) &&same(a.name(), b.name())

class ElementComparison final : public TiElementVisitor
{
public:
    // Keeps a reference, so the other element must outlive the comparison. An object serves for
    // one accept call, after which `equal` holds the result.
    explicit ElementComparison(const TiElement &other)
        : m_other(other)
    {
    }

    // Remains false when the other element is of a different kind, since visit then returns early.
    bool equal = false;

// Each visit expands to one chain of && that starts with true, so the fields after the first
// difference are not read.
#define GEO_SAME_KIND(Class, FIELDS)                                                                              \
    void visit(const Class &a) override                                                                           \
    {                                                                                                             \
        const auto *other = dynamic_cast<const Class *>(&m_other);                                               \
        if (!other) {                                                                                             \
            return;                                                                                               \
        }                                                                                                         \
        const Class &b = *other;                                                                                  \
        equal = true FIELDS(GEO_AND_SAME_FIELD);                                                                  \
    }
    // The kind is settled by the overload and the cast, not by the values, as the two circle kinds
    // are compared through the same field list.
    GEO_SAME_KIND(TiArcSegment, TNGEO_ARC_FIELDS)
    GEO_SAME_KIND(TiArrowElement, TNGEO_ARROW_FIELDS)
    GEO_SAME_KIND(TiCircleElement, TNGEO_CIRCLE_FIELDS)
    GEO_SAME_KIND(TiConstructionCircleElement, TNGEO_CIRCLE_FIELDS)
    GEO_SAME_KIND(TiConstructionLineElement, TNGEO_CONSTRUCTION_LINE_FIELDS)
    GEO_SAME_KIND(TiLineSegment, TNGEO_LINE_FIELDS)
    GEO_SAME_KIND(TiPointElement, TNGEO_POINT_FIELDS)
    GEO_SAME_KIND(TiQuadElement, TNGEO_QUAD_FIELDS)
    GEO_SAME_KIND(TiTextElement, TNGEO_TEXT_FIELDS)
#undef GEO_SAME_KIND
#undef GEO_AND_SAME_FIELD

private:
    const TiElement &m_other;
};

bool same(const TiElement &a, const TiElement &b)
{
    // The fields that all kinds share come first; a difference there saves the dispatch by kind.
    TNGEO_ELEMENT_FIELDS(GEO_SAME_FIELD)
    ElementComparison comparison(b);
    // Picks the visit for the kind of `a`; the cast in there then tests whether `b` is of that
    // kind too.
    a.accept(comparison);
    return comparison.equal;
}

GEO_SAME_RECORD(Contour, TNGEO_CONTOUR_FIELDS)
GEO_SAME_RECORD(Bending, TNGEO_BENDING_FIELDS)
GEO_SAME_RECORD(PartCopy, TNGEO_PART_COPY_FIELDS)
GEO_SAME_RECORD(Subpart, TNGEO_SUBPART_FIELDS)
GEO_SAME_RECORD(Part, TNGEO_PART_FIELDS)

// Every header value but the date and the name, which say when and as what a drawing was
// saved, not what it shows.
#define GEO_SAME_HEADER_FIELD(kind, Type, name, Name)                                                             \
    if (std::string_view(#name) != "date" && std::string_view(#name) != "name" && !same(a.name(), b.name())) {    \
        return false;                                                                                             \
    }

bool same(const TiHeader &a, const TiHeader &b)
{
    // The macro turns each field name into text, which lets the generated code leave out the two
    // exceptions while a field added to the list still takes part.
    TNGEO_HEADER_FIELDS(GEO_SAME_HEADER_FIELD)
    return true;
}

#undef GEO_SAME_HEADER_FIELD
#undef GEO_SAME_RECORD
#undef GEO_SAME_FIELD

} // namespace

bool sameGeoFile(const std::shared_ptr<const TiGeoFile> &a, const std::shared_ptr<const TiGeoFile> &b)
{
    // Two missing models count as equal, a missing and a present one do not.
    if (!a || !b) {
        return !a && !b;
    }
    // The header goes first, so differing header values end the comparison before the parts are
    // walked.
    return same(a->header(), b->header()) && same(a->parts(), b->parts());
}

bool sameGeoFile(const std::shared_ptr<GeoLocal> &a, const std::shared_ptr<GeoLocal> &b)
{
    // A null handle and a handle without a model both become a null model and are therefore equal
    // to each other.
    const auto model = [](const std::shared_ptr<GeoLocal> &handle) {
        return handle ? handle->model : std::shared_ptr<const TiGeoFile>();
    };
    return sameGeoFile(model(a), model(b));
}

} // namespace vngeo::d2
