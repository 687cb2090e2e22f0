// Large drawings read as users read them: a module run by the program reads the file's
// bytes and calls zorv.geo.util.createLayered and layers. Each row gives the time inside
// the module (the program's start is not counted) and the peak resident memory of the
// whole process, measured as /usr/bin/time -v does (the ru_maxrss of the command, forked by
// a small launcher).
//
// DXF: one LWPOLYLINE of n vertices, one POLYLINE of n VERTEX records, n circles and n
// separate short lines at random on a sheet (a growth series: time and peak per line; the
// lines once more with the module walking every path with for...of, as scripts that look
// at each path do), n polylines of 20 vertices walked the same way, n layers of a few paths
// each walked and then read layer by layer (layers, layerPaths), written as ezdxf
// writes them (R2010, handles, owners, subclass markers, $INSUNITS 6),
// beside ezdxf.readfile of the same file: its time, and the peak of its Python process.
// GEO: one contour of n lines through n points, beside the DXF file of the same n lines
// read by the program the same way: per element the GEO reader should cost what the DXF
// reader costs. STEP: one face on a B-spline surface of n control points imported by the
// module (zorv.graphManipulator.add: reading, finalizing, work steps), beside Open
// CASCADE reading and meshing the same file (stepmeshpeer).

#include "measuredrow.hpp"

#include "vngeodxf/d2/dxf/dxfimport.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Groups with LF line ends and reals in their shortest form, as ezdxf writes them.
class Groups
{
public:
    void text(int code, const std::string &value) { out << (code < 10 ? "  " : code < 100 ? " " : "") << code << '\n' << value << '\n'; }
    void real(int code, double value)
    {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        std::string digits(buffer, end);
        if (digits.find_first_of(".en") == std::string::npos) {
            digits += ".0";
        }
        text(code, digits);
    }
    void integer(int code, long long value) { text(code, std::to_string(value)); }
    // A new handle (group 5) and the owner, the model space's block record.
    void entity(const char *kind, const char *subclass, const std::string &layer = "0")
    {
        text(0, kind);
        handle();
        text(330, "17");
        text(100, "AcDbEntity");
        text(8, layer);
        text(100, subclass);
    }
    void handle()
    {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%llX", ++handles);
        text(5, buffer);
    }
    [[nodiscard]] std::string str() const { return out.str(); }

private:
    std::ostringstream out;
    unsigned long long handles = 0x2E;
};

enum class Kind { lwpolyline, polyline, circles, lines, surface, separateLines, layout, polylines, layers };

// The wavy line of the polylines: x in steps of 0.1, y = 3 sin(0.7 k).
double waveY(std::size_t k)
{
    return 3 * std::sin(0.7 * static_cast<double>(k));
}

// The points of the closed contour of the line drawings: a wavy disc of n vertices.
std::pair<double, double> discPoint(std::size_t k, std::size_t n)
{
    const double a = 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    const double r = 900 + 60 * std::sin(7 * a);
    return {r * std::cos(a), r * std::sin(a)};
}

// The flat patterns of the sample files (their lines, arcs and circles as the program reads
// them, one segment an entity), each with the width of its box: the parts of a layout.
struct Flat
{
    std::vector<vngeo::d2::Segment> segments;
    double width = 0;
};

const std::vector<Flat> &sampleFlats()
{
    static const std::vector<Flat> flats = [] {
        std::vector<Flat> all;
        for (const char *name : {"openamr_MMP.00.00.00.001_Front_panel_flat.DXF",
                                 "openamr_MMP.01.00.00.001_Cover_flat.DXF",
                                 "openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"}) {
            std::ifstream in(std::string(VNGEO_SAMPLE_DATA_DIR) + "/dxf/" + name, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            const auto read = vngeo::d2::layeredFromDxf(text.str());
            Flat &flat = all.emplace_back();
            double lo = 1e300, hi = -1e300;
            for (const auto &[layer, path] : read.layered.layeredPaths) {
                for (const vngeo::d2::Segment &s : path) {
                    flat.segments.push_back(s);
                    const auto box = vngeo::d2::boundingBox(s);
                    lo = std::min(lo, box.lower.x());
                    hi = std::max(hi, box.upper.x());
                }
            }
            flat.width = hi - lo;
        }
        return all;
    }();
    return flats;
}

// A layout of n entities: copies of the sample flat patterns, one after another in rows
// of a strip 12 m long, each turned by an angle of its own (so that every coordinate has
// all its digits), as ezdxf writes LINE, ARC and CIRCLE entities.
void layoutEntities(Groups &g, std::size_t n)
{
    const std::vector<Flat> &flats = sampleFlats();
    constexpr double stripLength = 12000;
    constexpr double rowPitch = 700;
    constexpr double gap = 20;
    double x = 0;
    double y = 0;
    std::size_t written = 0;
    for (std::size_t copy = 0; written < n; ++copy) {
        const Flat &flat = flats[copy % flats.size()];
        if (flat.segments.empty()) {
            break;
        }
        if (x + flat.width > stripLength) {
            x = 0;
            y += rowPitch;
        }
        const double turn = 0.37 * static_cast<double>(copy);
        const double c = std::cos(turn);
        const double s = std::sin(turn);
        const auto placed = [&](vngeo::Point2d p) {
            return std::pair{x + c * p.x() - s * p.y(), y + s * p.x() + c * p.y()};
        };
        for (const vngeo::d2::Segment &segment : flat.segments) {
            if (written++ == n) {
                break;
            }
            if (!vngeo::d2::isArc(segment)) {
                const auto [x1, y1] = placed(segment.from);
                const auto [x2, y2] = placed(segment.to);
                g.entity("LINE", "AcDbLine");
                g.real(10, x1), g.real(20, y1), g.real(30, 0), g.real(11, x2), g.real(21, y2), g.real(31, 0);
                continue;
            }
            const auto [cx, cy] = placed(segment.center);
            if (segment.from == segment.to) {
                g.entity("CIRCLE", "AcDbCircle");
                g.real(10, cx), g.real(20, cy), g.real(30, 0), g.real(40, segment.radius);
                continue;
            }
            // Counter-clockwise from the start angle to the end angle.
            const bool ccw = segment.type == vngeo::d2::SegmentType::arcCcw;
            const vngeo::Point2d start = ccw ? segment.from : segment.to;
            const vngeo::Point2d end = ccw ? segment.to : segment.from;
            const auto degrees = [&](vngeo::Point2d p) {
                return (std::atan2(p.y() - segment.center.y(), p.x() - segment.center.x()) + turn) * 180 /
                       std::numbers::pi;
            };
            g.entity("ARC", "AcDbCircle");
            g.real(10, cx), g.real(20, cy), g.real(30, 0), g.real(40, segment.radius);
            g.text(100, "AcDbArc");
            g.real(50, degrees(start)), g.real(51, degrees(end));
        }
        x += flat.width + gap;
    }
}

std::string dxfDrawing(Kind kind, std::size_t n)
{
    Groups g;
    g.text(0, "SECTION"), g.text(2, "HEADER");
    g.text(9, "$ACADVER"), g.text(1, "AC1024");
    g.text(9, "$DWGCODEPAGE"), g.text(3, "ANSI_1252");
    // Metres, where the reading scales every path to millimetres; the layout's parts in
    // millimetres as they were drawn.
    g.text(9, "$INSUNITS"), g.integer(70, kind == Kind::layout ? 4 : 6);
    g.text(9, "$HANDSEED"), g.text(5, "FFFFFFF");
    g.text(0, "ENDSEC");
    g.text(0, "SECTION"), g.text(2, "TABLES");
    g.text(0, "TABLE"), g.text(2, "LAYER"), g.text(5, "2"), g.text(330, "0"), g.text(100, "AcDbSymbolTable"),
        g.integer(70, 1);
    g.text(0, "LAYER"), g.text(5, "10"), g.text(330, "2"), g.text(100, "AcDbSymbolTableRecord"),
        g.text(100, "AcDbLayerTableRecord"), g.text(2, "0"), g.integer(70, 0), g.integer(62, 7),
        g.text(6, "Continuous");
    for (std::size_t k = 0; kind == Kind::layers && k < n; ++k) {
        g.text(0, "LAYER"), g.handle(), g.text(330, "2"), g.text(100, "AcDbSymbolTableRecord"),
            g.text(100, "AcDbLayerTableRecord"), g.text(2, "L" + std::to_string(k)), g.integer(70, 0),
            g.integer(62, static_cast<long long>(1 + k % 255)), g.text(6, "Continuous");
    }
    g.text(0, "ENDTAB");
    g.text(0, "TABLE"), g.text(2, "BLOCK_RECORD"), g.text(5, "1"), g.text(330, "0"),
        g.text(100, "AcDbSymbolTable"), g.integer(70, 1);
    g.text(0, "BLOCK_RECORD"), g.text(5, "17"), g.text(330, "1"), g.text(100, "AcDbSymbolTableRecord"),
        g.text(100, "AcDbBlockTableRecord"), g.text(2, "*Model_Space");
    g.text(0, "ENDTAB");
    g.text(0, "ENDSEC");
    g.text(0, "SECTION"), g.text(2, "BLOCKS");
    g.text(0, "BLOCK"), g.text(5, "18"), g.text(330, "17"), g.text(100, "AcDbEntity"), g.text(8, "0"),
        g.text(100, "AcDbBlockBegin"), g.text(2, "*Model_Space"), g.integer(70, 0), g.real(10, 0), g.real(20, 0),
        g.real(30, 0), g.text(3, "*Model_Space"), g.text(1, "");
    g.text(0, "ENDBLK"), g.text(5, "19"), g.text(330, "17"), g.text(100, "AcDbEntity"), g.text(8, "0"),
        g.text(100, "AcDbBlockEnd");
    g.text(0, "ENDSEC");
    g.text(0, "SECTION"), g.text(2, "ENTITIES");
    switch (kind) {
    case Kind::lwpolyline:
        // Steps of 0.01 m, so that 3,000,000 vertices stay within the 10^8 mm that the
        // reader accepts.
        g.entity("LWPOLYLINE", "AcDbPolyline");
        g.integer(90, static_cast<long long>(n)), g.integer(70, 0);
        for (std::size_t k = 0; k < n; ++k) {
            g.real(10, 0.01 * static_cast<double>(k)), g.real(20, waveY(k));
        }
        break;
    case Kind::polyline:
        g.entity("POLYLINE", "AcDb2dPolyline");
        g.integer(66, 1), g.real(10, 0), g.real(20, 0), g.real(30, 0), g.integer(70, 0);
        for (std::size_t k = 0; k < n; ++k) {
            g.entity("VERTEX", "AcDbVertex");
            g.text(100, "AcDb2dVertex");
            g.real(10, 0.1 * static_cast<double>(k)), g.real(20, waveY(k)), g.real(30, 0), g.integer(70, 0);
        }
        g.entity("SEQEND", "AcDbEntity");
        break;
    case Kind::circles: {
        const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
        for (std::size_t k = 0; k < n; ++k) {
            g.entity("CIRCLE", "AcDbCircle");
            g.real(10, 3.0 * static_cast<double>(k % side)), g.real(20, 3.0 * static_cast<double>(k / side)),
                g.real(30, 0), g.real(40, 1);
        }
        break;
    }
    case Kind::lines:
        for (std::size_t k = 0; k < n; ++k) {
            const auto [x1, y1] = discPoint(k, n);
            const auto [x2, y2] = discPoint((k + 1) % n, n);
            g.entity("LINE", "AcDbLine");
            g.real(10, x1), g.real(20, y1), g.real(30, 0), g.real(11, x2), g.real(21, y2), g.real(31, 0);
        }
        break;
    case Kind::separateLines: {
        // A cutting sheet of 3000 x 1500 strewn with short lines: random starts, ends
        // within 5 of them, no two meeting. Seeded: the same file at every run.
        std::mt19937_64 random(n);
        std::uniform_real_distribution<double> sheetX(0, 3000), sheetY(0, 1500), offset(-5, 5);
        for (std::size_t k = 0; k < n; ++k) {
            const double x = sheetX(random), y = sheetY(random);
            const double dx = offset(random), dy = offset(random);
            g.entity("LINE", "AcDbLine");
            g.real(10, x), g.real(20, y), g.real(30, 0), g.real(11, x + dx), g.real(21, y + dy), g.real(31, 0);
        }
        break;
    }
    case Kind::layout:
        layoutEntities(g, n);
        break;
    case Kind::polylines:
        // Open LWPOLYLINEs of 20 vertices in rows of 300, each a wavy line of its own.
        for (std::size_t p = 0; p < n; ++p) {
            const double x0 = 40.0 * static_cast<double>(p % 300), y0 = 40.0 * static_cast<double>(p / 300);
            g.entity("LWPOLYLINE", "AcDbPolyline");
            g.integer(90, 20), g.integer(70, 0);
            for (std::size_t k = 0; k < 20; ++k) {
                g.real(10, x0 + 1.5 * static_cast<double>(k)), g.real(20, y0 + waveY(k + p));
            }
        }
        break;
    case Kind::layers:
        // Layer k: a line, an arc and a closed square (and every other layer a second
        // line), apart from every other layer's, on a grid of 40 x 40 cells.
        for (std::size_t k = 0; k < n; ++k) {
            const std::string layer = "L" + std::to_string(k);
            const double x = 40.0 * static_cast<double>(k % 100), y = 40.0 * static_cast<double>(k / 100);
            for (std::size_t line = 0; line < 1 + k % 2; ++line) {
                const double ly = y + 4.0 * static_cast<double>(line);
                g.entity("LINE", "AcDbLine", layer);
                g.real(10, x), g.real(20, ly), g.real(30, 0), g.real(11, x + 10), g.real(21, ly + 2), g.real(31, 0);
            }
            g.entity("ARC", "AcDbCircle", layer);
            g.real(10, x + 20), g.real(20, y + 20), g.real(30, 0), g.real(40, 7);
            g.text(100, "AcDbArc");
            g.real(50, 10), g.real(51, 250);
            g.entity("LWPOLYLINE", "AcDbPolyline", layer);
            g.integer(90, 4), g.integer(70, 1);
            for (const auto &[dx, dy] : {std::pair{0.0, 0.0}, {5.0, 0.0}, {5.0, 5.0}, {0.0, 5.0}}) {
                g.real(10, x + 30 + dx), g.real(20, y + 30 + dy);
            }
        }
        break;
    case Kind::surface: // a STEP model, not drawn here
        break;
    }
    g.text(0, "ENDSEC");
    g.text(0, "SECTION"), g.text(2, "OBJECTS");
    g.text(0, "DICTIONARY"), g.text(5, "C"), g.text(330, "0"), g.text(100, "AcDbDictionary"), g.integer(281, 1);
    g.text(0, "ENDSEC");
    g.text(0, "EOF");
    return g.str();
}

// One part with a contour of n lines through n points, in the layout of the sample files.
std::string geoDrawing(std::size_t n)
{
    std::ostringstream out;
    char line[96];
    out << "#~1\n1.03\n4\n28.01.2004\n-1000.000000000 -1000.000000000 0.000000000\n"
           "1000.000000000 1000.000000000 0.000000000\n0.000000000\n1\n0.001000000\n0\n1\n##~~\n"
           "#~11\nlines\n\n\n\n\n\n0.000000000\n\n\n\n1\n0\n0\n0\n1\n0\n0\n0\n0\n\n##~~\n#~END\n"
           "#~3\nlines\nLASER\n\n0.000000000 0.000000000 1.000000000\n"
           "1.000000000 0.000000000 0.000000000 0.000000000\n0.000000000 1.000000000 0.000000000 0.000000000\n"
           "0.000000000 0.000000000 1.000000000 0.000000000\n0.000000000 0.000000000 0.000000000 1.000000000\n"
           "-1000.000000000 -1000.000000000 0.000000000\n1000.000000000 1000.000000000 0.000000000\n"
           "0.000000000 0.000000000 0.000000000\n0.000000000\n1\n0\n0\n##~~\n#~31\n";
    for (std::size_t k = 0; k < n; ++k) {
        const auto [x, y] = discPoint(k, n);
        std::snprintf(line, sizeof line, "P\n%zu\n%.9f %.9f 0.000000000\n|~\n", k + 1, x, y);
        out << line;
    }
    out << "##~~\n#~33\n\n1 24 0\n0\n0.000000000 0.000000000 1.000000000\n"
           "-1000.000000000 -1000.000000000 0.000000000\n1000.000000000 1000.000000000 0.000000000\n"
           "0.000000000 0.000000000 0.000000000\n1.000000000\n0\n##~~\n#~331\n";
    for (std::size_t k = 0; k < n; ++k) {
        std::snprintf(line, sizeof line, "LIN\n1 0\n%zu %zu\n|~\n", k + 1, (k + 1) % n + 1);
        out << line;
    }
    out << "##~~\n#~KONT_END\n#~END\n#~EOF\n";
    return out.str();
}

// A STEP model of one part: a face on a B-spline surface of degree 1 through a grid of
// m x m points (z = 5 sin sin over a square of 100 mm, flat at its border), bounded by four
// lines, in a shell of its own.
std::string stepSurface(std::size_t m)
{
    std::ostringstream out;
    out << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('surface'),'2;1');\n"
           "FILE_NAME('surface.step','2026-12-28T00:00:00',(''),(''),'','','');\n"
           "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n"
           "#1=( GEOMETRIC_REPRESENTATION_CONTEXT(3) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#2)) "
           "GLOBAL_UNIT_ASSIGNED_CONTEXT((#3,#4,#5)) REPRESENTATION_CONTEXT('','3D') );\n"
           "#2=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#3,'distance_accuracy_value','');\n"
           "#3=( LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.) );\n"
           "#4=( NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.) );\n"
           "#5=( NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT() );\n";
    std::size_t id = 5;
    auto entity = [&](const std::string &text) {
        out << '#' << ++id << '=' << text << ";\n";
        return id;
    };
    auto ref = [](std::size_t n) { return "#" + std::to_string(n); };
    const double size = 100;
    const double last = static_cast<double>(m - 1);
    char buffer[128];
    const std::size_t firstPoint = id + 1;
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            const double z = 5 * std::sin(std::numbers::pi * static_cast<double>(i) / last) *
                             std::sin(std::numbers::pi * static_cast<double>(j) / last);
            std::snprintf(buffer, sizeof buffer, "CARTESIAN_POINT('',(%.6f,%.6f,%.6f))",
                          size * static_cast<double>(i) / last, size * static_cast<double>(j) / last, z);
            entity(buffer);
        }
    }
    auto point = [&](std::size_t i, std::size_t j) { return firstPoint + i * m + j; };
    std::string grid, knots, multiplicities;
    for (std::size_t i = 0; i < m; ++i) {
        grid += i == 0 ? "(" : ",(";
        for (std::size_t j = 0; j < m; ++j) {
            grid += (j == 0 ? "" : ",") + ref(point(i, j));
        }
        grid += ")";
        knots += (i == 0 ? "" : ",") + std::to_string(i) + ".";
        multiplicities += i == 0 ? "2" : i + 1 == m ? ",2" : ",1";
    }
    const std::size_t surface =
        entity("B_SPLINE_SURFACE_WITH_KNOTS('',1,1,(" + grid + "),.UNSPECIFIED.,.F.,.F.,.F.,(" + multiplicities + "),(" +
               multiplicities + "),(" + knots + "),(" + knots + "),.UNSPECIFIED.)");
    const std::size_t corners[4] = {point(0, 0), point(m - 1, 0), point(m - 1, m - 1), point(0, m - 1)};
    const char *directions[4] = {"(1.,0.,0.)", "(0.,1.,0.)", "(-1.,0.,0.)", "(0.,-1.,0.)"};
    std::size_t vertices[4];
    for (int k = 0; k < 4; ++k) {
        vertices[k] = entity("VERTEX_POINT(''," + ref(corners[k]) + ")");
    }
    std::string edges;
    for (int k = 0; k < 4; ++k) {
        const std::size_t direction = entity(std::string("DIRECTION('',") + directions[k] + ")");
        const std::size_t vector = entity("VECTOR(''," + ref(direction) + ",100.)");
        const std::size_t line = entity("LINE(''," + ref(corners[k]) + "," + ref(vector) + ")");
        const std::size_t edge = entity("EDGE_CURVE(''," + ref(vertices[k]) + "," + ref(vertices[(k + 1) % 4]) + "," +
                                        ref(line) + ",.T.)");
        edges += (k == 0 ? "" : ",") + ref(entity("ORIENTED_EDGE('',*,*," + ref(edge) + ",.T.)"));
    }
    const std::size_t loop = entity("EDGE_LOOP('',(" + edges + "))");
    const std::size_t bound = entity("FACE_OUTER_BOUND(''," + ref(loop) + ",.T.)");
    const std::size_t face = entity("ADVANCED_FACE('',(" + ref(bound) + ")," + ref(surface) + ",.T.)");
    const std::size_t shell = entity("OPEN_SHELL('',(" + ref(face) + "))");
    const std::size_t model = entity("SHELL_BASED_SURFACE_MODEL('',(" + ref(shell) + "))");
    const std::size_t origin = entity("CARTESIAN_POINT('',(0.,0.,0.))");
    const std::size_t zAxis = entity("DIRECTION('',(0.,0.,1.))");
    const std::size_t xAxis = entity("DIRECTION('',(1.,0.,0.))");
    const std::size_t placement = entity("AXIS2_PLACEMENT_3D(''," + ref(origin) + "," + ref(zAxis) + "," + ref(xAxis) + ")");
    const std::size_t representation =
        entity("MANIFOLD_SURFACE_SHAPE_REPRESENTATION('surface',(" + ref(placement) + "," + ref(model) + "),#1)");
    const std::size_t application = entity("APPLICATION_CONTEXT('automotive design')");
    entity("APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000," + ref(application) + ")");
    const std::size_t productContext = entity("PRODUCT_CONTEXT(''," + ref(application) + ",'mechanical')");
    const std::size_t product = entity("PRODUCT('surface','surface','',(" + ref(productContext) + "))");
    const std::size_t formation = entity("PRODUCT_DEFINITION_FORMATION('',''," + ref(product) + ")");
    const std::size_t definitionContext = entity("PRODUCT_DEFINITION_CONTEXT('part definition'," + ref(application) + ",'design')");
    const std::size_t definition =
        entity("PRODUCT_DEFINITION('design',''," + ref(formation) + "," + ref(definitionContext) + ")");
    const std::size_t shape = entity("PRODUCT_DEFINITION_SHAPE(''," + std::string("''") + "," + ref(definition) + ")");
    entity("SHAPE_DEFINITION_REPRESENTATION(" + ref(shape) + "," + ref(representation) + ")");
    out << "ENDSEC;\nEND-ISO-10303-21;\n";
    return out.str();
}

using benchrow::Measured;

// The folder of this run's files, removed at the end.
const std::string &folder()
{
    // Never destroyed: the removal at exit runs after the static objects are gone.
    static const std::string &dir = *new std::string([] {
        const std::string d = "/tmp/zorv-largebench-" + std::to_string(::getpid());
        std::system(("mkdir -p " + d + "/home/.config").c_str());
        std::ofstream(d + "/read.js") << "export function run() {\n"
                                         "    const [file] = zorv.sharedData.positionalArguments();\n"
                                         "    const g = zorv.geo.util;\n"
                                         "    const start = Date.now();\n"
                                         "    const layers = g.layers(g.createLayered(zorv.io.fs.readFile(file)));\n"
                                         "    return {seconds: (Date.now() - start) / 1000, layers: layers.length};\n"
                                         "}\n";
        // The same, and a for...of over every path, as a script that looks at each path does.
        const std::string walked = "export function run() {\n"
                                   "    const [file] = zorv.sharedData.positionalArguments();\n"
                                   "    const g = zorv.geo.util;\n"
                                   "    const start = Date.now();\n"
                                   "    const drawing = g.createLayered(zorv.io.fs.readFile(file));\n"
                                   "    let segments = 0;\n"
                                   "    for (const path of drawing.layeredPaths) {\n"
                                   "        segments += path.second.length;\n"
                                   "    }\n";
        std::ofstream(d + "/walk.js") << walked
                                      << "    return {seconds: (Date.now() - start) / 1000, segments: segments};\n"
                                         "}\n";
        // The same walk, then the drawing's layers and each layer's paths, one call per layer,
        // as a script that sorts a drawing by its layers does.
        std::ofstream(d + "/layers.js")
            << walked
            << "    let paths = 0;\n"
               "    for (const layer of g.layers(drawing)) {\n"
               "        paths += g.layerPaths(drawing, layer.descriptor).length;\n"
               "    }\n"
               "    return {seconds: (Date.now() - start) / 1000, segments: segments, paths: paths};\n"
               "}\n";
        std::ofstream(d + "/add.js") << "export function run() {\n"
                                        "    const [file] = zorv.sharedData.positionalArguments();\n"
                                        "    const start = Date.now();\n"
                                        "    const [added] = zorv.graphManipulator.add([{type: \"assembly\",\n"
                                        "        content: {data: zorv.io.fs.readFile(file), id: \"model\"}}]);\n"
                                        "    return {seconds: (Date.now() - start) / 1000, status: added.status};\n"
                                        "}\n";
        return d;
    }());
    static const bool removed = (std::atexit([] { std::system(("rm -rf " + folder()).c_str()); }), true);
    (void)removed;
    return dir;
}

// The file of the drawing, written once.
const std::string &fileOf(Kind kind, std::size_t n, bool geo)
{
    static std::map<std::tuple<Kind, std::size_t, bool>, std::string> files;
    auto [it, added] = files.try_emplace({kind, n, geo});
    if (added) {
        const bool step = kind == Kind::surface;
        it->second = folder() + "/" + std::to_string(static_cast<int>(kind)) + "-" + std::to_string(n) +
                     (step ? ".step" : geo ? ".geo" : ".dxf");
        std::ofstream(it->second, std::ios::binary)
            << (step ? stepSurface(static_cast<std::size_t>(std::lround(std::sqrt(static_cast<double>(n)))))
                : geo ? geoDrawing(n)
                      : dxfDrawing(kind, n));
    }
    return it->second;
}

// Runs the command with standard output to `output`; the command's peak resident memory
// (MB), or a negative number when it did not end well. The launcher forks the command: a
// child of this process would count this process's pages (the generated drawings) in its
// peak.
double runMeasured(const std::vector<std::string> &command, const std::string &output)
{
    const std::string report = folder() + "/peak";
    std::remove(report.c_str());
    const pid_t child = fork();
    if (child == 0) {
        const std::string home = folder() + "/home";
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        if (std::freopen(output.c_str(), "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) {
            _exit(127);
        }
        std::vector<std::string> launched{VNGEO_PEAKRSS, report};
        launched.insert(launched.end(), command.begin(), command.end());
        std::vector<char *> argv;
        for (const std::string &a : launched) {
            argv.push_back(const_cast<char *>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    long kibibytes = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !(std::ifstream(report) >> kibibytes)) {
        return -1;
    }
    return static_cast<double>(kibibytes) / 1024;
}

std::string contents(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The program's reading of the file through the module, once per file: the fastest of
// three runs (a single run of a few hundred milliseconds on a busy machine varies by half)
// and the highest peak.
const Measured &programOf(const std::string &file, const char *module = nullptr)
{
    static std::map<std::pair<std::string, std::string>, Measured> runs;
    const bool step = file.ends_with(".step");
    const std::string script = module != nullptr ? module : step ? "add.js" : "read.js";
    auto [it, added] = runs.try_emplace({file, script});
    if (added) {
        const std::string output = folder() + "/program.out";
        for (int round = 0; round < 3; ++round) {
            const double peak = runMeasured({VNGEO_ZORVCLI, "-c", "--script-dir", folder(), "-m", script,
                                             "--function", "run", file},
                                            output);
            const std::string out = contents(output);
            const auto at = out.find("\"seconds\":");
            if (peak <= 0 || at == std::string::npos || (step && out.find("\"success\"") == std::string::npos)) {
                it->second = {};
                break;
            }
            const double seconds = std::strtod(out.c_str() + at + 10, nullptr);
            Measured &m = it->second;
            m.seconds = round == 0 ? seconds : std::min(m.seconds, seconds);
            m.peakMegabytes = std::max(m.peakMegabytes, peak);
        }
    }
    return it->second;
}

// ezdxf.readfile of the file, one round; once per file.
const Measured &ezdxfOf(const std::string &file)
{
    static std::map<std::string, Measured> runs;
    auto [it, added] = runs.try_emplace(file);
    if (added) {
        const std::string answer = folder() + "/ezdxf.answer";
        std::remove(answer.c_str());
        if (runMeasured({ZORV_PYTHON, VNGEO_DXF_READ_SCRIPT, file, answer, "1"}, "/dev/null") > 0) {
            std::ifstream(answer) >> it->second.seconds >> it->second.peakMegabytes;
        }
    }
    return it->second;
}

// Open CASCADE reading and meshing the file in a process of its own: its whole run.
const Measured &openCascadeOf(const std::string &file)
{
    static std::map<std::string, Measured> runs;
    auto [it, added] = runs.try_emplace(file);
    if (added) {
        const auto start = std::chrono::steady_clock::now();
        const double peak = runMeasured({VNGEO_STEPMESHPEER, file}, "/dev/null");
        if (peak > 0) {
            it->second = {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), peak};
        }
    }
    return it->second;
}

// The row of a measured run with its peak memory.
bool report(benchmark::State &state, const Measured &measured, const char *missing)
{
    if (!benchrow::reportMeasured(state, measured, missing)) {
        return false;
    }
    state.counters["peakMB"] = measured.peakMegabytes;
    return true;
}

constexpr const char *noProgram = "the program gave no time for the module";
constexpr const char *noEzdxf = ZORV_PYTHON " with ezdxf could not read the file";

std::size_t sizeOf(const benchmark::State &state)
{
    return static_cast<std::size_t>(state.range(0));
}

// The label of a peer row: `tag` "compare" (time) or "compare-peak" (peak memory).
std::string label(const char *tag, const std::string &program, std::size_t n, const char *what, const char *input)
{
    return std::string(tag) + "|" + program + "/" + std::to_string(n) + "|" + what + "|" + input;
}

// One family of rows: the program's reading of a kind of input at three sizes, and beside
// it the peer's rows of time and of peak memory.
struct Family
{
    std::string name; // "DxfLarge/lwpolyline": the rows are name/program, name/<peer>, name/<peer>Peak
    Kind kind;
    bool geo;
    std::vector<long long> sizes;
    const char *peer;
    const Measured &(*measurePeer)(Kind kind, std::size_t n);
    const char *peerMissing;
    std::string what; // completed by ", time" or ", peak resident memory of the process"
    std::string sides; // "(program: ...; peer: ...)"
    const char *input;
    const char *module = nullptr; // the program's module, when not the reading alone
};

const Measured &ezdxfRun(Kind kind, std::size_t n)
{
    return ezdxfOf(fileOf(kind, n, false));
}

const Measured &dxfProgramRun(Kind kind, std::size_t n)
{
    return programOf(fileOf(kind, n, false));
}

const Measured &openCascadeRun(Kind kind, std::size_t n)
{
    return openCascadeOf(fileOf(kind, n, false));
}

void registerFamily(const Family &f)
{
    const std::string program = f.name + "/program";
    auto sizes = [&f](benchmark::internal::Benchmark *b) {
        for (const long long n : f.sizes) {
            b->Arg(n);
        }
        b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    };
    sizes(benchmark::RegisterBenchmark(program.c_str(), [f](benchmark::State &state) {
        report(state, programOf(fileOf(f.kind, sizeOf(state), f.geo), f.module), noProgram);
    }));
    for (const bool peak : {false, true}) {
        const std::string name = f.name + "/" + f.peer + (peak ? "Peak" : "");
        sizes(benchmark::RegisterBenchmark(name.c_str(), [f, program, peak](benchmark::State &state) {
            if (report(state, f.measurePeer(f.kind, sizeOf(state)), f.peerMissing)) {
                const std::string what =
                    f.what + (peak ? ", peak resident memory of the process " : ", time ") + f.sides;
                state.SetLabel(label(peak ? "compare-peak" : "compare", program, sizeOf(state), what.c_str(), f.input));
            }
        }));
    }
}

// Registered before the benchmark library's main runs them.
[[maybe_unused]] const bool registered = [] {
    // Sizes of large drawings: at a few megabytes the program's start (about 40 MB of
    // libraries) outweighs the drawing, and the peaks compare the two starts.
    const std::string dxf = "large DXF drawing read through a module";
    const std::string dxfSides = "(program: zorvcli, createLayered and layers; peer: ezdxf.readfile)";
    const char *layoutInput = "a layout of n entities: copies of the three sample flat patterns (tests/data/dxf), "
                              "each turned, in rows, as ezdxf writes LINE, ARC and CIRCLE entities";
    registerFamily({"DxfLarge/lwpolyline", Kind::lwpolyline, false, {300000, 1000000, 3000000}, "ezdxf", ezdxfRun, noEzdxf, dxf, dxfSides,
                    "one LWPOLYLINE of n vertices, as ezdxf writes it"});
    registerFamily({"DxfLarge/polyline", Kind::polyline, false, {100000, 300000, 1000000}, "ezdxf", ezdxfRun, noEzdxf, dxf, dxfSides,
                    "one POLYLINE of n VERTEX records, as ezdxf writes it"});
    registerFamily({"DxfLarge/circles", Kind::circles, false, {100000, 200000, 400000}, "ezdxf", ezdxfRun, noEzdxf, dxf,
                    dxfSides, "n CIRCLE entities, as ezdxf writes them"});
    registerFamily({"DxfLarge/separateLines", Kind::separateLines, false, {37750, 151000, 604000}, "ezdxf", ezdxfRun,
                    noEzdxf, dxf, dxfSides,
                    "n separate short LINE entities at random on 3000 x 1500, as ezdxf writes them"});
    registerFamily({"DxfLarge/separateLinesWalked", Kind::separateLines, false, {37750, 151000, 604000}, "ezdxf",
                    ezdxfRun, noEzdxf, dxf,
                    "(program: zorvcli, createLayered and a for...of over every path; peer: ezdxf.readfile)",
                    "n separate short LINE entities at random on 3000 x 1500, as ezdxf writes them", "walk.js"});
    // A shop's layout of some 900 to 4,400 parts: the sample flat patterns copied, read
    // alone and with every path walked.
    registerFamily({"DxfLarge/layout", Kind::layout, false, {51516, 103032, 257580}, "ezdxf", ezdxfRun, noEzdxf, dxf,
                    dxfSides, layoutInput});
    registerFamily({"DxfLarge/layoutWalked", Kind::layout, false, {51516, 103032, 257580}, "ezdxf", ezdxfRun,
                    noEzdxf, dxf, "(program: zorvcli, createLayered and a for...of over every path; peer: ezdxf.readfile)",
                    layoutInput, "walk.js"});
    // Many paths of several segments each: open polylines of 20 vertices, walked.
    registerFamily({"DxfLarge/polylinesWalked", Kind::polylines, false, {15000, 30000, 60000}, "ezdxf", ezdxfRun,
                    noEzdxf, dxf, "(program: zorvcli, createLayered and a for...of over every path; peer: ezdxf.readfile)",
                    "n LWPOLYLINE entities of 20 vertices each, as ezdxf writes them", "walk.js"});
    // Many layers of a few paths each, walked, then read layer by layer.
    registerFamily({"DxfLarge/layersWalked", Kind::layers, false, {250, 1000, 3000}, "ezdxf", ezdxfRun, noEzdxf, dxf,
                    "(program: zorvcli, createLayered, a for...of over every path, then layers and layerPaths of "
                    "every layer; peer: ezdxf.readfile)",
                    "n layers of three or four short entities each (LINE, ARC, a closed LWPOLYLINE), as ezdxf writes "
                    "them", "layers.js"});
    registerFamily({"GeoLarge/lines", Kind::lines, true, {50000, 150000, 500000}, "dxf", dxfProgramRun, noProgram,
                    "GEO drawing read through a module against the DXF drawing of the same lines",
                    "(program: zorvcli reading the GEO file; peer: zorvcli reading the DXF file)",
                    "one contour of n lines through n points; the same lines as n LINE entities in DXF"});
    registerFamily({"StepLarge/surface", Kind::surface, false, {250000, 500000, 1000000}, "openCascade",
                    openCascadeRun, "stepmeshpeer could not read the file", "large STEP model imported through a module",
                    "(program: zorvcli, zorv.graphManipulator.add; peer: stepmeshpeer, Open CASCADE reading and "
                    "meshing, its whole run)",
                    "one face on a B-spline surface of n control points"});
    return true;
}();

} // namespace
