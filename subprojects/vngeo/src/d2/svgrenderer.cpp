#include "vngeo/d2/svgrenderer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>
#include <system_error>
#include <variant>

namespace vngeo::d2 {

namespace {

using scene::Color;
using scene::Style;

// What every element writer needs: the final canvas, the scale and the output.
struct SvgDrawContext
{
    const Box2d &canvas;
    double scale;
    std::string &out;
};

constexpr double degreesPerRadian = 57.29577951308232;
// Ends closer than this (squared) make an arc a full circle.
constexpr double fullCircleSquared = 1e-8;

// Each scene colour drawn as one of the 16 plain colours; role colours map to the colour
// their role is shown in.
constexpr std::array<int, 24> palette{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                      0, 0, 0, 0, 3, 2, 2, 2};

constexpr std::array<std::string_view, 16> plainColourNames{
    "black", "white", "green", "yellow", "cyan", "blue", "magenta", "none",
    "red", "lightgrey", "lime", "turquoise", "violet", "saddlebrown", "darkorange", "sienna"};

std::string_view svgColorName(int plainColour)
{
    if (plainColour < 0 || plainColour >= static_cast<int>(plainColourNames.size())) {
        return {};
    }
    return plainColourNames[static_cast<std::size_t>(plainColour)];
}

std::string_view colourOf(const Style &style)
{
    const auto value = static_cast<int>(style.strokeColor);
    if (value < 0 || value >= static_cast<int>(palette.size())) {
        return {};
    }
    return svgColorName(palette[static_cast<std::size_t>(value)]);
}

// Fixed point with two decimals, independent of the locale; negative values that round to
// zero keep their sign. A value whose fixed text would not fit the buffer (beyond about
// 29 integer digits) is written in exponent form, which SVG numbers allow.
void writeNumber(std::string &out, double value)
{
    std::array<char, 32> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    if (result.ec != std::errc{}) {
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific, 2);
    }
    out.append(buffer.data(), result.ptr);
}

// Text as XML character data or as an attribute value. Characters that XML does not allow
// at all (control characters other than tab, line feed and carriage return, and U+FFFE,
// U+FFFF) become U+FFFD: one of them would make the whole drawing unreadable.
void writeEscaped(std::string &out, std::string_view text, bool attribute)
{
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += replacement;
            continue;
        }
        if (byte == 0xEF && text.substr(i + 1, 1) == "\xBF" && i + 2 < text.size()
            && (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
            out += replacement;
            i += 2;
            continue;
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (attribute) {
                out += "&quot;";
                break;
            }
            out += c;
            break;
        default: out += c; break;
        }
    }
}

double mappedX(const SvgDrawContext &context, double x)
{
    return context.scale * x;
}

// Mirrored about the canvas's middle line, so that the scene stands upright.
double mappedY(const SvgDrawContext &context, double y)
{
    return (context.canvas.lower.y() + context.canvas.upper.y()) - context.scale * y;
}

void writePoint(const SvgDrawContext &context, Point2d p)
{
    writeNumber(context.out, mappedX(context, p.x()));
    context.out += ',';
    writeNumber(context.out, mappedY(context, p.y()));
}

void writeMoveTo(const SvgDrawContext &context, Point2d p)
{
    context.out += "M ";
    writePoint(context, p);
    context.out += ' ';
}

// One arc command to the segment's end.
void writeArcCommand(const SvgDrawContext &context, const Segment &s)
{
    std::string &out = context.out;
    out += "A ";
    writeNumber(out, context.scale * s.radius);
    out += ' ';
    writeNumber(out, context.scale * s.radius);
    out += " 0 ";
    out += std::abs(sweepAngle(s)) <= 3.141592653589793 ? '0' : '1';
    out += ' ';
    // The mirroring turns the direction.
    out += s.type == Segment::Type::arcCcw ? '0' : '1';
    out += ' ';
    writePoint(context, s.to);
    out += ' ';
}

void writeArcTo(const SvgDrawContext &context, const Segment &s)
{
    const double dx = s.to.x() - s.from.x();
    const double dy = s.to.y() - s.from.y();
    // One arc command cannot draw a full circle: it is drawn as two halves. The halves are
    // split no further, also when a circle is so small that they count as full circles.
    if (isArc(s) && dx * dx + dy * dy < fullCircleSquared) {
        const Point2d opposite{2 * s.center.x() - s.from.x(), 2 * s.center.y() - s.from.y()};
        writeArcCommand(context, Segment(s.from, opposite, s.center, s.type));
        writeArcCommand(context, Segment(opposite, s.to, s.center, s.type));
        return;
    }
    writeArcCommand(context, s);
}

void writeDrawTo(const SvgDrawContext &context, const Segment &s)
{
    if (s.type == Segment::Type::line) {
        context.out += "L ";
        writePoint(context, s.to);
        context.out += ' ';
        return;
    }
    writeArcTo(context, s);
}

// The move to the first start and one draw command per segment.
void writeOutline(const SvgDrawContext &context, std::span<const Segment> path)
{
    writeMoveTo(context, path.front().from);
    for (const Segment &s : path) {
        writeDrawTo(context, s);
    }
}

void writeStroke(std::string &out, const Style &style)
{
    out += "stroke=\"";
    out += colourOf(style);
    out += "\" stroke-width=\"";
    writeNumber(out, style.strokeWidth);
    out += '"';
    if (style.strokeStyle == scene::StrokeStyle::dashed) {
        out += " stroke-dasharray=\"10,3\"";
    }
}

// Components outside 0..1 are clamped, a component that is not a number counts as 0.
double clampedComponent(double value)
{
    return value > 0 ? std::min(value, 1.0) : 0.0;
}

void writeFill(std::string &out, const Vector<double, 4> &colour)
{
    const double r = clampedComponent(colour[0]);
    const double g = clampedComponent(colour[1]);
    const double b = clampedComponent(colour[2]);
    const double alpha = clampedComponent(colour[3]);
    if (alpha == 0) {
        out += "none";
        return;
    }
    if (alpha == 1) {
        constexpr std::string_view digits = "0123456789abcdef";
        out += '#';
        for (const double c : {r, g, b}) {
            const int byte = std::min(255, static_cast<int>(std::trunc(256 * c)));
            out += digits[static_cast<std::size_t>(byte / 16)];
            out += digits[static_cast<std::size_t>(byte % 16)];
        }
        return;
    }
    out += "rgba(";
    writeNumber(out, 100 * r);
    out += "%,";
    writeNumber(out, 100 * g);
    out += "%,";
    writeNumber(out, 100 * b);
    out += "%,";
    writeNumber(out, alpha);
    out += ')';
}

void writeSvgText(const Text &text, const Style &style, const SvgDrawContext &context)
{
    std::string &out = context.out;
    const double x = mappedX(context, text.position.x());
    const double y = mappedY(context, text.position.y());
    const std::string_view colour = colourOf(style);
    out += "<text x=\"";
    writeNumber(out, x);
    out += "\" y=\"";
    // The position is the top-left corner of the text.
    writeNumber(out, y + style.fontSize);
    out += '"';
    const double angle = std::floor(std::atan2(text.xAxis.y(), text.xAxis.x()) * degreesPerRadian);
    if (std::abs(angle) > 0.0001) {
        // Turned the other way round: the drawing is mirrored.
        out += " transform=\"rotate(";
        writeNumber(out, -angle);
        out += ',';
        writeNumber(out, x);
        out += ',';
        writeNumber(out, y);
        out += ")\"";
    }
    out += " stroke=\"";
    out += colour;
    out += "\" stroke-width=\"";
    writeNumber(out, style.strokeWidth);
    out += "\" fill=\"";
    out += colour;
    out += "\" font-size=\"";
    writeNumber(out, style.fontSize);
    out += "px\" font-family=\"";
    writeEscaped(out, style.fontFamily, true);
    out += "\">";
    writeEscaped(out, text.text, false);
    out += "</text>\n";
}

void writeSvgPoint(Point2d point, const Style &style, const SvgDrawContext &context)
{
    std::string &out = context.out;
    out += "<circle cx=\"";
    writeNumber(out, mappedX(context, point.x()));
    out += "\" cy=\"";
    writeNumber(out, mappedY(context, point.y()));
    out += "\" r=\"";
    writeNumber(out, 2 * style.strokeWidth);
    out += "\" stroke-width=\"0\" fill=\"";
    out += colourOf(style);
    out += "\" />\n";
}

void writeOpenPath(std::span<const Segment> path, const Style &style, const SvgDrawContext &context)
{
    if (path.empty()) {
        return;
    }
    std::string &out = context.out;
    out += "<path d=\"";
    writeOutline(context, path);
    out += "\" ";
    writeStroke(out, style);
    out += " fill=\"none\" />\n";
}

void writeSvgSegment(const Segment &segment, const Style &style, const SvgDrawContext &context)
{
    writeOpenPath(std::span<const Segment>(&segment, 1), style, context);
}

void writeSvgPath(const Path &path, const Style &style, const SvgDrawContext &context)
{
    writeOpenPath(path, style, context);
}

void writeClosedEnd(std::string &out, const Style &style)
{
    out += "\" ";
    writeStroke(out, style);
    out += " fill=\"";
    writeFill(out, style.fillColor);
    out += "\" fill-rule=\"evenodd\" />\n";
}

void writeSvgPolygon(const Polygon &polygon, const Style &style, const SvgDrawContext &context)
{
    if (polygon.path.empty()) {
        return;
    }
    std::string &out = context.out;
    out += "<path d=\"";
    writeOutline(context, polygon.path);
    out += " Z";
    writeClosedEnd(out, style);
}

// The outer contour and every hole as closed subpaths; contours without segments give
// no subpath, a region without any segment no element.
void writeSvgInnerOuterPolygon(const InnerOuterPolygon &region, const Style &style, const SvgDrawContext &context)
{
    const bool anySegment = !region.outerPolygon.path.empty()
        || std::any_of(region.innerPolygons.begin(), region.innerPolygons.end(),
                       [](const Polygon &hole) { return !hole.path.empty(); });
    if (!anySegment) {
        return;
    }
    std::string &out = context.out;
    out += "<path d=\"";
    auto subpath = [&](const Polygon &contour) {
        if (!contour.path.empty()) {
            writeOutline(context, contour.path);
            out += " Z ";
        }
    };
    subpath(region.outerPolygon);
    for (const Polygon &hole : region.innerPolygons) {
        subpath(hole);
    }
    writeClosedEnd(out, style);
}

void writeElement(const Text &v, const Style &s, const SvgDrawContext &c) { writeSvgText(v, s, c); }
void writeElement(Point2d v, const Style &s, const SvgDrawContext &c) { writeSvgPoint(v, s, c); }
void writeElement(const Segment &v, const Style &s, const SvgDrawContext &c) { writeSvgSegment(v, s, c); }
void writeElement(const Path &v, const Style &s, const SvgDrawContext &c) { writeSvgPath(v, s, c); }
void writeElement(const Polygon &v, const Style &s, const SvgDrawContext &c) { writeSvgPolygon(v, s, c); }
void writeElement(const InnerOuterPolygon &v, const Style &s, const SvgDrawContext &c)
{
    writeSvgInnerOuterPolygon(v, s, c);
}
// A group's elements at the group's place in the order, each with the group's style.
void writeElement(const Group &group, const Style &style, const SvgDrawContext &context)
{
    for (const Group::Element &element : group.elements) {
        std::visit([&](const auto &value) { writeElement(value, style, context); }, element);
    }
}

void writeSvgObjects(const Scene &scene, const SvgDrawContext &context)
{
    scene.visit([&](const auto &object) { writeElement(object.value, object.style, context); });
}

void writeSvgHeader(const Box2d &canvas, std::string &out)
{
    const double width = canvas.upper.x() - canvas.lower.x();
    const double height = canvas.upper.y() - canvas.lower.y();
    out += R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width=")";
    writeNumber(out, width);
    out += "\" height=\"";
    writeNumber(out, height);
    out += "\" viewBox=\"";
    writeNumber(out, canvas.lower.x());
    out += ' ';
    writeNumber(out, canvas.lower.y());
    out += ' ';
    writeNumber(out, width);
    out += ' ';
    writeNumber(out, height);
    out += "\">\n";
}

constexpr std::string_view closingTag = "</svg>\n";

// The largest stroke width of the top-level objects; a group counts its own style once.
double maxStrokeWidth(const Scene &scene)
{
    double m = -std::numeric_limits<double>::infinity();
    auto take = [&](const auto &objects) {
        for (const auto &o : objects) {
            m = std::max(m, o.style.strokeWidth);
        }
    };
    take(scene.texts);
    take(scene.points);
    take(scene.segments);
    take(scene.paths);
    take(scene.polygons);
    take(scene.innerOuterPolygons);
    take(scene.groups);
    return m;
}

} // namespace

bool SvgRenderer::renderSvg()
{
    svg.clear();
    const Box2d drawn = viewPort && !viewPort->isEmpty() ? *viewPort : scene.boundingBox();
    // Nothing to draw, also a scene whose objects are all empty groups: the bare element.
    if (scene.isEmpty() || drawn.isEmpty()) {
        if (canvas.isEmpty()) {
            canvas = Box2d{{0.0, 0.0}, {1.0, 1.0}};
        }
        writeSvgHeader(canvas, svg);
        svg += closingTag;
        return false;
    }
    const double margin = maxStrokeWidth(scene);
    if (canvas.isEmpty()) {
        canvas = drawn;
    }
    const double canvasWidth = canvas.upper.x() - canvas.lower.x();
    const double canvasHeight = canvas.upper.y() - canvas.lower.y();
    double scale = 1;
    if (fit) {
        if (2 * margin > canvasWidth || 2 * margin > canvasHeight) {
            return false;
        }
        constexpr double unbounded = std::numeric_limits<double>::infinity();
        const double drawnWidth = drawn.upper.x() - drawn.lower.x();
        const double drawnHeight = drawn.upper.y() - drawn.lower.y();
        const double sx = drawnWidth == 0 ? unbounded : (canvasWidth - 2 * margin) / drawnWidth;
        const double sy = drawnHeight == 0 ? unbounded : (canvasHeight - 2 * margin) / drawnHeight;
        scale = std::min(sx, sy);
        // A drawn box of one point gives no scale of its own.
        if (scale == unbounded) {
            scale = 1;
        }
    }
    if (center) {
        const double dx = ((canvas.lower.x() + canvas.upper.x()) / scale - (drawn.lower.x() + drawn.upper.x())) * 0.5;
        const double dy = ((canvas.lower.y() + canvas.upper.y()) / scale - (drawn.lower.y() + drawn.upper.y())) * 0.5;
        scene = translated(scene, dx, dy);
    }
    std::string out;
    out.reserve(256 + 96 * scene.size());
    writeSvgHeader(canvas, out);
    writeSvgObjects(scene, SvgDrawContext{canvas, scale, out});
    out += closingTag;
    svg = std::move(out);
    return true;
}

} // namespace vngeo::d2
