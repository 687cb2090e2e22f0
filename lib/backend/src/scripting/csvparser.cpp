#include "csvparser.hpp"

#include <QByteArray>

#include <boost/range/iterator_range.hpp>
#include <boost/spirit/include/qi.hpp>

namespace zorv::backend {

namespace {

namespace qi = boost::spirit::qi;

using Iterator = const char *;
using Range = boost::iterator_range<Iterator>;

QString fieldText(Iterator begin, Iterator end)
{
    return QString::fromUtf8(begin, static_cast<int>(end - begin));
}

} // namespace

std::optional<QVariantList> parseCsvRows(const QString &input, char separator)
{
    const QByteArray bytes = input.toUtf8();
    Iterator first = bytes.constData();
    const Iterator last = first + bytes.size();

    // A separator is never a blank: with a tab separator only spaces are blanks.
    const bool spaceIsBlank = separator != ' ';
    const bool tabIsBlank = separator != '\t';
    const auto isBlank = [&](char c) { return (c == ' ' && spaceIsBlank) || (c == '\t' && tabIsBlank); };

    QVariantList rows;
    QVariantList row;
    const auto addUnquoted = [&](const Range &range) {
        Iterator end = range.end();
        while (end != range.begin() && isBlank(*(end - 1))) {
            --end;
        }
        row.append(fieldText(range.begin(), end));
    };
    // The range holds the quotes around the field.
    const auto addQuoted = [&](const Range &range) {
        const Iterator begin = range.begin() + 1;
        const Iterator end = range.end() - 1;
        QByteArray text(begin, static_cast<int>(end - begin));
        if (text.contains("\"\"")) {
            text.replace("\"\"", "\"");
        }
        row.append(QString::fromUtf8(text));
    };
    const auto endRow = [&]() {
        rows.append(QVariant(row));
        row.clear();
    };

    qi::rule<Iterator> blank;
    if (spaceIsBlank && tabIsBlank) {
        blank = qi::lit(' ') | qi::lit('\t');
    } else if (spaceIsBlank) {
        blank = qi::lit(' ');
    } else {
        blank = qi::lit('\t');
    }
    qi::rule<Iterator> lineEnd = qi::lit("\r\n") | qi::lit('\r') | qi::lit('\n');
    // The action runs only for a field whose closing quote was found, so an unclosed
    // quote leaves nothing behind before it is read again as an unquoted field.
    qi::rule<Iterator> quoted =
        qi::raw[qi::lit('"') >> *(qi::lit("\"\"") | ~qi::standard::char_('"')) >> qi::lit('"')][addQuoted];
    qi::rule<Iterator> unquoted =
        qi::raw[*(qi::standard::char_ - qi::lit(separator) - qi::lit('\r') - qi::lit('\n'))][addUnquoted];
    qi::rule<Iterator> field = *blank >> ((quoted >> *blank) | unquoted);
    qi::rule<Iterator> csvRow = (field % qi::lit(separator))[endRow];
    qi::rule<Iterator> text = (csvRow % lineEnd) >> qi::eoi;

    if (!qi::parse(first, last, text)) {
        return std::nullopt;
    }
    return rows;
}

} // namespace zorv::backend
