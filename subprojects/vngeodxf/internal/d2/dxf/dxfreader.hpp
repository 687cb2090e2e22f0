#pragma once

// Reading DXF text: the text becomes a flat list of groups, the list is cut into the
// sections of the file, and the texts of older files are converted to UTF-8 from the
// code page that their header names. Nothing here interprets geometry.
//
// The reader is lenient: it takes what it can find and ignores the rest. It rejects a
// file only when a block has no name.

#include "vngeodxf/d2/dxf/dxfgroups.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vngeo::d2::dxf {

// The groups of the text, read from its start up to the first group that is not well
// formed (or the end). Never fails: a text that is no DXF gives an empty list.
[[nodiscard]] GroupList readGroups(std::string_view text);

namespace Internal {

// The blanks that may stand around a code or a number: space, tab, vertical tab and form
// feed (line ends never: they separate a code from its value).
[[nodiscard]] constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The groups as the grammar alone reads them, group by group: what readGroups must give.
[[nodiscard]] GroupList grammarGroups(std::string_view text);

// The groups of readGroups one after another, for readers that keep only some at a time.
class GroupReader
{
public:
    // The text must outlive the reader.
    explicit GroupReader(std::string_view text);
    GroupReader(const GroupReader &) = delete;
    GroupReader &operator=(const GroupReader &) = delete;
    ~GroupReader();

    // The next group; false at the end of the groups (and after it).
    bool next(GroupRecord &record);

    // The offset in the text where the next group starts.
    [[nodiscard]] std::size_t position() const;
    // Reads on from an offset where a group starts, as though the groups before it had
    // been read.
    void moveTo(std::size_t offset);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Internal

// What parseSections(readGroups(text)) gives, read section by section without holding all
// groups at once.
[[nodiscard]] std::optional<ParsedDxf> parse(std::string_view text);

namespace Internal {

// An ENTITIES body of at least two pieces of this size is read in pieces on several
// threads.
inline constexpr std::size_t entityPieceBytes = 256 * 1024;

// parse with an ENTITIES section of at least two pieces of pieceBytes read in pieces on
// several threads (0: always in order); what parse gives for every piece size.
[[nodiscard]] std::optional<ParsedDxf> parse(std::string_view text, std::size_t pieceBytes);

// An entity that runs over several pieces and holds more groups than this is handed to its
// sink as its first groups and a reading of the rest (EntitySink::takeLong): held as groups,
// a polyline of millions of vertices took several times the bytes of its text.
inline constexpr std::size_t longEntityGroups = std::size_t{1} << 16;

// The groups of a long entity after its first ones, read from the text one after another.
class EntityGroups
{
public:
    // `count` groups from `offset`, where a group starts; the text must outlive the reading.
    EntityGroups(std::string_view text, std::size_t offset, std::size_t count);

    // The next group; false after the last.
    bool next(GroupRecord &record);
    // The groups of the whole reading, read or not.
    [[nodiscard]] std::size_t size() const { return count; }

private:
    GroupReader reader;
    std::size_t count;
    std::size_t left;
};

// Takes the entities of one piece of an ENTITIES section, in their order, each once the
// reader has all its groups. A piece is read on a thread of its own, so a sink is used by
// one thread at a time.
class EntitySink
{
public:
    EntitySink() = default;
    EntitySink(const EntitySink &) = delete;
    EntitySink &operator=(const EntitySink &) = delete;
    virtual ~EntitySink() = default;

    // The next entity, its groups from its group 0 on, as read (texts in the file's code
    // page); the sink may keep them or leave the list in any state.
    virtual void take(GroupList &entity) = 0;

    // The next entity when it is long: its groups from its group 0 on in `first`, then the
    // rest, each read once, in order. The sink may leave both in any state. By default the
    // groups are gathered into one list for take.
    virtual void takeLong(GroupList &first, EntityGroups &rest);
};

// The sink of one piece, made on the calling thread before the piece is read, from the
// sections read before its ENTITIES section (texts in the file's code page).
using EntitySinkMaker = std::function<std::unique_ptr<EntitySink>(const ParsedDxf &before)>;

// What parse reads, with the entities handed to sinks instead of kept: `parsed` holds the
// other sections, their texts not yet converted (convertCodePage), and `sinks` in their
// order hold the entities of parse's list, in its order.
struct SinkedParse
{
    ParsedDxf parsed;
    std::vector<std::unique_ptr<EntitySink>> sinks;
};

// No value when a block has no name. The sinks of pieces that parse does not count (read
// past the section's end, or from a line that starts no group) are dropped.
[[nodiscard]] std::optional<SinkedParse> parse(std::string_view text, std::size_t pieceBytes,
                                               const EntitySinkMaker &makeSink);

// The code page from which convertCodePage converts the texts of a file with this header,
// none when it keeps them as they are; and the conversion of one entity's texts.
[[nodiscard]] std::optional<int> textCodePage(const ParsedDxf &parsed);
void convertTexts(GroupList &groups, int codePage);

// The line of the text (counted from 1; CR LF, CR and LF end a line) on which the group 0
// of the entity at `index` of parse(text)'s entities stands; 0 when there is none. Reads
// the text again: for the reasons of failures, which name the entity.
[[nodiscard]] std::size_t entityLine(std::string_view text, std::size_t index);

} // namespace Internal

// Cuts the groups into sections and converts the texts (convertCodePage). No value when
// a block has no name.
[[nodiscard]] std::optional<ParsedDxf> parseSections(GroupList groups);

// Cuts [first, last) into entities, each from a group 0 other than VERTEX and SEQEND up
// to the next such group, and moves them to the end of `out`. Groups before the first
// entity are dropped.
void splitEntities(GroupList::iterator first, GroupList::iterator last, vnstd::vector<GroupList> &out);

// Converts every text of the tables, entities, blocks (names included) and objects to
// UTF-8 when $ACADVER says the file predates UTF-8 DXF (AC1021), from the code page of
// $DWGCODEPAGE (1252 when absent or unknown). Header variables are left as read.
[[nodiscard]] ParsedDxf convertCodePage(ParsedDxf parsed);

} // namespace vngeo::d2::dxf
