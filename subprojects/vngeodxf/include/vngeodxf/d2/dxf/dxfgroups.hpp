#pragma once

// DXF groups, the unit of every DXF text: an integer group code and one value, and the
// parsed form of a whole file. Shared by the reader, the drawing interpreter and the
// writer.

#include "vnstd/vnenum.hpp"
#include "vnstd/vnstdvector.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vngeo::d2::dxf {

// The value of one group. The alternative index is the value kind: 0 integer, 1 real,
// 2 text (the bytes of the value line, without its line end). The kind follows from the
// group code alone (see groupValueKind).
using GroupValue = std::variant<std::int32_t, double, std::string>;

// A group code and its value. Two records are equal when code, kind and value are.
using GroupRecord = std::pair<std::int32_t, GroupValue>;

// Groups in the order of the text.
using GroupList = vnstd::vector<GroupRecord>;

// A HEADER variable: its name (the text of the group 9 that introduces it, "$ACADVER")
// and the groups of its value.
using HeaderVariable = std::pair<std::string, GroupList>;

// The symbol tables, by which tables are keyed; the value order is the order in which
// the writer writes them.
enum class TableName : std::int32_t {
    LTYPE,
    LAYER,
    APPID,
    STYLE,
    VIEW,
    UCS,
    VPORT,
    DWGMGR,
    BLOCK_RECORD,
};

constexpr std::array<std::string_view, 9> vnenumNames(TableName)
{
    return {"LTYPE", "LAYER", "APPID", "STYLE", "VIEW", "UCS", "VPORT", "DWGMGR", "BLOCK_RECORD"};
}

// The kind (GroupValue alternative index) that a group code's value has.
enum class ValueKind : std::int32_t { integer = 0, real = 1, text = 2 };

[[nodiscard]] constexpr ValueKind groupValueKind(std::int32_t code)
{
    struct Range
    {
        std::int32_t first;
        std::int32_t last;
        ValueKind kind;
    };
    constexpr std::array<Range, 14> ranges{{{10, 59, ValueKind::real},
                                            {60, 79, ValueKind::integer},
                                            {90, 99, ValueKind::integer},
                                            {110, 149, ValueKind::real},
                                            {160, 179, ValueKind::integer},
                                            {210, 239, ValueKind::real},
                                            {270, 299, ValueKind::integer},
                                            {370, 389, ValueKind::integer},
                                            {400, 409, ValueKind::integer},
                                            {420, 429, ValueKind::integer},
                                            {440, 459, ValueKind::integer},
                                            {460, 469, ValueKind::real},
                                            {1010, 1059, ValueKind::real},
                                            {1060, 1071, ValueKind::integer}}};
    for (const Range &r : ranges) {
        if (code >= r.first && code <= r.last) {
            return r.kind;
        }
    }
    return ValueKind::text;
}

// A block definition of the BLOCKS section.
struct Block
{
    // Groups 10 and 20 of the block header; 0 where missing or not a real.
    std::pair<double, double> basePoint{0.0, 0.0};
    // The block's entities, each starting with its group 0.
    vnstd::vector<GroupList> entities;
};

// A DXF file cut into its sections. A plain value, owned by whoever received it.
struct ParsedDxf
{
    // HEADER variables in text order; a name may occur more than once (the first counts).
    vnstd::vector<HeaderVariable> header;
    // One entry list per symbol table; an entry is the groups after its opening group 0.
    std::map<TableName, vnstd::vector<GroupList>> tables;
    // ENTITIES, one list per entity starting with its group 0; a POLYLINE holds its
    // VERTEX and SEQEND groups.
    vnstd::vector<GroupList> entities;
    // BLOCKS by name, in byte order of the names.
    std::map<std::string, Block> blocks;
    // OBJECTS, one list per object starting with its group 0.
    vnstd::vector<GroupList> objects;
};

} // namespace vngeo::d2::dxf
