// The reading grammar of DXF text: one group is a code line and a value line. Which
// kind the value has follows from the code; a value line that does not begin with a
// number of that kind is kept as text. Reading stops, without a report, at the first
// group that is not well formed.
//
// Nearly every group of a real file has one of a few plain forms (a code of digits, then
// digits, a decimal number or a text): a scanner reads those directly, and hands every
// group that it is not sure of to the grammar, which decides as it always has. The
// scanner only takes a group whose reading by the grammar it can tell in advance, to the
// bit: its numbers are computed as the grammar's number parser computes them.

#include "d2/dxf/dxfreader.hpp"

#include <boost/phoenix/bind/bind_function.hpp>
#include <boost/phoenix/core.hpp>
#include <boost/phoenix/object/construct.hpp>
#include <boost/phoenix/operator.hpp>
#include <boost/spirit/include/qi.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vngeo::d2::dxf {

namespace {

namespace qi = boost::spirit::qi;
namespace phx = boost::phoenix;

using Iterator = const char *;

// Blanks between the elements of a group: space, tab, vertical tab and form feed. Line
// ends are never skipped: they separate the code from the value.
template <typename It>
struct Skipper : qi::grammar<It>
{
    Skipper()
        : Skipper::base_type(blank)
    {
        blank = qi::ascii::char_(" \t\v\f");
    }

    qi::rule<It> blank;
};

bool isIntCode(std::int32_t code)
{
    return groupValueKind(code) == ValueKind::integer;
}

bool isRealCode(std::int32_t code)
{
    return groupValueKind(code) == ValueKind::real;
}

template <typename It>
struct GroupGrammar : qi::grammar<It, GroupList(), Skipper<It>>
{
    GroupGrammar()
        : GroupGrammar::base_type(groupRecords)
    {
        using qi::_1;
        using qi::_2;
        using qi::_pass;
        using qi::_val;

        intCode = qi::int_[(_val = _1, _pass = phx::bind(&isIntCode, _1))];
        realCode = qi::int_[(_val = _1, _pass = phx::bind(&isRealCode, _1))];
        // A fraction after the integer is read and dropped: 2.75 gives 2.
        intValue = qi::int_[_val = _1] >> -(qi::lit('.') >> qi::omit[qi::int_]);
        textValue = *(qi::standard::char_ - qi::standard::char_("\r\n"));

        // Once a branch has matched, the line end must follow; the other branches are not
        // tried again.
        groupRecord = ((intCode >> qi::eol >> intValue)[_val = phx::construct<GroupRecord>(_1, _2)]
                       | (realCode >> qi::eol >> qi::double_)[_val = phx::construct<GroupRecord>(_1, _2)]
                       | (qi::int_ >> qi::lexeme[qi::eol >> textValue])[_val = phx::construct<GroupRecord>(_1, _2)])
            >> qi::eol;
        groupRecords = *groupRecord;
    }

    qi::rule<It, std::int32_t(), Skipper<It>> intCode;
    qi::rule<It, std::int32_t(), Skipper<It>> realCode;
    qi::rule<It, std::int32_t(), Skipper<It>> intValue;
    qi::rule<It, std::string()> textValue;
    qi::rule<It, GroupRecord(), Skipper<It>> groupRecord;
    qi::rule<It, GroupList(), Skipper<It>> groupRecords;
};

// The value kind of every code up to this bound, looked up instead of searched.
constexpr std::int32_t tabledCodes = 1100;

constexpr std::array<ValueKind, tabledCodes> kindTable()
{
    std::array<ValueKind, tabledCodes> kinds{};
    for (std::int32_t code = 0; code < tabledCodes; ++code) {
        kinds[static_cast<std::size_t>(code)] = groupValueKind(code);
    }
    return kinds;
}

constexpr std::array<ValueKind, tabledCodes> codeKinds = kindTable();

// The digits that the scanner reads into one integer: fewer than the digits of the
// largest int32, so that no value it takes can overflow where the grammar would fail.
constexpr int maxIntegerDigits = 9;
// The digits of a decimal number that the scanner reads: their integer stays below
// 10^19, inside the 64 bits in which the grammar's number parser gathers digits, and the
// whole part has no more digits than that parser reads before it scales instead.
constexpr int maxRealDigits = 19;
constexpr int maxWholeDigits = 17;

// The powers of ten by which the grammar's number parser divides (the same literals).
constexpr std::array<double, maxRealDigits + 1> powersOfTen{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                            1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                            1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads groups of the plain forms from `at`; stops where a group may be anything else
// and leaves `at` at that group's start.
class Scanner
{
public:
    Scanner(const char *first, const char *last)
        : at(first)
        , end(last)
    {
    }

    // The next group when it has a plain form; false, with nothing consumed, when it does
    // not.
    bool next(GroupRecord &record)
    {
        const char *p = at;
        skipBlanks(p);
        std::int32_t code = 0;
        if (!unsignedInteger(p, code) || !lineEnd(p)) {
            return false;
        }
        const ValueKind kind = code < tabledCodes ? codeKinds[static_cast<std::size_t>(code)] : groupValueKind(code);
        switch (kind) {
        case ValueKind::integer: {
            skipBlanks(p);
            const bool negative = p != end && *p == '-';
            p += negative ? 1 : 0;
            std::int32_t value = 0;
            if (!unsignedInteger(p, value)) {
                return false;
            }
            // A fraction (dropped by the grammar) goes to the grammar.
            if (!lineEnd(p)) {
                return false;
            }
            record.first = code;
            record.second.emplace<0>(negative ? -value : value);
            break;
        }
        case ValueKind::real: {
            skipBlanks(p);
            double value = 0;
            if (!decimal(p, value) || !lineEnd(p)) {
                return false;
            }
            record.first = code;
            record.second.emplace<1>(value);
            break;
        }
        case ValueKind::text: {
            const char *value = p;
            while (p != end && *p != '\r' && *p != '\n') {
                ++p;
            }
            const char *valueEnd = p;
            if (!lineEnd(p)) {
                return false;
            }
            record.first = code;
            record.second.emplace<2>(value, valueEnd);
            break;
        }
        }
        at = p;
        return true;
    }

    [[nodiscard]] const char *position() const { return at; }
    void moveTo(const char *p) { at = p; }

private:
    void skipBlanks(const char *&p) const
    {
        while (p != end && Internal::isBlank(*p)) {
            ++p;
        }
    }

    // One to maxIntegerDigits digits.
    bool unsignedInteger(const char *&p, std::int32_t &value) const
    {
        const char *first = p;
        std::int32_t n = 0;
        while (p != end && isDigit(*p)) {
            if (p - first == maxIntegerDigits) {
                return false;
            }
            n = n * 10 + (*p - '0');
            ++p;
        }
        value = n;
        return p != first;
    }

    // Blanks, then a line end as the grammar's: CR LF, CR or LF.
    bool lineEnd(const char *&p) const
    {
        skipBlanks(p);
        bool matched = false;
        if (p != end && *p == '\r') {
            matched = true;
            ++p;
        }
        if (p != end && *p == '\n') {
            matched = true;
            ++p;
        }
        return matched;
    }

    // [sign] digits [. digits] with at least one and at most maxRealDigits digits (an
    // exponent, a word or more digits leave no line end after it): the digits gathered
    // into one integer, divided by the power of ten of the fraction's digits, negated for
    // a minus, as the grammar computes it.
    bool decimal(const char *&p, double &value) const
    {
        bool negative = false;
        if (p != end && (*p == '-' || *p == '+')) {
            negative = *p == '-';
            ++p;
        }
        std::uint64_t digits = 0;
        int count = 0;
        int fraction = 0;
        auto gather = [&](int &counted) {
            while (p != end && isDigit(*p)) {
                if (count == maxRealDigits) {
                    return false;
                }
                digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
                ++count;
                ++counted;
                ++p;
            }
            return true;
        };
        int whole = 0;
        if (!gather(whole) || whole > maxWholeDigits) {
            return false;
        }
        if (p != end && *p == '.') {
            ++p;
            if (!gather(fraction)) {
                return false;
            }
        }
        if (count == 0) {
            return false;
        }
        const double n = fraction != 0 ? static_cast<double>(digits) / powersOfTen[static_cast<std::size_t>(fraction)]
                                       : static_cast<double>(digits);
        value = negative ? -n : n;
        return true;
    }

    const char *at;
    const char *end;
};

} // namespace

namespace Internal {

GroupList grammarGroups(std::string_view text)
{
    const GroupGrammar<Iterator> grammar;
    const Skipper<Iterator> skipper;
    GroupList groups;
    Iterator first = text.data();
    qi::phrase_parse(first, text.data() + text.size(), grammar, skipper, qi::skip_flag::dont_postskip, groups);
    return groups;
}

struct GroupReader::Impl
{
    explicit Impl(std::string_view text)
        : text(text)
        , scanner(text.data(), text.data() + text.size())
    {
    }

    std::string_view text;
    Scanner scanner;
    // Made for the first group that the scanner leaves to it.
    std::optional<GroupGrammar<Iterator>> grammar;
    const Skipper<Iterator> skipper;
    bool ended = false;
};

GroupReader::GroupReader(std::string_view text)
    : impl(std::make_unique<Impl>(text))
{
}

GroupReader::~GroupReader() = default;

bool GroupReader::next(GroupRecord &record)
{
    Impl &d = *impl;
    if (d.ended) {
        return false;
    }
    if (d.scanner.next(record)) {
        return true;
    }
    if (!d.grammar) {
        d.grammar.emplace();
    }
    Iterator first = d.scanner.position();
    GroupRecord parsed;
    if (!qi::phrase_parse(first, d.text.data() + d.text.size(), d.grammar->groupRecord, d.skipper,
                          qi::skip_flag::dont_postskip, parsed)) {
        d.ended = true;
        return false;
    }
    record = std::move(parsed);
    d.scanner.moveTo(first);
    return true;
}

std::size_t GroupReader::position() const
{
    return static_cast<std::size_t>(impl->scanner.position() - impl->text.data());
}

void GroupReader::moveTo(std::size_t offset)
{
    impl->scanner.moveTo(impl->text.data() + offset);
    impl->ended = false;
}

} // namespace Internal

GroupList readGroups(std::string_view text)
{
    GroupList groups;
    // A group takes at least four bytes and seldom fewer than ten: room for the groups of
    // most files, claimed from the system only where it is written.
    groups.reserve(text.size() / 10);
    Internal::GroupReader reader(text);
    GroupRecord record;
    while (reader.next(record)) {
        groups.push_back(std::move(record));
    }
    return groups;
}

} // namespace vngeo::d2::dxf
