// The calls of script object functions that the error of a call with too few arguments is
// looked up among: found on the error's line and inside the calls that begin there,
// with their argument counts, whatever texts, brackets and line breaks the arguments hold.

#include "shortcalls.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CallCase
{
    const char *name;
    const char *text;
    int line;
    std::vector<std::pair<std::string, int>> calls; // function and argument count, in text order
};

TEST(ShortCalls, CallsOfALineAndTheirArguments)
{
    const std::vector<CallCase> cases{
        {"none given", "zorv.geo.util.createScene()", 1, {{"zorv.geo.util.createScene", 0}}},
        {"blanks only", "zorv.geo.util.createScene(  \n )", 1, {{"zorv.geo.util.createScene", 0}}},
        {"commas inside brackets, texts and templates",
         R"js(zorv.util.toBase64(f(1, 2), [3, 4], {a: 5, b: 6}, "7,)", '8,(', `9,${x}`))js",
         1,
         {{"zorv.util.toBase64", 6}}},
        {"an escaped quote", R"js(zorv.util.warn("a\",b", 2))js", 1, {{"zorv.util.warn", 2}}},
        {"nested, in text order", "zorv.geo.brep.faceArea(zorv.geo.assembly.brep(a))", 1,
         {{"zorv.geo.brep.faceArea", 1}, {"zorv.geo.assembly.brep", 1}}},
        {"arguments on later lines", "x = 1;\nreturn zorv.a.b(1,\n  zorv.c.d(),\n  3);\nzorv.e.f(1);", 2,
         {{"zorv.a.b", 3}, {"zorv.c.d", 0}}},
        {"only the line asked for", "zorv.a.b(1);\nzorv.c.d(1, 2);\n", 2, {{"zorv.c.d", 2}}},
        {"blanks around the dots", "zorv . geo.util .createScene ()", 1, {{"zorv.geo.util.createScene", 0}}},
        {"no call of zorv", "const util = zorv.geo.util; util.createScene();", 1, {}},
        {"a name that only ends in zorv", "myzorv.a.b(1)", 1, {}},
        {"a call that does not close", "zorv.a.b(1, 2", 1, {}},
        {"a line beyond the text", "zorv.a.b(1)", 3, {}},
    };
    for (const CallCase &c : cases) {
        std::vector<std::pair<std::string, int>> found;
        for (const auto &call : zorv::backend::scriptObjectCalls(QString::fromUtf8(c.text), c.line)) {
            found.emplace_back(call.function.toStdString(), call.arguments);
        }
        EXPECT_EQ(found, c.calls) << c.name;
    }
}

TEST(ShortCalls, OnlyAFunctionOfTheHelpGivenTooFewArgumentsIsNamed)
{
    EXPECT_EQ(zorv::backend::shortCallText(QStringLiteral("zorv.geo.brep.faceArea"), 1)->toStdString(),
              ": zorv.geo.brep.faceArea(Brep brep, number fd) takes 2 arguments and got 1 (:help zorv.geo.brep.faceArea "
              "describes its arguments)");
    EXPECT_FALSE(zorv::backend::shortCallText(QStringLiteral("zorv.geo.brep.faceArea"), 2));
    EXPECT_FALSE(zorv::backend::shortCallText(QStringLiteral("zorv.geo.brep.nothing"), 0));
    EXPECT_FALSE(zorv::backend::shortCallText(QStringLiteral("zorv.version"), 0));
    EXPECT_FALSE(zorv::backend::shortCallText(QStringLiteral("other.geo.brep.faceArea"), 0));
}

} // namespace
