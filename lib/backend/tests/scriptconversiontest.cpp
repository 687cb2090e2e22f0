/*
 * Checks how script arguments, held as QVariant, turn into C++ values and back, and how exceptions
 * thrown in a script function's body become script errors. Arguments start as JSON text, as
 * hand-built handles (maps with a type name and an id) or as engine values; fromQVariant reads
 * them with a ScriptReferencer that resolves ids to objects, and toQVariant writes results and may
 * add objects to that same referencer. Ids follow the order of adding, so the fixture registers
 * its two objects first and the expected ids build on that. Tests of a stopped run start a watched
 * run with a limit of 0 ms and wait until the stop is reported.
 */
#include "scriptconversionimpl.hpp"
#include "scripting/jscall.hpp"
#include "scripting/vertexobject.hpp"
#include "zorvbackend/runwatch.hpp"

#include "vngeo3d/d3/archive.hpp"
#include "vngeo/vngeoarchive.hpp"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using zorv::FileType;
using zorv::backend::fromQVariant;
using zorv::backend::ScriptReferencer;
using zorv::backend::toQVariant;
using AssemblyPtr = std::shared_ptr<const vngeo::d3::Assembly>;
using BrepPtr = std::shared_ptr<const vngeo::d3::Brep>;

// These are mangled C++ names of shared pointers to const objects, with the length written before
// each identifier, as in 8Assembly and 4Brep. Handles carry them in _type, so renaming a class or
// namespace changes the expected texts as well.
const char *const assemblyType = "St10shared_ptrIKN5vngeo2d38AssemblyEE";
const char *const brepType = "St10shared_ptrIKN5vngeo2d34BrepEE";

// Assemblies and B-reps are only handled by pointer here; the conversion never looks
// into them. Each stand-in owns a distinct allocation, so it has an address of its own.
template <typename T>
std::shared_ptr<const T> standIn()
{
    // The aliasing constructor shares ownership of the int but exposes its address as a T pointer.
    // Releasing the last copy frees the int and runs no destructor of T. The pointer may be
    // compared and passed on, but must not be dereferenced.
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<const T>(owner, reinterpret_cast<const T *>(owner.get()));
}

// Parses a single JSON value. The text is wrapped in brackets because a JSON document is expected
// to have an array or object at the top, so a bare 12 is parsed as [12] and taken out at index 0.
// Text that does not parse gives an empty list and hence an invalid QVariant, without a failure of
// its own.
QVariant js(const char *json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").toVariant().toList().value(0);
}

// Builds a handle without asking the referencer, so a case can pair a type name with an id that
// does not fit it or that no object has.
QVariant handle(const char *type, int id)
{
    return QVariantMap{{QStringLiteral("_type"), QString::fromLatin1(type)}, {QStringLiteral("_referenceId"), id}};
}

// Flattens a handle into type, id and the variant type of the id, as in "...#1/int". The last part
// matters because toInt() also accepts a 64-bit number, a double or a text, so a change in how the
// id is stored would otherwise go unnoticed.
std::string handleText(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    return map.value(QStringLiteral("_type")).toString().toStdString() + "#" +
           std::to_string(map.value(QStringLiteral("_referenceId")).toInt()) + "/" +
           map.value(QStringLiteral("_referenceId")).typeName();
}

// The text a script function reports for its arguments, or "ok".
template <typename... Ts>
std::string callError(ScriptReferencer &referencer, std::string_view function,
                      const std::array<QVariant, sizeof...(Ts)> &arguments)
{
    // The converted values are dropped, since the outcome alone counts here. An exception of a
    // type unrelated to ConversionException is not caught and ends the test as a failure.
    try {
        (void)zorv::backend::fromQVariants<Ts...>(referencer, arguments);
        return "ok";
    } catch (const zorv::backend::detail::ConversionException &e) {
        // The function name is supplied by the caller at this point, so an expected text quotes
        // whatever name the case passed, such as "f".
        return zorv::backend::conversionErrorMessage(e, function).toStdString();
    }
}

// A module run's referencer with an assembly (id 1) and a B-rep (id 2).
class ScriptConversion : public ::testing::Test
{
protected:
    // The order of the two calls fixes the ids that the tests rely on: 1 for the assembly, 2 for
    // the B-rep, and 3 for the next new object. A fatal check here keeps the test body from
    // running with a different numbering.
    void SetUp() override
    {
        ASSERT_EQ(referencer.add(assembly), 1);
        ASSERT_EQ(referencer.add(brep), 2);
    }
    // googletest builds a new fixture object for each test, so ids handed out in one test do not
    // shift those of another.
    ScriptReferencer referencer;
    AssemblyPtr assembly = standIn<vngeo::d3::Assembly>();
    BrepPtr brep = standIn<vngeo::d3::Brep>();
};

// The target type of a conversion is a template argument. A row hides it inside a function object,
// which lets rows for different types share one parameterized test.
struct ArgumentErrorCase
{
    std::string name;
    std::function<std::string(ScriptReferencer &)> call;
    std::string message;
};

// googletest finds this function by argument-dependent lookup when it prints a parameter. Without
// it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const ArgumentErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

// Makes a row for a function with one argument of type T. The lambda runs long after this call has
// returned, so it holds a copy of the variant. The function name is kept as a bare pointer and has
// to outlive the row, as a string literal does.
template <typename T>
ArgumentErrorCase badArgument(std::string name, const char *function, QVariant argument, std::string message)
{
    return {std::move(name),
            [function, argument](ScriptReferencer &r) { return callError<T>(r, function, {argument}); },
            std::move(message)};
}

// Joins the fixture with the row type, so that each row runs against its own referencer holding
// ids 1 and 2.
class ArgumentErrors : public ScriptConversion, public ::testing::WithParamInterface<ArgumentErrorCase>
{
};

TEST_P(ArgumentErrors, NameTheTypeAndTheFunction)
{
    // The referencer is handed over at the call because the rows are built independently of any
    // fixture object.
    EXPECT_EQ(GetParam().call(referencer), GetParam().message);
}

// The shared start of the messages for assembly arguments; each row appends the quoted function
// name. The type is spelled with const after the class name, and the comparison is exact, so
// spaces count too.
const std::string assemblyError =
    "Error converting script argument of type std::shared_ptr<vngeo::d3::Assembly const> for function ";

// The handle rows fail for different causes: id -1 is the null handle, one object has an id but no
// type, id 7 was not handed out because the fixture stops at 2, and id 2 exists but belongs to a
// B-rep. Type and id therefore both have to match. The lambda at the end turns the row names into
// test names, so they must be unique and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ScriptArguments, ArgumentErrors,
    ::testing::Values(
        badArgument<FileType>("FileTypeInCapitals", "createFileContent", js(R"("PNG")"),
                              R"(Error converting script argument of type zorv::FileType for function "createFileContent")"),
        badArgument<AssemblyPtr>("NullAssemblyHandle", "brep", handle(assemblyType, -1), assemblyError + R"("brep")"),
        badArgument<AssemblyPtr>("ObjectWithoutType", "name", js(R"({"_referenceId": 1})"), assemblyError + R"("name")"),
        badArgument<AssemblyPtr>("IdNeverHandedOut", "gltf", handle(assemblyType, 7), assemblyError + R"("gltf")"),
        badArgument<AssemblyPtr>("BrepHandleForAnAssembly", "subAssemblies", handle(brepType, 2),
                                 assemblyError + R"("subAssemblies")"),
        badArgument<QString>("ObjectForAText", "readFile", js("{}"),
                             R"(Error converting script argument of type QString for function "readFile")"),
        badArgument<double>("UndefinedForANumber", "floatToString", QVariant(),
                            R"(Error converting script argument of type double for function "floatToString")"),
        // A value is not taken for another: no number or text for a list, no fraction, NaN
        // or text without a number for an integer.
        badArgument<vngeo::Point2d>("NumberForTheEntriesOfAPoint", "tsp", js(R"({"entries": 7})"),
                                    R"(Error converting script argument of type vngeo::Point<double, 2ul> for function "tsp")"),
        badArgument<vngeo::d3::AssemblyPath>(
            "TextForTheIndicesOfAPath", "resolvePath", js(R"({"indices": "x"})"),
            R"(Error converting script argument of type vngeo::d3::AssemblyPath for function "resolvePath")"),
        badArgument<std::int32_t>("FractionForAnInteger", "f", js("0.5"),
                                  R"(Error converting script argument of type int for function "f")"),
        badArgument<std::int32_t>("NotANumberForAnInteger", "f", QVariant(qQNaN()),
                                  R"(Error converting script argument of type int for function "f")"),
        badArgument<std::int32_t>("BeyondTheRangeOfAnInteger", "f", js("2147483648"),
                                  R"(Error converting script argument of type int for function "f")"),
        badArgument<std::int32_t>("TextWithoutANumberForAnInteger", "f", js(R"("abc")"),
                                  R"(Error converting script argument of type int for function "f")"),
        // Nor a text without a number or a boolean for a number, at the top or as a member.
        badArgument<double>("TextWithoutANumberForANumber", "f", js(R"("abc")"),
                            R"(Error converting script argument of type double for function "f")"),
        badArgument<double>("EmptyTextForANumber", "f", js(R"("")"),
                            R"(Error converting script argument of type double for function "f")"),
        badArgument<double>("BooleanForANumber", "f", js("true"),
                            R"(Error converting script argument of type double for function "f")"),
        badArgument<vngeo::Point2d>("EmptyTextForAnEntryOfAPoint", "tsp", js(R"({"entries": [1, ""]})"),
                                    R"(Error converting script argument of type vngeo::Point<double, 2ul> for function "tsp")"),
        ArgumentErrorCase{"WhenBothAreBadTheLastIsNamed",
                          [](ScriptReferencer &r) {
                              // Both arguments are refused, and the expected text names the second
                              // one. The order in which a list of arguments is converted is thus
                              // visible to scripts: with the opposite order this message would
                              // name the assembly pointer.
                              return callError<AssemblyPtr, FileType>(r, "createFileContent",
                                                                      {handle(assemblyType, -1), js(R"("PNG")")});
                          },
                          R"(Error converting script argument of type zorv::FileType for function "createFileContent")"}),
    [](const auto &info) { return info.param.name; });

TEST_F(ScriptConversion, ArgumentsThatConvert)
{
    // Numbers and texts convert into each other where the content allows it: 12 becomes "12", and
    // "2.5" becomes 2.5.
    EXPECT_EQ(fromQVariant<QString>(referencer, js("12")), QStringLiteral("12"));
    EXPECT_EQ(fromQVariant<double>(referencer, js(R"("2.5")")), 2.5);
    EXPECT_EQ(fromQVariant<double>(referencer, js("-7")), -7.0);
    // The ends of the ranges are included: -2147483648 is the smallest 32-bit signed value and
    // 4294967295 the largest unsigned one. The table above refuses 2147483648 for the signed type,
    // one past its largest value.
    EXPECT_EQ(fromQVariant<std::int32_t>(referencer, js("-2147483648")), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(fromQVariant<std::int32_t>(referencer, js(R"("12")")), 12);
    EXPECT_EQ(fromQVariant<std::uint32_t>(referencer, js("4294967295")), 4294967295u);
    EXPECT_EQ(fromQVariant<FileType>(referencer, js(R"("png")")), FileType::png);
    EXPECT_EQ(fromQVariant<FileType>(referencer, js(R"("geo")")), FileType::geo);
    const QVariant argument = handle(assemblyType, 1);
    const auto [resolved, type] =
        zorv::backend::fromQVariants<AssemblyPtr, FileType>(referencer, {argument, js(R"("svg")")});
    // Shared pointers compare by address, so this holds only if id 1 led back to the very object
    // that the fixture registered.
    EXPECT_EQ(resolved, assembly);
    EXPECT_EQ(type, FileType::svg);
    EXPECT_EQ(handleText(argument), std::string(assemblyType) + "#1/int") << "the argument is not changed";
}

// A script engine needs the application object (other tests of this program may have made it).
void ensureApplication()
{
    // A process may have one application object at a time, so one that exists already is used.
    if (QCoreApplication::instance() == nullptr) {
        // QCoreApplication keeps references to argc and argv for its whole life, which is why they
        // are static like the object itself. The argument list ends with a null pointer, as for
        // main().
        static int argc = 1;
        static char name[] = "scriptconversiontest";
        static char *argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }
}

// Script values as the engine hands them to a script function, made into variant trees
// here: the same trees as the engine's own conversion, with the depth bounded.
TEST(PlainScriptValue, GivesTheEnginesTreeUpToTheDepthLimit)
{
    ensureApplication();
    QJSEngine engine;
    const auto script = [&](const char *source) { return engine.evaluate(QString::fromLatin1(source)); };
    using zorv::backend::plainScriptValue;
    // Each source is evaluated twice, once for plainScriptValue and once for the engine's
    // toVariant(), which serves as the reference. In the third source the assignment to a[3]
    // stretches a list of one entry to length 4 and leaves indices 1 and 2 as holes.
    for (const char *source : {"[1, , 3]", "({b: [true, null, 2.5], a: 'x', c: undefined})",
                               "(() => { const a = [1]; a[3] = {k: []}; return a; })()", "new Uint8Array([1, 2])",
                               "[new ArrayBuffer(2), new Date(0), () => 1]", "Object.create(null)"}) {
        EXPECT_EQ(plainScriptValue(QVariant::fromValue(script(source))), script(source).toVariant()) << source;
    }
    // Builds lists nested to the given depth. The innermost empty list counts as level 1 and the
    // loop starts at 1, so depth 3 wraps twice and gives [[[]]].
    const auto nested = [&](int depth) {
        return QVariant::fromValue(
            script(("(() => { let d = []; for (let i = 1; i < " + std::to_string(depth) + "; ++i) d = [d]; return d; })()")
                       .c_str()));
    };
    // The limit is inclusive: 1024 levels convert and one more is refused.
    EXPECT_EQ(plainScriptValue(nested(1024)).userType(), QMetaType::QVariantList);
    EXPECT_THROW((void)plainScriptValue(nested(1025)), zorv::backend::detail::ConversionException);
    // Followed member by member, a cycle has no end, so the conversion needs its bound to come
    // back at all.
    EXPECT_THROW((void)plainScriptValue(QVariant::fromValue(script("(() => { const o = {}; o.a = [o]; return o; })()"))),
                 zorv::backend::detail::ConversionException)
        << "a value that holds itself";
    EXPECT_THROW((void)plainScriptValue(QVariant::fromValue(
                     script("(() => { class A {}; const a = new A(); a.self = [a]; return {a: a}; })()"))),
                 zorv::backend::detail::ConversionException)
        << "an instance of a class that holds itself";

    // While a run is being interrupted the engine reads no array: none may pass for an empty one.
    const QVariant array = QVariant::fromValue(script("[1, 2]"));
    // The array was built before the interruption, so the conversion alone meets the interrupted
    // engine. Once the flag is cleared the same value converts to both entries, which shows that
    // the refusal left nothing behind.
    engine.setInterrupted(true);
    EXPECT_THROW((void)plainScriptValue(array), zorv::backend::detail::ConversionException);
    engine.setInterrupted(false);
    EXPECT_EQ(plainScriptValue(array), QVariant(QVariantList{1, 2}));
}

// A member that several others share is counted at each place: n objects, each holding the
// one below twice, on {x: 1}, are 3 * 2^n - 1 values, and the conversion takes them up to
// maxScriptValueNodes (2^22): 20 levels, not 21, whether the value is a plain object or
// sits in an instance of a class (which the engine converts once its walk has counted it).
// In a run that was stopped, no conversion goes on.
TEST(PlainScriptValue, CountsSharedMembersAtEachPlaceAndEndsInAStoppedRun)
{
    ensureApplication();
    QJSEngine engine;
    using zorv::backend::plainScriptValue;
    // Each pass adds one object that refers to the previous one twice, so memory grows by one
    // object per level while the unfolded tree doubles. The class instance is always built, but
    // returned only when inClass is set.
    const auto shared = [&](int levels, bool inClass) {
        return QVariant::fromValue(engine.evaluate(QString::fromStdString(
            "(() => { let d = {x: 1}; for (let i = 0; i < " + std::to_string(levels) +
            "; ++i) d = {a: d, b: d}; class A {}; const a = new A(); a.v = d; return " + (inClass ? "a" : "d") +
            "; })()")));
    };
    // {x: 1} counts as 2 values, and each level doubles the count and adds 1: 2, 5, 11 and so on.
    // 20 levels give 3145727, below the bound of 4194304, and 21 levels give 6291455, above it.
    EXPECT_EQ(plainScriptValue(shared(20, false)).userType(), QMetaType::QVariantMap);
    EXPECT_THROW((void)plainScriptValue(shared(21, false)), zorv::backend::detail::ValueBoundException);
    EXPECT_THROW((void)plainScriptValue(shared(21, true)), zorv::backend::detail::ValueBoundException);
    EXPECT_EQ(zorv::backend::valueBoundMessage("f").toStdString(),
              "Error converting script argument for function \"f\": it holds more than 4194304 values");

    // The value is made before the watched run begins, so the stop can affect its conversion but
    // not the script that builds it.
    const QVariant small = QVariant::fromValue(engine.evaluate(QStringLiteral("({a: {b: 1}})")));
    // The run receives the address of this variable as its owner. It is declared first and so
    // outlives the run object.
    const int owner = 0;
    const zorv::backend::WatchedRun run(&engine, &owner, std::chrono::milliseconds(0));
    // Waits until the stop is reported. Converting earlier could succeed, because the run might
    // not count as stopped yet.
    while (zorv::backend::currentRunStop() == zorv::backend::RunStop::none) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_THROW((void)plainScriptValue(small), zorv::backend::detail::ConversionException);
}

// Vertex objects and representation handles, which scripts hand back for every part of a
// sheet, are read from their members where they are the plain records that the program
// wrote. Whatever the script hands over, the reading gives what the archive's way gives on
// the same argument: the same value, or the same error.
TEST_F(ScriptConversion, VertexObjectsAndHandlesReadAsTheArchiveReadsThem)
{
    using zorv::backend::archivedFromQVariant;
    using zorv::backend::VertexObject;
    using RepresentationPtr = std::shared_ptr<const zorv::cam::TwoDimRepresentation>;
    ensureApplication();
    QJSEngine engine;
    const RepresentationPtr representation = standIn<zorv::cam::TwoDimRepresentation>();
    // Globals let the sources below derive variants of a handle in script code. The representation
    // is the third object added and gets id 3; asm is a valid handle of the wrong type for it.
    engine.globalObject().setProperty(QStringLiteral("rep"), engine.toScriptValue(toQVariant(referencer, representation)));
    engine.globalObject().setProperty(QStringLiteral("asm"), engine.toScriptValue(handle(assemblyType, 1)));
    // Turns a reading into one text, either the value's or the error message followed by the given
    // text. Values and errors of the two readers can then be compared in the same way.
    const auto outcome = [&](const QVariant &argument, auto read, auto text) {
        try {
            return text(read(referencer, argument));
        } catch (const zorv::backend::detail::ConversionException &e) {
            return zorv::backend::conversionErrorMessage(e, "f").toStdString() + ": " + e.givenText().toStdString();
        }
    };
    const auto vertexText = [](const VertexObject &v) { return "vertex " + std::to_string(v.vertex) + " of " + v.documentGraph; };
    // Tells the registered object from another one and from null, so that resolving an id to the
    // wrong object shows up.
    const auto pointerText = [&](const RepresentationPtr &p) {
        return std::string(p == representation ? "the representation" : p ? "another object" : "null");
    };
    // The check for an error object guards the sources themselves: a mistyped one would otherwise
    // count as just another refused argument.
    const auto argumentOf = [&](const char *source) {
        const QJSValue value = engine.evaluate(QString::fromLatin1(source));
        EXPECT_FALSE(value.isError()) << source;
        return QVariant::fromValue(value);
    };
    // Expects the direct reader and the archive's reader to agree, and returns whether the
    // argument was read. The test on the start of the text works because neither vertexText nor
    // pointerText produces a text beginning with "Error".
    const auto compare = [&](const QVariant &argument, auto own, auto archived, auto text) {
        const std::string read = outcome(argument, own, text);
        EXPECT_EQ(read, outcome(argument, archived, text)) << zorv::backend::describedScriptValue(argument).toStdString();
        return read.rfind("Error", 0) != 0;
    };
    const auto vertex = [&](const QVariant &argument) {
        return compare(argument, fromQVariant<VertexObject>, archivedFromQVariant<VertexObject>, vertexText);
    };
    const auto handleOf = [&](const QVariant &argument) {
        return compare(argument, fromQVariant<RepresentationPtr>, archivedFromQVariant<RepresentationPtr>, pointerText);
    };
    int read = 0;
    // The sources vary the order, origin and kind of the members: getters, inherited and hidden
    // members, class instances and extra members. Among the numbers, 4294967295 is the largest
    // vertex that fits 32 unsigned bits and 4294967296 the first that does not.
    for (const char *source : {
             "({vertex: 3, documentGraph: '0x1f'})", "({documentGraph: '0x1f', vertex: 3})",
             "Object.assign(Object.create(null), {vertex: 2, documentGraph: '0xb'})",
             "({vertex: 4294967295, documentGraph: '0xc'})", "({vertex: -0, documentGraph: '0x1'})",
             "({vertex: 1e3, documentGraph: ''})", "({vertex: 5, documentGraph: '\\u00e4\\ud800'})",
             "({get vertex() { return 6; }, documentGraph: '0x3'})",
             "({vertex: 1, documentGraph: '0xa', x: [1, {y: 2}]})", "({vertex: '7', documentGraph: '0x1'})",
             "new (class { constructor() { this.vertex = 1; this.documentGraph = '0x2'; } })()",
             "Object.assign(new Number(4), {vertex: 1, documentGraph: '0x2'})",
             "Object.create(Object.assign(Object.create(null), {vertex: 1, documentGraph: '0x2'}))",
             "Object.defineProperty({documentGraph: '0x4'}, 'vertex', {value: 1, enumerable: false})",
             "[{vertex: 2, documentGraph: '0xb'}]", "({vertex: -1, documentGraph: '0x1'})",
             "({vertex: 4294967296, documentGraph: '0x1'})", "({vertex: 0.5, documentGraph: '0x1'})",
             "({vertex: NaN, documentGraph: '0x1'})", "({vertex: Infinity, documentGraph: '0x1'})",
             "({vertex: false, documentGraph: '0x1'})", "({vertex: 1, documentGraph: 5})",
             "({vertex: 1, documentGraph: null})", "({vertex: 3})", "({documentGraph: '0x1'})", "({})", "3", "'x'",
             "null", "undefined", "(function () {})"}) {
        read += vertex(argumentOf(source)) ? 1 : 0;
    }
    // Agreement alone would also hold if both readers refused everything. The count of successful
    // readings catches that, and has to be adjusted when a source is added that can be read.
    EXPECT_EQ(read, 16);
    read = 0;
    // Mostly copies of the valid handle with one thing changed: the id as text, an additional
    // member, id 99 that was not handed out, 2147483648 just beyond int, or the assembly's type
    // with the representation's id.
    for (const char *source : {
             "rep", "Object.assign({}, rep)", "({_referenceId: rep._referenceId, _type: rep._type})",
             "Object.assign(Object.create(null), rep)", "Object.assign({}, rep, {x: 1})",
             "Object.assign({}, rep, {_referenceId: String(rep._referenceId)})", "asm", "Object.assign({}, rep, {_referenceId: 99})",
             "Object.assign({}, rep, {_referenceId: -1})", "Object.assign({}, rep, {_referenceId: -2})", "Object.assign({}, rep, {_referenceId: 0.5})",
             "Object.assign({}, rep, {_referenceId: 2147483648})", "Object.assign({}, rep, {_type: asm._type})", "({_type: rep._type})",
             "[rep]", "null", "undefined"}) {
        read += handleOf(argumentOf(source)) ? 1 : 0;
    }
    EXPECT_EQ(read, 7);

    // In a stopped run neither reads its argument.
    const QVariant plainVertex = argumentOf("({vertex: 3, documentGraph: '0x1f'})");
    const QVariant plainHandle = argumentOf("rep");
    const int owner = 0;
    const zorv::backend::WatchedRun run(&engine, &owner, std::chrono::milliseconds(0));
    while (zorv::backend::currentRunStop() == zorv::backend::RunStop::none) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // False means that the argument was refused. The comparison inside still applies, so both
    // readers must also report the same error in a stopped run.
    EXPECT_FALSE(vertex(plainVertex));
    EXPECT_FALSE(handleOf(plainHandle));
}

TEST_F(ScriptConversion, HandleResultsShareIdsAndKeepNullsInPlace)
{
    // Not registered by the fixture, so it receives id 3 at its first place in the list and keeps
    // it at the last.
    const auto other = standIn<vngeo::d3::Assembly>();
    EXPECT_EQ(handleText(toQVariant(referencer, assembly)), std::string(assemblyType) + "#1/int");
    const QVariantList list =
        toQVariant(referencer, std::vector<AssemblyPtr>{other, nullptr, assembly, other}).toList();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(handleText(list[0]), std::string(assemblyType) + "#3/int");
    // A null pointer keeps its position as a handle with id -1 and uses up no id.
    EXPECT_EQ(handleText(list[1]), std::string(assemblyType) + "#-1/int");
    EXPECT_EQ(handleText(list[2]), std::string(assemblyType) + "#1/int");
    EXPECT_EQ(handleText(list[3]), std::string(assemblyType) + "#3/int");
    // The type is checked as well because toList() of an invalid variant would be empty too.
    EXPECT_EQ(toQVariant(referencer, std::vector<AssemblyPtr>{}).userType(), QMetaType::QVariantList);
    EXPECT_TRUE(toQVariant(referencer, std::vector<AssemblyPtr>{}).toList().isEmpty());

    // Ids are counted across types: the three objects took 1 to 3, so the future gets 4.
    const auto future = vnqtbase::Future<QByteArray>::ready(QByteArray("glb"));
    EXPECT_EQ(handleText(toQVariant(referencer, future)), "St10shared_ptrIKN8vnqtbase6FutureI10QByteArrayEEE#4/int");
}

TEST_F(ScriptConversion, MaybeResultsAreUndefinedWhenEmpty)
{
    using MaybeBrep = zorv::backend::OrUndefined<BrepPtr>;
    // An absent value becomes an invalid variant, unlike a null pointer in a list, which becomes a
    // handle with id -1.
    EXPECT_FALSE(toQVariant(referencer, MaybeBrep(std::monostate{})).isValid());
    EXPECT_EQ(handleText(toQVariant(referencer, MaybeBrep(brep))), std::string(brepType) + "#2/int");
}

TEST_F(ScriptConversion, PlainResults)
{
    zorv::backend::detail::ConstReferencer none;
    // The hex escape ends before P, which is no hex digit, so the four bytes are 0x89, P, N and G.
    // The first is not valid UTF-8 on its own and would not survive a detour through text.
    const QVariant bytes = toQVariant(none, QByteArray("\x89PNG", 4));
    EXPECT_EQ(bytes.userType(), QMetaType::QByteArray) << "becomes an ArrayBuffer in the script";
    EXPECT_EQ(bytes.toByteArray(), QByteArray("\x89PNG", 4));
    // 2^40 does not fit 32 bits; cut to its low 32 bits it would be 0.
    const QVariant big = toQVariant(none, std::int64_t{1} << 40);
    EXPECT_EQ(big.userType(), QMetaType::LongLong);
    EXPECT_EQ(big.toLongLong(), std::int64_t{1} << 40);
    EXPECT_EQ(toQVariant(none, FileType::step), QVariant(QStringLiteral("step")));
}

// Every module run starts with an empty referencer: ids start at 1 again, whatever the
// type, and handles of the previous run no longer resolve.
TEST_F(ScriptConversion, ANewModuleRunReleasesTheHandlesOfThePreviousOne)
{
    // The weak pointer observes the object without keeping it alive. Once the fixture's own
    // pointer is reset, the referencer is the sole owner, so the object ends exactly when clear()
    // lets go of it.
    std::weak_ptr<const vngeo::d3::Assembly> watched = assembly;
    const QVariant oldHandle = toQVariant(referencer, assembly);
    assembly.reset();
    EXPECT_FALSE(watched.expired());

    referencer.clear();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(handleText(toQVariant(referencer, brep)), std::string(brepType) + "#1/int");
    // The old handle says id 1, which the B-rep holds by now, so the refusal rests on the type
    // that is stored beside the id.
    EXPECT_EQ(callError<AssemblyPtr>(referencer, "name", {oldHandle}), assemblyError + R"("name")");
}

// Whatever a script function's body throws becomes a script error: nothing may leave it
// through Qt's meta-call, which would end the program.
struct FrameObject
{
    // Error texts begin with this name, then a dot and the function's name, as in frame.a().
    static constexpr std::string_view scriptName = "frame";
    // Accepts the object and a function name and records nothing, as these tests do not look at
    // call times.
    struct CallTimer
    {
        CallTimer(FrameObject &, std::string_view) {}
    };
    // Keeps the messages in order instead of raising them in an engine, so the frame can be tested
    // without one.
    void raiseScriptError(const QString &message) { errors.push_back(message); }
    std::vector<QString> errors;
};

TEST(ScriptCallFrame, EveryFailureBecomesAScriptError)
{
    FrameObject object;
    // An exception with a message passes its text on, while a thrown int has none and is reported
    // as unknown. With no failure value given, both calls return an invalid variant.
    EXPECT_FALSE(zorv::backend::scriptCall(object, "a", []() -> QVariant { throw VNexception("native"); }).isValid());
    EXPECT_FALSE(zorv::backend::scriptCall(object, "b", []() -> QVariant { throw 5; }).isValid());
    EXPECT_EQ(object.errors, (std::vector<QString>{QStringLiteral("frame.a(): native"),
                                                   QStringLiteral("frame.b(): unknown exception")}));
}

// A value whose script form cannot be written: its save throws, as a writer that refuses
// a value does.
template <typename Failure>
struct Unwritable
{
    // The second parameter is the class version, which makes this the versioned form of a cereal
    // save function. It throws before anything is written.
    template <typename Archive>
    void save(Archive &, std::uint32_t) const
    {
        throw Failure("refused by its writer");
    }
};

// Does not return normally, because writing the value throws. The QVariant return type lets it
// stand both as a body and as a maker of failure values.
QVariant unwritable()
{
    zorv::backend::detail::ConstReferencer none;
    return toQVariant(none, Unwritable<VNCerealException>{});
}

// The value of a failed call is made only after the failure, inside the frame: one that
// cannot be written gives undefined, and neither it nor the body's own failure leaves the
// frame, whatever was thrown.
TEST(ScriptCallFrame, FailureValuesAreMadeInsideTheFrame)
{
    struct Case
    {
        const char *name;
        std::function<QVariant()> body;
        std::function<QVariant()> failure;
        QVariant expected;
        QString error;
    };
    // The return type is spelled out because a lambda that just throws would be deduced to return
    // void.
    const auto throwsNative = []() -> QVariant { throw VNexception("native"); };
    // In the first two rows the body fails while its result is written. In the next two the maker
    // of the failure value fails as well, and the body's error is still the one reported. The last
    // row has a maker that works, so its value is the result.
    const std::vector<Case> cases{
        {"written", [] { return unwritable(); }, [] { return QVariant(7); }, QVariant(7),
         QStringLiteral("frame.written(): refused by its writer")},
        {"standard", [] { zorv::backend::detail::ConstReferencer none;
                          return toQVariant(none, Unwritable<std::runtime_error>{}); },
         [] { return QVariant(); }, QVariant(), QStringLiteral("frame.standard(): refused by its writer")},
        {"unwritableFailure", throwsNative, [] { return unwritable(); }, QVariant(),
         QStringLiteral("frame.unwritableFailure(): native")},
        {"throwingFailure", throwsNative, []() -> QVariant { throw 5; }, QVariant(),
         QStringLiteral("frame.throwingFailure(): native")},
        {"plainFailure", throwsNative, [] { return QVariant(QStringLiteral("empty")); },
         QVariant(QStringLiteral("empty")),
         QStringLiteral("frame.plainFailure(): native")},
    };
    for (const Case &c : cases) {
        // A new object for each row keeps the errors of earlier rows out of the comparison.
        FrameObject object;
        QVariant result;
        EXPECT_NO_THROW(result = zorv::backend::scriptCall(object, c.name, c.body, c.failure)) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
        // Exactly one message is expected, so a failing maker of the failure value adds none of
        // its own.
        EXPECT_EQ(object.errors, std::vector<QString>{c.error}) << c.name;
    }
    // A plain failure value still works as before.
    FrameObject object;
    EXPECT_EQ(zorv::backend::scriptCall(object, "plain", throwsNative, QVariant(false)), QVariant(false));
}

} // namespace
