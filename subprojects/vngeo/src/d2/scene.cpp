/*
 * Measures, joins, moves and scales scenes, which keep each kind of item in its own list. Work on
 * a single item sits in function objects with one overload per kind; Scene::visit hands them the
 * objects, and objectsOf picks the list for the result by the type of the value. Translating and
 * scaling build a new scene and keep the sequence numbers, while append adds to the scene itself
 * and numbers the copies anew. Text has no stored extent: its box is worked out from the font size
 * in the object's style, so boxes of texts and groups are taken from the whole object, not from
 * its value.
 */
#include "vngeo/d2/scene.hpp"

#include <algorithm>

#include <type_traits>
#include <utility>

namespace vngeo::d2 {

namespace {

// An empty path gives back the default-constructed box, the same start value that the other unions
// here use.
Box<double, 2> pathBox(const Path &path)
{
    Box<double, 2> box;
    for (const Segment &s : path) {
        box = united(box, boundingBox(s));
    }
    return box;
}

// The box of one item; texts at the given font size.
struct ItemBox
{
    // Read by the Text overload alone. A group's elements are visited with this struct, so each
    // kind of element needs an overload here, or the visit does not compile.
    double fontSize;

    Box<double, 2> operator()(const Text &text) const
    {
        return textBoundingBox(text, fontSize, sceneTextHeightFactor);
    }
    Box<double, 2> operator()(const Point2d &p) const { return boxOf(p, p); }
    Box<double, 2> operator()(const Segment &s) const { return boundingBox(s); }
    Box<double, 2> operator()(const Path &path) const { return pathBox(path); }
    Box<double, 2> operator()(const Polygon &polygon) const { return polygon.boundingBox(); }
    // The inner polygon is not read; it is taken to lie within the outer one and so cannot widen
    // the box.
    Box<double, 2> operator()(const InnerOuterPolygon &region) const { return region.outerPolygon.boundingBox(); }
};

// The axes come along unchanged with the copy, because a shift does not turn the text.
Text translatedText(const Text &text, double dx, double dy)
{
    Text moved = text;
    moved.position = Point2d(text.position.x() + dx, text.position.y() + dy);
    return moved;
}

// The item moved by (dx, dy).
struct ItemTranslation
{
    double dx;
    double dy;

    Text operator()(const Text &text) const { return translatedText(text, dx, dy); }
    Point2d operator()(const Point2d &p) const { return Point2d(p.x() + dx, p.y() + dy); }
    Segment operator()(const Segment &s) const { return translated(s, dx, dy); }
    Path operator()(const Path &path) const { return translated(path, dx, dy); }
    Polygon operator()(const Polygon &polygon) const { return translated(polygon, dx, dy); }
    InnerOuterPolygon operator()(const InnerOuterPolygon &region) const { return translated(region, dx, dy); }
    Group operator()(const Group &group) const
    {
        Group moved;
        moved.elements.reserve(group.elements.size());
        for (const Group::Element &element : group.elements) {
            // The alternative is named by in_place_type from the item's own type, so no implicit
            // conversion can pick another kind for the moved element.
            moved.elements.push_back(std::visit(
                [this](const auto &item) {
                    return Group::Element(std::in_place_type<std::decay_t<decltype(item)>>, (*this)(item));
                },
                element));
        }
        return moved;
    }
};

// The item scaled about the origin; nothing when it collapses.
struct ItemScaling
{
    double factor;

    // Texts and points cannot collapse; their results are wrapped in an optional so that callers
    // can test each kind in the same way.
    std::optional<Text> operator()(const Text &text) const { return scaled(text, factor); }
    std::optional<Point2d> operator()(const Point2d &p) const { return Point2d(p.x() * factor, p.y() * factor); }
    std::optional<Segment> operator()(const Segment &s) const { return scaled(s, factor); }
    std::optional<Path> operator()(const Path &path) const { return scaled(path, factor, factor); }
    std::optional<Polygon> operator()(const Polygon &polygon) const { return scaled(polygon, factor, factor); }
    std::optional<InnerOuterPolygon> operator()(const InnerOuterPolygon &region) const
    {
        return scaled(region, factor);
    }
    std::optional<Group> operator()(const Group &group) const { return scaled(group, factor); }
};

} // namespace

// ---- the scene ----------------------------------------------------------------------------

Box<double, 2> Scene::boundingBox() const
{
    // The union does not depend on the order, so the lists are read as they are.
    Box<double, 2> box;
    for (const auto &o : texts) {
        // The d2:: is needed: inside this member the plain name finds Scene::boundingBox, which
        // hides the free functions.
        box = united(box, d2::boundingBox(o));
    }
    for (const auto &o : points) {
        box = extended(box, o.value);
    }
    for (const auto &o : segments) {
        box = united(box, d2::boundingBox(o.value));
    }
    for (const auto &o : paths) {
        box = united(box, pathBox(o.value));
    }
    for (const auto &o : polygons) {
        box = united(box, o.value.boundingBox());
    }
    for (const auto &o : innerOuterPolygons) {
        box = united(box, o.value.outerPolygon.boundingBox());
    }
    for (const auto &o : groups) {
        box = united(box, d2::boundingBox(o));
    }
    return box;
}

// The copies continue this scene's numbering in the order in which visit hands them over; the
// numbers they had in the other scene are dropped.
Scene &Scene::append(const Scene &other)
{
    if (&other == this) {
        // The walk reads the lists that the copies are added to.
        const Scene copy(other);
        // The copy has another address, so the call goes one level deep and no further.
        return append(copy);
    }
    // Room grows at least geometrically: a scene built by many appends is copied a bounded
    // number of times, not once per append.
    auto makeRoom = [](auto &list, std::size_t more) {
        // With capacity 8 and size 7, adding 3 items needs room for 10 and asks for 16; an empty
        // list without capacity that gets 5 items asks for just 5.
        if (list.capacity() < list.size() + more) {
            list.reserve(std::max(2 * list.capacity(), list.size() + more));
        }
    };
    makeRoom(texts, other.texts.size());
    makeRoom(points, other.points.size());
    makeRoom(segments, other.segments.size());
    makeRoom(paths, other.paths.size());
    makeRoom(polygons, other.polygons.size());
    makeRoom(innerOuterPolygons, other.innerOuterPolygons.size());
    makeRoom(groups, other.groups.size());
    // Copied straight into the list: through add each part would be copied and then moved.
    other.visit([this](const auto &o) {
        // The braces fill the object's fields in order: value, style, data, number. The type of
        // o.value selects the list.
        objectsOf<decltype(o.value)>().push_back({o.value, o.style, o.objectData, nextSequenceNumber++});
    });
    return *this;
}

// ---- text boxes ------------------------------------------------------------------------

std::array<Point2d, 4> textCorners(const Text &text, double fontSize, double heightFactor)
{
    const double h = fontSize * heightFactor;
    // The width is an estimate from the length of the string, not from its glyphs. Font size 10,
    // height factor 1 and 4 characters give h = 10 and w = 30; an empty text has no width, and its
    // box shrinks to an edge along yAxis.
    const double w = 0.75 * h * static_cast<double>(text.text.size());
    // The corners go around the box from the text's position: at the origin with axes (1, 0) and
    // (0, 1) the numbers above give (0, 0), (30, 0), (30, 10), (0, 10).
    const Point2d c0 = text.position;
    const Point2d c1 = c0 + w * text.xAxis;
    const Point2d c2 = c1 + h * text.yAxis;
    const Point2d c3 = c0 + h * text.yAxis;
    return {c0, c1, c2, c3};
}

// The fourth edge runs back to the first corner, so the path is closed.
Path textBoxEdges(const Text &text, double fontSize, double heightFactor)
{
    const auto c = textCorners(text, fontSize, heightFactor);
    return {Segment(c[0], c[1]), Segment(c[1], c[2]), Segment(c[2], c[3]), Segment(c[3], c[0])};
}

// Taken over the four edges, so a text with turned axes gets the upright box around its turned
// one.
Box<double, 2> textBoundingBox(const Text &text, double fontSize, double heightFactor)
{
    return pathBox(textBoxEdges(text, fontSize, heightFactor));
}

Box<double, 2> boundingBox(const Scene::Object<Text> &object)
{
    return textBoundingBox(object.value, object.style.fontSize, sceneTextHeightFactor);
}

Box<double, 2> boundingBox(const Scene::Object<Group> &object)
{
    // The group's style gives one font size for all texts in it.
    const ItemBox itemBox{object.style.fontSize};
    Box<double, 2> box;
    for (const Group::Element &element : object.value.elements) {
        box = united(box, std::visit(itemBox, element));
    }
    return box;
}

// ---- new scenes from old ones ---------------------------------------------------------------

Scene translated(const Scene &source, double dx, double dy)
{
    // Only the scene data is taken over here; the lists start empty and are filled by the walk.
    Scene result(source.sceneData);
    const ItemTranslation move{dx, dy};
    source.visit([&](const auto &o) {
        result.objectsOf<decltype(o.value)>().push_back(
            {move(o.value), o.style, o.objectData, o.sequenceNumber});
    });
    return result;
}

// All or nothing: a single item that collapses makes the whole result empty, so a caller never
// gets a scene with items left out.
std::optional<Scene> scaled(const Scene &source, double factor)
{
    if (!(factor < 1) && !(factor > 1)) {
        return source; // 1, or not a number
    }
    Scene result(source.sceneData);
    const ItemScaling scale{factor};
    bool failed = false;
    source.visit([&](const auto &o) {
        auto value = scale(o.value);
        if (!value) {
            // The return leaves only the lambda. The walk goes on over the remaining objects, and
            // the flag carries the failure out to the check after it.
            failed = true;
            return;
        }
        result.objectsOf<decltype(o.value)>().push_back(
            {std::move(*value), o.style, o.objectData, o.sequenceNumber});
    });
    if (failed) {
        return std::nullopt;
    }
    return result;
}

Text scaled(const Text &text, double factor)
{
    Text result = text;
    // Only the position is scaled; the size of the letters depends on the font size, which is not
    // part of the text.
    result.position = Point2d(text.position.x() * factor, text.position.y() * factor);
    // A zero yAxis is replaced by xAxis turned a quarter counterclockwise: (1, 0) gives (0, 1).
    if (text.yAxis.x() == 0 && text.yAxis.y() == 0) {
        result.yAxis = Vector2d(-text.xAxis.y(), text.xAxis.x());
    }
    return result;
}

// The group's counterpart of the scene's rule: the first element that collapses ends the loop and
// empties the result. The scene's walk then sees a group that failed and fails as well.
std::optional<Group> scaled(const Group &group, double factor)
{
    const ItemScaling scale{factor};
    Group result;
    result.elements.reserve(group.elements.size());
    for (const Group::Element &element : group.elements) {
        auto item = std::visit(
            [&](const auto &value) -> std::optional<Group::Element> {
                auto s = scale(value);
                if (!s) {
                    return std::nullopt;
                }
                return Group::Element(std::in_place_type<std::decay_t<decltype(value)>>, std::move(*s));
            },
            element);
        if (!item) {
            return std::nullopt;
        }
        result.elements.push_back(std::move(*item));
    }
    return result;
}

} // namespace vngeo::d2
