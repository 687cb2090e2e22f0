/*
 * Checks how script values are read as the list and variant types. js() makes a QVariant from a
 * JSON text, fromQVariant reads it as the wanted type, and reading() or conversionError() folds
 * the value or the ConversionException into one string that a test can compare. The records in
 * probe have one key each, and a missing key makes a record fail, which drives the choice between
 * alternatives. The tests with handles first add an object to the ScriptReferencer, then read with
 * that same referencer.
 */
#include "scriptconversionimpl.hpp"
#include "scripting/apivalues.hpp"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <string>

namespace probe {

// Two records that a script tells apart by their keys.
struct Alpha
{
    int a = 0;
    template <typename Archive>
    void serialize(Archive &ar)
    {
        // The key is required: reading {"b": 5} as an Alpha fails here, and that failure is what
        // sends a variant on to its next alternative.
        ar(cereal::make_nvp("a", a));
    }
};

struct Beta
{
    int b = 0;
    template <typename Archive>
    void serialize(Archive &ar)
    {
        ar(cereal::make_nvp("b", b));
    }
};

using AlphaOrBeta = zorv::backend::ApiVariant<Alpha, Beta>;

// A variant between other members: the reading must go on where the variant ended.
struct Holder
{
    int before = 0;
    AlphaOrBeta shape;
    int after = 0;
    template <typename Archive>
    void serialize(Archive &ar)
    {
        ar(cereal::make_nvp("before", before), cereal::make_nvp("shape", shape), cereal::make_nvp("after", after));
    }
};

} // namespace probe

namespace {

using zorv::backend::ApiReadonlyVector;
using zorv::backend::ApiVariant;
using zorv::backend::fromQVariant;
using zorv::backend::ScriptReferencer;
using AssemblyPtr = std::shared_ptr<const vngeo::d3::Assembly>;

QVariant js(const char *json)
{
    // A JSON text is wrapped in an array and its first item taken, so that bare values parse too:
    // "7" becomes [7] and gives 7. A text that does not parse gives an empty list, and value(0)
    // then an invalid QVariant instead of an error.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").toVariant().toList().value(0);
}

// Gives "ok" when the argument converts, else the message for a function called "f". Only
// ConversionException is caught, so any other exception fails the test.
template <typename T>
std::string conversionError(ScriptReferencer &referencer, const QVariant &argument)
{
    try {
        (void)fromQVariant<T>(referencer, argument);
        return "ok";
    } catch (const zorv::backend::detail::ConversionException &e) {
        return zorv::backend::conversionErrorMessage(e, "f").toStdString();
    }
}

// Which alternative a value reads as, and the number it holds ("none" when it reads not).
template <typename Variant>
std::string reading(ScriptReferencer &referencer, const char *json)
{
    try {
        const auto value = fromQVariant<Variant>(referencer, js(json));
        // The index comes first, then the content: a Beta with b = 5 as second alternative gives
        // "1:5", a list of two as third gives "2:n2".
        std::string text = std::to_string(value.index());
        text += value.visit([](const auto &v) {
            using V = std::decay_t<decltype(v)>;
            // The branches are chosen at compile time, so an alternative that is neither Alpha nor
            // Beta must have a size().
            if constexpr (std::is_same_v<V, probe::Alpha>) {
                return ':' + std::to_string(v.a);
            } else if constexpr (std::is_same_v<V, probe::Beta>) {
                return ':' + std::to_string(v.b);
            } else {
                return ":n" + std::to_string(v.size());
            }
        });
        return text;
    } catch (const zorv::backend::detail::ConversionException &) {
        return "none";
    }
}

TEST(ApiReadonlyVector, ReadsEveryItemInOrderAndFailsAsAWhole)
{
    ScriptReferencer referencer;
    using Ints = ApiReadonlyVector<int>;
    EXPECT_EQ(fromQVariant<Ints>(referencer, js("[3, 1, 2]")), (Ints{3, 1, 2}));
    EXPECT_TRUE(fromQVariant<Ints>(referencer, js("[]")).empty());
    // The string "[1]" and the object with a length and a key 0 resemble lists, but neither is an
    // array.
    for (const char *other : {"7", R"("[1]")", R"({"length": 1, "0": 3})", "null"}) {
        EXPECT_EQ(conversionError<Ints>(referencer, js(other)),
                  R"(Error converting script argument of type zorv::backend::ApiReadonlyVector<int> for function "f")")
            << "a value that is no array is no list: " << other;
    }

    using Nested = ApiReadonlyVector<ApiReadonlyVector<int>>;
    EXPECT_EQ(fromQVariant<Nested>(referencer, js("[[1], [], [2, 3]]")), (Nested{Ints{1}, Ints{}, Ints{2, 3}}));

    // One item that does not convert refuses the whole list, and the message names the list's
    // type, not the item or its position.
    EXPECT_EQ(conversionError<Ints>(referencer, js(R"([1, {"x": 1}, 3])")),
              R"(Error converting script argument of type zorv::backend::ApiReadonlyVector<int> for function "f")");
    EXPECT_EQ(conversionError<ApiReadonlyVector<probe::Beta>>(referencer, js(R"([{"b": 1}, {"a": 2}])")),
              R"(Error converting script argument of type zorv::backend::ApiReadonlyVector<probe::Beta> for function "f")");
    // This is the mangled name of the Itanium C++ ABI, as GCC and Clang give it. Renaming the
    // class, moving its namespace or adding a template parameter changes it.
    EXPECT_STREQ(typeid(Ints).name(), "N4zorv7backend17ApiReadonlyVectorIiEE");
}

TEST(ApiVariant, TriesTheAlternativesInOrder)
{
    ScriptReferencer referencer;
    using ListOrAlpha = ApiVariant<probe::Alpha, probe::Beta, ApiReadonlyVector<probe::Alpha>>;
    struct Case
    {
        const char *json;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"a": 4})", "0:4"},
        {R"({"b": 5})", "1:5"},
        {R"({"a": 1, "b": 2})", "0:1"},        // both fit: the first alternative wins
        {R"([{"a": 1}, {"a": 2}])", "2:n2"},   // an array reads as the list, not as its first item
        {"[]", "2:n0"},
        {R"([{"b": 3}])", "1:3"},              // the list fails, then the first item is a Beta
        {R"({"c": 1})", "none"},               // no record fits, and a value that is no array is no list
        {"null", "none"},
        {"7", "none"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(reading<ListOrAlpha>(referencer, c.json), c.expected) << c.json;
    }
    EXPECT_EQ(reading<probe::AlphaOrBeta>(referencer, R"({"c": 1})"), "none");
    EXPECT_EQ(reading<probe::AlphaOrBeta>(referencer, R"([{"b": 6}])"), "1:6") << "an array gives its first item";
    // An empty object has neither key, so both alternatives fail and the error names the whole
    // variant, not the last one tried.
    EXPECT_EQ(conversionError<probe::AlphaOrBeta>(referencer, js("{}")),
              R"(Error converting script argument of type zorv::backend::ApiVariant<probe::Alpha, probe::Beta> for function "f")");
}

TEST(ApiVariant, ReadsInPlaceAsAMemberAndAsAListItem)
{
    ScriptReferencer referencer;
    const auto holder = fromQVariant<probe::Holder>(referencer, js(R"({"before": 1, "shape": {"b": 2}, "after": 3})"));
    EXPECT_EQ(holder.before, 1);
    // Asserted before std::get, which throws when the variant holds another alternative.
    ASSERT_EQ(holder.shape.index(), 1U);
    EXPECT_EQ(std::get<probe::Beta>(holder.shape.variant()).b, 2);
    EXPECT_EQ(holder.after, 3);

    // Every item chooses its alternative for itself, here Beta, Alpha, Beta.
    const auto list = fromQVariant<ApiReadonlyVector<probe::AlphaOrBeta>>(
        referencer, js(R"([{"b": 1}, {"a": 2}, {"b": 3}])"));
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(std::get<probe::Beta>(list[0].variant()).b, 1);
    EXPECT_EQ(std::get<probe::Alpha>(list[1].variant()).a, 2);
    EXPECT_EQ(std::get<probe::Beta>(list[2].variant()).b, 3);
}

TEST(ApiVariant, ResolvesHandlesThroughTheRunsReferencer)
{
    ScriptReferencer referencer;
    auto owner = std::make_shared<int>(0);
    // The aliasing constructor shares the int's ownership and presents its address as an Assembly,
    // so the test needs no real one. The pointer may be compared and stored, but never
    // dereferenced.
    const AssemblyPtr assembly(owner, reinterpret_cast<const vngeo::d3::Assembly *>(owner.get()));
    // The handle below relies on this number as its _referenceId.
    ASSERT_EQ(referencer.add(assembly), 1);
    using AlphaOrAssembly = ApiVariant<probe::Alpha, AssemblyPtr>;
    const QVariant handle = QVariantMap{{QStringLiteral("_type"), QStringLiteral("St10shared_ptrIKN5vngeo2d38AssemblyEE")},
                                        {QStringLiteral("_referenceId"), 1}};
    const auto value = fromQVariant<AlphaOrAssembly>(referencer, handle);
    // Alpha is tried first and fails, as the handle has no key "a".
    ASSERT_EQ(value.index(), 1U);
    EXPECT_EQ(std::get<AssemblyPtr>(value.variant()), assembly);
    QVariantMap stale = handle.toMap();
    // Only 1 was given out, so number 2 leads to no object and neither alternative fits.
    stale[QStringLiteral("_referenceId")] = 2;
    EXPECT_EQ(conversionError<AlphaOrAssembly>(referencer, stale),
              "Error converting script argument of type zorv::backend::ApiVariant<probe::Alpha, "
              "std::shared_ptr<vngeo::d3::Assembly const> > for function \"f\"");
}

} // namespace
