#include "scripting/csvparser.hpp"

#include <boost/range/iterator_range.hpp>
#include <boost/spirit/include/qi.hpp>

#include <algorithm>

namespace zorv::backend {

namespace {

namespace qi = boost::spirit::qi;
namespace wide = boost::spirit::standard_wide;

// The text is read as it is held, in UTF-16: an ASCII separator, blank, quote or line end
// is the same unit there as its byte in UTF-8, and no conversion of the whole text is needed.
using Iterator = const char16_t *;
using Range = boost::iterator_range<Iterator>;

QString fieldText(Iterator begin, Iterator end)
{
    return QString(reinterpret_cast<const QChar *>(begin), static_cast<int>(end - begin));
}

} // namespace

std::optional<QVariantList> parseCsvRows(const QString &input, char separator)
{
    Iterator first = reinterpret_cast<const char16_t *>(input.utf16());
    const Iterator last = first + input.size();
    const auto separatorUnit = static_cast<wchar_t>(separator);
    // A separator is never a blank: with a tab separator only spaces are blanks.
    const auto isBlank = [&](char16_t c) { return (c == u' ' || c == u'\t') && c != separatorUnit; };

    QVariantList rows;
    // Every row but the last ends at a line end; CR alone is rare.
    rows.reserve(static_cast<int>(std::count(first, last, u'\n')) + 1);
    QVariantList row;
    const auto addUnquoted = [&](const Range &range) {
        Iterator end = range.end();
        while (end != range.begin() && isBlank(*(end - 1))) {
            --end;
        }
        row.append(QVariant(fieldText(range.begin(), end)));
    };
    // The range holds the quotes around the field; inside, every quote is doubled.
    const auto addQuoted = [&](const Range &range) {
        const Iterator begin = range.begin() + 1;
        const Iterator end = range.end() - 1;
        QString field = fieldText(begin, end);
        if (std::find(begin, end, u'"') != end) {
            QChar *data = field.data();
            int kept = 0;
            for (int i = 0; i < field.size(); ++i) {
                data[kept++] = data[i];
                if (data[i] == QLatin1Char('"')) {
                    ++i;
                }
            }
            field.resize(kept);
        }
        row.append(QVariant(std::move(field)));
    };
    const auto endRow = [&]() {
        const int width = row.size();
        rows.append(QVariant(row));
        row = QVariantList();
        row.reserve(width);
    };

    const qi::rule<Iterator> blank = (wide::char_(L' ') | wide::char_(L'\t')) - wide::char_(separatorUnit);
    const qi::rule<Iterator> lineEnd =
        (wide::char_(L'\r') >> wide::char_(L'\n')) | wide::char_(L'\r') | wide::char_(L'\n');
    // The action runs only for a field whose closing quote was found, so an unclosed
    // quote leaves nothing behind before it is read again as an unquoted field.
    const qi::rule<Iterator> quoted =
        qi::raw[wide::char_(L'"') >> *((wide::char_(L'"') >> wide::char_(L'"')) | ~wide::char_(L'"')) >>
                wide::char_(L'"')][addQuoted];
    const qi::rule<Iterator> unquoted =
        qi::raw[*(wide::char_ - wide::char_(separatorUnit) - wide::char_(L'\r') - wide::char_(L'\n'))][addUnquoted];
    const qi::rule<Iterator> field = *blank >> ((quoted >> *blank) | unquoted);
    const qi::rule<Iterator> csvRow = (field % wide::char_(separatorUnit))[endRow];
    const qi::rule<Iterator> text = (csvRow % lineEnd) >> qi::eoi;

    if (!qi::parse(first, last, text)) {
        return std::nullopt;
    }
    return rows;
}

} // namespace zorv::backend
