// The script forms of node values: written and read back equal, the older versions that a
// script may state, and no class version in anything written.

#include "scriptconversionimpl.hpp"
#include "scripting/nodevalueforms.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using zorv::backend::fromQVariant;
using zorv::backend::ScriptReferencer;

// The brackets make any JSON value a valid document, a bare number included; value(0) takes it out
// again. Text that does not parse gives an invalid variant instead of a failure here.
QVariant parsed(const std::string &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]")).toVariant().toList().value(0);
}

// Nothing is wrapped here, so the value has to be a list or a map; QJsonDocument turns other
// variants into a null document.
std::string json(const QVariant &value)
{
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact).toStdString();
}

// Enough for values that hold no shared objects. A value with an assembly in it needs a
// ScriptReferencer that hands out an id, as the joining test does.
template <typename T>
QVariant written(const T &value)
{
    zorv::backend::detail::ConstReferencer none;
    return zorv::backend::toQVariant(none, value);
}

// Each member gets a value of its own, so that two members swapped in writing or reading would
// show in the comparison.
zorv::DieChoiceMapEntry entry()
{
    zorv::DieChoiceMapEntry e;
    e.bendDescriptor = -1; // 4294967295 as the script sees it
    // The order is roundDeduction, then innerRadius. The expected text shows them the other way
    // round because Qt sorts the keys of an object.
    e.bendDieChoice.baseClass = {1.5, 2.25};
    e.bendDieChoice.upperDieGroupId = "U1";
    e.bendDieChoice.lowerDieGroupId = "L\u00e4";
    e.bendDieChoice.thickness = 3;
    e.bendDieChoice.type = zorv::BendDieChoiceType::neutralAxis;
    e.bendDieChoice.sharpDeduction = 0.5;
    return e;
}

TEST(NodeValueForms, WrittenAndReadBack)
{
    ScriptReferencer referencer;
    const zorv::ArticleAttributes attributes{{{"n", QVariantList{1, "x"}}}};
    EXPECT_EQ(json(written(attributes)), R"({"userData":{"n":[1,"x"]}})");
    EXPECT_EQ(fromQVariant<zorv::ArticleAttributes>(referencer, written(attributes)), attributes);

    const zorv::SheetFilter filter{{"a", "b"}};
    EXPECT_EQ(json(written(filter)), R"({"ids":["a","b"]})");
    EXPECT_EQ(fromQVariant<zorv::SheetFilter>(referencer, written(filter)), filter);

    const std::vector<zorv::DieChoiceMapEntry> map{entry()};
    // The descriptor -1 is written as an unsigned 32-bit number, 2^32 - 1 = 4294967295. The
    // literal is broken up around the two UTF-8 bytes of the umlaut because a raw string does not
    // process escapes.
    EXPECT_EQ(json(written(map)),
              R"([{"bendDescriptor":4294967295,"bendDieChoice":{"baseClass":{"innerRadius":2.25,"roundDeduction":1.5},)"
              R"("lowerDieGroupId":"L)" "\xc3\xa4" R"(","sharpDeduction":0.5,"thickness":3,"type":"neutralAxis","upperDieGroupId":"U1"}}])");
    const auto back = fromQVariant<std::vector<zorv::DieChoiceMapEntry>>(referencer, written(map));
    ASSERT_EQ(back.size(), 1u);
    // The large number has to wrap back to -1 on reading, not be refused as out of range.
    EXPECT_EQ(back[0].bendDescriptor, -1);
    EXPECT_EQ(back[0].bendDieChoice.sharpDeduction, 0.5);
    EXPECT_EQ(back[0], map[0]);

    zorv::cam::TubeNestingResult tubes{1200, {{{vngeo::CoordinateSystem<double, 3>{}}, 3}}};
    // Only the origin is changed. The matrix in the expected text is the identity that a default
    // coordinate system starts with.
    tubes.nestings[0].transformations[0].origin.entries = {1, 2, 3};
    EXPECT_EQ(json(written(tubes)), R"({"inputLength":1200,"nestings":[{"multiplicity":3,"transformations":[{"origin":)"
                                    R"({"entries":[1,2,3]},"unitaryMatrix":{"entries":[1,0,0,0,1,0,0,0,1]}}]}]})");
    EXPECT_EQ(fromQVariant<zorv::cam::TubeNestingResult>(referencer, written(tubes)), tubes);
    // No nestings are written as an empty list; the key is not left out.
    EXPECT_EQ(json(written(zorv::cam::TubeNestingResult{5, {}})), R"({"inputLength":5,"nestings":[]})");
}

// Older versions, as a script states them in the first object of a type.
TEST(NodeValueForms, LegacyVersions)
{
    // One referencer serves all the reads below. A version stated in one read does not carry over
    // to the next, as the reads without a version show.
    ScriptReferencer referencer;
    const auto article = [&](const std::string &text) {
        return fromQVariant<zorv::ArticleAttributes>(referencer, parsed(text)).userData;
    };
    // Version 0 has no user data: the k given here is ignored rather than refused, and the result
    // stays empty.
    EXPECT_TRUE(article(R"({"serialization_version":0,"name":"n","attachments":[{"name":"a","data":"x"}],"userData":{"k":1}})")
                    .isEmpty());
    EXPECT_EQ(article(R"({"userData":{"k":1}})"), (QVariantMap{{"k", 1}}));
    // An old version is no licence to leave members out: a version 0 object with nothing but its
    // name is refused.
    EXPECT_THROW((void)article(R"({"serialization_version":0,"name":"n"})"), zorv::backend::detail::ConversionException);

    // The members that the cases share. baseClass and sharpDeduction are left to each case, as
    // they are what the cases vary.
    const std::string choice = R"("upperDieGroupId":"u","lowerDieGroupId":"l","thickness":2,"type":"database")";
    const auto die = [&](const std::string &text) {
        return fromQVariant<zorv::BendDieChoice>(referencer, parsed(text));
    };
    // Before the current version the sharp deduction was not part of the form, so the 9 is passed
    // over and the member stays 0, while baseClass is read as usual.
    for (const char *version : {"0", "1"}) {
        const auto read = die(std::string(R"({"serialization_version":)") + version +
                              R"(,"baseClass":{"roundDeduction":1,"innerRadius":2},"sharpDeduction":9,)" + choice + "}");
        EXPECT_EQ(read.sharpDeduction, 0) << version;
        EXPECT_EQ(read.baseClass.innerRadius, 2) << version;
    }
    // The same object without a version is read in the current form, and the 9 arrives.
    EXPECT_EQ(die(R"({"baseClass":{"roundDeduction":1,"innerRadius":2},"sharpDeduction":9,)" + choice + "}").sharpDeduction,
              9);
    // The version counts for the first object of the type only.
    const auto list = fromQVariant<std::vector<zorv::DieChoiceMapEntry>>(
        referencer, parsed(R"([{"bendDescriptor":1,"bendDieChoice":{"serialization_version":1,"baseClass":{"roundDeduction":1,"innerRadius":2},)" +
                           choice + R"(}},{"bendDescriptor":2,"bendDieChoice":{"baseClass":{"roundDeduction":1,"innerRadius":2},"sharpDeduction":9,)" +
                           choice + "}}]"));
    ASSERT_EQ(list.size(), 2u);
    // The second entry states no version and gives 9, yet it is read as version 1 because the
    // first entry said so; hence 0.
    EXPECT_EQ(list[1].bendDieChoice.sharpDeduction, 0);
    // Unlike the choice itself, its baseClass may not state version 0: the whole read is refused.
    EXPECT_THROW((void)die(R"({"baseClass":{"serialization_version":0,"roundDeduction":1,"innerRadius":2},)" + choice +
                           R"(,"sharpDeduction":1})"),
                 zorv::backend::detail::ConversionException);
    // Names of enum values are matched with their case: "database" is read above, "Database" is
    // refused.
    EXPECT_THROW((void)die(R"({"baseClass":{"roundDeduction":1,"innerRadius":2},"sharpDeduction":1,"upperDieGroupId":"u",)"
                           R"("lowerDieGroupId":"l","thickness":2,"type":"Database"})"),
                 zorv::backend::detail::ConversionException);
}

} // namespace

namespace {

// Writes a joining with one full and one default step, reads it back, then feeds hand-made steps
// of older versions to the same referencer. That referencer has to be shared, since the hand-made
// steps reuse a handle it gave out.
TEST(NodeValueForms, JoiningAndItsLegacySteps)
{
    ScriptReferencer referencer;
    const auto assembly = vngeo::d3::Assembly::create();
    zorv::cam::joining::JoiningStep step;
    step.entries = {{assembly}, {assembly}};
    // Center (1,2,3), direction (0,0,1), up (0,1,0), and last their cross product, direction x up
    // = (-1,0,0). That last vector does not appear in the written form.
    step.cameraOrientation = zorv::cam::joining::CameraOrientation{1, 2, 3, 0, 0, 1, 0, 1, 0, -1, 0, 0};
    step.comment = "weld \u00e4";
    const zorv::cam::joining::Joining joining{{step, zorv::cam::joining::JoiningStep{}}};
    const QVariant value = zorv::backend::toQVariant(referencer, joining);
    const std::string text = json(value);
    EXPECT_EQ(text.find("serialization_version"), std::string::npos);
    EXPECT_EQ(referencer.size(), 1u) << text; // one handle for the shared assembly
    const QVariantList steps = value.toMap().value("joiningSteps").toList();
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(json(steps[0].toMap().value("cameraOrientation")),
              R"({"center":{"entries":[1,2,3]},"direction":{"entries":[0,0,1]},"up":{"entries":[0,1,0]}})");
    // A step without a camera leaves the key out instead of writing null. Reading accepts an
    // explicit null too, see the cases below.
    EXPECT_FALSE(steps[1].toMap().contains("cameraOrientation"));

    const auto back = fromQVariant<zorv::cam::joining::Joining>(referencer, value);
    ASSERT_EQ(back.joiningSteps.size(), 2u);
    // The operator is named in full because argument-dependent lookup searches the namespace of
    // the steps, zorv::cam::joining, and not the enclosing zorv.
    EXPECT_TRUE(zorv::operator==(back.joiningSteps, joining.joiningSteps));

    // Taken from the written value, so the handle inside carries an id that this referencer can
    // resolve to the assembly.
    const std::string entries = R"("entries":[)" + json(steps[0].toMap().value("entries").toList().at(0)) + "]";
    const std::string camera = R"("cameraOrientation":{"center":{"entries":[0,0,0]},"direction":{"entries":[1,0,0]},"up":{"entries":[0,0,1]}})";
    // A step as a script would give it. Where reads is false the conversion must throw, and
    // comment is not looked at.
    struct Case
    {
        const char *name;
        std::string step;
        bool reads;
        std::string comment;
    };
    // Version 0 and version 1 both accept a camera and drop it, but version 1 insists that it is
    // there. Version 0 loses the comment "c" as well. An entry whose handle is the null one, id
    // -1, is refused rather than read as an empty pointer.
    const std::vector<Case> cases{
        {"version 0: camera dropped, no comment", R"({"serialization_version":0,)" + entries + "," + camera + R"(,"comment":"c"})", true, ""},
        {"version 1: camera dropped", R"({"serialization_version":1,)" + entries + "," + camera + R"(,"comment":"c"})", true, "c"},
        {"version 1 needs a camera", R"({"serialization_version":1,)" + entries + R"(,"comment":"c"})", false, ""},
        {"current without camera", "{" + entries + R"(,"cameraOrientation":null,"comment":"c"})", true, "c"},
        {"null assembly", R"({"entries":[{"assembly":{"_type":"Assembly","_referenceId":-1}}],"comment":""})", false, ""},
    };
    for (const Case &c : cases) {
        // Each step stands alone in its joining, so the version it states is that of the first
        // step read and takes effect.
        const QVariant input = parsed(R"({"joiningSteps":[)" + c.step + "]}");
        if (!c.reads) {
            EXPECT_THROW((void)fromQVariant<zorv::cam::joining::Joining>(referencer, input),
                         zorv::backend::detail::ConversionException)
                << c.name;
            continue;
        }
        const auto read = fromQVariant<zorv::cam::joining::Joining>(referencer, input);
        ASSERT_EQ(read.joiningSteps.size(), 1u) << c.name;
        // Holds for each case that reads: the old cameras are dropped, and the current step has
        // null.
        EXPECT_FALSE(read.joiningSteps[0].cameraOrientation) << c.name;
        EXPECT_EQ(read.joiningSteps[0].comment, c.comment) << c.name;
        // Compares pointers: the handle leads back to the very assembly created above, not to a
        // copy.
        EXPECT_EQ(read.joiningSteps[0].entries.at(0).assembly, assembly) << c.name;
    }
}

} // namespace
