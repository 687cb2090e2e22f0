// The GEO writer: the model's getters in file order, one value or one group of values a
// line, into one text that goes to the stream at the end.

#include "d2/geo/geofile.hpp"

#include "d2/geo/geokeywords.hpp"
#include "d2/geo/geonumbers.hpp"
#include "d2/geo/geowriting.hpp"

#include "vnstd/vnexception.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace TnGeo {

namespace {

namespace kw = keyword;

// A reader takes no more attribute numbers for one element or bending than this.
constexpr std::size_t maxAttributeNumbers = 16384;

// The two arguments join into one sentence, so callers pass a subject and a predicate: "a circle's
// radius" and "is not a finite number" give "GEO drawing not written: a circle's radius is not a
// finite number".
[[noreturn]] void refuse(std::string_view field, std::string_view fault)
{
    throw VNexception("GEO drawing not written: " + std::string(field) + " " + std::string(fault));
}

// Stored point number to written point number, for one part or subpart: the stored
// numbers in ascending order, and beside each its new number.
class PointRenumbering
{
public:
    // Nothing is sorted here, so calls must come in ascending order of the stored number; at()
    // searches by halving and would miss entries otherwise.
    void add(int stored, int written)
    {
        m_stored.push_back(stored);
        m_written.push_back(written);
    }

    // Throws std::out_of_range ("map::at") for a number the part lacks.
    [[nodiscard]] int at(int stored) const
    {
        // The search stops at the first number that is not smaller, which need not be the one
        // wanted: with 3, 7 and 9 stored, looking up 5 stops at 7. Hence the second test for
        // equality.
        const auto it = std::lower_bound(m_stored.begin(), m_stored.end(), stored);
        if (it == m_stored.end() || *it != stored) {
            throw std::out_of_range("map::at");
        }
        return m_written[static_cast<std::size_t>(it - m_stored.begin())];
    }

private:
    std::vector<int> m_stored;
    std::vector<int> m_written;
};

// The text being written; every line ends with CR LF.
class GeoText
{
public:
    // Keeps a reference and only appends, so the string must outlive this object and what it
    // already holds stays in front.
    explicit GeoText(std::string &out)
        : m_out(out)
    {
    }

    void line(std::string_view s)
    {
        m_out.append(s);
        end();
    }

    void marker(const std::string &section)
    {
        m_out.append(kw::sectionPrefix);
        line(section);
    }

    // For free text from the model. A line break inside it would add a line and shift all that
    // follow, so it is refused before anything is appended. An empty text still writes its empty
    // line and so keeps its place.
    void text(const std::string &s, std::string_view field)
    {
        if (s.find_first_of("\r\n") != std::string::npos) {
            refuse(field, "holds a line break");
        }
        line(s);
    }

    void integers(std::initializer_list<int> values)
    {
        bool first = true;
        for (const int v : values) {
            if (!first) {
                m_out.push_back(' ');
            }
            first = false;
            appendInt(m_out, v);
        }
        end();
    }

    void reals(std::initializer_list<double> values, std::string_view field)
    {
        bool first = true;
        for (const double v : values) {
            // The test runs value by value, so the numbers before a bad one are already in the
            // text when the exception leaves.
            if (!std::isfinite(v)) {
                refuse(field, "is not a finite number");
            }
            if (!first) {
                m_out.push_back(' ');
            }
            first = false;
            appendFixed(m_out, v);
        }
        end();
    }

    void point(const Point3 &p, std::string_view field) { reals({p.x, p.y, p.z}, field); }

    void matrix(const Matrix4 &m, std::string_view field)
    {
        // The sixteen values lie row after row, so each step of four gives one line: the second
        // line holds m[4] to m[7].
        for (std::size_t row = 0; row < 16; row += 4) {
            reals({m[row], m[row + 1], m[row + 2], m[row + 3]}, field);
        }
    }

    // The version in general notation; returns the value that a reader takes from it.
    double version(double v)
    {
        if (!std::isfinite(v)) {
            refuse("the header's version", "is not a finite number");
        }
        // Text from earlier lines may stand before the version, so its start is remembered and
        // only its own digits are parsed back. The line end is added after the parsing, or it
        // would be part of the parsed text.
        const std::size_t start = m_out.size();
        appendGeneral(m_out, v);
        const double written = strictDouble(std::string_view(m_out).substr(start)).value();
        end();
        return written;
    }

    void attributeNumbers(const IntList &numbers, std::string_view owner)
    {
        if (numbers.empty()) {
            return;
        }
        if (numbers.size() > maxAttributeNumbers) {
            refuse(owner, "holds more than 16384 attribute numbers");
        }
        integers({static_cast<int>(numbers.size())});
        for (const int n : numbers) {
            integers({n});
        }
    }

    // "key@value" lines in key order.
    void keyValueLines(const TextInfo &texts, std::string_view owner)
    {
        for (const auto &[key, value] : texts) {
            // Only the key is barred from holding '@'. Key "a@b" with value "c" would give
            // "a@b@c", the same line as key "a" with value "b@c"; with the key kept free of it,
            // the first '@' in a line is the separator.
            if (key.find('@') != std::string::npos) {
                refuse(owner, "has a key/value key holding '@'");
            }
            if (key.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
                refuse(owner, "has a key/value text holding a line break");
            }
            m_out.append(key);
            m_out.push_back('@');
            line(value);
        }
    }

private:
    void end() { m_out.append("\r\n"); }

    std::string &m_out;
};

// Writes one element record per visit, its point numbers translated on the way.
class TcElementWriter : TiElementVisitor
{
public:
    TcElementWriter(GeoText &out, const PointRenumbering &points)
        : m_out(out)
        , m_points(points)
    {
    }

    // The element picks the matching visit(), which writes the keyword, the pen line and the
    // geometry. The attribute numbers and the end line are alike for all kinds and are therefore
    // added here, after it.
    void write(const TiElement &element)
    {
        element.accept(*this);
        m_out.attributeNumbers(element.attributes(), "an element");
        m_out.line(kw::elementEnd);
    }

private:
    // Throws std::out_of_range for a point that is not in the list. The visit() methods call it
    // while building the arguments of integers(), so the line with the missing point is not begun,
    // though the keyword and pen lines before it are already in the text.
    int p(int stored) const { return m_points.at(stored); }

    void pen(const std::string &word, const TiElement &e)
    {
        m_out.line(word);
        m_out.integers({e.color(), e.lineType()});
    }

    void visit(const TiArcSegment &e) override
    {
        // A fillet differs from an arc by its keyword alone; the lines that follow have the same
        // layout.
        pen(e.isFillet() ? kw::filletElement : kw::arcElement, e);
        m_out.integers({p(e.centerPoint()), p(e.startPoint()), p(e.endPoint())});
        m_out.integers({e.direction()});
    }
    void visit(const TiArrowElement &e) override
    {
        pen(kw::arrowElement, e);
        m_out.integers({p(e.firstPoint()), p(e.secondPoint())});
        m_out.reals({e.realValue1(), e.realValue2()}, "an arrow's value");
    }
    void visit(const TiCircleElement &e) override
    {
        pen(kw::circleElement, e);
        m_out.integers({p(e.centerPoint())});
        m_out.reals({e.radius()}, "a circle's radius");
    }
    void visit(const TiConstructionCircleElement &e) override
    {
        pen(kw::constructionCircleElement, e);
        m_out.integers({p(e.centerPoint())});
        m_out.reals({e.radius()}, "a construction circle's radius");
    }
    void visit(const TiConstructionLineElement &e) override
    {
        pen(kw::constructionLineElement, e);
        m_out.integers({p(e.point())});
        m_out.reals({e.realValue1(), e.realValue2(), e.realValue3()}, "a construction line's value");
    }
    void visit(const TiLineSegment &e) override
    {
        // As with fillet and arc, a chamfer is a line segment under another keyword.
        pen(e.isChamfer() ? kw::chamferElement : kw::lineElement, e);
        m_out.integers({p(e.startPoint()), p(e.endPoint())});
    }
    void visit(const TiPointElement &e) override
    {
        pen(kw::pointElement, e);
        m_out.integers({p(e.point())});
    }
    void visit(const TiQuadElement &e) override
    {
        pen(kw::quadElement, e);
        m_out.integers({p(e.point1()), p(e.point2()), p(e.point3()), p(e.point4())});
        m_out.integers({e.intValue1(), e.intValue2()});
    }
    void visit(const TiTextElement &e) override
    {
        pen(kw::textElement, e);
        m_out.integers({p(e.position())});
        m_out.reals({e.height(), e.realValue1(), e.realValue2()}, "a text's measure");
        m_out.reals({e.lineGap(), e.angle()}, "a text's measure");
        // The last number is the count of text lines that follow. It is taken from the list
        // itself, so the two agree, and a text without lines writes 0.
        m_out.integers({e.intValue1(), e.intValue2(), static_cast<int>(e.lines().size())});
        for (const std::string &line : e.lines()) {
            m_out.text(line, "a text's line");
        }
    }

    GeoText &m_out;
    // Must be the numbering of the part or subpart whose elements are being written, since stored
    // numbers have a meaning only within their own point list.
    const PointRenumbering &m_points;
};

// A key in the order of the values that a reader takes from reals written in fixed
// notation, equal exactly for equal values: in billionths. Below 10^6 every text of nine
// decimals gives another double, in the order of the decimals, so its digits serve
// without a conversion.
double writtenOrder(std::string_view text)
{
    // With the point dropped, at most fifteen digits remain. Such an integer is below 2^53, so the
    // conversion to double further down is exact and different texts keep different keys.
    constexpr std::size_t plainDigits = 16; // six before the point, nine after
    const bool negative = text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.size() <= plainDigits) {
        // Dropping the point counts in billionths only because the text has exactly nine decimals:
        // "12.500000000" becomes 12500000000 and "-0.000000001" becomes -1.
        std::int64_t value = 0;
        for (const char c : digits) {
            if (c != '.') {
                value = value * 10 + (c - '0');
            }
        }
        // The sign is applied to the integer, so "-0.000000000" gives plain 0 and ranks equal to
        // "0.000000000".
        return static_cast<double>(negative ? -value : value);
    }
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    // Brings longer texts to the same scale as the short path, so that both kinds of key can be
    // compared: "1234567.000000000" gives about 1.234567e15.
    return value * 1e9;
}

class FileWriter
{
public:
    FileWriter(GeoText &out, bool compact)
        : m_out(out)
        , m_compact(compact)
    {
    }

    void file(const TiGeoFile &model)
    {
        header(model.header());
        for (const auto &p : model.parts()) {
            part(*p);
        }
        m_out.line(kw::fileEnd);
    }

private:
    // The lines carry no field names; a value is known by its position alone. The order of the
    // calls below is therefore the format, and a line added, dropped or moved shifts the meaning
    // of those after it.
    void header(const TiHeader &h)
    {
        GeoText &o = m_out;
        o.line(kw::headerStart);
        // The seven later fields go by the version as a reader will see it, so that a
        // version just below 1.03 written as "1.03" still reads back.
        const double version = o.version(h.version());
        o.integers({h.intValue1()});
        // Stricter than text(), which refuses line breaks only: here blanks and tabs are refused
        // too. As line breaks are in the set, line() is enough for the writing. An empty date
        // passes and gives an empty line.
        if (h.date().find_first_of(" \t\v\f\r\n") != std::string::npos) {
            refuse("the header's date", "holds a blank");
        }
        o.line(h.date());
        o.point(h.boxMin(), "the header's box");
        o.point(h.boxMax(), "the header's box");
        o.reals({h.area()}, "the header's area");
        o.integers({h.intValue2()});
        o.reals({h.realValue1()}, "the header's first real");
        o.integers({h.intValue3()});
        o.integers({h.partCount()});
        o.line(kw::blockEnd);
        o.line(kw::headerInfoStart);
        o.text(h.name(), "the header's name");
        // The list holds addresses to avoid copying the strings, which works only while these
        // getters return references.
        for (const std::string *t : {&h.text1(), &h.text2(), &h.text3(), &h.text4()}) {
            o.text(*t, "a header text");
        }
        o.text(h.material(), "the header's material");
        o.reals({h.thickness()}, "the header's thickness");
        for (const std::string *t : {&h.text5(), &h.text6(), &h.text7()}) {
            o.text(*t, "a header text");
        }
        o.integers({h.intValue4()});
        o.integers({h.intValue5()});
        o.integers({h.intValue6()});
        if (version >= extendedHeaderVersion) {
            for (const int v : {h.intValue7(), h.intValue8(), h.intValue9(), h.intValue10(), h.intValue11(),
                                h.intValue12()}) {
                o.integers({v});
            }
            o.text(h.text8(), "a header text");
        }
        o.line(kw::blockEnd);
        o.line(kw::headerEnd);
    }

    // The point list has to come before contours, elements and bendings, because writing it yields
    // the numbering that they need. Empty optional sections are left out together with their
    // markers.
    void part(const TiPart &p)
    {
        GeoText &o = m_out;
        o.marker(kw::part);
        o.text(p.name(), "a part's name");
        o.text(p.technology(), "a part's technology");
        o.text(p.text(), "a part's text");
        o.point(p.normal(), "a part's normal");
        o.matrix(p.transformation(), "a part's transformation");
        o.point(p.boxMin(), "a part's box");
        o.point(p.boxMax(), "a part's box");
        o.point(p.centroid(), "a part's centroid");
        o.reals({p.area()}, "a part's area");
        o.integers({p.contourCount()});
        o.integers({p.intValue2()});
        o.integers({p.intValue3()});
        // In compact form a zero in the first value drops both lines, whatever the second holds: 0
        // and 7 write nothing, 1 and 0 write both. Without compact both lines are written in each
        // case.
        if (!(m_compact && p.intValue4() == 0)) {
            o.integers({p.intValue4()});
            o.integers({p.intValue5()});
        }
        o.line(kw::blockEnd);
        if (!p.textInfo().empty()) {
            o.marker(kw::keyValues);
            o.keyValueLines(p.textInfo(), "a part");
            o.line(kw::keyValuesEnd);
        }
        const PointRenumbering points = pointList(p.points(), "a part's point");
        attributeRecords(p.attributes(), kw::attributes, kw::attributeStart, kw::attributesEnd);
        attributeRecords(p.bendAttributes(), kw::bendAttributes, kw::bendAttributeStart, kw::bendAttributesEnd);
        for (const auto &c : p.contours()) {
            contour(*c, points);
        }
        elementList(p.elements(), kw::elements, points);
        // One section per copy, as the reader takes them.
        for (const auto &copy : p.partCopies()) {
            o.marker(kw::partCopies);
            o.text(copy->name(), "a part copy's name");
            o.integers({copy->number()});
            o.matrix(copy->transformation(), "a part copy's transformation");
            // Start and end lines are written even when the copy has no texts, unlike the
            // key/value section of the part, which is left out when empty.
            o.line(kw::copyTextInfoStart);
            o.keyValueLines(copy->textInfo(), "a part copy");
            o.line(kw::copyTextInfoEnd);
            o.line(kw::partCopiesEnd);
        }
        // The part's numbering is not passed on: a subpart writes its own point list, with numbers
        // starting again from 1.
        for (const auto &s : p.subparts()) {
            subpart(*s);
        }
        for (const auto &b : p.bendings()) {
            bending(*b, points);
        }
        o.marker(kw::partEnd);
    }

    // Numbers the points from 1 in the order of x, then y, as they are written (nine
    // decimals), then of the stored number: so a file written again from its own reading
    // numbers its points alike.
    PointRenumbering pointList(const PointTable &table, std::string_view field)
    {
        PointRenumbering renumbering;
        // No section is written for an empty table. The empty numbering returned then makes any
        // reference to a point throw.
        if (table.empty()) {
            return renumbering;
        }
        struct Record
        {
            std::size_t rank; // position in ascending stored-number order
            int stored;
            double x, y;      // in the order of their written values (writtenOrder)
            // Offsets and not string views, because the buffer grows while the records are
            // collected and may move in memory.
            std::size_t begin, end; // the text "x y z" in `m_pointLines`
        };
        std::vector<Record> records;
        records.reserve(table.size());
        // The buffer is shared by all point lists of the file, so the offsets in the records hold
        // only until the next call.
        m_pointLines.clear();
        GeoText lines(m_pointLines);
        for (const auto &[number, p] : table) {
            const std::size_t begin = m_pointLines.size();
            lines.point(p, field);
            // Leaves out the CR LF that point() has appended, since line() adds its own when the
            // text is copied to the output.
            const std::size_t end = m_pointLines.size() - 2;
            const std::string_view text = std::string_view(m_pointLines).substr(begin, end - begin);
            const auto blank = text.find(' ');
            // x reaches to the first blank and y from there to the second. Taking the keys from
            // the text makes 0.1 and 0.10000000001 equal, as both are written "0.100000000"; y
            // then decides.
            records.push_back({records.size(), number, writtenOrder(text.substr(0, blank)),
                               writtenOrder(text.substr(blank + 1, text.find(' ', blank + 1) - blank - 1)), begin,
                               end});
        }
        // z takes no part, so points that differ only in z follow their stored numbers. That last
        // comparison also settles ties without the need for a stable sort.
        std::sort(records.begin(), records.end(), [](const Record &a, const Record &b) {
            if (a.x != b.x) {
                return a.x < b.x;
            }
            if (a.y != b.y) {
                return a.y < b.y;
            }
            return a.stored < b.stored;
        });
        // Indexed by rank, not by sorted position. Stored points 10, 20 and 30 with x = 5, 1 and 3
        // are written in the order 20, 30, 10, which fills this with 3, 1, 2.
        std::vector<int> numbers(records.size());
        GeoText &o = m_out;
        o.marker(kw::points);
        int counter = 1;
        for (const Record &r : records) {
            numbers[r.rank] = counter;
            o.line(kw::pointStart);
            o.integers({counter});
            o.line(std::string_view(m_pointLines).substr(r.begin, r.end - r.begin));
            o.line(kw::pointEnd);
            ++counter;
        }
        o.line(kw::pointsEnd);
        // A second walk through the table, in the same order as the first, pairs each stored
        // number with its entry by rank. It also hands add() the ascending order it needs, which
        // the sorted records no longer have.
        std::size_t rank = 0;
        for (const auto &entry : table) {
            renumbering.add(entry.first, numbers[rank++]);
        }
        return renumbering;
    }

    // Serves both attribute sections, which differ in their three keywords. The key of the table
    // is not written; the number comes from the record itself.
    void attributeRecords(const AttributeTable &table, const std::string &section, const std::string &word,
                          const std::string &endLine)
    {
        if (table.empty()) {
            return;
        }
        GeoText &o = m_out;
        o.marker(section);
        for (const auto &[key, record] : table) {
            o.line(word);
            o.integers({record->number()});
            o.integers({record->type()});
            for (const std::string &value : record->values()) {
                // No count precedes the values, so the end line alone closes a record, and a value
                // equal to it would close the record early. The whole value is compared, so "x|~"
                // is accepted.
                if (value == kw::attributeEnd) {
                    refuse("an attribute value", "is \"|~\"");
                }
                o.text(value, "an attribute value");
            }
            o.line(kw::attributeEnd);
        }
        o.line(endLine);
    }

    void elementList(const Elements &elements, const std::string &section, const PointRenumbering &points)
    {
        // An empty list writes neither marker nor end line, so callers need not test for it.
        if (elements.empty()) {
            return;
        }
        m_out.marker(section);
        TcElementWriter writer(m_out, points);
        for (const auto &e : elements) {
            writer.write(*e);
        }
        m_out.line(kw::elementsEnd);
    }

    // Used for parts and subparts alike; the numbering passed in must belong to the one that owns
    // the contour.
    void contour(const TiContour &c, const PointRenumbering &points)
    {
        GeoText &o = m_out;
        o.marker(kw::contour);
        o.text(c.identifier(), "a contour's identifier");
        o.integers({c.number(), c.type(), c.intValue1()});
        o.integers({c.intValue2()});
        o.point(c.normal(), "a contour's normal");
        o.point(c.boxMin(), "a contour's box");
        o.point(c.boxMax(), "a contour's box");
        o.point(c.centroid(), "a contour's centroid");
        o.reals({c.area()}, "a contour's area");
        o.integers({c.intValue3()});
        o.line(kw::contourBlockEnd);
        elementList(c.elements(), kw::contourElements, points);
        elementList(c.additionalElements(), kw::contourAdditionalElements, points);
        o.marker(kw::contourEnd);
    }

    void subpart(const TiSubpart &s)
    {
        GeoText &o = m_out;
        o.marker(kw::subpart);
        o.text(s.name(), "a subpart's name");
        o.text(s.technology(), "a subpart's technology");
        o.text(s.text(), "a subpart's text");
        o.point(s.point1(), "a subpart's point");
        o.point(s.point2(), "a subpart's point");
        o.point(s.point3(), "a subpart's point");
        o.reals({s.realValue()}, "a subpart's real");
        o.integers({s.intValue()});
        o.line(kw::subpartBlockEnd);
        const PointRenumbering points = pointList(s.points(), "a subpart's point");
        for (const auto &c : s.contours()) {
            contour(*c, points);
        }
        elementList(s.elements(), kw::elements, points);
        // These go under the marker that also opens a part's bending, but here a plain element
        // list follows it, closed by the end line of element lists.
        elementList(s.additionalElements(), kw::bending, points);
        o.marker(kw::subpartEnd);
    }

    void bending(const TiBending &b, const PointRenumbering &points)
    {
        GeoText &o = m_out;
        o.marker(kw::bending);
        o.integers({b.kind(), b.kindParameter(), b.kindFlag()});
        o.reals({b.angle(), b.kindAngle()}, "a bending's angle");
        o.reals({b.innerRadius(), b.realValue()}, "a bending's radius");
        o.reals({b.sharpDeduction()}, "a bending's deduction");
        o.text(b.upperDieGroup(), "a bending's upper die group");
        o.text(b.lowerDieGroup(), "a bending's lower die group");
        // Without attribute numbers nothing is written here, and the block's end line follows
        // directly on the lower die group.
        o.attributeNumbers(b.attributes(), "a bending");
        o.line(kw::bendingBlockEnd);
        elementList(b.elements(), kw::bendingElements, points);
        o.marker(kw::bendingEnd);
    }

    GeoText &m_out;
    bool m_compact;
    std::string m_pointLines; // the point lines of one point list, before they are sorted
};

} // namespace

// Appends to the string without clearing it. When an exception leaves, the string keeps the lines
// written up to then.
void writeGeoText(const TiGeoFile &model, bool compact, std::string &out)
{
    GeoText text(out);
    FileWriter(text, compact).file(model);
}

void writeGeoFile(const TiGeoFile &model, std::ostream &stream, bool compact)
{
    // The whole text is built in memory before the stream is touched. Only std::out_of_range is
    // caught, so an exception of another type leaves the stream without any output.
    std::string out;
    try {
        writeGeoText(model, compact, out);
    } catch (const std::out_of_range &) {
        // A missing point is found only while its element is written.
        stream.write(out.data(), static_cast<std::streamsize>(out.size()));
        // The caller still gets the original exception after the partial text. For a line segment
        // with a missing point, that text ends with the keyword and the pen line of the segment.
        throw;
    }
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Has no effect on the text, which went out as raw characters. The settings stay on the
    // stream, so numbers that the caller inserts later appear in fixed notation with nine
    // decimals; they are not made when an exception leaves.
    stream.setf(std::ios_base::fixed, std::ios_base::floatfield);
    stream.precision(9);
}

} // namespace TnGeo
