// Cutting the flat group list of a DXF text into its sections: header variables, symbol
// tables, blocks, entities and objects. Markers are found by exact comparison of code
// and text; a missing end marker lets a table, block or section run on to the next one.
// The groups are moved into the parts they belong to: every search runs ahead of the
// groups already moved, and markers stay where they are.

#include "d2/dxf/dxfgroupaccess.hpp"
#include "d2/dxf/dxfmemory.hpp"
#include "d2/dxf/dxfreader.hpp"
#include "d2/dxf/dxfthreads.hpp"

#include "vnstd/vnenum.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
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

// One piece of an ENTITIES body read on its own: the entities that start in it go to its
// sink as each one ends, its last one is kept (it may run on into the pieces after it),
// and the groups before its first entity are counted. Those groups belong to an entity of
// an earlier piece (or to none, before the first entity of the body); they are only
// counted here, and read again into that entity once its whole size is known, so that an
// entity over many pieces is never held twice.
struct Piece
{
    std::size_t first = 0;
    std::size_t last = std::string_view::npos; // the offset to stop at
    std::size_t headGroups = 0;
    std::unique_ptr<Internal::EntitySink> sink;
    GroupList pending; // the last entity that starts in the piece
    EntitiesEnd end = EntitiesEnd::groupsEnd;
    std::size_t after = 0; // where the reading ended
};

// Reads a piece from the reader's position up to the ENDSEC group, or up to piece.last
// when a group ends there.
void readPiece(Internal::GroupReader &reader, Piece &piece)
{
    GroupList &entity = piece.pending;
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
            if (!entity.empty()) {
                piece.sink->take(entity);
                entity.clear();
            }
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

// The last entity of each piece handed to its sink: first completed by the groups before
// the first entity of the pieces after it, which are read again (on several threads) into
// their place; the sinks then take them on several threads, each its own.
void finishPieces(std::string_view text, std::vector<Piece> &pieces)
{
    // For each piece whose first groups continue an entity: the piece that it started in.
    std::vector<std::pair<std::size_t, std::size_t>> continued; // (piece, owner)
    std::size_t owner = pieces.size();
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k > 0 && pieces[k].headGroups > 0 && owner < pieces.size()) {
            continued.emplace_back(k, owner);
        }
        if (!pieces[k].pending.empty()) {
            owner = k;
        }
    }
    // Each continued entity in a list of its whole size, its groups so far moved to the front;
    // a long one is read again as its sink takes it instead, from where its continuation starts
    // (the pieces join, so its groups stand one after another).
    std::vector<GroupRecord *> into(continued.size(), nullptr);
    std::vector<std::pair<std::size_t, std::size_t>> longRest(pieces.size(), {0, 0}); // (offset, groups)
    for (std::size_t c = 0; c < continued.size();) {
        GroupList &entity = pieces[continued[c].second].pending;
        std::size_t size = entity.size();
        std::size_t next = c;
        for (; next < continued.size() && continued[next].second == continued[c].second; ++next) {
            size += pieces[continued[next].first].headGroups;
        }
        if (size > Internal::longEntityGroups) {
            longRest[continued[c].second] = {pieces[continued[c].first].first, size - entity.size()};
            c = next;
            continue;
        }
        GroupList whole;
        whole.reserve(size);
        Internal::adviseLargePages(whole.data(), size * sizeof(GroupRecord));
        whole.resize(size);
        std::move(entity.begin(), entity.end(), whole.begin());
        std::size_t offset = entity.size();
        entity = std::move(whole);
        for (; c < next; ++c) {
            into[c] = entity.data() + offset;
            offset += pieces[continued[c].first].headGroups;
        }
    }
    Internal::forEachInParallel(continued.size(), 1, [&](std::size_t c) {
        if (into[c] == nullptr) {
            return;
        }
        const Piece &piece = pieces[continued[c].first];
        Internal::GroupReader reader(text);
        reader.moveTo(piece.first);
        for (std::size_t g = 0; g < piece.headGroups; ++g) {
            // The same groups as the first reading of the piece.
            (void)reader.next(into[c][g]);
        }
    });
    Internal::forEachInParallel(pieces.size(), 1, [&](std::size_t k) {
        Piece &piece = pieces[k];
        if (!piece.pending.empty()) {
            if (const auto [offset, groups] = longRest[k]; groups > 0) {
                Internal::EntityGroups rest(text, offset, groups);
                piece.sink->takeLong(piece.pending, rest);
            } else {
                piece.sink->take(piece.pending);
            }
            piece.pending = {};
        }
    });
}

// The entities of an ENTITIES body from the reader's position up to its ENDSEC, handed to
// sinks of `makeSink` that are appended to `sinks`; none are added when the groups end
// first. A body long enough is cut into pieces read on several threads, each with a sink
// of its own. The pieces count only when each one before the last that is read ends
// exactly where the next starts, which makes every start a group's start, so that the
// entities are those of reading in order; from a piece that ends otherwise on, the body
// is read in order.
EntitiesEnd readEntities(std::string_view text, Internal::GroupReader &reader, const ParsedDxf &before,
                         const Internal::EntitySinkMaker &makeSink,
                         std::vector<std::unique_ptr<Internal::EntitySink>> &sinks, std::size_t pieceBytes)
{
    const std::size_t begin = reader.position();
    const std::size_t length = text.size() - begin;
    std::vector<Piece> pieces;
    if (pieceBytes == 0 || length < 2 * pieceBytes) {
        Piece &piece = pieces.emplace_back();
        piece.first = begin;
        piece.sink = makeSink(before);
        readPiece(reader, piece);
    } else {
        const std::size_t count = std::min<std::size_t>(length / pieceBytes, 4 * Internal::maxThreads);
        const std::vector<std::size_t> starts = pieceStarts(text, begin, count);
        pieces.resize(starts.size());
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            pieces[k].first = starts[k];
            pieces[k].last = k + 1 < pieces.size() ? starts[k + 1] : std::string_view::npos;
            pieces[k].sink = makeSink(before);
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
            rest.sink = makeSink(before);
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
    finishPieces(text, pieces);
    for (Piece &piece : pieces) {
        sinks.push_back(std::move(piece.sink));
    }
    return EntitiesEnd::sectionEnd;
}

// The sink of parse: each entity in a list of its own size.
class KeptEntities : public Internal::EntitySink
{
public:
    void take(GroupList &entity) override { entities.push_back(taken(entity.begin(), entity.end())); }

    vnstd::vector<GroupList> entities;
};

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

Internal::EntityGroups::EntityGroups(std::string_view text, std::size_t offset, std::size_t count)
    : reader(text)
    , count(count)
    , left(count)
{
    reader.moveTo(offset);
}

bool Internal::EntityGroups::next(GroupRecord &record)
{
    if (left == 0 || !reader.next(record)) {
        left = 0;
        return false;
    }
    --left;
    return true;
}

void Internal::EntitySink::takeLong(GroupList &first, EntityGroups &rest)
{
    GroupList whole;
    whole.reserve(first.size() + rest.size());
    Internal::adviseLargePages(whole.data(), whole.capacity() * sizeof(GroupRecord));
    std::move(first.begin(), first.end(), std::back_inserter(whole));
    first = {};
    GroupRecord record;
    while (rest.next(record)) {
        whole.push_back(std::move(record));
    }
    take(whole);
}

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
    return Internal::parse(text, Internal::entityPieceBytes);
}

std::optional<ParsedDxf> Internal::parse(std::string_view text, std::size_t pieceBytes)
{
    auto sinked = parse(text, pieceBytes, [](const ParsedDxf &) { return std::make_unique<KeptEntities>(); });
    if (!sinked) {
        return std::nullopt;
    }
    ParsedDxf &parsed = sinked->parsed;
    std::size_t total = 0;
    for (const auto &sink : sinked->sinks) {
        total += static_cast<const KeptEntities &>(*sink).entities.size();
    }
    parsed.entities.reserve(total);
    for (auto &sink : sinked->sinks) {
        auto &entities = static_cast<KeptEntities &>(*sink).entities;
        std::move(entities.begin(), entities.end(), std::back_inserter(parsed.entities));
        sink.reset();
    }
    return convertCodePage(std::move(parsed));
}

std::optional<Internal::SinkedParse> Internal::parse(std::string_view text, std::size_t pieceBytes,
                                                     const EntitySinkMaker &makeSink)
{
    // As parseSections cuts the whole list: a section runs from its SECTION group to the
    // first ENDSEC group after it, its name is the group after SECTION, and a section
    // without ENDSEC ends the reading and is dropped. Only the entities are cut as they
    // come; other sections are cut once their body is read.
    SinkedParse result;
    ParsedDxf &parsed = result.parsed;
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
            if (readEntities(text, reader, parsed, makeSink, result.sinks, pieceBytes) != EntitiesEnd::sectionEnd) {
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
    return result;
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
