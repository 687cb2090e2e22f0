/*
 * Checks how a graph vertex, held as an index plus a graph key, passes between C++ and script
 * values. The helpers js and json turn JSON text into a QVariant and back, so that cases can be
 * written and compared as text, and loadText turns a failed conversion into its message. The first
 * two tests settle when a vertex object counts as valid for a graph; the others cover writing
 * lists and single values, reading arguments, and the optional values of hooks. Graphs and
 * referencers are local to a test.
 */
#include "scripting/vertexobject.hpp"

#include "zorvbase/graph/documentgraph.hpp"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

using zorv::DocumentGraph;
using zorv::GraphNode;
using zorv::backend::fromQVariant;
using zorv::backend::ScriptReferencer;
using zorv::backend::toQVariant;
using zorv::backend::VertexObject;
using GraphPtr = std::shared_ptr<const DocumentGraph>;

// The text is parsed as the one element of an array, because a JSON document is read from an array
// or object and cases such as 3 or null are neither: js("3") parses "[3]" and returns element 0.
// Text that does not parse gives an empty list, for which value(0) returns an invalid QVariant.
QVariant js(const std::string &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]")).toVariant().toList().value(0);
}

GraphPtr graphOf(std::size_t vertices)
{
    auto graph = std::make_shared<DocumentGraph>();
    for (std::size_t i = 0; i < vertices; ++i) {
        graph->addVertex(GraphNode::create());
    }
    return graph;
}

// Meant for maps and lists, the values a JSON document can hold at its top. Object keys come out
// sorted, which is why the expected texts put documentGraph before vertex.
std::string json(const QVariant &value)
{
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact).toStdString();
}

// The conversion message of a bad argument, or "ok" with the vertex read.
template <typename T>
std::string loadText(ScriptReferencer &referencer, const QVariant &argument, T *out = nullptr)
{
    // Only a ConversionException becomes text; another exception leaves the helper and fails the
    // test. On failure *out is not touched, so the caller's object keeps its earlier value.
    try {
        T value = fromQVariant<T>(referencer, argument);
        if (out != nullptr) {
            *out = std::move(value);
        }
        return "ok";
    } catch (const zorv::backend::detail::ConversionException &e) {
        return zorv::backend::conversionErrorMessage(e, "sources").toStdString();
    }
}

TEST(VertexObject, KeyIsTheGraphSerialAndValidityNeedsKeyAndIndex)
{
    const GraphPtr graph = graphOf(4);
    const std::string key = zorv::backend::documentGraphKey(graph);
    EXPECT_EQ(key, zorv::graphKey(graph).toStdString());
    // rfind with position 0 can match only at the start, so a result of 0 means the key begins
    // with "0x".
    EXPECT_EQ(key.rfind("0x", 0), 0u);
    EXPECT_EQ(zorv::backend::documentGraphKey(nullptr), "0x0");

    // Four vertices have the indices 0 to 3, so 3 is the last valid one and 4 the first beyond.
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_TRUE((VertexObject{3, key}.isValid(graph)));
    EXPECT_FALSE((VertexObject{4, key}.isValid(graph)));
    EXPECT_FALSE((VertexObject{3, key + "0"}.isValid(graph)));
    EXPECT_FALSE((VertexObject{0, key}.isValid(graphOf(0))));
    // A second graph of the same size: index 3 exists there too, so only the key can refuse it.
    EXPECT_FALSE((VertexObject{3, key}.isValid(graphOf(4))));
}

// A freed graph's key never comes back, however many values are made after it, even
// when they take its place in memory.
TEST(VertexObject, VertexOfAFreedGraphStaysInvalid)
{
    VertexObject stale;
    {
        const GraphPtr old = graphOf(2);
        stale = VertexObject{1, zorv::backend::documentGraphKey(old)};
    }
    // Index 1 exists in each fresh graph, which leaves the key as the only ground for refusal.
    // Each graph is released before the next is made, giving the allocator the chance to reuse its
    // memory.
    for (int i = 0; i < 5000; ++i) {
        const GraphPtr fresh = graphOf(2);
        ASSERT_FALSE(stale.isValid(fresh)) << i;
    }
}

TEST(VertexObject, ListsAreWrittenAsPlainObjectsWithUnsignedVertex)
{
    const GraphPtr graph = graphOf(3);
    const std::string key = zorv::backend::documentGraphKey(graph);
    const auto list = zorv::backend::toVertexObjects({2, 0}, graph);
    ScriptReferencer registry;
    zorv::backend::detail::ConstReferencer none;
    // Both kinds of referencer must write the same value. The size check at the end of the test
    // shows that the registry took no entry for these lists.
    for (const QVariant &written : {toQVariant(registry, list), toQVariant(none, list)}) {
        EXPECT_EQ(json(written), "[{\"documentGraph\":\"" + key + "\",\"vertex\":2},{\"documentGraph\":\"" + key +
                                     "\",\"vertex\":0}]");
        const QVariantMap first = written.toList().at(0).toMap();
        EXPECT_EQ(first.size(), 2);
        // The JSON text cannot show whether a number was stored signed or unsigned, so the stored
        // types are checked on the QVariants.
        EXPECT_EQ(first.value("vertex").userType(), QMetaType::UInt);
        EXPECT_EQ(first.value("documentGraph").userType(), QMetaType::QString);
    }
    EXPECT_EQ(json(toQVariant(none, std::vector<VertexObject>{})), "[]");
    const std::vector<std::vector<VertexObject>> lists{{}, zorv::backend::toVertexObjects({1}, graph)};
    EXPECT_EQ(json(toQVariant(none, lists)), "[[],[{\"documentGraph\":\"" + key + "\",\"vertex\":1}]]");
    EXPECT_EQ(registry.size(), 0u);
}

TEST(VertexObject, ArgumentsReadOrFailWithTheTypeName)
{
    ScriptReferencer referencer;
    const std::string bad = R"(Error converting script argument of type zorv::backend::VertexObject for function "sources")";
    struct Case
    {
        const char *name;
        QVariant argument;
        std::string text;
        VertexObject read;
    };
    // Each failure gives the same text whichever entry is wrong, since the message names only the
    // type and the function. An array is read through its first element, so the trailing 5 is
    // ignored. The number limit lies between 4294967295, which is read, and 4294967296, which is
    // refused. NaN and infinity are built as maps because JSON has no notation for them.
    const std::vector<Case> cases{
        {"object", js(R"({"vertex":3,"documentGraph":"0x1f"})"), "ok", {3, "0x1f"}},
        {"extra entries", js(R"({"vertex":1,"documentGraph":"0xa","serialization_version":7,"x":[]})"), "ok", {1, "0xa"}},
        {"array of objects", js(R"([{"vertex":2,"documentGraph":"0xb"},5])"), "ok", {2, "0xb"}},
        {"largest number", js(R"({"vertex":4294967295,"documentGraph":"0xc"})"), "ok", {4294967295u, "0xc"}},
        {"number", js("3"), bad, {}},
        {"string", js(R"("0x1")"), bad, {}},
        {"null", js("null"), bad, {}},
        {"undefined", QVariant(), bad, {}},
        {"no key", js(R"({"vertex":3})"), bad, {}},
        {"no vertex", js(R"({"documentGraph":"0x1"})"), bad, {}},
        {"text of a number", js(R"({"vertex":"7","documentGraph":"0x1"})"), "ok", {7, "0x1"}},
        // A vertex number is a whole number of the unsigned 32-bit range, nothing else.
        {"negative", js(R"({"vertex":-1,"documentGraph":"0x1"})"), bad, {}},
        {"beyond the range", js(R"({"vertex":4294967296,"documentGraph":"0x1"})"), bad, {}},
        {"fraction", js(R"({"vertex":0.5,"documentGraph":"0x1"})"), bad, {}},
        {"not a number", QVariantMap{{"vertex", qQNaN()}, {"documentGraph", "0x1"}}, bad, {}},
        {"infinity", QVariantMap{{"vertex", qInf()}, {"documentGraph", "0x1"}}, bad, {}},
        {"empty text", js(R"({"vertex":"","documentGraph":"0x1"})"), bad, {}},
        {"boolean", js(R"({"vertex":false,"documentGraph":"0x1"})"), bad, {}},
        {"empty array", js("[]"), bad, {}},
    };
    for (const Case &c : cases) {
        // A new object for each case, so that nothing read by an earlier case can make a later
        // comparison pass.
        VertexObject read;
        EXPECT_EQ(loadText<VertexObject>(referencer, c.argument, &read), c.text) << c.name;
        if (c.text == "ok") {
            EXPECT_EQ(read, c.read) << c.name;
        }
    }
}

TEST(VertexObject, PlainObjectArgumentsMustBeObjects)
{
    ScriptReferencer referencer;
    const std::string bad = R"(Error converting script argument of type zorv::ScriptObject<void> for function "sources")";
    zorv::ScriptObject<void> read;
    EXPECT_EQ(loadText(referencer, js(R"({"a":[1,2],"b":"c"})"), &read), "ok");
    EXPECT_EQ(json(read.map), R"({"a":[1,2],"b":"c"})");
    // read still holds the entries a and b from the call before, so an empty map here shows that
    // loading replaces the content and does not merge into it.
    EXPECT_EQ(loadText(referencer, js("{}"), &read), "ok");
    EXPECT_TRUE(read.map.isEmpty());
    // Unlike a vertex object, a plain object is not taken from the first element of an array. The
    // type is spelled out in the call because T cannot be deduced from the defaulted out pointer.
    for (const char *argument : {"[{\"a\":1}]", "[]", "3", "\"x\"", "true", "null"}) {
        EXPECT_EQ(loadText<zorv::ScriptObject<void>>(referencer, js(argument)), bad) << argument;
    }
    EXPECT_EQ(loadText<zorv::ScriptObject<void>>(referencer, QVariant()), bad);
}

TEST(VertexObject, SingleValueWriters)
{
    zorv::backend::detail::ConstReferencer none;
    const QVariant text = toQVariant(none, QStringLiteral("0x2a \u00e4"));
    EXPECT_EQ(text.userType(), QMetaType::QString);
    EXPECT_EQ(text.toString(), QStringLiteral("0x2a \u00e4"));
    const QVariant number = toQVariant(none, std::int32_t{-7});
    EXPECT_EQ(number.userType(), QMetaType::Int);
    EXPECT_EQ(number.toInt(), -7);
    const QVariantMap map{{"k", QVariantList{1, "x"}}};
    const QVariant object = toQVariant(none, map);
    EXPECT_EQ(object.userType(), QMetaType::QVariantMap);
    EXPECT_EQ(object.toMap(), map);
}

TEST(VertexObject, HookValuesReadAsOptionalVertexObjects)
{
    const VertexObject vertex{5, "0x3"};
    const QVariant written = zorv::backend::toVertexObjectVariant(vertex);
    EXPECT_EQ(json(written), R"({"documentGraph":"0x3","vertex":5})");
    EXPECT_EQ(zorv::backend::loadOptionalVertexObject(written), vertex);
    EXPECT_EQ(zorv::backend::loadOptionalVertexObject(QVariant()), std::nullopt);
    EXPECT_EQ(zorv::backend::loadOptionalVertexObject(js("null")), std::nullopt);
    // No value, whether invalid or JSON null, reads as nullopt, but a value that is present and
    // malformed throws. It throws VNCerealException, not the ConversionException that loadText
    // catches.
    EXPECT_THROW((void)zorv::backend::loadOptionalVertexObject(js(R"({"vertex":1})")), VNCerealException);
    EXPECT_THROW((void)zorv::backend::loadOptionalVertexObject(js("\"x\"")), VNCerealException);
}

} // namespace
