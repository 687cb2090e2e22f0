/*
 * Runs values through the archives that turn native values into QVariant trees and back, and
 * compares the trees as text made by describe(). Three tables of cases drive the parameterized
 * tests: values written and read back, trees that are only read, and trees or archive calls that
 * must fail with a given message. The helper functions hide the type of a case behind
 * std::function, so cases of different types fit in one table. A Referencer supplies the ids that
 * stand for shared pointers in a tree. Single tests at the end cover output rules, skipped types
 * and the caller's tree staying unchanged.
 */
#include "archivetesttypes.hpp"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <variant>

namespace archivetest {

// Puts a type letter before scalar values, so that i:1 and u:1 differ where a comparison by value
// could hide a changed type. Lists and maps recurse, and an invalid variant (undef) stays distinct
// from a null one.
std::string describe(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return "undef";
    case QMetaType::Nullptr:
        return "null";
    case QMetaType::Bool:
        return value.toBool() ? "b:true" : "b:false";
    case QMetaType::Int:
        return "i:" + std::to_string(value.toInt());
    case QMetaType::UInt:
        return "u:" + std::to_string(value.toUInt());
    case QMetaType::LongLong:
        return "I:" + std::to_string(value.toLongLong());
    case QMetaType::ULongLong:
        return "U:" + std::to_string(value.toULongLong());
    case QMetaType::Double:
        // Seventeen significant digits tell any two doubles apart, which is why 0.1 shows as
        // 0.10000000000000001.
        return "d:" + QString::number(value.toDouble(), 'g', 17).toStdString();
    case QMetaType::QString:
        return "s:\"" + value.toString().toStdString() + "\"";
    case QMetaType::QByteArray:
        return "y:" + value.toByteArray().toHex().toStdString();
    case QMetaType::QVariantList: {
        std::string text = "[";
        // The text holds only the opening bracket before the first item, so a size above 1 means
        // that a comma is due. This works because no value is described by an empty text.
        for (const QVariant &item : value.toList())
            text += (text.size() > 1 ? "," : "") + describe(item);
        return text + "]";
    }
    case QMetaType::QVariantMap: {
        std::string text = "{";
        // QVariantMap iterates in key order, not in the order of writing, so expected texts must
        // list members alphabetically: a, indices, text for an Inner.
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            text += (text.size() > 1 ? "," : "") + it.key().toStdString() + ":" + describe(it.value());
        return text + "}";
    }
    // A type without a case above shows up by name in the failed comparison.
    default:
        return std::string("?") + value.typeName();
    }
}

} // namespace archivetest

namespace {

using namespace archivetest;

// The type name expected under _type in a handle to a shared const Part, in mangled form with the
// length before each name, as in 4Part.
const char *const partType = "St10shared_ptrIKN11archivetest4PartEE";

// ---------------------------------------------------------------------------------------
// Value forms: native value -> variant tree -> native value.

struct FormCase
{
    // Becomes part of the test name, so it must be unique within its table and hold only
    // characters that GoogleTest accepts there.
    std::string name;
    std::function<QVariant(Referencer &)> write;
    std::string tree;
    // Gets the referencer used for writing, since a handle in the tree is only an id that this
    // referencer can resolve.
    std::function<bool(const QVariant &, const Referencer &)> readsBack;
};

// T comes last and is deduced from the value, so a case can name just the archives, as in
// form<VersionedOut>(...). Both lambdas hold their own copy of the value; for a shared pointer
// that copy also keeps the object alive, and the comparison after reading is then one of identity.
template <typename Writer = Out, typename Reader = In, typename T>
FormCase form(std::string name, T value, std::string tree)
{
    return {std::move(name), [value](Referencer &r) { return write<Writer>(value, r); }, std::move(tree),
            [value](const QVariant &v, const Referencer &r) { return read<T, Reader>(v, r) == value; }};
}

// GoogleTest finds this by argument-dependent lookup; otherwise it would print the parameter as
// raw bytes.
void PrintTo(const FormCase &c, std::ostream *os)
{
    *os << c.name;
}

class ValueForms : public ::testing::TestWithParam<FormCase>
{
};

TEST_P(ValueForms, WriteGivesTheTreeAndReadingItGivesTheValueBack)
{
    const FormCase &c = GetParam();
    // A new referencer for each case makes ids start over, so the handle cases can expect id 1
    // whatever ran before them.
    Referencer referencer;
    const QVariant tree = c.write(referencer);
    EXPECT_EQ(describe(tree), c.tree);
    EXPECT_TRUE(c.readsBack(tree, referencer));
}

const auto part = std::make_shared<const Part>(Part{1});

// Combines a nested record, a sequence of records, an enum, a double and a map. The map is
// expected as a list of key and value records, and 0.25 is exact in binary, so it prints without
// extra digits.
const Outer outer{Inner{1, QStringLiteral("a"), {4}},
                  {Inner{2, QStringLiteral("b"), {}}, Inner{3, QStringLiteral("c"), {5, 6}}},
                  Color::green,
                  0.25,
                  {{"x", 1}, {"y", 2}}};

// The cases pin down forms that are easy to confuse. An empty optional member drops its key, but
// an empty optional in a sequence becomes null so that later items keep their index: {1, nullopt,
// 3} gives [i:1,null,i:3]. A record without members is an empty list. The 64-bit case uses
// -9007199254740993, which is -(2^53 + 1) and would be rounded if it passed through a double. For
// part, nullptr, part the ids are 1, -1, 1: one object keeps one id, and -1 marks null. Reading
// null needs NullableIn.
INSTANTIATE_TEST_SUITE_P(
    Archives, ValueForms,
    ::testing::Values(
        form("Int", std::int32_t{-5}, "i:-5"), form("UnsignedInt", std::uint32_t{4000000000u}, "u:4000000000"),
        form("Int64KeepsAllBits", std::int64_t{-9007199254740993}, "I:-9007199254740993"),
        form("UInt64KeepsAllBits", std::numeric_limits<std::uint64_t>::max(), "U:18446744073709551615"),
        form("Bool", true, "b:true"), form("Double", 0.1, "d:0.10000000000000001"),
        form("NonAsciiText", QStringLiteral("Maß €"), "s:\"Maß €\""),
        form("StdString", std::string("Maß"), "s:\"Maß\""), form("EnumByName", Color::white, "s:\"white\""),
        form("Sequence", std::vector<int>{1, 2, 3}, "[i:1,i:2,i:3]"), form("EmptySequence", std::vector<int>{}, "[]"),
        form("NestedSequences", std::vector<std::vector<int>>{{}, {1}, {2, 3}}, "[[],[i:1],[i:2,i:3]]"),
        form("ProgramVector", vnstd::vector<std::uint32_t>{7, 8}, "[u:7,u:8]"),
        form("FixedArray", std::array<double, 3>{1, 2, 3.5}, "[d:1,d:2,d:3.5]"),
        form("Record", Inner{1, QStringLiteral("x"), {4, 5}}, "{a:i:1,indices:[u:4,u:5],text:s:\"x\"}"),
        form("NestedRecords", outer,
             "{color:s:\"green\",counts:[{key:s:\"x\",value:i:1},{key:s:\"y\",value:i:2}],"
             "inner:{a:i:1,indices:[u:4],text:s:\"a\"},"
             "items:[{a:i:2,indices:[],text:s:\"b\"},{a:i:3,indices:[u:5,u:6],text:s:\"c\"}],weight:d:0.25}"),
        form("RecordWithoutMembers", Empty{}, "[]"),
        form("SequenceOfEmptyRecordsKeepsItsLength", std::vector<Empty>(2), "[[],[]]"),
        form("FilledOptionalMember", WithOptional{1.5}, "{weight:d:1.5}"),
        form("EmptyOptionalMemberIsLeftOut", WithOptional{}, "{}"),
        form("SequenceWithGapsKeepsPositions", std::vector<std::optional<int>>{1, std::nullopt, 3},
             "[i:1,null,i:3]"),
        form("Pair", std::pair<int, QString>{1, QStringLiteral("one")}, "{first:i:1,second:s:\"one\"}"),
        form("ForwardedMap", QVariantMap{{QStringLiteral("k"), 1}}, "{k:i:1}"),
        form("ForwardedList", QVariantList{1, QStringLiteral("t")}, "[i:1,s:\"t\"]"),
        form("ForwardedBytes", QByteArray("\x01\xff", 2), "y:01ff"),
        form("VersionedRecordCarriesNoVersion", Vec3{{1, 2, 3}}, "{entries:[d:1,d:2,d:3]}"),
        form("NestedVersionedRecords", Camera{{{1, 2, 3}}, {{0, 0, 0}}, {{0, 0, 1}}},
             "{center:{entries:[d:0,d:0,d:0]},eye:{entries:[d:1,d:2,d:3]},up:{entries:[d:0,d:0,d:1]}}"),
        form("KeysFollowTheRegisteredVersionThatIsNotWritten", Frame{{{1, 2, 3}}, {1, 0, 0, 1}},
             "{origin:{entries:[d:1,d:2,d:3]},unitaryMatrix:[d:1,d:0,d:0,d:1]}"),
        form("MissingVersionReadsAsAllBits", Probe{4, 4294967295u}, "{x:i:4}"),
        form<VersionedOut>("VersionWrittenUnderTheVersionFlag", Probe{4, 7}, "{serialization_version:u:7,x:i:4}"),
        form("Handle", part, std::string("{_referenceId:i:1,_type:s:\"") + partType + "\"}"),
        form<Out, NullableIn>("NullHandleWhereNullIsAllowed", std::shared_ptr<const Part>(),
                              std::string("{_referenceId:i:-1,_type:s:\"") + partType + "\"}"),
        form<Out, NullableIn>("SameObjectSameIdAndNullKeepsItsPlace",
                              std::vector<std::shared_ptr<const Part>>{part, nullptr, part},
                              std::string("[{_referenceId:i:1,_type:s:\"") + partType +
                                  "\"},{_referenceId:i:-1,_type:s:\"" + partType +
                                  "\"},{_referenceId:i:1,_type:s:\"" + partType + "\"}]")),
    [](const auto &info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// Reading script values that the output archive does not write.

struct ReadCase
{
    std::string name;
    std::function<bool()> readsAsExpected;
};

// T cannot always be told from the tree, so it is taken from the expected value. The tree and the
// expected value are copied into the lambda, as the case runs long after this call returns.
template <typename T>
ReadCase reading(std::string name, QVariant tree, T expected)
{
    return {std::move(name), [tree, expected] {
                Referencer referencer;
                return read<T>(tree, referencer) == expected;
            }};
}

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScriptForms : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ScriptForms, ReadAsExpected)
{
    // The comparison happens inside the function, so a failure reports only false; the case name
    // has to say what was read.
    EXPECT_TRUE(GetParam().readsAsExpected());
}

// These trees are lenient input that must still read. The first version found for a type holds for
// its later objects: versions 3, 5 and none all read as 3. A value that is not a list gives an
// empty sequence and keeps its place, so [5, [1, 2], []] reads as {}, {1, 2}, {}. The text "abc"
// gives 0 for an unsigned. The 64-bit number is given as text, since a double could not hold it
// exactly.
INSTANTIATE_TEST_SUITE_P(
    InputArchive, ScriptForms,
    ::testing::Values(
        reading("VersionFromSerializationVersion", js(R"({"serialization_version": 3, "x": 1})"), Probe{1, 3}),
        reading("LaterObjectsOfATypeReuseTheFirstVersion",
                js(R"([{"serialization_version": 3, "x": 1}, {"serialization_version": 5, "x": 2}, {"x": 3}])"),
                std::vector<Probe>{{1, 3}, {2, 3}, {3, 3}}),
        reading("KeysInAnyOrderAndExtraKeys",
                js(R"({"up": {"entries": [0, 0, 1]}, "more": 1, "center": {"entries": [0, 0, 0]},
                       "eye": {"entries": [1, 2, 3]}})"),
                Camera{{{1, 2, 3}}, {{0, 0, 0}}, {{0, 0, 1}}}),
        reading("NumbersAsDoublesBecomeIntegers", js(R"({"a": 2, "text": "t", "indices": [1, 4294967295]})"),
                Inner{2, QStringLiteral("t"), {1, 4294967295u}}),
        reading("TextForASequenceGivesAnEmptySequence", js(R"({"a": 1, "text": "", "indices": "x"})"),
                Inner{1, QString(), {}}),
        reading("NumberForASequenceGivesAnEmptySequence", js(R"({"a": 1, "text": "", "indices": 5})"),
                Inner{1, QString(), {}}),
        reading("EmptyStringListGivesAnEmptySequence", QVariant(QStringList()), std::vector<int>{}),
        reading("NonListItemOfAListGivesAnEmptySequenceAndTheRestStaysInPlace", js("[5, [1, 2], []]"),
                std::vector<std::vector<int>>{{}, {1, 2}, {}}),
        reading("TextAbcForAnUnsignedGivesZero", js(R"("abc")"), std::uint32_t{0}),
        reading("NumberForATextGivesItsText", js("12"), QString::fromLatin1("12")),
        reading("NullOptionalMemberIsEmpty", js(R"({"weight": null})"), WithOptional{}),
        reading("MissingOptionalMemberIsEmpty", js("{}"), WithOptional{}),
        reading("OptionalItemsKeepTheirPositions", js("[1, null, 3]"), std::vector<std::optional<int>>{1, {}, 3}),
        reading("OptionalAtTheRoot", js("2.5"), std::optional<double>(2.5)),
        reading("Int64FromText", js(R"("-9007199254740993")"), std::int64_t{-9007199254740993})),
    [](const auto &info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// The error texts of the input archive.

// A versioned-looking type that asks for its version with the wrong type.
struct WrongVersionType
{
    template <typename Archive>
    void serialize(Archive &ar)
    {
        // An int, whereas cereal's class versions are std::uint32_t. The reserved name with this
        // other type is expected to end in "Internal error".
        int version = 0;
        ar(cereal::make_nvp("cereal_class_version", version));
    }
};

struct ErrorCase
{
    std::string name;
    // Does the reading that must throw, on an archive built over the tree of the case.
    std::function<void(In &)> read;
    QVariant tree;
    std::string message;
};

// T has to be named by the caller, as neither the tree nor the message tells it. The value read is
// thrown away, because only the exception counts.
template <typename T>
ErrorCase failing(std::string name, QVariant tree, std::string message)
{
    return {std::move(name), [](In &archive) {
                T value{};
                archive(value);
            },
            std::move(tree), std::move(message)};
}

// For errors of the stack calls themselves. The root is the plain number 1, neither a list nor a
// map, so pushing a list item or a map entry onto it has to fail.
ErrorCase failingStep(std::string name, std::function<void(In &)> step, std::string message)
{
    return {std::move(name), std::move(step), js("1"), std::move(message)};
}

void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

class InputErrors : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(InputErrors, ThrowTheirText)
{
    const ErrorCase &c = GetParam();
    // Ids 1 and 2: a part and a sheet.
    Referencer referencer;
    const auto heldPart = std::make_shared<const Part>();
    const auto heldSheet = std::make_shared<const Sheet>();
    // The table has these ids built in: handle(partType, 2) names the Part type but points at the
    // sheet, and 99 belongs to nothing. If the numbering changed, those cases would test something
    // else, so the test stops here.
    ASSERT_EQ(referencer.add(heldPart), 1);
    ASSERT_EQ(referencer.add(heldSheet), 2);
    In archive(c.tree, &referencer);
    try {
        c.read(archive);
        // Reached only when nothing was thrown; without it a read that wrongly succeeds would
        // pass.
        ADD_FAILURE() << "no error";
    } catch (const VNCerealException &e) {
        // The whole text is compared, so any change of wording in the archive must be repeated in
        // the table.
        EXPECT_EQ(e.what(), c.message);
    }
}

const char *const sheetType = "St10shared_ptrIKN11archivetest5SheetEE";

// Many cases read an array of two from a list of one item: the first element succeeds and the
// second finds the list used up, which reaches the error text of that element type. 70000 fails
// for a 16-bit integer, whose largest value is 32767. A plain list given for a Vec3 fails on
// cereal_class_version rather than on entries, as the version is asked for first. The handle cases
// differ in one point each: the type text, the range of the id, a null where In refuses it, or an
// id of another object.
INSTANTIATE_TEST_SUITE_P(
    InputArchive, InputErrors,
    ::testing::Values(
        failing<Inner>("MissingKeyIsNamed", js(R"({"text": "", "indices": []})"), R"(stackPush: No name "a" in map)"),
        failing<Inner>("RecordFromANumber", js("5"), R"(Error loading NameValuePair with name "a": no map)"),
        failing<Camera>("CameraWithoutUp", js(R"({"eye": {"entries": [0,0,0]}, "center": {"entries": [0,0,0]}})"),
                        R"(stackPush: No name "up" in map)"),
        failing<Vec3>("VectorGivenAsAPlainArray", js("[1, 2, 3]"),
                      R"(Error loading NameValuePair with name "cereal_class_version": no map)"),
        failing<std::array<double, 3>>("ArrayGivenTooFewItems", js("[1, 2]"),
                                       "Error loading fundamental type: wrong status."),
        failing<std::uint32_t>("MapForAnUnsigned", js("{}"), "No conversion to unsigned int"),
        failing<double>("UndefinedForADouble", QVariant(), "No conversion to double"),
        failing<std::int16_t>("NumberOutOfRangeOfASmallInteger", js("70000"), "No conversion to short"),
        failing<QString>("MapForAText", js("{}"), "No conversion to string"),
        failing<std::array<QString, 2>>("TextAfterTheLastItem", js(R"(["a"])"),
                                        "Error loading Qstring type: wrong status"),
        failing<std::array<std::string, 2>>("StdStringAfterTheLastItem", js(R"(["a"])"),
                                            "Error loading string type: wrong status"),
        failing<std::array<QVariant, 2>>("VariantAfterTheLastItem", js("[1]"), "Error loading fundamental: wrong status"),
        failing<std::array<QByteArray, 2>>("BytesAfterTheLastItem", js("[1]"), "Error loading QByteArray: wrong status"),
        failing<QVariantMap>("VariantMapFromANumber", js("5"), "Error loading QVariantMap: wrong status"),
        failing<std::array<std::optional<int>, 2>>("OptionalAfterTheLastItem", js("[1]"),
                                                   "Error loading nullopt: wrong status"),
        failing<std::array<Color, 2>>("EnumAfterTheLastItem", js(R"(["black"])"), "Error loading VNenum: wrong status"),
        failing<Color>("EnumFromAMap", js("{}"), "Error loading VNenum: wrong type"),
        failing<Color>("EnumNameInTheWrongCase", js(R"("WHITE")"), "Error loading VNenum: bad string"),
        failing<WrongVersionType>("VersionOfTheWrongType", js("{}"), "Internal error"),
        failing<std::shared_ptr<const Part>>("HandleOfAnotherType", handle(sheetType, 2),
                                             "Error loading shared_ptr: invalid type"),
        failing<std::shared_ptr<const Part>>("HandleIdBelowMinusOne", handle(partType, -2),
                                             "Error loading shared_ptr: id negative, but not -1 for nullptr"),
        failing<std::shared_ptr<const Part>>("NullHandleRefused", handle(partType, -1),
                                             "Error loading invalid shared_ptr"),
        failing<std::shared_ptr<const Part>>("IdOfAnotherTypesObject", handle(partType, 2),
                                             "Error loading shared_ptr: invalid id"),
        failing<std::shared_ptr<const Part>>("IdNeverHandedOut", handle(partType, 99),
                                             "Error loading shared_ptr: invalid id"),
        failing<std::shared_ptr<const Part>>("ObjectWithoutType", js(R"({"_referenceId": 1})"),
                                             R"(stackPush: No name "_type" in map)"),
        failingStep(
            "PopBelowTheRoot",
            [](In &a) {
                a.stackPop();
                a.stackPop();
            },
            "Stack empty"),
        failingStep("ParentOfTheRoot", [](In &a) { (void)a.parentIsMap(); }, "Stack too small"),
        failingStep("ListItemOfAValue", [](In &a) { a.stackPush(); }, "stackPush: Not writing to list"),
        failingStep("MapEntryOfAValue", [](In &a) { a.stackPush("k", true); }, "stackPush: Not writing to map")),
    [](const auto &info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// Output rules that no round trip shows.

struct TwiceNamed
{
    template <typename Archive>
    void save(Archive &ar) const
    {
        // Both values go to the same key, and the later one is expected to win: {a:i:2}.
        ar(cereal::make_nvp("a", 1), cereal::make_nvp("a", 2));
    }
};

// Member names that are not literals: one buffer holds each name in turn, at the same
// address.
struct NamesFromOneBuffer
{
    template <typename Archive>
    void save(Archive &ar) const
    {
        std::string name = "first";
        ar(cereal::make_nvp(name.c_str(), 1));
        // The new name is as long as the old one, so the string keeps its buffer and the pointer
        // stays the same. An archive that recognised names by address would take both members for
        // one.
        name = "other";
        ar(cereal::make_nvp(name.c_str(), 2));
    }
};

TEST(OutputArchive, ShapesOfValuesThatReadNothingBack)
{
    Referencer referencer;
    // Starts with a value, to show that an archive to which nothing is written still leaves the
    // variant undefined.
    QVariant nothing(5);
    { Out archive(nothing, referencer); }
    EXPECT_EQ(describe(nothing), "undef");
    EXPECT_EQ(describe(write(TwiceNamed{}, referencer)), "{a:i:2}");
    // Two records make the same names and the same kind of buffer come round again, so the second
    // record must get its own keys too.
    EXPECT_EQ(describe(write(std::vector<NamesFromOneBuffer>(2), referencer)),
              "[{first:i:1,other:i:2},{first:i:1,other:i:2}]");
    using Result = std::variant<Vec3, std::monostate>;
    // A monostate leaves the variant undefined, while the empty optional below gives an explicit
    // null.
    EXPECT_EQ(describe(write(Result(std::monostate{}), referencer)), "undef");
    EXPECT_EQ(describe(write(Result(Vec3{{1, 2, 3}}), referencer)), "{entries:[d:1,d:2,d:3]}");
    EXPECT_EQ(describe(write(std::optional<int>(), referencer)), "null");
}

TEST(OutputArchive, VersionFlagWritesTheVersionOnceForEachType)
{
    Referencer referencer;
    // The version members are 0, yet 7 is expected in the output: the number comes from the type,
    // not from the object. Only the first Probe carries it, which matches how reading reuses the
    // first version for later objects.
    const std::vector<Probe> probes{{1, 0}, {2, 0}};
    EXPECT_EQ(describe(write<VersionedOut>(probes, referencer)), "[{serialization_version:u:7,x:i:1},{x:i:2}]");
    EXPECT_EQ(describe(write<Out>(probes, referencer)), "[{x:i:1},{x:i:2}]");
}

// Members of a skipped type are neither written nor read.
template <typename T>
struct SkipText : std::bool_constant<std::is_same_v<T, QString>>
{
};

TEST(Archives, SkippedTypesAreLeftOutBothWays)
{
    using SkippingOut = vnqtbase::QVariantOutputArchive<Referencer, SkipText, Never, Never, false, false>;
    using SkippingIn = vnqtbase::QVariantInputArchive<Referencer, SkipText, Never, Never, false, false>;
    Referencer referencer;
    const Inner value{1, QStringLiteral("dropped"), {2}};
    EXPECT_EQ(describe(write<SkippingOut>(value, referencer)), "{a:i:1,indices:[u:2]}");
    // The tree has no "text" key. For a type that is not skipped a missing key is an error, so
    // this read succeeds only if the member is passed over, and it keeps its empty default.
    const Inner back = read<Inner, SkippingIn>(js(R"({"a": 3, "indices": []})"), referencer);
    EXPECT_EQ(back, (Inner{3, QString(), {}}));
}

// The instances for plain trees, such as JSON documents of the other subsystems.
TEST(Archives, PlainInstancesNeedOnlyAnEmptyReferencer)
{
    vnqtbase::SharedPtrReferencer<> none;
    QVariant tree;
    {
        // The block ends the archive before the tree is examined, so the test does not depend on
        // when the archive fills it.
        vnqtbase::VersionedQVariantOutputArchive archive(tree, none);
        archive(std::vector<Vec3>{{{1, 2, 3}}, {{4, 5, 6}}});
    }
    EXPECT_EQ(describe(tree), "[{entries:[d:1,d:2,d:3],serialization_version:u:2},{entries:[d:4,d:5,d:6]}]");
    // Reads the tree written above, where only the first of the two records has a version; the
    // second must read without one.
    vnqtbase::PlainQVariantInputArchive archive(QVariant(tree), &none);
    std::vector<Vec3> back;
    archive(back);
    EXPECT_EQ(back, (std::vector<Vec3>{{{1, 2, 3}}, {{4, 5, 6}}}));
}

TEST(InputArchive, ReadingLeavesTheCallersValueUnchanged)
{
    Referencer referencer;
    const QVariant tree = js(R"({"inner": {"a": 1, "text": "x", "indices": [1, 2]},
                                 "items": [{"a": 2, "text": "y", "indices": []}],
                                 "color": "white", "weight": 2, "counts": [{"key": "k", "value": 3}]})");
    // The text is taken before the first read. Reading twice from the same tree would also reveal
    // a reader that takes items out of it, since the second result would then differ from the
    // first.
    const std::string before = describe(tree);
    const Outer first = read<Outer>(tree, referencer);
    EXPECT_EQ(describe(tree), before);
    EXPECT_EQ(read<Outer>(tree, referencer), first);
    EXPECT_EQ(first, (Outer{Inner{1, QStringLiteral("x"), {1, 2}}, {Inner{2, QStringLiteral("y"), {}}}, Color::white,
                            2.0, {{"k", 3}}}));
}

} // namespace
