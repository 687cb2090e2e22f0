// The reading grammar of DXF text: one group is a code line and a value line. Which
// kind the value has follows from the code; a value line that does not begin with a
// number of that kind is kept as text. Reading stops, without a report, at the first
// group that is not well formed.

#include "d2/dxf/dxfreader.hpp"

#include <boost/phoenix/bind/bind_function.hpp>
#include <boost/phoenix/core.hpp>
#include <boost/phoenix/object/construct.hpp>
#include <boost/phoenix/operator.hpp>
#include <boost/spirit/include/qi.hpp>

#include <string>

namespace vngeo::d2::dxf {

namespace {

namespace qi = boost::spirit::qi;
namespace phx = boost::phoenix;

using Iterator = std::string::const_iterator;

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

} // namespace

GroupList readGroups(const std::string &text)
{
    const GroupGrammar<Iterator> grammar;
    const Skipper<Iterator> skipper;
    GroupList groups;
    Iterator first = text.begin();
    qi::phrase_parse(first, text.end(), grammar, skipper, qi::skip_flag::dont_postskip, groups);
    return groups;
}

} // namespace vngeo::d2::dxf
