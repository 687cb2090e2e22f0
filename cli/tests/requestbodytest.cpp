// The one-pass reader of request bodies against Qt's JSON reader, which read every body
// before and still reads the ones that the reader leaves: wherever the reader takes a text,
// Qt's reader takes it too and gives the same members, with null as an invalid variant and
// integers as the script engine takes Qt's (an int within 32 bits, a double beyond), each
// double to the bit. Texts of a table of edge cases, seeded random JSON texts (which the
// reader must all take) and random damage to them.

#include "requestbody.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// Qt's reading of a value, as the engine takes it.
QVariant asTaken(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Nullptr:
        return {};
    case QMetaType::LongLong: {
        const qlonglong number = value.toLongLong();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            return static_cast<int>(number);
        return static_cast<double>(number);
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &item : value.toList())
            list.append(asTaken(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), asTaken(it.value()));
        return map;
    }
    default:
        return value;
    }
}

// Equal in type and value, doubles to the bit (so that -0 is not 0).
bool same(const QVariant &a, const QVariant &b)
{
    if (a.userType() != b.userType())
        return false;
    switch (a.userType()) {
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (int i = 0; i < x.size(); ++i) {
            if (!same(x[i], y[i]))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            if (!same(it.value(), y.value(it.key())))
                return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}

// A value with its types, for the message of a failure: i:1, d:0x3ff0000000000000, s:"a".
std::string described(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Double: {
        const double x = value.toDouble();
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof x);
        return "d:" + QString::number(x, 'g', 17).toStdString() + "/" + QString::number(bits, 16).toStdString();
    }
    case QMetaType::QVariantList: {
        std::string text = "[";
        for (const QVariant &item : value.toList())
            text += described(item) + ",";
        return text + "]";
    }
    case QMetaType::QVariantMap: {
        std::string text = "{";
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            text += it.key().toStdString() + ":" + described(it.value()) + ",";
        return text + "}";
    }
    default:
        return std::string(value.typeName() != nullptr ? value.typeName() : "invalid") + ":" +
               value.toString().toStdString();
    }
}

// Whether the reader took the text; fails the test where it took it otherwise than Qt.
bool takenAsQtReadsIt(const QString &text)
{
    const std::optional<QVariantMap> plain = plainJsonObject(text);
    if (!plain)
        return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    EXPECT_TRUE(document.isObject()) << text.toStdString();
    const QVariant qt = asTaken(document.object().toVariantMap());
    EXPECT_TRUE(same(QVariant(*plain), qt))
        << text.toStdString() << "\n read " << described(*plain) << "\n Qt   " << described(qt);
    return true;
}

struct BodyCase
{
    const char *name;
    const char *body; // UTF-8
    bool plain;       // whether the reader takes it
};

class RequestBody : public ::testing::TestWithParam<BodyCase>
{
};

TEST_P(RequestBody, IsReadAsQtReadsIt)
{
    EXPECT_EQ(takenAsQtReadsIt(QString::fromUtf8(GetParam().body)), GetParam().plain) << GetParam().body;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, RequestBody,
    ::testing::Values(
        BodyCase{"Call", R"({"modulePath": "m.js", "functionName": "f", "args": [1, "a", [true, false, null], {}]})", true},
        BodyCase{"Whitespace", " \t\r\n{ \"a\" :\n[ 1 ,\t2 ] , \"b\":{ } }\r\n", true},
        BodyCase{"Integers", R"({"a": [0, -0, 1, -1, 2147483647, -2147483648, 2147483648, -2147483649,
                 9007199254740993, 9223372036854775807, -9223372036854775808, 9223372036854775808,
                 123456789012345678901234567890]})", true},
        BodyCase{"Doubles", R"({"a": [0.0, -0.0, 0.5, -1.25e-3, 1e2, 1E+2, 1e-2, 3.0, 0.1, 1.7976931348623157e308,
                 2.2250738585072014e-308, 123456789.123456789, 1e22, 1e23, 4.35e-23, 9007199254740993.0,
                 0.30000000000000004, 5e-1, 1234567890123456e-5]})", true},
        BodyCase{"Texts", R"({"a": ["", "\"\\\/\b\f\n\r\t", "\u00e9\u0041\u20ac", "é€😀", "\ud83d\ude00", "\u0000"]})", true},
        BodyCase{"KeysTwiceAndInAnyOrder", R"({"b": 1, "a": 2, "b": 3, "10": 4, "2": 5, "": 6})", true},
        BodyCase{"Nested", R"({"a": [[[[]]], {"b": {"c": [{}]}}]})", true},
        BodyCase{"NumbersBeyondADouble", R"({"a": 1e309})", false},
        BodyCase{"NumbersBelowNormalOnes", R"({"a": [5e-324]})", false},
        BodyCase{"NumbersThatUnderflow", R"({"a": [1e-400]})", false},
        BodyCase{"NumbersThatAreNoJson", R"({"a": [1.]})", false},
        BodyCase{"LeadingPoint", R"({"a": [.5]})", false},
        BodyCase{"LeadingZero", R"({"a": [01]})", false},
        BodyCase{"LeadingPlus", R"({"a": [+1]})", false},
        BodyCase{"LongNumber", "{\"a\": [1.00000000000000000000000000000000000000000000000000000000000000000001]}", false},
        BodyCase{"TabInAText", "{\"a\": \"x\ty\"}", false},
        BodyCase{"UnknownEscape", R"({"a": "\x"})", false},
        BodyCase{"LoneSurrogate", R"({"a": "\ud800"})", false},
        BodyCase{"LowSurrogateFirst", R"({"a": "\udc00\ud800"})", false},
        // Decoding the body drops the first mark; Qt's reader takes one more.
        BodyCase{"ByteOrderMark", "\xef\xbb\xbf{\"a\": 1}", true},
        BodyCase{"SecondByteOrderMark", "\xef\xbb\xbf\xef\xbb\xbf{\"a\": 1}", false},
        BodyCase{"NoObject", "[1, 2]", false},
        BodyCase{"NoJson", "{\"a\": 1", false},
        BodyCase{"TrailingComma", R"({"a": [1,],})", false},
        BodyCase{"GarbageAfter", R"({"a": 1} x)", false},
        BodyCase{"Empty", "", false}),
    [](const auto &info) { return info.param.name; });

// Nesting beyond 512 levels is left to Qt's reader.
TEST(RequestBodyNesting, DeepTextsAreLeftToQt)
{
    const auto nested = [](int levels) {
        return QString::fromStdString("{\"a\": " + std::string(levels, '[') + std::string(levels, ']') + "}");
    };
    EXPECT_TRUE(takenAsQtReadsIt(nested(511)));
    EXPECT_FALSE(takenAsQtReadsIt(nested(512)));
}

// Random JSON texts of the kinds that clients send.
class RandomJson
{
public:
    explicit RandomJson(unsigned seed)
        : random(seed)
    {
    }

    std::string object(int depth = 0)
    {
        std::string text = "{" + space();
        const int members = pick(0, depth < 3 ? 5 : 2);
        for (int i = 0; i < members; ++i)
            text += (i ? "," + space() : "") + string() + space() + ":" + space() + value(depth + 1) + space();
        return text + "}";
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    std::string space()
    {
        static const char *const spaces[] = {"", "", " ", "\n", " \t", "\r\n  "};
        return spaces[pick(0, 5)];
    }

    std::string digits(int count, bool leadingZero)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += static_cast<char>('0' + pick(i == 0 && !leadingZero ? 1 : 0, 9));
        return text;
    }

    std::string number()
    {
        std::string text = pick(0, 3) == 0 ? "-" : "";
        text += pick(0, 4) == 0 ? "0" : digits(pick(1, 19), false);
        if (pick(0, 1) == 0)
            text += "." + digits(pick(1, 17), true);
        if (pick(0, 2) == 0)
            text += std::string(pick(0, 1) ? "e" : "E") + (pick(0, 2) == 0 ? "-" : pick(0, 1) ? "+" : "") +
                    std::to_string(pick(0, 300));
        return text;
    }

    std::string string()
    {
        static const char *const pieces[] = {"a", "Z", "7", " ", "é", "€", "😀", "\\\"", "\\\\", "\\/", "\\n",
                                             "\\t", "\\u00e9", "\\u20AC", "\\ud83d\\ude00", "[", "]", "{", ","};
        std::string text = "\"";
        const int count = pick(0, 6);
        for (int i = 0; i < count; ++i)
            text += pieces[pick(0, 18)];
        return text + "\"";
    }

    std::string value(int depth)
    {
        switch (pick(0, depth < 4 ? 7 : 5)) {
        case 0:
            return "true";
        case 1:
            return "null";
        case 2:
        case 3:
            return number();
        case 4:
        case 5:
            return string();
        case 6: {
            std::string text = "[" + space();
            const int elements = pick(0, 6);
            for (int i = 0; i < elements; ++i)
                text += (i ? "," + space() : "") + value(depth + 1) + space();
            return text + "]";
        }
        default:
            return object(depth);
        }
    }

    std::mt19937 random;
};

// Every random text is taken as Qt reads it, except where a number lies beyond a double's
// range or below its normal ones (which only Qt's reader decides); and a text with a
// character taken away, doubled or changed, where the reader takes it, is too.
TEST(RequestBodyRandom, IsReadAsQtReadsIt)
{
    int taken = 0;
    std::mt19937 damage(7);
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const std::string text = RandomJson(seed).object();
        taken += takenAsQtReadsIt(QString::fromStdString(text)) ? 1 : 0;
        for (int change = 0; change < 5 && !text.empty(); ++change) {
            std::string changed = text;
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(damage);
            switch (change % 3) {
            case 0:
                changed.erase(at, 1);
                break;
            case 1:
                changed.insert(at, 1, changed[at]);
                break;
            default:
                changed[at] = "{}[],:\"\\0.e-"[std::uniform_int_distribution<int>(0, 12)(damage)];
                break;
            }
            (void)takenAsQtReadsIt(QString::fromStdString(changed));
        }
    }
    // Exponents up to 300 on up to 36 digits leave a double's range in a few texts only.
    EXPECT_GT(taken, 300);
}

} // namespace
