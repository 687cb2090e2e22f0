#pragma once

// The planar drawing model: a value holding styled objects of seven kinds (texts, points,
// segments, paths, polygons, polygons with holes and groups) and a few facts about the
// part that the drawing shows. Every consumer walks the objects in one drawing order:
// ascending zValue, then the order in which they were added, then the kind order.
//
// Scenes handed to other threads or to scripts are shared read-only; nothing in a scene
// changes by itself except that polygon items compute their derived values on first use.

#include "vngeo/d2/innerouterpolygon.hpp"

#include "vnstd/vnenum.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vngeo::d2 {

namespace scene {

// Values 0 to 15 are concrete colours with SVG colour names; the others name the role of
// a contour or line, which the renderers map to colours.
enum class Color : std::int32_t {
    black,
    white,
    green,
    yellow,
    cyan,
    blue,
    magenta,
    none,
    red,
    lightgrey,
    lime,
    turquoise,
    violet,
    saddlebrown,
    darkorange,
    sienna,
    closedContour,
    closedInnerContour,
    closedOuterContour,
    openContour,
    engraving,
    bendLine,
    bendLineUp,
    bendLineDown,
};

constexpr std::array<std::string_view, 24> vnenumNames(Color)
{
    return {"black",         "white",        "green",         "yellow",
            "cyan",          "blue",         "magenta",       "none",
            "red",           "lightgrey",    "lime",          "turquoise",
            "violet",        "saddlebrown",  "darkorange",    "sienna",
            "closedContour", "closedInnerContour", "closedOuterContour", "openContour",
            "engraving",     "bendLine",     "bendLineUp",    "bendLineDown"};
}

enum class StrokeStyle : std::int32_t {
    continuous,
    dashed,
};

constexpr std::array<std::string_view, 2> vnenumNames(StrokeStyle)
{
    return {"continuous", "dashed"};
}

// How an object is drawn.
struct Style
{
    Color strokeColor = Color::black;
    StrokeStyle strokeStyle = StrokeStyle::continuous;
    double strokeWidth = 1.0;
    Vector<double, 4> fillColor{0.75, 0.75, 0.75, 1.0}; // red, green, blue, alpha in 0..1
    double fontSize = 16.0;
    std::string fontFamily = "sans-serif";

    friend bool operator==(const Style &, const Style &) = default;
};

// The drawing order key of an object and the data of a bend line; the bend fields are
// carried unchanged by every scene operation.
struct ObjectData
{
    double zValue = 0; // lower values are drawn first
    double bendAngle = 0;
    double innerRadius = 0;
    std::string upperDieGroup;
    std::string lowerDieGroup;
    double sharpDeduction = 0;

    friend bool operator==(const ObjectData &, const ObjectData &) = default;
};

// Facts about the part that the scene shows.
struct SceneData
{
    std::string material;
    double thickness = 0;
    std::string identifier;
    std::string comment;
    std::string globalMaterial;

    friend bool operator==(const SceneData &, const SceneData &) = default;
};

} // namespace scene

// A text label. Its size comes from the style of the object (or group) that holds it.
struct Text
{
    std::string text; // UTF-8
    Point2d position{0, 0}; // corner of the box where the baseline starts
    Vector2d xAxis{1, 0};   // baseline direction and unit of the box width
    Vector2d yAxis{0, 1};   // up direction and unit of the box height

    friend bool operator==(const Text &, const Text &) = default;
};

// Items drawn with one style; the alternatives are numbered in this order.
struct Group
{
    using Element = std::variant<Text, Point2d, Segment, Path, Polygon, InnerOuterPolygon>;

    std::vector<Element> elements;
};

struct Scene
{
    template <typename T>
    struct Object
    {
        T value;
        scene::Style style;
        scene::ObjectData objectData;
        std::int32_t sequenceNumber = 0; // given when added; second key of the drawing order
    };

    scene::SceneData sceneData;
    // The number the next added object receives.
    std::int32_t nextSequenceNumber = 0;
    // One list per kind, in kind order: the kind order breaks ties in the drawing order and
    // is the order of the stored lists.
    std::vector<Object<Text>> texts;
    std::vector<Object<Point2d>> points;
    std::vector<Object<Segment>> segments;
    std::vector<Object<Path>> paths;
    std::vector<Object<Polygon>> polygons;
    std::vector<Object<InnerOuterPolygon>> innerOuterPolygons;
    std::vector<Object<Group>> groups;

    Scene() = default;
    explicit Scene(scene::SceneData data)
        : sceneData(std::move(data))
    {
    }

    // The number of objects; a group counts as one.
    [[nodiscard]] std::size_t size() const
    {
        return texts.size() + points.size() + segments.size() + paths.size() + polygons.size()
            + innerOuterPolygons.size() + groups.size();
    }
    [[nodiscard]] bool isEmpty() const { return size() == 0; }

    // Adds an object at the end of its kind's list, numbered with the counter, and returns
    // its number.
    template <typename T>
    std::int32_t add(T value, scene::Style style = {}, scene::ObjectData objectData = {});

    // The list of one kind's objects (T one of the seven kinds).
    template <typename T>
    [[nodiscard]] std::vector<Object<T>> &objectsOf();

    // Calls the visitor, which has one call operator per kind taking a constant
    // Object<T>&, once for every object in drawing order.
    template <typename Visitor>
    void visit(Visitor &&visitor) const;

    // The box of all objects (texts with their style's font size); stroke widths are not
    // added. The empty box for a scene without objects.
    [[nodiscard]] Box<double, 2> boundingBox() const;

    // Copies every object of `other`, in its drawing order, to the end of this scene's
    // lists, numbered after the objects already here; styles, object data and this scene's
    // scene data stay.
    Scene &append(const Scene &other);

    // Stored forms (d2/scenearchive.hpp): the scene data, then the seven lists in kind
    // order; the counter is not stored and loading leaves it alone.
    template <typename Archive>
    void save(Archive &archive) const;
    template <typename Archive>
    void load(Archive &archive);
};

// ---- text boxes ------------------------------------------------------------------------

// The box of a text at a font size: height fontSize * heightFactor, width 0.75 * height per
// byte of the text. Corners from the position along the axes, counter-clockwise for the
// default axes: position, + width, + width + height, + height.
[[nodiscard]] std::array<Point2d, 4> textCorners(const Text &text, double fontSize, double heightFactor);
[[nodiscard]] Path textBoxEdges(const Text &text, double fontSize, double heightFactor);
[[nodiscard]] Box<double, 2> textBoundingBox(const Text &text, double fontSize, double heightFactor);

// The height factor of texts inside scenes.
inline constexpr double sceneTextHeightFactor = 0.11;

[[nodiscard]] Box<double, 2> boundingBox(const Scene::Object<Text> &object);
[[nodiscard]] Box<double, 2> boundingBox(const Scene::Object<Group> &object);

// ---- new scenes from old ones ---------------------------------------------------------------

// Every object moved; styles, object data and numbers kept, the counter starting at 0.
[[nodiscard]] Scene translated(const Scene &scene, double dx, double dy);
// Every object scaled about the origin (positions, not sizes: stroke widths and font sizes
// stay). Nothing when some object cannot be scaled; a factor of 1 gives a plain copy.
[[nodiscard]] std::optional<Scene> scaled(const Scene &scene, double factor);
// The position scaled; the axes kept, a zero up axis replaced by the baseline's left normal.
[[nodiscard]] Text scaled(const Text &text, double factor);
[[nodiscard]] std::optional<Group> scaled(const Group &group, double factor);

// ---- drawing order ----------------------------------------------------------------------------

namespace detail {

// The drawing order of two objects: zValue (not-a-number after every number), then
// sequence number.
struct DrawingKey
{
    double zValue;
    std::int32_t sequenceNumber;
};

inline bool zBefore(double a, double b)
{
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

inline bool drawnBefore(const DrawingKey &a, const DrawingKey &b)
{
    if (zBefore(a.zValue, b.zValue)) {
        return true;
    }
    if (zBefore(b.zValue, a.zValue)) {
        return false;
    }
    return a.sequenceNumber < b.sequenceNumber;
}

// One kind's objects as pointers in drawing order; objects with the same key stay in
// list order.
template <typename T>
class DrawingQueue
{
public:
    explicit DrawingQueue(const std::vector<Scene::Object<T>> &objects)
    {
        order.reserve(objects.size());
        for (const auto &o : objects) {
            order.push_back(&o);
        }
        std::sort(order.begin(), order.end(), [](const Scene::Object<T> *a, const Scene::Object<T> *b) {
            const DrawingKey ka = keyOf(*a);
            const DrawingKey kb = keyOf(*b);
            if (drawnBefore(ka, kb)) {
                return true;
            }
            if (drawnBefore(kb, ka)) {
                return false;
            }
            return a < b;
        });
    }

    [[nodiscard]] bool done() const { return next == order.size(); }
    [[nodiscard]] DrawingKey key() const { return keyOf(*order[next]); }
    const Scene::Object<T> &pop() { return *order[next++]; }

private:
    static DrawingKey keyOf(const Scene::Object<T> &o) { return {o.objectData.zValue, o.sequenceNumber}; }

    std::vector<const Scene::Object<T> *> order;
    std::size_t next = 0;
};

} // namespace detail

template <typename T>
std::vector<Scene::Object<T>> &Scene::objectsOf()
{
    if constexpr (std::is_same_v<T, Text>) {
        return texts;
    } else if constexpr (std::is_same_v<T, Point2d>) {
        return points;
    } else if constexpr (std::is_same_v<T, Segment>) {
        return segments;
    } else if constexpr (std::is_same_v<T, Path>) {
        return paths;
    } else if constexpr (std::is_same_v<T, Polygon>) {
        return polygons;
    } else if constexpr (std::is_same_v<T, InnerOuterPolygon>) {
        return innerOuterPolygons;
    } else {
        static_assert(std::is_same_v<T, Group>, "a scene holds texts, points, segments, paths, polygons, regions "
                                                "and groups");
        return groups;
    }
}

template <typename T>
std::int32_t Scene::add(T value, scene::Style style, scene::ObjectData objectData)
{
    const std::int32_t number = nextSequenceNumber++;
    objectsOf<T>().push_back(Object<T>{std::move(value), std::move(style), std::move(objectData), number});
    return number;
}

template <typename Visitor>
void Scene::visit(Visitor &&visitor) const
{
    detail::DrawingQueue<Text> q0(texts);
    detail::DrawingQueue<Point2d> q1(points);
    detail::DrawingQueue<Segment> q2(segments);
    detail::DrawingQueue<Path> q3(paths);
    detail::DrawingQueue<Polygon> q4(polygons);
    detail::DrawingQueue<InnerOuterPolygon> q5(innerOuterPolygons);
    detail::DrawingQueue<Group> q6(groups);
    for (std::size_t remaining = size(); remaining > 0; --remaining) {
        int best = -1;
        detail::DrawingKey bestKey{};
        // Visited in kind order, so that only a strictly earlier key replaces the best.
        auto consider = [&](int kind, const auto &queue) {
            if (!queue.done() && (best < 0 || detail::drawnBefore(queue.key(), bestKey))) {
                best = kind;
                bestKey = queue.key();
            }
        };
        consider(0, q0);
        consider(1, q1);
        consider(2, q2);
        consider(3, q3);
        consider(4, q4);
        consider(5, q5);
        consider(6, q6);
        switch (best) {
        case 0: visitor(q0.pop()); break;
        case 1: visitor(q1.pop()); break;
        case 2: visitor(q2.pop()); break;
        case 3: visitor(q3.pop()); break;
        case 4: visitor(q4.pop()); break;
        case 5: visitor(q5.pop()); break;
        default: visitor(q6.pop()); break;
        }
    }
}

} // namespace vngeo::d2
