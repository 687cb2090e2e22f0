// Cutting the flat group list of a DXF text into its sections: header variables, symbol
// tables, blocks, entities and objects. Markers are found by exact comparison of code
// and text; a missing end marker lets a table, block or section run on to the next one.
// The groups are moved into the parts they belong to: every search runs ahead of the
// groups already moved, and markers stay where they are.

#include "d2/dxf/dxfgroupaccess.hpp"
#include "d2/dxf/dxfreader.hpp"
#include "d2/dxf/dxfthreads.hpp"

#include <vnenum.hpp>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

namespace vngeo::d2::dxf {

namespace {

using Iterator = GroupList::iterator;

// The groups of [first, last), moved out of the list.
GroupList taken(Iterator first, Iterator last)
{
    return GroupList(std::make_move_iterator(first), std::make_move_iterator(last));
}

// An ENTITIES body of at least two pieces of this size is read in pieces on several
// threads.
constexpr std::size_t entityPieceBytes = 256 * 1024;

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

// How reading entities ended.
enum class EntitiesEnd {
    sectionEnd, // at the ENDSEC group (read)
    groupsEnd,  // the groups ended first
    stop,       // a group ended exactly at the offset to stop at
    overrun,    // a group ran over that offset: it starts no group
};

// The entities of an ENTITIES body up to its ENDSEC, each moved into a list of its own
// size, or up to the offset `stop` when a group ends there. None are added when the
// groups end first.
EntitiesEnd readEntities(Internal::GroupReader &reader, vnstd::vector<GroupList> &out,
                         std::size_t stop = std::string_view::npos)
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
            return EntitiesEnd::sectionEnd;
        }
        if (reader.position() > stop) {
            return EntitiesEnd::overrun;
        }
        if (startsEntity(record)) {
            finish();
            entity.push_back(std::move(record));
        } else if (!entity.empty()) {
            entity.push_back(std::move(record));
        }
        if (reader.position() == stop) {
            finish();
            return EntitiesEnd::stop;
        }
    }
    out.resize(before);
    return EntitiesEnd::groupsEnd;
}

// The first offset from `from` on where a piece of an ENTITIES body may start: the start
// of a line holding the code 0 whose next line names no VERTEX, SEQEND or ENDSEC, so that
// an entity starts there if a group does. The end of the text when there is none.
std::size_t pieceStart(std::string_view text, std::size_t from)
{
    for (std::size_t at = from; (at = text.find('\n', at)) != std::string_view::npos;) {
        std::size_t p = ++at;
        while (p < text.size() && Internal::isBlank(text[p])) {
            ++p;
        }
        if (p == text.size() || text[p] != '0') {
            continue;
        }
        ++p;
        while (p < text.size() && Internal::isBlank(text[p])) {
            ++p;
        }
        p += p < text.size() && text[p] == '\r' ? 1 : 0;
        if (p == text.size() || text[p] != '\n') {
            continue;
        }
        ++p;
        const std::string_view value = text.substr(p, text.find_first_of("\r\n", p) - p);
        if (value != "VERTEX" && value != "SEQEND" && value != "ENDSEC") {
            return at;
        }
    }
    return text.size();
}

// One piece of an ENTITIES body read on its own.
struct Piece
{
    std::size_t first = 0;
    std::size_t last = 0;
    vnstd::vector<GroupList> entities;
    EntitiesEnd end = EntitiesEnd::groupsEnd;
    std::size_t after = 0; // where the reading ended
};

// readEntities from the reader's position, the body cut into pieces read on several
// threads when it is long enough. Each piece starts where an entity would start if a
// group starts there; the pieces count only when each one before the last that is read
// ends exactly where the next starts, which makes every start a group's start, so that
// the entities are those of reading in order. Otherwise the body is read in order.
EntitiesEnd readEntitiesInPieces(std::string_view text, Internal::GroupReader &reader,
                                 vnstd::vector<GroupList> &out, std::size_t pieceBytes)
{
    const std::size_t begin = reader.position();
    const std::size_t length = text.size() - begin;
    if (pieceBytes == 0 || length < 2 * pieceBytes) {
        return readEntities(reader, out);
    }
    const std::size_t count = std::min<std::size_t>(length / pieceBytes, 4 * Internal::maxThreads);
    std::vector<Piece> pieces;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t first = k == 0 ? begin : pieceStart(text, begin + k * (length / count));
        if (first == text.size() || (!pieces.empty() && first <= pieces.back().first)) {
            continue;
        }
        pieces.emplace_back().first = first;
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        pieces[k].last = k + 1 < pieces.size() ? pieces[k + 1].first : std::string_view::npos;
    }
    Internal::forEachInParallel(pieces.size(), 1, [&](std::size_t k) {
        Piece &piece = pieces[k];
        Internal::GroupReader pieceReader(text);
        pieceReader.moveTo(piece.first);
        piece.end = readEntities(pieceReader, piece.entities, piece.last);
        piece.after = pieceReader.position();
    });
    std::size_t total = 0;
    std::size_t used = 0;
    while (used < pieces.size() && pieces[used].end == EntitiesEnd::stop) {
        total += pieces[used++].entities.size();
    }
    if (used == pieces.size() || pieces[used].end == EntitiesEnd::overrun) {
        return readEntities(reader, out);
    }
    const EntitiesEnd end = pieces[used].end;
    if (end == EntitiesEnd::groupsEnd) {
        return end; // as in order: nothing added, and nothing is read after
    }
    total += pieces[used].entities.size();
    out.reserve(out.size() + total);
    for (std::size_t k = 0; k <= used; ++k) {
        std::move(pieces[k].entities.begin(), pieces[k].entities.end(), std::back_inserter(out));
    }
    reader.moveTo(pieces[used].after);
    return end;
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
    return Internal::parse(text, entityPieceBytes);
}

std::optional<ParsedDxf> Internal::parse(std::string_view text, std::size_t pieceBytes)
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
            if (readEntitiesInPieces(text, reader, parsed.entities, pieceBytes) != EntitiesEnd::sectionEnd) {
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
