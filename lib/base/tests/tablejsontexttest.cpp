/*
 * Compares two implementations of the table JSON text on random, damaged, hand-written and stored
 * inputs, with the way through QJsonDocument as the measure. RandomFields poses as a loading
 * archive, so that serializeFields fills the rows of whatever type randomTable builds. Written
 * texts are held against documentText; read ones go through readBoth, which compares tables by
 * their blobs and also tells whether the direct reader gave one. The random tests pass one seeded
 * generator through their helpers, so one draw more or less changes the inputs that follow it.
 */
#include "logcapture.hpp"

#include "zorvbase/data/rowserialization.hpp"
#include "zorvbase/data/tableblob.hpp"
#include "zorvbase/data/tablevalue.hpp"
#include "zorvbase/graph/processtype.hpp"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

// The direct writer and reader of the table JSON text against the way through a variant
// tree and QJsonDocument: the same text for every table, the same table (or none) for
// every text.

namespace {

using zorv::rowapi::AnyTable;
using zorv::rowapi::Type;

// The text as QJsonDocument prints the rows' variant tree, the version in the first row.
QString documentText(const AnyTable &table)
{
    // An empty table has no row to carry the version, so its expected text is an array without
    // one.
    QVariantList rows = zorv::rowapi::tableToValue(table).toMap().value(QStringLiteral("content")).toList();
    if (!rows.isEmpty()) {
        // toMap returns a copy, so the changed row must be put back into the list below or the
        // version would be lost. Where the key is inserted has no bearing on the text, as
        // QJsonObject prints its keys sorted.
        QVariantMap first = rows.front().toMap();
        first.insert(QStringLiteral("serialization_version"),
                     QVariant(static_cast<uint>(zorv::rowapi::rowVersion(zorv::rowapi::typeOf(table)))));
        rows.front() = first;
    }
    // toJson without an argument prints the indented form, so the writer has to match its line
    // breaks and blanks too.
    return QString::fromUtf8(QJsonDocument::fromVariant(rows).toJson());
}

// Tables compared bit for bit (NaN, the sign of zero): through their blobs.
QByteArray bitsOf(const std::optional<AnyTable> &table)
{
    // The fixed bytes stand for a refused text, so two missing tables compare equal.
    return table ? zorv::rowapi::tableToTableBlob(*table) : QByteArray("no table");
}

// The random values of every field kind. Wild texts hold what the direct reader leaves to
// the general one (surrogates without partner, non-characters, control characters, byte
// order marks) and what the writer changes (NUL escaped, a leading byte order mark dropped).
class RandomFields
{
public:
    using is_loading = std::true_type;
    using is_saving = std::false_type;

    // Keeps a reference: the caller's generator moves on with the values drawn here and has to
    // outlive this object.
    RandomFields(std::mt19937_64 &random, bool wild)
        : random(random)
        , wild(wild)
    {
    }

    // Receives name and value pairs whose values refer to the fields of the row. The comma fold
    // runs from left to right, so the draws follow the order of the pairs.
    template <typename... Pairs>
    void operator()(Pairs &&...pairs)
    {
        (fill(pairs.value), ...);
    }

    // Picks one of twelve kinds of number with about equal chance, then a value of that kind, so
    // that rare forms such as subnormals and signed zeros turn up often.
    double number()
    {
        switch (pick(12)) {
        case 0: {
            // Any finite bit pattern.
            double value = NAN;
            // The NaN makes the loop run at least once. It repeats while the drawn exponent bits
            // are all ones, as in about one pattern of 2048.
            while (!std::isfinite(value)) {
                const std::uint64_t bits = random();
                std::memcpy(&value, &bits, sizeof value);
            }
            return value;
        }
        // The shift leaves 53 bits, which a double holds exactly, scaled by a power of two from
        // -180 to 59.
        case 1: return std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(pick(240)) - 180);
        // Decimals of few digits: 123456 with a second pick of 3 gives 123.456. The cast comes
        // before the subtraction because pick is unsigned and would wrap below zero.
        case 2: return static_cast<double>(static_cast<std::int64_t>(pick(2000001)) - 1000000) /
                       std::pow(10.0, static_cast<double>(pick(12)));
        case 3: return std::pow(10.0, static_cast<double>(pick(50)) - 25.0) * static_cast<double>(1 + pick(9));
        // Exponents from 0 to 69.9 give integers on both sides of 2^53 and of 2^64.
        case 4: return std::round(std::pow(2.0, static_cast<double>(pick(700)) / 10.0));
        case 5: return sign() * 0.0;
        case 6: return sign() * std::numeric_limits<double>::denorm_min() * static_cast<double>(1 + pick(1000));
        case 7: return 0.5 + static_cast<double>(pick(40)) * 0.25;
        case 8: return 1.0 + static_cast<double>(pick(100000)) * 1e-5;
        case 9: return static_cast<double>(pick(100000));
        // JSON has no form for these values, so both writers have to agree on what stands in their
        // place.
        case 10: return pick(2) == 0 ? std::numeric_limits<double>::quiet_NaN() : sign() * INFINITY;
        // A shift of 0 to 63 stays below the width of the type and gives integers of up to 64
        // bits, of either sign.
        default: return sign() * static_cast<double>(random() >> pick(64));
        }
    }

private:
    // Yields 0 to count - 1, so count must not be zero. The C++ standard fixes the output of the
    // engine but not that of the library's distributions, so a plain remainder gives the same
    // picks with any standard library.
    std::uint64_t pick(std::uint64_t count) { return random() % count; }
    double sign() { return pick(2) == 0 ? 1.0 : -1.0; }

    void fill(QString &text)
    {
        // Groups of units rather than single ones, so that a surrogate pair goes in whole. Besides
        // letters there are characters that JSON escapes and the two neighbours of the surrogate
        // range, 0xD7FF and 0xE000.
        static const std::vector<std::vector<char16_t>> plain = {
            {u'a'}, {u'Z'}, {u'7'}, {u' '}, {u'"'}, {u'\\'}, {u'/'}, {u'\n'}, {u'\t'}, {u'\b'}, {u'\f'}, {u'\r'},
            {0x7F}, {0xE9}, {0x2028}, {0xD7FF}, {0xE000}, {0xD83D, 0xDE00}, {0xDBFF, 0xDFFD}};
        static const std::vector<std::vector<char16_t>> odd = {
            {0x01}, {0x1F}, {0x00}, {0xD800}, {0xDC00}, {0xFFFF}, {0xFFFE}, {0xFDD0}, {0xDBFF, 0xDFFF}, {0xFEFF}};
        text.clear();
        // Counts groups, up to 13, which can make 26 units. A quarter of the texts is empty at
        // once, and a pick of 0 from the 14 adds a few more.
        const std::uint64_t length = pick(4) == 0 ? 0 : pick(14);
        for (std::uint64_t i = 0; i < length; ++i) {
            // With wild unset the short circuit skips a draw, so plain and wild texts use up the
            // generator differently.
            const auto &units = wild && pick(6) == 0 ? odd[pick(odd.size())] : plain[pick(plain.size())];
            for (const char16_t unit : units)
                text.append(QChar(unit));
        }
    }
    void fill(double &value) { value = number(); }
    void fill(std::int32_t &value)
    {
        // At least 32 random bits remain after a shift of 0 to 32, so the low half covers the
        // whole range of int32, negative values included.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(random() >> pick(33)));
    }
    void fill(bool &value) { value = pick(2) == 0; }
    void fill(zorv::ProcessType &value)
    {
        // Relies on the process types being numbered from 0 without gaps, as the number of names
        // serves as the limit.
        value = static_cast<zorv::ProcessType>(pick(vnenum::names<zorv::ProcessType>().size()));
    }

    std::mt19937_64 &random;
    bool wild;
};

// Makes zero to five rows, so empty tables occur too, and fills the fields that the current row
// version has.
template <Type T>
AnyTable randomTable(std::mt19937_64 &random, bool wild)
{
    zorv::rowapi::Table<T> rows(random() % 6);
    RandomFields fields(random, wild);
    for (auto &row : rows)
        zorv::rowapi::serializeFields(fields, row, zorv::rowapi::rowVersion(T));
    return zorv::rowapi::makeAnyTable<T>(std::move(rows));
}

// Turns a type known at run time into the template argument of randomTable: the index sequence
// instantiates a maker for each index, and the value of the type picks one.
template <std::size_t... I>
AnyTable randomTableOf(Type type, std::mt19937_64 &random, bool wild, std::index_sequence<I...>)
{
    using Maker = AnyTable (*)(std::mt19937_64 &, bool);
    static constexpr std::array<Maker, sizeof...(I)> makers{randomTable<static_cast<Type>(I)>...};
    return makers[static_cast<std::size_t>(type)](random, wild);
}

AnyTable randomTable(Type type, std::mt19937_64 &random, bool wild)
{
    return randomTableOf(type, random, wild, std::make_index_sequence<zorv::rowapi::typeCount>{});
}

// Both readers on one text: the same table or none, and whether the direct one decided.
struct Readings
{
    bool same;
    bool direct;
};

// Runs the general reader, the direct one and the public function on the same text. The general
// result is the measure for the other two.
Readings readBoth(Type type, const QString &text)
{
    const std::optional<AnyTable> general = zorv::rowapi::detail::tableFromJsonDocument(type, text);
    const std::optional<AnyTable> direct = zorv::rowapi::detail::tableFromPlainJsonText(type, text);
    const std::optional<AnyTable> chosen = zorv::rowapi::tableFromJsonText(type, text);
    const bool sameChoice = bitsOf(chosen) == bitsOf(general);
    // A direct reader that gives up returns nothing, which is no difference as long as the public
    // function agrees with the general reader. If it returned a table where the general one finds
    // none, the blob would be compared with the fixed bytes of bitsOf and same would be false.
    return {sameChoice && (!direct || bitsOf(direct) == bitsOf(general)), direct.has_value()};
}

TEST(TableJsonTextWriter, WritesTheDocumentTextOfRandomTablesOfEveryType)
{
    d3test::LogCapture quiet;
    std::mt19937_64 random(20261228);
    std::size_t rowsWritten = 0;
    // 40 rounds over 57 types with 2.5 rows on average make about 5700 rows, well above the 4000
    // asked for at the end. That limit notices when the tables come out mostly empty.
    for (int round = 0; round < 40; ++round) {
        for (const Type type : zorv::rowapi::allTypes) {
            const bool wild = round % 2 == 1;
            const AnyTable table = randomTable(type, random, wild);
            const QString text = zorv::rowapi::tableToJsonText(table);
            // A difference ends the test here, whereas the checks of the readers below report and
            // go on.
            ASSERT_EQ(text.toStdString(), documentText(table).toStdString()) << vnenum::toString(type) << " round " << round;
            const Readings readings = readBoth(type, text);
            EXPECT_TRUE(readings.same) << vnenum::toString(type) << ":\n" << text.toStdString();
            // What the writer makes of plain texts, the direct reader reads itself.
            if (!wild) {
                EXPECT_TRUE(readings.direct) << vnenum::toString(type) << ":\n" << text.toStdString();
            }
            rowsWritten += static_cast<std::size_t>(std::visit([](const auto &rows) { return rows.size(); }, table));
        }
    }
    EXPECT_GT(rowsWritten, 4000u);
}

// A NUL inside a text value once ended the value in the text, losing what followed it.
TEST(TableJsonTextWriter, KeepsTextsWithNulWhole)
{
    zorv::rowapi::Table<Type::sheetPrice> rows(1);
    rows.front().sheetId = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const AnyTable table = zorv::rowapi::makeAnyTable<Type::sheetPrice>(std::move(rows));
    const QString text = zorv::rowapi::tableToJsonText(table);
    // Looks for the six characters of the escape, not for a NUL in the text.
    EXPECT_TRUE(text.contains(QStringLiteral("\"a\\u0000b\""))) << text.toStdString();
    const std::optional<AnyTable> back = zorv::rowapi::tableFromJsonText(Type::sheetPrice, text);
    // If nothing were read back, bitsOf would give its fixed bytes and the comparison would fail.
    EXPECT_EQ(bitsOf(back), bitsOf(table));
    EXPECT_TRUE(readBoth(Type::sheetPrice, text).same);
}

TEST(TableJsonTextWriter, PrintsNumbersOfEveryMagnitudeAsTheDocumentDoes)
{
    d3test::LogCapture quiet;
    std::mt19937_64 random(7);
    RandomFields fields(random, false);
    // The numbers share one table, 20015 with the edges, so a single comparison of two long texts
    // covers them.
    zorv::rowapi::Table<Type::sheetPrice> rows(20000);
    for (auto &row : rows)
        row.pricePerSheet = fields.number();
    // The edges of the integral and the exponent forms.
    for (const double edge : {1e15, 1e16, 1e17, 1e21, 1e22, 18446744073709551615.0, 18446744073709551616.0, 1e-4,
                              1e-5, 1.5e-5, 123456789012.5, 9007199254740993.0, -0.0, 0.1, 25.0})
        rows.push_back({QString(), edge});
    const AnyTable table = zorv::rowapi::makeAnyTable<Type::sheetPrice>(std::move(rows));
    const QString text = zorv::rowapi::tableToJsonText(table);
    EXPECT_EQ(text.toStdString(), documentText(table).toStdString());
    // The table read is not held against the one written, as infinities have no JSON form from
    // which they could come back.
    const Readings readings = readBoth(Type::sheetPrice, text);
    EXPECT_TRUE(readings.same);
    EXPECT_TRUE(readings.direct);
}

// Damage of a text: cut off, one character changed, characters put in or appended.
QString damaged(const QString &text, std::mt19937_64 &random)
{
    // Pieces that break or bend the syntax at the place they land: structure, parts of numbers,
    // half of an escaped pair, a number beyond the range of double, and a whole key with its
    // value.
    static const std::vector<QString> pieces = {
        QStringLiteral(" "), QStringLiteral("x"), QStringLiteral("]"), QStringLiteral("}"), QStringLiteral(","),
        QStringLiteral("\""), QStringLiteral("\\"), QStringLiteral("0"), QStringLiteral("-"), QStringLiteral("."),
        QStringLiteral("e"), QStringLiteral("["), QStringLiteral("{"), QStringLiteral(":"), QStringLiteral("\n"),
        QStringLiteral("null"), QStringLiteral("true"), QStringLiteral("1e999"), QString(QChar(0xD800)),
        QString(QChar(0xE9)), QStringLiteral("\\u0041"), QStringLiteral("\\ud83d"), QStringLiteral("\"a\":1,")};
    QString result = text;
    // Gives a position from 0 to size, the end included. The added 1 also keeps the remainder
    // defined for an empty text.
    const auto at = [&](qsizetype size) { return static_cast<int>(random() % static_cast<std::uint64_t>(size + 1)); };
    const QString &piece = pieces[random() % pieces.size()];
    switch (random() % 4) {
    // A cut at the full size leaves the text as it was, so undamaged texts are among the inputs.
    case 0: result.truncate(at(result.size())); break;
    case 1:
        // An empty text can arrive when a first damage has cut everything off. The position would
        // then be clamped to -1, hence the check; for a text of 10 characters a drawn 10 becomes
        // 9.
        if (!result.isEmpty())
            result.replace(std::min(at(result.size()), static_cast<int>(result.size()) - 1), 1, piece);
        break;
    case 2: result.insert(at(result.size()), piece); break;
    default: result.append(piece); break;
    }
    return result;
}

TEST(TableJsonTextReader, ReadsDamagedTextsAsTheDocumentReaderDoes)
{
    d3test::LogCapture quiet;
    std::mt19937_64 random(56);
    std::size_t decided = 0;
    std::size_t texts = 0;
    for (int round = 0; round < 12; ++round) {
        for (const Type type : zorv::rowapi::allTypes) {
            const QString text = zorv::rowapi::tableToJsonText(randomTable(type, random, round % 3 == 2));
            for (int damage = 0; damage < 6; ++damage) {
                QString broken = damaged(text, random);
                // The third and the sixth text of a table are damaged twice.
                if (damage % 3 == 2)
                    broken = damaged(broken, random);
                // Read as its own type and as another one.
                for (const Type as : {type, static_cast<Type>(random() % zorv::rowapi::typeCount)}) {
                    const Readings readings = readBoth(as, broken);
                    ASSERT_TRUE(readings.same) << vnenum::toString(as) << ":\n" << broken.toStdString();
                    decided += readings.direct ? 1 : 0;
                    ++texts;
                }
            }
        }
    }
    // Blanks and changed digits keep some texts plain: the direct reader is among the tested.
    EXPECT_GT(decided, texts / 40);
}

struct PlainCase
{
    // Becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters and digits.
    const char *name;
    const char *type;
    // Read as UTF-8 up to the terminating NUL, so a raw NUL cannot be part of a case.
    const char *text;
    bool direct; // whether the direct reader decides the text itself
};

class TableJsonTextShapes : public ::testing::TestWithParam<PlainCase>
{
};

TEST_P(TableJsonTextShapes, ReadAsTheDocumentReaderReadsThem)
{
    const PlainCase &c = GetParam();
    d3test::LogCapture quiet;
    const Readings readings = readBoth(vnenum::fromString<Type>(c.type), QString::fromUtf8(c.text));
    EXPECT_TRUE(readings.same);
    // Pinned in both directions: a text that moves from the direct reader to the general one, or
    // back, fails here even if the table stays the same.
    EXPECT_EQ(readings.direct, c.direct);
}

// A case with false says that the direct reader leaves the text alone, not that the text is
// refused; whether a table results is up to the general reader. For example, an unknown key with
// null or a text is skipped directly, while one with an array is handed on. In the Version0 case
// the first row names version 0 and accordingly uses the key globalMaterialId in place of
// sheetMaterialId.
INSTANTIATE_TEST_SUITE_P(
    TableValues, TableJsonTextShapes,
    ::testing::Values(
        PlainCase{"Compact", "sheetStock", R"([{"sheetId":"a","count":3},{"count":-4,"sheetId":"b"}])", true},
        PlainCase{"BlanksEverywhere", "sheetStock", "\r\n\t [ { \"sheetId\" : \"a\" , \"count\" : 3 } ] \n", true},
        PlainCase{"ExtraKeys", "sheetStock", R"([{"sheetId":"a","x":[1,{}],"count":3}])", false},
        PlainCase{"ExtraPlainKeys", "sheetStock", R"([{"sheetId":"a","x":null,"y":"z","count":3}])", true},
        PlainCase{"Version0", "sheetMaterialDensity", R"([{"serialization_version":0,"globalMaterialId":"M","density":1}])",
                  true},
        PlainCase{"VersionLaterIgnored", "sheetMaterialDensity",
                  R"([{"sheetMaterialId":"M","density":1},{"serialization_version":0,"sheetMaterialId":"N","density":2}])",
                  true},
        PlainCase{"VersionNegative", "sheetMaterialDensity",
                  R"([{"serialization_version":-1,"sheetMaterialId":"M","density":1}])", false},
        PlainCase{"VersionAsText", "sheetMaterialDensity",
                  R"([{"serialization_version":"1","sheetMaterialId":"M","density":1}])", false},
        // Integers beyond 64 bits read as doubles; zero reads without its sign.
        PlainCase{"NumberForms", "bendTime",
                  R"([{"mass":-0,"setupTime":-0.0,"setupTimePerBend":1E5,"unitTime":2.5e-3,"unitTimePerBend":12345678901234567890}])",
                  true},
        PlainCase{"NumberTooSmall", "sheetPrice", R"([{"sheetId":"a","pricePerSheet":1e-400}])", false},
        PlainCase{"NumberTooSmallInAnUnreadKey", "sheetStock", R"([{"sheetId":"a","x":1e-400,"count":3}])", false},
        PlainCase{"LenientNumbers", "sheetPrice", R"([{"sheetId":"a","pricePerSheet":1.}])", false},
        PlainCase{"HugeNumber", "sheetPrice", R"([{"sheetId":"a","pricePerSheet":1e999}])", false},
        PlainCase{"IntegerAsDecimal", "sheetStock", R"([{"sheetId":"a","count":3.0}])", false},
        PlainCase{"IntegerBeyond32Bits", "sheetStock", R"([{"sheetId":"a","count":4294967296}])", false},
        PlainCase{"NullNumber", "sheetPrice", R"([{"sheetId":"a","pricePerSheet":null}])", true},
        PlainCase{"NullText", "sheetPrice", R"([{"sheetId":null,"pricePerSheet":1}])", false},
        PlainCase{"NumberAsText", "sheetPrice", R"([{"sheetId":"a","pricePerSheet":"2.5"}])", false},
        PlainCase{"Escapes", "sheetMaterial",
                  R"([{"identifier":"\"\\\/\b\f\n\r\t","name":"\u00e9\u0000\ud83d\ude00","description":"\u2028"}])",
                  true},
        PlainCase{"EscapedLoneSurrogate", "sheetMaterial",
                  R"([{"identifier":"\ud800","name":"","description":""}])", false},
        PlainCase{"UnknownEscape", "sheetMaterial", R"([{"identifier":"\a","name":"","description":""}])", false},
        PlainCase{"RawControlCharacter", "sheetMaterial", "[{\"identifier\":\"\x01\",\"name\":\"\",\"description\":\"\"}]",
                  false},
        PlainCase{"EscapedKey", "sheetStock", R"([{"sheet\u0049d":"a","count":3}])", false},
        PlainCase{"RepeatedKey", "sheetStock", R"([{"sheetId":"a","count":3,"count":4}])", false},
        PlainCase{"RepeatedUnknownKey", "sheetStock", R"([{"sheetId":"a","x":1,"x":2,"count":3}])", true},
        PlainCase{"ProcessType", "process",
                  R"([{"identifier":"p","parentIdentifier":"","type":"laserSheetCutting","name":"n","costCenter":"",
                       "active":true,"childrenActive":false,"description":""}])",
                  true},
        PlainCase{"FlagAsNumber", "sheetModulus", R"([{"sheetId":"a","xModulus":1,"yModulus":1,"applyToAll":1}])",
                  false},
        PlainCase{"ElementThatIsAnArray", "sheetStock", R"([[{"sheetId":"a","count":3}]])", false},
        // The first mark is the UTF-8 decoder's, the second stays in the text.
        PlainCase{"ByteOrderMark", "sheetStock", "\xEF\xBB\xBF\xEF\xBB\xBF[]", false},
        PlainCase{"EmptyArray", "sheetStock", " [ ] ", true},
        PlainCase{"CharactersAfter", "sheetStock", "[] ]", false},
        PlainCase{"MissingKey", "sheetStock", R"([{"sheetId":"a"}])", false},
        PlainCase{"TrailingComma", "sheetStock", R"([{"sheetId":"a","count":3},])", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TableJsonTextReader, ReadsTheFuzzCorpusAsTheDocumentReaderDoes)
{
    d3test::LogCapture quiet;
    const QDir corpus(QStringLiteral(TABLE_JSON_CORPUS));
    const QStringList names = corpus.entryList(QDir::Files);
    // entryList is also empty for a directory that does not exist, and the loop would then pass
    // without having read a file.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        ASSERT_FALSE(data.isEmpty());
        // The first byte of a file chooses the type and the rest is the text: a byte of 65 gives
        // 65 % 57 = 8, laserSheetCuttingGas. The way over unsigned char keeps bytes above 127 from
        // giving a negative remainder.
        const auto type = static_cast<Type>(static_cast<unsigned char>(data[0]) % zorv::rowapi::typeCount);
        const QString text = QString::fromUtf8(data.mid(1));
        EXPECT_TRUE(readBoth(type, text).same) << name.toStdString();
        const std::optional<AnyTable> table = zorv::rowapi::tableFromJsonText(type, text);
        // A text that yields a table is written again, and this second text must be one that the
        // direct reader decides, whichever reader took the first.
        if (table) {
            const QString written = zorv::rowapi::tableToJsonText(*table);
            EXPECT_EQ(written.toStdString(), documentText(*table).toStdString()) << name.toStdString();
            EXPECT_TRUE(readBoth(type, written).direct) << name.toStdString();
        }
    }
}

} // namespace
