// The script forms of node values: written and read back equal, the older versions that a
// script may state, and no class version in anything written.

#include <scriptconversionimpl.hpp>
#include <scripting/nodevalueforms.hpp>

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using zorv::backend::fromQVariant;
using zorv::backend::ScriptReferencer;

QVariant parsed(const std::string &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]")).toVariant().toList().value(0);
}

std::string json(const QVariant &value)
{
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact).toStdString();
}

template <typename T>
QVariant written(const T &value)
{
    zorv::backend::detail::ConstReferencer none;
    return zorv::backend::toQVariant(none, value);
}

zorv::DieChoiceMapEntry entry()
{
    zorv::DieChoiceMapEntry e;
    e.bendDescriptor = -1; // 4294967295 as the script sees it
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
    EXPECT_EQ(json(written(map)),
              R"([{"bendDescriptor":4294967295,"bendDieChoice":{"baseClass":{"innerRadius":2.25,"roundDeduction":1.5},)"
              R"("lowerDieGroupId":"L)" "\xc3\xa4" R"(","sharpDeduction":0.5,"thickness":3,"type":"neutralAxis","upperDieGroupId":"U1"}}])");
    const auto back = fromQVariant<std::vector<zorv::DieChoiceMapEntry>>(referencer, written(map));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].bendDescriptor, -1);
    EXPECT_EQ(back[0].bendDieChoice.sharpDeduction, 0.5);
    EXPECT_EQ(back[0], map[0]);

    zorv::cam::TubeNestingResult tubes{1200, {{{vngeo::CoordinateSystem<double, 3>{}}, 3}}};
    tubes.nestings[0].transformations[0].origin.entries = {1, 2, 3};
    EXPECT_EQ(json(written(tubes)), R"({"inputLength":1200,"nestings":[{"multiplicity":3,"transformations":[{"origin":)"
                                    R"({"entries":[1,2,3]},"unitaryMatrix":{"entries":[1,0,0,0,1,0,0,0,1]}}]}]})");
    EXPECT_EQ(fromQVariant<zorv::cam::TubeNestingResult>(referencer, written(tubes)), tubes);
    EXPECT_EQ(json(written(zorv::cam::TubeNestingResult{5, {}})), R"({"inputLength":5,"nestings":[]})");
}

// Older versions, as a script states them in the first object of a type.
TEST(NodeValueForms, LegacyVersions)
{
    ScriptReferencer referencer;
    const auto article = [&](const std::string &text) {
        return fromQVariant<zorv::ArticleAttributes>(referencer, parsed(text)).userData;
    };
    EXPECT_TRUE(article(R"({"serialization_version":0,"name":"n","attachments":[{"name":"a","data":"x"}],"userData":{"k":1}})")
                    .isEmpty());
    EXPECT_EQ(article(R"({"userData":{"k":1}})"), (QVariantMap{{"k", 1}}));
    EXPECT_THROW((void)article(R"({"serialization_version":0,"name":"n"})"), zorv::backend::detail::ConversionException);

    const std::string choice = R"("upperDieGroupId":"u","lowerDieGroupId":"l","thickness":2,"type":"database")";
    const auto die = [&](const std::string &text) {
        return fromQVariant<zorv::BendDieChoice>(referencer, parsed(text));
    };
    for (const char *version : {"0", "1"}) {
        const auto read = die(std::string(R"({"serialization_version":)") + version +
                              R"(,"baseClass":{"roundDeduction":1,"innerRadius":2},"sharpDeduction":9,)" + choice + "}");
        EXPECT_EQ(read.sharpDeduction, 0) << version;
        EXPECT_EQ(read.baseClass.innerRadius, 2) << version;
    }
    EXPECT_EQ(die(R"({"baseClass":{"roundDeduction":1,"innerRadius":2},"sharpDeduction":9,)" + choice + "}").sharpDeduction,
              9);
    // The version counts for the first object of the type only.
    const auto list = fromQVariant<std::vector<zorv::DieChoiceMapEntry>>(
        referencer, parsed(R"([{"bendDescriptor":1,"bendDieChoice":{"serialization_version":1,"baseClass":{"roundDeduction":1,"innerRadius":2},)" +
                           choice + R"(}},{"bendDescriptor":2,"bendDieChoice":{"baseClass":{"roundDeduction":1,"innerRadius":2},"sharpDeduction":9,)" +
                           choice + "}}]"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].bendDieChoice.sharpDeduction, 0);
    EXPECT_THROW((void)die(R"({"baseClass":{"serialization_version":0,"roundDeduction":1,"innerRadius":2},)" + choice +
                           R"(,"sharpDeduction":1})"),
                 zorv::backend::detail::ConversionException);
    EXPECT_THROW((void)die(R"({"baseClass":{"roundDeduction":1,"innerRadius":2},"sharpDeduction":1,"upperDieGroupId":"u",)"
                           R"("lowerDieGroupId":"l","thickness":2,"type":"Database"})"),
                 zorv::backend::detail::ConversionException);
}

} // namespace
