// The GEO reader: one strict pass over the characters of the stream, one character of
// look-ahead, a reader per section. Every deviation throws TcReadException at once.

#include "d2/geo/geofile.hpp"

#include "d2/geo/geokeywords.hpp"
#include "d2/geo/geonumbers.hpp"

#include "vnstd/vnreach.hpp"

#include <algorithm>
#include <cmath>
#include <istream>
#include <iterator>
#include <streambuf>
#include <string>
#include <string_view>

namespace TnGeo {

TcReadException::TcReadException(std::string text, std::uint64_t lineNumber)
    : std::runtime_error("ERROR in line " + std::to_string(lineNumber) + ": " + text)
    , m_text(std::move(text))
    , m_lineNumber(lineNumber)
{
}

namespace {

namespace kw = keyword;

// A reader takes no more attribute numbers for one element or bending than this.
constexpr int maxAttributeNumbers = 16384;

// The characters and lines of the input, a text held in memory. `current` is the
// character under the cursor, taken from the text but not yet consumed; at the end of the
// input it is `end`, and any operation that needs it then throws "Unexpected end of
// file.". So every character that is consumed must have one more behind it, except the
// last character of a final "#~EOF". Tokens and the rests of lines are taken from the text
// in one piece: they hold no line end, so the line count stays as it is.
class TcLineReader
{
public:
    // No byte equals this value, because take() returns bytes as 0 to 255.
    static constexpr int end = std::char_traits<char>::eof();

    // Only pointers into the text are kept, so the text must outlive the reader. An empty text is
    // accepted here; the first operation that needs a character then fails.
    explicit TcLineReader(std::string_view text)
        : m_at(text.data())
        , m_end(text.data() + text.size())
    {
        m_current = take();
    }

    [[nodiscard]] std::uint64_t lineNumber() const { return m_line; }

    [[nodiscard]] bool atHash() const { return current() == '#'; }
    [[nodiscard]] bool atBar() const { return current() == '|'; }

    // CR LF, a lone CR and a lone LF are one line end each; LF CR are two.
    void advance()
    {
        // Consuming the last character does not fail: `end` becomes current, and the next call
        // that needs a character throws.
        const int left = current();
        int next = take();
        if (left == '\r' || left == '\n') {
            ++m_line;
            // The LF of a CR LF pair is swallowed in the same step, so the pair raises the line
            // count once.
            if (left == '\r' && next == '\n') {
                next = take();
            }
        }
        m_current = next;
    }

    void skipBlanks()
    {
        // Line ends count as blanks too, so they are excluded here. Without that, a line with too
        // few values would silently take the missing ones from the next line.
        while (isBlank(current()) && !isLineEnd(m_current)) {
            advance();
        }
    }

    // The characters up to the first blank or line end, which stays current; may be
    // empty. With `endAllowed` the end of the input also ends the token.
    const std::string &readToken(bool endAllowed = false)
    {
        // The result refers to m_token and is overwritten by the next token or rest of line, so a
        // caller that reads on must copy it first. If the cursor is already on a blank, the token
        // is empty and no blank is skipped.
        return readUpTo(endAllowed, isBlank);
    }

    const std::string &readRestOfLine() { return readUpTo(false, isLineEnd); }

    void expectLineEnd()
    {
        // Nothing is skipped before the line end, so "5" with a space behind it fails when a
        // single number is expected on the line.
        if (!isLineEnd(current())) {
            const std::string rest = readRestOfLine();
            fail("Expected new line, but found '" + rest + "'.");
        }
        advance();
    }

    std::string readTextLine()
    {
        // An empty line gives an empty string. A last line without a line end fails in
        // readRestOfLine().
        std::string line = readRestOfLine();
        advance();
        return line;
    }

    std::string readWordLine()
    {
        // A copy, because expectLineEnd() refills the shared token buffer when it meets something
        // other than a line end.
        std::string word = readToken();
        expectLineEnd();
        return word;
    }

    int readIntToken()
    {
        const std::string &token = readToken();
        const auto value = strictInt(token);
        if (!value) {
            fail("Expected int, but found '" + token + "'.");
        }
        return *value;
    }

    double readDoubleToken()
    {
        const std::string &token = readToken();
        const auto value = strictDouble(token);
        if (!value) {
            fail("Expected double, but found '" + token + "'.");
        }
        return *value;
    }

    // Text that is no number gives 0 instead of an error; only the end of the input can fail here.
    int readLooseIntToken() { return looseInt(readToken()); }

    int readIntLine()
    {
        const int value = readIntToken();
        expectLineEnd();
        return value;
    }

    double readDoubleLine()
    {
        const double value = readDoubleToken();
        expectLineEnd();
        return value;
    }

    int readLooseIntLine()
    {
        const int value = readLooseIntToken();
        expectLineEnd();
        return value;
    }

    Point3 readPointLine()
    {
        // Three numbers on one line with at least one blank between them. A missing one shows up
        // as an empty token and a fourth as text where the line end should be, and both fail.
        Point3 p;
        p.x = readDoubleToken();
        skipBlanks();
        p.y = readDoubleToken();
        skipBlanks();
        p.z = readDoubleToken();
        expectLineEnd();
        return p;
    }

    Matrix4 readMatrix()
    {
        Matrix4 m{};
        for (std::size_t row = 0; row < 4; ++row) {
            for (std::size_t column = 0; column < 4; ++column) {
                if (column > 0) {
                    skipBlanks();
                }
                // Row by row, one line of the file for each row: row 2, column 1 goes to index 9.
                m[row * 4 + column] = readDoubleToken();
            }
            expectLineEnd();
        }
        return m;
    }

    void expectKeywordLine(const std::string &keyword, const std::string &what)
    {
        const std::string &token = readToken();
        if (token != keyword) {
            // The line end is not consumed yet, so the error carries the line of the wrong word.
            failKeyword(what, keyword, token);
        }
        expectLineEnd();
    }

    // The literal's characters one by one against the input; a mismatch names every
    // character read for it, the mismatching one included.
    void expectChars(const std::string &literal, const std::string &what)
    {
        std::string found;
        for (const char c : literal) {
            const int at = current();
            found.push_back(static_cast<char>(at));
            // The input comes as 0 to 255, so the literal's character is widened the same way; a
            // plain char could be negative and never match.
            if (at != static_cast<unsigned char>(c)) {
                failKeyword(what, literal, found);
            }
            advance();
        }
    }

    // Returns the section code without its prefix: "#~331" gives "331". The cursor is then at the
    // start of the line after it, where the section readers begin. A line that starts "#X" fails
    // with '#X' as the text found.
    std::string readSectionStart()
    {
        expectChars(kw::sectionPrefix, kw::whatSectionStart);
        return readWordLine();
    }

    // Throws with the line of the character under the cursor. Once a line end has been consumed,
    // that is already the following line, so code that wants to name an earlier line must save its
    // number beforehand.
    [[noreturn]] void fail(std::string message) const { throw TcReadException(std::move(message), m_line); }

    [[noreturn]] void failKeyword(const std::string &what, const std::string &keyword, const std::string &found) const
    {
        fail("Expected " + what + " '" + keyword + "', but found '" + found + "'.");
    }

private:
    // The white space of the classic locale; no byte of 128 or more is a blank.
    static bool isBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool isLineEnd(int c) { return c == '\r' || c == '\n'; }

    // The cast keeps byte 255 distinct from `end`. At the end of the text m_at stays put, so
    // further calls return `end` again.
    int take() { return m_at != m_end ? static_cast<unsigned char>(*m_at++) : end; }

    int current() const
    {
        // Looking at the current character is what fails at the end of the input; storing `end` in
        // m_current does not.
        if (m_current == end) {
            fail(kw::unexpectedEnd);
        }
        return m_current;
    }

    // The current character and those after it up to the first that `stops` (which becomes
    // current), taken at once: character by character they cost most of the reading. The
    // end of the input stops only with `endAllowed`; otherwise reaching it fails as
    // current() does.
    const std::string &readUpTo(bool endAllowed, bool (*stops)(int))
    {
        m_token.clear();
        if (m_current == end) {
            if (!endAllowed) {
                (void)current();
            }
            return m_token;
        }
        // A stopping character under the cursor gives an empty text and stays where it is.
        if (stops(m_current)) {
            return m_token;
        }
        // take() has already moved m_at past the current character, so the piece starts one place
        // before it. With "P" and a line end ahead, `first` is at the P and `last` stops at the
        // line end, which then becomes current.
        const char *first = m_at - 1; // the current character
        const char *last = m_at;
        while (last != m_end && !stops(static_cast<unsigned char>(*last))) {
            ++last;
        }
        m_token.assign(first, last);
        m_at = last;
        m_current = take();
        // A token or line that runs up to the end of the input is refused even though its
        // characters were read, unless the caller allowed it.
        if (m_current == end && !endAllowed) {
            (void)current();
        }
        return m_token;
    }

    // Points just behind the current character, or to m_end once the text is used up.
    const char *m_at;
    const char *m_end;
    int m_current;
    // The line of the current character, counted from 1; only advance() changes it.
    std::uint64_t m_line = 1;
    // Shared by readToken() and readRestOfLine(), which both return a reference to it.
    std::string m_token;
};

// ---- shared pieces ----------------------------------------------------------------------

// A coordinate (in millimetres) beyond the reach of models fails the reading, naming the
// entity that holds it and its line.
void checkReach(const std::string &entity, std::uint64_t line, double coordinate)
{
    if (!vnreach::withinReach(coordinate)) {
        throw TcReachException(vnreach::beyondReach(entity + " at line " + std::to_string(line), coordinate), line);
    }
}

PointTable readPointSection(TcLineReader &reader)
{
    PointTable points;
    // Each record is "P", the number, a line of three coordinates and "|~". A '#' ends the loop,
    // and only then is the whole end mark compared, so a section without points gives an empty
    // table.
    while (!reader.atHash()) {
        reader.expectKeywordLine(kw::pointStart, kw::whatPoint);
        const int number = reader.readIntLine();
        // Taken before the coordinates are read, since readPointLine() consumes the line end and
        // moves the count on.
        const std::uint64_t line = reader.lineNumber();
        const Point3 p = reader.readPointLine();
        for (const double coordinate : {p.x, p.y, p.z}) {
            checkReach("the point " + std::to_string(number), line, coordinate);
        }
        // Files list their points in ascending numbers: the place at the end is tried first.
        const std::size_t before = points.size();
        points.emplace_hint(points.end(), number, p);
        // emplace_hint() does not tell whether it inserted anything, so an unchanged size reveals
        // a number that was already there. Numbers out of order are fine; the hint only affects
        // speed.
        if (points.size() == before) {
            reader.fail("Duplicate point number " + std::to_string(number) + ".");
        }
        reader.expectKeywordLine(kw::pointEnd, kw::whatSectionEnd);
    }
    reader.expectKeywordLine(kw::pointsEnd, kw::whatSectionEnd);
    return points;
}

// Lines "key@value" up to `endLine`; the first '@' separates, the first of equal keys wins.
TextInfo readKeyValueLines(TcLineReader &reader, const std::string &endLine)
{
    TextInfo texts;
    for (;;) {
        std::string line = reader.readTextLine();
        // Compared before the separator is looked for, because the end lines hold no '@' and would
        // otherwise be refused.
        if (line == endLine) {
            return texts;
        }
        const auto at = line.find('@');
        if (at == std::string::npos) {
            reader.fail("Missing separator in attribute line '" + line + "'.");
        }
        // "a@b@c" gives the key "a" and the value "b@c"; "@x" gives an empty key.
        texts.emplace(line.substr(0, at), line.substr(at + 1));
    }
}

// A count line and at most maxAttributeNumbers numbers; nothing for a count below 1.
IntList readAttributeNumbers(TcLineReader &reader)
{
    const int count = reader.readIntLine();
    IntList numbers;
    // A count above the limit does not fail here. The loop stops after 16384 numbers, and any that
    // follow then meet the caller's check for its end line, which refuses them.
    for (int i = 0; i < std::min(count, maxAttributeNumbers); ++i) {
        numbers.push_back(reader.readIntLine());
    }
    return numbers;
}

AttributeTable readAttributeBlocks(TcLineReader &reader, const std::string &recordWord, const std::string &endLine)
{
    AttributeTable table;
    // Tested only where a record may start, so a value line inside a record may begin with '#'.
    while (!reader.atHash()) {
        reader.expectKeywordLine(recordWord, kw::whatAttribute);
        auto attribute = std::make_shared<TcAttribute>();
        attribute->setNumber(reader.readIntLine());
        attribute->setType(reader.readIntLine());
        TextLines values;
        // The values have no count: they run up to a line that is exactly "|~", so a value can
        // never be that text itself. A record without values is allowed.
        for (std::string line = reader.readTextLine(); line != kw::attributeEnd; line = reader.readTextLine()) {
            values.push_back(std::move(line));
        }
        attribute->setValues(std::move(values));
        // std::move is only a cast here, so number() still finds the attribute; the pointer is
        // taken over inside emplace().
        table.emplace(attribute->number(), std::move(attribute));
    }
    reader.expectKeywordLine(endLine, kw::whatSectionEnd);
    return table;
}

// ---- elements ------------------------------------------------------------------------------

class TcElementReader
{
public:
    // `points`: the points of the part or subpart, when they were read before its elements
    // (as files list them), against which circles are kept within reach.
    TcElementReader(TcLineReader &reader, const PointTable &points)
        : m_reader(reader)
        , m_points(points)
    {
    }

    // Reads the elements of one section up to and including its "##~~" line; the "#~" line that
    // opened the section must already be consumed. The order of the file is kept.
    Elements readList()
    {
        Elements list;
        while (!m_reader.atHash()) {
            list.push_back(readElement());
        }
        m_reader.expectKeywordLine(kw::elementsEnd, kw::whatSectionEnd);
        return list;
    }

private:
    template <typename Element>
    void readPen(Element &element)
    {
        // The first line after the type word, shared by all element types: "1 0" gives colour 1
        // and line type 0.
        element.setColor(m_reader.readIntToken());
        m_reader.skipBlanks();
        element.setLineType(m_reader.readIntLine());
    }

    // For a value that has another one behind it on the same line; the last value of a line is
    // read with readIntLine(), which insists on the line end. If the next value is missing, its
    // read gets an empty token and fails.
    int intThenBlanks()
    {
        const int value = m_reader.readIntToken();
        m_reader.skipBlanks();
        return value;
    }

    double doubleThenBlanks()
    {
        const double value = m_reader.readDoubleToken();
        m_reader.skipBlanks();
        return value;
    }

    // Picks the element type by its word and reads the lines that belong to it. The order of the
    // statements is the order of the values in the file, so swapping two of them would assign
    // values to the wrong fields without any error where the kinds agree. Each branch ends in
    // finish(), which reads what the types have in common.
    std::shared_ptr<const TiElement> readOwnLines(const std::string &word)
    {
        TcLineReader &r = m_reader;
        if (word == kw::lineElement || word == kw::chamferElement) {
            auto e = std::make_shared<TcLineSegment>();
            readPen(*e);
            e->setStartPoint(intThenBlanks());
            e->setEndPoint(r.readIntLine());
            // "LIN" and "CHA" have the same lines; only this flag tells them apart afterwards.
            // "ARC" and "FIL" are handled in the same way.
            e->setChamfer(word == kw::chamferElement);
            return finish(std::move(e));
        }
        if (word == kw::arcElement || word == kw::filletElement) {
            auto e = std::make_shared<TcArcSegment>();
            readPen(*e);
            e->setCenterPoint(intThenBlanks());
            e->setStartPoint(intThenBlanks());
            e->setEndPoint(r.readIntLine());
            e->setDirection(r.readIntLine());
            e->setFillet(word == kw::filletElement);
            return finish(std::move(e));
        }
        if (word == kw::circleElement) {
            auto e = std::make_shared<TcCircleElement>();
            readPen(*e);
            e->setCenterPoint(r.readIntLine());
            e->setRadius(r.readDoubleLine());
            // Needs both centre and radius, so it runs once they are set, and before the attribute
            // numbers are read.
            checkCircleReach(*e);
            return finish(std::move(e));
        }
        if (word == kw::constructionCircleElement) {
            auto e = std::make_shared<TcConstructionCircleElement>();
            readPen(*e);
            e->setCenterPoint(r.readIntLine());
            e->setRadius(r.readDoubleLine());
            return finish(std::move(e));
        }
        if (word == kw::pointElement) {
            auto e = std::make_shared<TcPointElement>();
            readPen(*e);
            e->setPoint(r.readIntLine());
            return finish(std::move(e));
        }
        if (word == kw::constructionLineElement) {
            auto e = std::make_shared<TcConstructionLineElement>();
            readPen(*e);
            e->setPoint(r.readIntLine());
            e->setRealValue1(doubleThenBlanks());
            e->setRealValue2(doubleThenBlanks());
            e->setRealValue3(r.readDoubleLine());
            return finish(std::move(e));
        }
        if (word == kw::arrowElement) {
            auto e = std::make_shared<TcArrowElement>();
            readPen(*e);
            e->setFirstPoint(intThenBlanks());
            e->setSecondPoint(r.readIntLine());
            e->setRealValue1(doubleThenBlanks());
            e->setRealValue2(r.readDoubleLine());
            return finish(std::move(e));
        }
        if (word == kw::quadElement) {
            auto e = std::make_shared<TcQuadElement>();
            readPen(*e);
            e->setPoint1(intThenBlanks());
            e->setPoint2(intThenBlanks());
            e->setPoint3(intThenBlanks());
            e->setPoint4(r.readIntLine());
            // The four point numbers take up one line, and these two values the next.
            e->setIntValue1(intThenBlanks());
            e->setIntValue2(r.readIntLine());
            return finish(std::move(e));
        }
        if (word == kw::textElement) {
            auto e = std::make_shared<TcTextElement>();
            readPen(*e);
            e->setPosition(r.readIntLine());
            e->setHeight(doubleThenBlanks());
            e->setRealValue1(doubleThenBlanks());
            e->setRealValue2(r.readDoubleLine());
            e->setLineGap(doubleThenBlanks());
            e->setAngle(r.readDoubleLine());
            e->setIntValue1(intThenBlanks());
            e->setIntValue2(intThenBlanks());
            const int count = r.readIntLine();
            TextLines lines;
            // The lines are taken by count, so a text line may even be "|~" without ending the
            // element. A count of 0 or less gives no lines.
            for (int i = 0; i < count; ++i) {
                lines.push_back(r.readTextLine());
            }
            e->setLines(std::move(lines));
            return finish(std::move(e));
        }
        // fail() does not return, so this function needs no return value for an unknown word.
        r.fail("Unknown element type " + word + ".");
    }

    std::shared_ptr<const TiElement> readElement()
    {
        // Saved before the type word is consumed, so that a later reach error names the line where
        // the element starts.
        m_elementLine = m_reader.lineNumber();
        return readOwnLines(m_reader.readWordLine());
    }

    // A circle reaches its radius beyond its centre on each axis: the points of its line
    // are within reach only with it.
    void checkCircleReach(const TiCircleElement &circle) const
    {
        const auto centre = m_points.find(circle.centerPoint());
        // The centre's number need not be in the table: the points may come later in the file, and
        // then the table is still empty. Such a circle is accepted without this check.
        if (centre == m_points.end()) {
            return;
        }
        // The magnitude is used, so the sign of the radius does not matter. With the centre at
        // (100, 50) and radius 30, the coordinates 70, 130, 20 and 80 are checked.
        const double r = std::abs(circle.radius());
        for (const double coordinate : {centre->second.x - r, centre->second.x + r, centre->second.y - r,
                                        centre->second.y + r}) {
            checkReach("the circle", m_elementLine, coordinate);
        }
    }

    // The element's attribute numbers and its end line.
    template <typename Element>
    std::shared_ptr<const TiElement> finish(std::shared_ptr<Element> element)
    {
        // The attribute numbers are optional: a '|' under the cursor means the end line follows
        // directly, and anything else is read as their count line. The test consumes nothing, so
        // the end mark is still complete for the check below.
        if (!m_reader.atBar()) {
            element->setAttributes(readAttributeNumbers(m_reader));
        }
        m_reader.expectKeywordLine(kw::elementEnd, kw::whatElementEnd);
        return element;
    }

    TcLineReader &m_reader;
    const PointTable &m_points;
    std::uint64_t m_elementLine = 0;
};

// ---- contours, bendings, subparts, parts --------------------------------------------------

class TcContourReader
{
public:
    TcContourReader(TcLineReader &reader, const PointTable &points)
        : m_reader(reader)
        , m_points(points)
    {
    }

    // Reads one contour from the line after "#~33" up to and including "#~KONT_END". A head with a
    // fixed sequence of lines comes first and is closed by "##~~"; the two kinds of element list
    // follow, in whatever order the file has them.
    std::shared_ptr<const TiContour> read()
    {
        TcLineReader &r = m_reader;
        m_contour = std::make_shared<TcContour>();
        m_contour->setIdentifier(r.readTextLine());
        m_contour->setNumber(r.readIntToken());
        r.skipBlanks();
        m_contour->setType(r.readIntToken());
        r.skipBlanks();
        m_contour->setIntValue1(r.readIntLine());
        m_contour->setIntValue2(r.readIntLine());
        m_contour->setNormal(r.readPointLine());
        m_contour->setBoxMin(r.readPointLine());
        m_contour->setBoxMax(r.readPointLine());
        m_contour->setCentroid(r.readPointLine());
        m_contour->setArea(r.readDoubleLine());
        m_contour->setIntValue3(r.readIntLine());
        r.expectKeywordLine(kw::contourBlockEnd, kw::whatSectionEnd);
        for (;;) {
            const std::string section = r.readSectionStart();
            if (section == kw::contourElements) {
                m_contour->setElements(TcElementReader(r, m_points).readList());
            } else if (section == kw::contourAdditionalElements) {
                m_contour->setAdditionalElements(TcElementReader(r, m_points).readList());
            } else if (section == kw::contourEnd) {
                // The contour is a member, so without the move the reader would keep a share of
                // it. The move leaves the member null, and read() makes a new object each time.
                return std::move(m_contour);
            } else {
                r.failKeyword(kw::whatSectionEnd, kw::contourEnd, section);
            }
        }
    }

private:
    TcLineReader &m_reader;
    // Refers to the table of the enclosing part or subpart, which must outlive this reader; it is
    // only handed on to the element reader.
    const PointTable &m_points;
    std::shared_ptr<TcContour> m_contour;
};

// Reads one bending in the same two steps as a contour: a head closed by "##~~", then nested
// sections up to "#~BIEG_END". The points serve only the reach check of circles among its
// elements.
class TcBendingReader
{
public:
    TcBendingReader(TcLineReader &reader, const PointTable &points)
        : m_reader(reader)
        , m_points(points)
    {
    }

    std::shared_ptr<const TiBending> read()
    {
        TcLineReader &r = m_reader;
        m_bending = std::make_shared<TcBending>();
        // Three integers share this line; the two lines after it hold two real numbers each.
        m_bending->setKind(r.readIntToken());
        r.skipBlanks();
        m_bending->setKindParameter(r.readIntToken());
        r.skipBlanks();
        m_bending->setKindFlag(r.readIntLine());
        m_bending->setAngle(r.readDoubleToken());
        r.skipBlanks();
        m_bending->setKindAngle(r.readDoubleLine());
        m_bending->setInnerRadius(r.readDoubleToken());
        r.skipBlanks();
        m_bending->setRealValue(r.readDoubleLine());
        m_bending->setSharpDeduction(r.readDoubleLine());
        m_bending->setUpperDieGroup(r.readTextLine());
        m_bending->setLowerDieGroup(r.readTextLine());
        // The numbers are optional here as well, but the block ends with "##~~" rather than "|~",
        // so a '#' is what shows that they are absent.
        if (!r.atHash()) {
            m_bending->setAttributes(readAttributeNumbers(r));
        }
        r.expectKeywordLine(kw::bendingBlockEnd, kw::whatSectionEnd);
        for (;;) {
            const std::string section = r.readSectionStart();
            if (section == kw::bendingElements) {
                m_bending->setElements(TcElementReader(r, m_points).readList());
            } else if (section == kw::bendingEnd) {
                return std::move(m_bending);
            } else {
                // An unknown section is reported as a missing end: "Expected section end
                // 'BIEG_END', but found '99'."
                r.failKeyword(kw::whatSectionEnd, kw::bendingEnd, section);
            }
        }
    }

private:
    TcLineReader &m_reader;
    const PointTable &m_points;
    std::shared_ptr<TcBending> m_bending;
};

class TcSubpartReader
{
public:
    explicit TcSubpartReader(TcLineReader &reader)
        : m_reader(reader)
    {
    }

    // Reads one subpart up to and including "#~SUB_END". Its point table is its own, and nested
    // readers get the subpart's points, not those of the part around it.
    std::shared_ptr<const TiSubpart> read()
    {
        TcLineReader &r = m_reader;
        m_subpart = std::make_shared<TcSubpart>();
        m_subpart->setName(r.readTextLine());
        m_subpart->setTechnology(r.readTextLine());
        m_subpart->setText(r.readTextLine());
        m_subpart->setPoint1(r.readPointLine());
        m_subpart->setPoint2(r.readPointLine());
        m_subpart->setPoint3(r.readPointLine());
        m_subpart->setRealValue(r.readDoubleLine());
        m_subpart->setIntValue(r.readIntLine());
        r.expectKeywordLine(kw::subpartBlockEnd, kw::whatSectionEnd);
        // Contours come one per section, so they are gathered here and handed over together at the
        // end mark.
        Contours contours;
        for (;;) {
            const std::string section = r.readSectionStart();
            if (section == kw::points) {
                // Circles in sections read after this one can be checked against these points;
                // those read before it saw an empty table.
                m_subpart->setPoints(readPointSection(r));
            } else if (section == kw::contour) {
                contours.push_back(TcContourReader(r, m_subpart->points()).read());
            } else if (section == kw::elements) {
                m_subpart->setElements(TcElementReader(r, m_subpart->points()).readList());
            } else if (section == kw::bending) {
                // In a subpart, section 37 is the second element list, not a bending.
                m_subpart->setAdditionalElements(TcElementReader(r, m_subpart->points()).readList());
            } else if (section == kw::subpartEnd) {
                m_subpart->setContours(std::move(contours));
                return std::move(m_subpart);
            } else {
                r.failKeyword(kw::whatSectionEnd, kw::subpartEnd, section);
            }
        }
    }

private:
    TcLineReader &m_reader;
    std::shared_ptr<TcSubpart> m_subpart;
};

// Reads one part after another with the same object, since each read() starts with a new part and
// gives it away at the end. It covers everything up to "#~END" and passes each nested section to
// the reader for it, all of them sharing one cursor.
class TcPartReader
{
public:
    explicit TcPartReader(TcLineReader &reader)
        : m_reader(reader)
    {
    }

    std::shared_ptr<const TiPart> read()
    {
        TcLineReader &r = m_reader;
        m_part = std::make_shared<TcPart>();
        m_part->setName(r.readTextLine());
        m_part->setTechnology(r.readTextLine());
        m_part->setText(r.readTextLine());
        m_part->setNormal(r.readPointLine());
        // Takes four lines of four numbers.
        m_part->setTransformation(r.readMatrix());
        m_part->setBoxMin(r.readPointLine());
        m_part->setBoxMax(r.readPointLine());
        m_part->setCentroid(r.readPointLine());
        m_part->setArea(r.readDoubleLine());
        m_part->setContourCount(r.readIntLine());
        m_part->setIntValue2(r.readIntLine());
        m_part->setIntValue3(r.readIntLine());
        // These two values come as a pair or not at all. If just one is there, the second read
        // meets "##~~" and fails with "Expected int, but found '##~~'."
        if (!r.atHash()) {
            m_part->setIntValue4(r.readIntLine());
            m_part->setIntValue5(r.readIntLine());
        }
        r.expectKeywordLine(kw::blockEnd, kw::whatSectionEnd);

        // These kinds of section may occur several times, one entry in each, so their lists grow
        // here and are set once the part has ended.
        Contours contours;
        PartCopies copies;
        Subparts subparts;
        Bendings bendings;
        for (;;) {
            const std::string section = r.readSectionStart();
            if (section == kw::points) {
                // Points should be read before the sections that use them: the readers below get
                // the table as it is at that moment.
                m_part->setPoints(readPointSection(r));
            } else if (section == kw::elements) {
                m_part->setElements(TcElementReader(r, m_part->points()).readList());
            } else if (section == kw::contour) {
                contours.push_back(TcContourReader(r, m_part->points()).read());
            } else if (section == kw::partCopies) {
                copies.push_back(readPartCopy());
            } else if (section == kw::subpart) {
                subparts.push_back(TcSubpartReader(r).read());
            } else if (section == kw::bending) {
                bendings.push_back(TcBendingReader(r, m_part->points()).read());
            } else if (section == kw::keyValues) {
                m_part->setTextInfo(readKeyValueLines(r, kw::keyValuesEnd));
            } else if (section == kw::attributes) {
                m_part->setAttributes(readAttributeBlocks(r, kw::attributeStart, kw::attributesEnd));
            } else if (section == kw::bendAttributes) {
                m_part->setBendAttributes(readAttributeBlocks(r, kw::bendAttributeStart, kw::bendAttributesEnd));
            } else if (section == kw::partEnd) {
                break;
            } else {
                // A file that ends inside a part with "#~EOF" also arrives here, as "Expected
                // section end 'END', but found 'EOF'."
                r.failKeyword(kw::whatSectionEnd, kw::partEnd, section);
            }
        }
        // Set even when empty, so a part without such sections gets empty lists.
        m_part->setContours(std::move(contours));
        m_part->setPartCopies(std::move(copies));
        m_part->setSubparts(std::move(subparts));
        m_part->setBendings(std::move(bendings));
        return std::move(m_part);
    }

private:
    // One copy per "34" section, closed by "##~~" right after it.
    std::shared_ptr<const TiPartCopy> readPartCopy()
    {
        TcLineReader &r = m_reader;
        auto copy = std::make_shared<TcPartCopy>();
        copy->setName(r.readTextLine());
        copy->setNumber(r.readIntLine());
        copy->setTransformation(r.readMatrix());
        // Compared as a whole line with its prefix, not through readSectionStart(), because this
        // block is a fixed piece of every copy and not one section among several.
        r.expectKeywordLine(kw::copyTextInfoStart, kw::whatSectionStart);
        copy->setTextInfo(readKeyValueLines(r, kw::copyTextInfoEnd));
        // Closes the section itself; the key and value lines before it have their own end line,
        // "###~TEXTINFO".
        r.expectKeywordLine(kw::partCopiesEnd, kw::whatSectionEnd);
        return copy;
    }

    TcLineReader &m_reader;
    std::shared_ptr<TcPart> m_part;
};

class TcHeaderReader
{
public:
    explicit TcHeaderReader(TcLineReader &reader)
        : m_reader(reader)
    {
    }

    // Reads the header from the line after "#~1" up to and including "#~END". The first block is
    // required, the "#~11" block is optional, and the version from the very first line decides how
    // long that second block is.
    TcHeader read()
    {
        TcLineReader &r = m_reader;
        TcHeader &h = m_header;
        h.setVersion(r.readDoubleLine());
        h.setIntValue1(r.readIntLine());
        h.setDate(r.readWordLine());
        h.setBoxMin(r.readPointLine());
        h.setBoxMax(r.readPointLine());
        h.setArea(r.readDoubleLine());
        h.setIntValue2(r.readIntLine());
        h.setRealValue1(r.readDoubleLine());
        h.setIntValue3(r.readIntLine());
        h.setPartCount(r.readIntLine());
        r.expectKeywordLine(kw::blockEnd, kw::whatSectionEnd);
        // The word is read with its prefix, as both candidates, "#~11" and "#~END", are compared
        // whole.
        std::string word = r.readWordLine();
        if (word == kw::headerInfoStart) {
            h.setName(r.readTextLine());
            h.setText1(r.readTextLine());
            h.setText2(r.readTextLine());
            h.setText3(r.readTextLine());
            h.setText4(r.readTextLine());
            h.setMaterial(r.readTextLine());
            h.setThickness(r.readDoubleLine());
            h.setText5(r.readTextLine());
            h.setText6(r.readTextLine());
            h.setText7(r.readTextLine());
            // Read loosely: an empty line or plain text gives 0 here, where readIntLine() would
            // refuse the file.
            h.setIntValue4(r.readLooseIntLine());
            h.setIntValue5(r.readLooseIntLine());
            h.setIntValue6(r.readLooseIntLine());
            // Seven more lines exist from this version on. Reading them for an older header would
            // take "##~~" and what follows as values, and leaving them out for a newer one would
            // fail at the block end.
            if (h.version() >= extendedHeaderVersion) {
                h.setIntValue7(r.readLooseIntLine());
                h.setIntValue8(r.readIntLine());
                h.setIntValue9(r.readLooseIntLine());
                h.setIntValue10(r.readLooseIntLine());
                h.setIntValue11(r.readIntLine());
                h.setIntValue12(r.readIntLine());
                h.setText8(r.readTextLine());
            }
            r.expectKeywordLine(kw::blockEnd, kw::whatSectionEnd);
            // After the optional block the next word must be the header's end, so a second "#~11"
            // block is refused below.
            word = r.readWordLine();
        }
        if (word != kw::headerEnd) {
            r.failKeyword(kw::whatSectionEnd, kw::headerEnd, word);
        }
        // Moves the member out, so a header reader serves for one read(); readGeoText() makes a
        // new one for each header section.
        return std::move(m_header);
    }

private:
    TcLineReader &m_reader;
    TcHeader m_header;
};

} // namespace

std::shared_ptr<TcGeoFile> readGeoFile(std::istream &stream)
{
    std::string text;
    if (stream.good()) {
        text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    // The text lives until this call returns, which covers the whole time the reader points into
    // it.
    return readGeoText(text);
}

// Reads header and part sections until "#~EOF" and returns them as one file. An exception from a
// nested reader passes straight through, so the caller gets either the complete file or nothing.
std::shared_ptr<TcGeoFile> readGeoText(std::string_view text)
{
    TcLineReader reader(text);
    TcPartReader partReader(reader);
    auto file = std::make_shared<TcGeoFile>();
    Parts parts;
    for (;;) {
        // A final "#~EOF" needs no line end behind it.
        const std::string token = reader.readToken(true);
        // Whatever follows the end word is not read.
        if (token == keyword::fileEnd) {
            break;
        }
        // The token is an own copy and so still holds the word after this call. At the end of the
        // input the token is empty, and this line then throws, which ends the loop for a file
        // without "#~EOF".
        reader.expectLineEnd();
        if (token == keyword::headerStart) {
            // A later header section replaces the whole header.
            file->setHeader(TcHeaderReader(reader).read());
        } else {
            parts.push_back(partReader.read());
        }
    }
    file->setParts(std::move(parts));
    return file;
}

} // namespace TnGeo
