// Cutting the flat group list of a DXF text into its sections: header variables, symbol
// tables, blocks, entities and objects. Markers are found by exact comparison of code
// and text; a missing end marker lets a table, block or section run on to the next one.
// The groups are moved into the parts they belong to: every search runs ahead of the
// groups already moved, and markers stay where they are.

#include "d2/dxf/dxfgroupaccess.hpp"
#include "d2/dxf/dxfmemory.hpp"
#include "d2/dxf/dxfreader.hpp"
#include "d2/dxf/dxfthreads.hpp"

#include <vnstd/vnenum.hpp>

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

// How reading a piece of an ENTITIES body ended.
enum class EntitiesEnd {
    sectionEnd, // at the ENDSEC group (read)
    groupsEnd,  // the groups ended first
    stop,       // a group ended exactly at the offset to stop at
    overrun,    // a group ran over that offset: it starts no group
};

// One piece of an ENTITIES body read on its own: the entities that start in it, each moved
// into a list of its own size (the last may run on into the pieces after it), and the
// number of groups before the first of them. Those groups belong to an entity of an
// earlier piece (or to none, before the first entity of the body); they are only counted
// here, and read again into that entity once its whole size is known, so that an entity
// over many pieces is never held twice.
struct Piece
{
    std::size_t first = 0;
    std::size_t last = std::string_view::npos; // the offset to stop at
    std::size_t headGroups = 0;
    vnstd::vector<GroupList> entities;
    EntitiesEnd end = EntitiesEnd::groupsEnd;
    std::size_t after = 0; // where the reading ended
};

// Reads a piece from the reader's position up to the ENDSEC group, or up to piece.last
// when a group ends there.
void readPiece(Internal::GroupReader &reader, Piece &piece)
{
    GroupList entity;
    auto finish = [&] {
        if (!entity.empty()) {
            piece.entities.push_back(taken(entity.begin(), entity.end()));
            entity.clear();
        }
    };
    GroupRecord record;
    piece.end = EntitiesEnd::groupsEnd;
    while (reader.next(record)) {
        if (isText(record, 0, "ENDSEC")) {
            piece.end = EntitiesEnd::sectionEnd;
            break;
        }
        if (reader.position() > piece.last) {
            piece.end = EntitiesEnd::overrun;
            break;
        }
        if (startsEntity(record)) {
            finish();
            entity.push_back(std::move(record));
        } else if (!entity.empty()) {
            entity.push_back(std::move(record));
        } else {
            ++piece.headGroups;
        }
        if (reader.position() == piece.last) {
            piece.end = EntitiesEnd::stop;
            break;
        }
    }
    finish();
    piece.after = reader.position();
}

// The groups read from a line to tell whether a group starts there.
constexpr int probeGroups = 16;

// How many groups, up to probeGroups, read one after another from `at`.
int groupsReadFrom(std::string_view text, std::size_t at)
{
    Internal::GroupReader reader(text);
    reader.moveTo(at);
    GroupRecord record;
    int count = 0;
    while (count < probeGroups && reader.next(record)) {
        ++count;
    }
    return count;
}

// The start of the first line that begins after `at` (the end of the text when none).
std::size_t nextLineStart(std::string_view text, std::size_t at)
{
    at = text.find_first_of("\r\n", at);
    if (at == std::string_view::npos) {
        return text.size();
    }
    return at + (text.compare(at, 2, "\r\n") == 0 ? 2 : 1);
}

// Ascending offsets from `begin` on, about (text size - begin) / count apart, from which
// pieces are read: `begin`, then after each mark the start of one of the next two lines:
// a group takes two lines, and of the two the one from which groups read on is taken. From
// a value line they seldom do for long (a real or a word read as a code ends the reading
// at once); should they, the pieces do not join and the body is read in order from there.
std::vector<std::size_t> pieceStarts(std::string_view text, std::size_t begin, std::size_t count)
{
    const std::size_t step = (text.size() - begin) / count;
    std::vector<std::size_t> starts{begin};
    for (std::size_t k = 1; k < count; ++k) {
        const std::size_t first = nextLineStart(text, begin + k * step - 1);
        if (first >= text.size()) {
            break;
        }
        std::size_t at = first;
        const int fromFirst = groupsReadFrom(text, first);
        if (fromFirst < probeGroups) {
            const std::size_t second = nextLineStart(text, first);
            if (second < text.size() && groupsReadFrom(text, second) > fromFirst) {
                at = second;
            }
        }
        if (at > starts.back()) {
            starts.push_back(at);
        }
    }
    return starts;
}

// The entities of the pieces in order, from the first up to the one where the body ends,
// appended to `out`: each entity followed by the groups before the first entity of the
// pieces after it, which are read again (on several threads) into their place.
void joinPieces(std::string_view text, std::vector<Piece> &pieces, vnstd::vector<GroupList> &out)
{
    const std::size_t before = out.size();
    std::size_t total = 0;
    for (const Piece &piece : pieces) {
        total += piece.entities.size();
    }
    out.reserve(before + total);
    // For each piece whose first groups continue an entity: that entity's position in `out`.
    std::vector<std::pair<std::size_t, std::size_t>> continued; // (piece, entity)
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        Piece &piece = pieces[k];
        if (k > 0 && piece.headGroups > 0 && out.size() > before) {
            continued.emplace_back(k, out.size() - 1);
        }
        std::move(piece.entities.begin(), piece.entities.end(), std::back_inserter(out));
        piece.entities = {};
    }
    // Each continued entity in a list of its whole size, its groups so far moved to the front.
    std::vector<GroupRecord *> into(continued.size());
    for (std::size_t c = 0; c < continued.size();) {
        const std::size_t entity = continued[c].second;
        std::size_t size = out[entity].size();
        std::size_t next = c;
        for (; next < continued.size() && continued[next].second == entity; ++next) {
            size += pieces[continued[next].first].headGroups;
        }
        GroupList whole;
        whole.reserve(size);
        Internal::adviseLargePages(whole.data(), size * sizeof(GroupRecord));
        whole.resize(size);
        std::move(out[entity].begin(), out[entity].end(), whole.begin());
        std::size_t offset = out[entity].size();
        out[entity] = std::move(whole);
        for (; c < next; ++c) {
            into[c] = out[entity].data() + offset;
            offset += pieces[continued[c].first].headGroups;
        }
    }
    Internal::forEachInParallel(continued.size(), 1, [&](std::size_t c) {
        const Piece &piece = pieces[continued[c].first];
        Internal::GroupReader reader(text);
        reader.moveTo(piece.first);
        for (std::size_t g = 0; g < piece.headGroups; ++g) {
            // The same groups as the first reading of the piece.
            (void)reader.next(into[c][g]);
        }
    });
}

// The entities of an ENTITIES body from the reader's position up to its ENDSEC, each moved
// into a list of its own size; none are added when the groups end first. A body long
// enough is cut into pieces read on several threads. The pieces count only when each one
// before the last that is read ends exactly where the next starts, which makes every
// start a group's start, so that the entities are those of reading in order; from a piece
// that ends otherwise on, the body is read in order.
EntitiesEnd readEntities(std::string_view text, Internal::GroupReader &reader, vnstd::vector<GroupList> &out,
                         std::size_t pieceBytes)
{
    const std::size_t begin = reader.position();
    const std::size_t length = text.size() - begin;
    std::vector<Piece> pieces;
    if (pieceBytes == 0 || length < 2 * pieceBytes) {
        pieces.emplace_back().first = begin;
        readPiece(reader, pieces.back());
    } else {
        const std::size_t count = std::min<std::size_t>(length / pieceBytes, 4 * Internal::maxThreads);
        const std::vector<std::size_t> starts = pieceStarts(text, begin, count);
        pieces.resize(starts.size());
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            pieces[k].first = starts[k];
            pieces[k].last = k + 1 < pieces.size() ? starts[k + 1] : std::string_view::npos;
        }
        Internal::forEachInParallel(pieces.size(), 1, [&](std::size_t k) {
            Internal::GroupReader pieceReader(text);
            pieceReader.moveTo(pieces[k].first);
            readPiece(pieceReader, pieces[k]);
        });
        std::size_t used = 0;
        while (pieces[used].end == EntitiesEnd::stop) {
            ++used; // the last piece has no offset to stop at
        }
        if (pieces[used].end == EntitiesEnd::overrun) {
            Piece rest;
            rest.first = pieces[used].first;
            reader.moveTo(rest.first);
            readPiece(reader, rest);
            pieces[used] = std::move(rest);
        }
        pieces.resize(used + 1);
        reader.moveTo(pieces.back().after);
    }
    if (pieces.back().end == EntitiesEnd::groupsEnd) {
        return EntitiesEnd::groupsEnd; // as in order: nothing added, and nothing is read after
    }
    joinPieces(text, pieces, out);
    return EntitiesEnd::sectionEnd;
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
            if (readEntities(text, reader, parsed.entities, pieceBytes) != EntitiesEnd::sectionEnd) {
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

std::size_t Internal::entityLine(std::string_view text, std::size_t index)
{
    // The sections as parse reads them; the entities of every ENTITIES section count on.
    Internal::GroupReader reader(text);
    GroupRecord record;
    std::size_t entity = 0;
    while (true) {
        bool opened = false;
        while (!opened && reader.next(record)) {
            opened = isText(record, 0, "SECTION");
        }
        if (!opened || !reader.next(record)) {
            return 0;
        }
        if (isText(record, 0, "ENDSEC")) {
            continue;
        }
        const bool entities = isText(record, 2, "ENTITIES");
        while (true) {
            const std::size_t at = reader.position();
            if (!reader.next(record)) {
                return 0;
            }
            if (isText(record, 0, "ENDSEC")) {
                break;
            }
            if (entities && startsEntity(record) && entity++ == index) {
                // Line ends before the group: CR LF counts once.
                std::size_t line = 1;
                for (std::size_t k = 0; k < at; ++k) {
                    if (text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'))) {
                        ++line;
                    }
                }
                return line;
            }
        }
    }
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
