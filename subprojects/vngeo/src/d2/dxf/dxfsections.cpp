// Cutting the flat group list of a DXF text into its sections: header variables, symbol
// tables, blocks, entities and objects. Markers are found by exact comparison of code
// and text; a missing end marker lets a table, block or section run on to the next one.
// The groups are moved into the parts they belong to: every search runs ahead of the
// groups already moved, and markers stay where they are.

#include "d2/dxf/dxfgroupaccess.hpp"
#include "d2/dxf/dxfreader.hpp"

#include <vnenum.hpp>

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace vngeo::d2::dxf {

namespace {

using Iterator = GroupList::iterator;

// The groups of [first, last), moved out of the list.
GroupList taken(Iterator first, Iterator last)
{
    return GroupList(std::make_move_iterator(first), std::make_move_iterator(last));
}

// The most entries that a table's own count may reserve in advance.
constexpr std::size_t maxTableReserve = 16384;

GroupRecord marker(const char *text)
{
    return GroupRecord{0, GroupValue{std::string(text)}};
}

Iterator findGroup(Iterator first, Iterator last, const GroupRecord &group)
{
    return std::find(first, last, group);
}

Iterator findCode(Iterator first, Iterator last, std::int32_t code)
{
    return std::find_if(first, last, [code](const GroupRecord &r) { return r.first == code; });
}

bool isText(const GroupRecord &r, std::int32_t code, const char *text)
{
    const auto *value = std::get_if<std::string>(&r.second);
    return r.first == code && value != nullptr && *value == text;
}

void readHeader(Iterator first, Iterator last, ParsedDxf &parsed)
{
    Iterator at = findCode(first, last, 9);
    while (at != last) {
        const Iterator next = findCode(at + 1, last, 9);
        const auto *name = std::get_if<std::string>(&at->second);
        parsed.header.emplace_back(name != nullptr ? *name : std::string(), taken(at + 1, next));
        at = next;
    }
}

// Calls visit(opening, end) for each run from an opening marker to the first end marker
// after it (the end of the range when there is none); the next run is looked for from
// that end marker. Stops early when visit returns false, and returns what it returned.
template <typename Visit>
bool forEachRun(Iterator first, Iterator last, const char *opening, const char *closing, Visit visit)
{
    const GroupRecord openMarker = marker(opening);
    const GroupRecord endMarker = marker(closing);
    Iterator run = findGroup(first, last, openMarker);
    while (run != last) {
        const Iterator end = findGroup(run, last, endMarker);
        if (!visit(run, end)) {
            return false;
        }
        if (end == last) {
            return true;
        }
        run = findGroup(end, last, openMarker);
    }
    return true;
}

void readTables(Iterator first, Iterator last, ParsedDxf &parsed)
{
    forEachRun(first, last, "TABLE", "ENDTAB", [&](Iterator table, Iterator end) {
        const Iterator nameGroup = table + 1;
        const auto *name = nameGroup != end && nameGroup->first == 2 ? std::get_if<std::string>(&nameGroup->second)
                                                                      : nullptr;
        if (name != nullptr) {
            std::optional<TableName> tableName;
            try {
                tableName = vnenum::fromString<TableName>(*name);
            } catch (const vnenum::BadString &) {
                // A table this program does not keep (DIMSTYLE and the like).
            }
            const Iterator body = nameGroup + 1;
            if (tableName && body != end) {
                vnstd::vector<GroupList> entries;
                if (body->first == 70) {
                    if (const auto *count = std::get_if<std::int32_t>(&body->second); count != nullptr && *count > 0) {
                        entries.reserve(std::min<std::size_t>(static_cast<std::size_t>(*count), maxTableReserve));
                    }
                }
                const GroupRecord entryMarker{0, GroupValue{*name}};
                Iterator entry = findGroup(body, end, entryMarker);
                while (entry != end) {
                    const Iterator next = findGroup(entry + 1, end, entryMarker);
                    if (entry + 1 != next) {
                        entries.push_back(taken(entry + 1, next));
                    }
                    entry = next;
                }
                parsed.tables[*tableName] = std::move(entries);
            }
        }
        return true;
    });
}

// False when a block has no name.
bool readBlocks(Iterator first, Iterator last, ParsedDxf &parsed)
{
    return forEachRun(first, last, "BLOCK", "ENDBLK", [&](Iterator block, Iterator end) {
        std::string name;
        try {
            name = getString(2, block + 1, end);
        } catch (const GetterExeception &) {
            return false;
        }
        const Iterator firstEntity = findCode(block + 1, end, 0);
        Block definition;
        try {
            definition.basePoint.first = getDouble(10, block + 1, firstEntity);
        } catch (const GetterExeception &) {
        }
        try {
            definition.basePoint.second = getDouble(20, block + 1, firstEntity);
        } catch (const GetterExeception &) {
        }
        splitEntities(firstEntity, end, definition.entities);
        parsed.blocks[name] = std::move(definition);
        return true;
    });
}

bool startsEntity(const GroupRecord &r)
{
    return r.first == 0 && !isText(r, 0, "VERTEX") && !isText(r, 0, "SEQEND");
}

// The groups of a section's body up to its ENDSEC, moved into `body`; false when the
// groups end first.
bool readBody(Internal::GroupReader &reader, GroupList &body)
{
    GroupRecord record;
    while (reader.next(record)) {
        if (isText(record, 0, "ENDSEC")) {
            return true;
        }
        body.push_back(std::move(record));
    }
    return false;
}

// The entities of an ENTITIES body up to its ENDSEC, each moved into a list of its own
// size; false, with none added, when the groups end first.
bool readEntities(Internal::GroupReader &reader, vnstd::vector<GroupList> &out)
{
    const std::size_t before = out.size();
    GroupList entity;
    auto finish = [&] {
        if (!entity.empty()) {
            out.push_back(taken(entity.begin(), entity.end()));
            entity.clear();
        }
    };
    GroupRecord record;
    while (reader.next(record)) {
        if (isText(record, 0, "ENDSEC")) {
            finish();
            return true;
        }
        if (startsEntity(record)) {
            finish();
            entity.push_back(std::move(record));
        } else if (!entity.empty()) {
            entity.push_back(std::move(record));
        }
    }
    out.resize(before);
    return false;
}

void readObjects(Iterator first, Iterator last, ParsedDxf &parsed)
{
    Iterator object = findCode(first, last, 0);
    while (object != last) {
        const Iterator next = findCode(object + 1, last, 0);
        parsed.objects.push_back(taken(object, next));
        object = next;
    }
}

} // namespace

void splitEntities(Iterator first, Iterator last, vnstd::vector<GroupList> &out)
{
    Iterator entity = std::find_if(first, last, startsEntity);
    while (entity != last) {
        const Iterator next = std::find_if(entity + 1, last, startsEntity);
        out.push_back(taken(entity, next));
        entity = next;
    }
}

std::optional<ParsedDxf> parse(std::string_view text)
{
    // As parseSections cuts the whole list: a section runs from its SECTION group to the
    // first ENDSEC group after it, its name is the group after SECTION, and a section
    // without ENDSEC ends the reading and is dropped. Only the entities are cut as they
    // come; other sections are cut once their body is read.
    ParsedDxf parsed;
    Internal::GroupReader reader(text);
    GroupRecord record;
    while (true) {
        bool opened = false;
        while (!opened && reader.next(record)) {
            opened = isText(record, 0, "SECTION");
        }
        if (!opened || !reader.next(record)) {
            break;
        }
        if (isText(record, 0, "ENDSEC")) {
            continue; // a section without name or body
        }
        if (isText(record, 2, "ENTITIES")) {
            if (!readEntities(reader, parsed.entities)) {
                break;
            }
            continue;
        }
        const GroupRecord name = std::move(record);
        GroupList body;
        if (!readBody(reader, body)) {
            break;
        }
        if (isText(name, 2, "HEADER")) {
            readHeader(body.begin(), body.end(), parsed);
        } else if (isText(name, 2, "TABLES")) {
            readTables(body.begin(), body.end(), parsed);
        } else if (isText(name, 2, "BLOCKS")) {
            if (!readBlocks(body.begin(), body.end(), parsed)) {
                return std::nullopt;
            }
        } else if (isText(name, 2, "OBJECTS")) {
            readObjects(body.begin(), body.end(), parsed);
        }
    }
    return convertCodePage(std::move(parsed));
}

std::optional<ParsedDxf> parseSections(GroupList groups)
{
    ParsedDxf parsed;
    const GroupRecord sectionMarker = marker("SECTION");
    const GroupRecord endMarker = marker("ENDSEC");
    const Iterator last = groups.end();
    Iterator section = findGroup(groups.begin(), last, sectionMarker);
    while (section != last) {
        const Iterator end = findGroup(section, last, endMarker);
        if (end == last) {
            break;
        }
        const Iterator nameGroup = section + 1;
        if (nameGroup != end) {
            const Iterator body = nameGroup + 1;
            if (isText(*nameGroup, 2, "HEADER")) {
                readHeader(body, end, parsed);
            } else if (isText(*nameGroup, 2, "TABLES")) {
                readTables(body, end, parsed);
            } else if (isText(*nameGroup, 2, "BLOCKS")) {
                if (!readBlocks(body, end, parsed)) {
                    return std::nullopt;
                }
            } else if (isText(*nameGroup, 2, "ENTITIES")) {
                splitEntities(body, end, parsed.entities);
            } else if (isText(*nameGroup, 2, "OBJECTS")) {
                readObjects(body, end, parsed);
            }
        }
        section = findGroup(end, last, sectionMarker);
    }
    return convertCodePage(std::move(parsed));
}

} // namespace vngeo::d2::dxf
