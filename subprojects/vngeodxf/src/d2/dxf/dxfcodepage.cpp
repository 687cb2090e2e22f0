// The code page pass of the reader: files older than AC1021 hold their texts in the
// Windows code page of $DWGCODEPAGE; inside the program every text is UTF-8.

#include "d2/dxf/codepageconvert.hpp"
#include "d2/dxf/dxfgroupaccess.hpp"
#include "d2/dxf/dxfreader.hpp"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace vngeo::d2::dxf {

namespace {

// The last version whose texts are in a code page; later versions write UTF-8.
constexpr std::int32_t lastCodePageVersion = 1020;
constexpr int defaultCodePage = 1252;

// The first variable of that name counts; null when there is none. The pointer leads into
// parsed.header and holds only while that list is unchanged.
const HeaderVariable *findVariable(const ParsedDxf &parsed, std::string_view name)
{
    const auto found = std::find_if(parsed.header.begin(), parsed.header.end(),
                                    [name](const HeaderVariable &v) { return v.first == name; });
    return found == parsed.header.end() ? nullptr : &*found;
}

// Without a readable, non-empty $ACADVER the texts are kept as they are. Otherwise they are
// converted unless the version is "AC" and a number above 1020: AC1015 converts, AC1021 does not,
// and a version of another form, such as "R12", converts.
bool needsConversion(const ParsedDxf &parsed)
{
    const HeaderVariable *acadver = findVariable(parsed, "$ACADVER");
    if (acadver == nullptr) {
        return false;
    }
    std::string version;
    try {
        version = getString(1, acadver->second.begin(), acadver->second.end());
    } catch (const GetterExeception &) {
        return false;
    }
    if (version.empty()) {
        return false;
    }
    if (version.size() >= 2 && version.compare(0, 2, "AC") == 0) {
        std::int32_t number = -1;
        // The whole rest must be a number: "AC1021x" fails here and so counts as an old version.
        if (boost::conversion::try_lexical_convert(version.substr(2), number) && number > lastCodePageVersion) {
            return false;
        }
    }
    return true;
}

// Names are compared exactly, so "ansi_1251" gives 1252, as does a variable whose group 3 can't be
// read as text.
int codePageNumber(const ParsedDxf &parsed)
{
    std::string name = "ANSI_1252";
    if (const HeaderVariable *variable = findVariable(parsed, "$DWGCODEPAGE"); variable != nullptr) {
        try {
            name = getString(3, variable->second.begin(), variable->second.end());
        } catch (const GetterExeception &) {
        }
    }
    // A number added here needs a table in the converter: toUtf8 throws UnsupportedCodePage
    // without one, and nothing in this pass catches it.
    constexpr std::array<std::pair<std::string_view, int>, 14> pages{{{"ANSI_874", 874},
                                                                      {"ANSI_932", 932},
                                                                      {"ANSI_936", 936},
                                                                      {"ANSI_949", 949},
                                                                      {"ANSI_950", 950},
                                                                      {"ANSI_1250", 1250},
                                                                      {"ANSI_1251", 1251},
                                                                      {"ANSI_1252", 1252},
                                                                      {"ANSI_1253", 1253},
                                                                      {"ANSI_1254", 1254},
                                                                      {"ANSI_1255", 1255},
                                                                      {"ANSI_1256", 1256},
                                                                      {"ANSI_1257", 1257},
                                                                      {"ANSI_1258", 1258}}};
    for (const auto &[pageName, number] : pages) {
        if (pageName == name) {
            return number;
        }
    }
    return defaultCodePage;
}

// Bytes below 80 hex are the same character in every code page and in UTF-8.
bool isAscii(const std::string &text)
{
    // The cast matters where char is signed: byte E4 would be negative there and pass as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void convertTexts(vnstd::vector<GroupList> &lists, int codePage)
{
    for (GroupList &groups : lists) {
        Internal::convertTexts(groups, codePage);
    }
}

} // namespace

// Must run only once on a group list, as converted text looks like any other non-ASCII text: under
// 1252 the byte E4 becomes C3 A4, and a second run would make C3 83 C2 A4 of it.
void Internal::convertTexts(GroupList &groups, int codePage)
{
    for (GroupRecord &record : groups) {
        // Numbers are skipped, and ASCII texts are spared a rebuild that would give the same
        // bytes.
        if (auto *text = std::get_if<std::string>(&record.second); text != nullptr && !isAscii(*text)) {
            *text = codepage_convert::toUtf8(codePage, *text);
        }
    }
}

// Depends on the header alone, so it can be asked before the entities are read. The conversion in
// pieces does so, and asks again once the whole file is read, to discard pieces converted under
// another answer.
std::optional<int> Internal::textCodePage(const ParsedDxf &parsed)
{
    return needsConversion(parsed) ? std::optional<int>(codePageNumber(parsed)) : std::nullopt;
}

// The header stays as read, so textCodePage gives the same answer for the result as for the input;
// calling this again on the result would convert its texts twice.
ParsedDxf convertCodePage(ParsedDxf parsed)
{
    const std::optional<int> page = Internal::textCodePage(parsed);
    if (!page) {
        return parsed;
    }
    const int codePage = *page;
    for (auto &[name, entries] : parsed.tables) {
        convertTexts(entries, codePage);
    }
    // Empty when the entities went to sinks, which convert their texts themselves.
    convertTexts(parsed.entities, codePage);
    for (auto &[name, block] : parsed.blocks) {
        convertTexts(block.entities, codePage);
    }
    convertTexts(parsed.objects, codePage);
    // Names are converted too; of two that become equal the first in byte order stays.
    std::map<std::string, Block> blocks;
    // Keys of a map can't be changed in place, hence the second map. The names go through the same
    // conversion as the texts of the INSERT entities that refer to them, so a reference still
    // finds its block.
    for (auto &[name, block] : parsed.blocks) {
        blocks.emplace(codepage_convert::toUtf8(codePage, name), std::move(block));
    }
    parsed.blocks = std::move(blocks);
    return parsed;
}

} // namespace vngeo::d2::dxf
