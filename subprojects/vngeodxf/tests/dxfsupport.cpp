/*
 * Builds DXF text bottom-up for tests and flattens imported drawings for comparison. Entity, block
 * and table helpers turn their arguments into group pairs, which one function writes as code and
 * value lines. The resulting strings are joined as section bodies, and the sections make up a
 * whole drawing. No state is kept between calls.
 */
#include "dxfsupport.hpp"

#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>

namespace dxftest {

std::string lines(std::initializer_list<std::string> text)
{
    std::string out;
    for (const std::string &l : text) {
        out += l;
        out += '\n';
    }
    return out;
}

// The code is written without padding, so {8, "0"} becomes "8\n0\n"; values are not escaped, so a
// line feed inside one would shift every later pair.
std::string groups(const Groups &g)
{
    std::string out;
    for (const auto &[code, value] : g) {
        out += std::to_string(code) + "\n" + value + "\n";
    }
    return out;
}

// The body is pasted in as is, so it must be empty or consist of complete groups ending in a line
// feed.
std::string section(const std::string &name, const std::string &body)
{
    return groups({{0, "SECTION"}, {2, name}}) + body + groups({{0, "ENDSEC"}});
}

std::string drawing(const Drawing &d)
{
    std::string out;
    if (!d.header.empty()) {
        out += section("HEADER", d.header);
    }
    if (!d.tables.empty()) {
        out += section("TABLES", d.tables);
    }
    if (!d.blocks.empty()) {
        out += section("BLOCKS", d.blocks);
    }
    // Written even when its body is empty, unlike the other sections.
    out += section("ENTITIES", d.entities);
    if (!d.objects.empty()) {
        out += section("OBJECTS", d.objects);
    }
    return out + groups({{0, "EOF"}});
}

std::string number(double value)
{
    std::ostringstream out;
    // The classic locale keeps the decimal point a point whatever the global locale is.
    out.imbue(std::locale::classic());
    // 17 significant digits bring any finite double back exactly; 0.1 is written as
    // 0.10000000000000001.
    out << std::setprecision(17) << value;
    return out.str();
}

std::string line(double x1, double y1, double x2, double y2, const std::string &layer)
{
    return groups({{0, "LINE"},
                   {8, layer},
                   {10, number(x1)},
                   {20, number(y1)},
                   {11, number(x2)},
                   {21, number(y2)}});
}

std::string block(const std::string &name, double baseX, double baseY, const std::string &entities)
{
    return groups({{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, number(baseX)}, {20, number(baseY)}})
        + entities + groups({{0, "ENDBLK"}});
}

std::string insert(const std::string &name, double x, double y, const Groups &extra)
{
    Groups g{{0, "INSERT"}, {8, "0"}, {2, name}, {10, number(x)}, {20, number(y)}};
    // Extra groups follow the insertion point in the order given.
    g.insert(g.end(), extra.begin(), extra.end());
    return groups(g);
}

std::string layerTable(const std::vector<std::pair<std::string, int>> &layers)
{
    std::string out = groups({{0, "TABLE"}, {2, "LAYER"}, {70, std::to_string(layers.size())}});
    for (const auto &[name, colour] : layers) {
        out += groups({{0, "LAYER"}, {2, name}, {70, "0"}, {62, std::to_string(colour)}, {6, "CONTINUOUS"}});
    }
    return out + groups({{0, "ENDTAB"}});
}

std::vector<vngeo::d2::Segment> allSegments(const vngeo::d2::Layered &layered)
{
    std::vector<vngeo::d2::Segment> out;
    for (const auto &[layer, path] : layered.layeredPaths) {
        out.insert(out.end(), path.begin(), path.end());
    }
    return out;
}

std::string readFile(const std::string &path)
{
    // Binary mode keeps carriage returns; a file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace dxftest
