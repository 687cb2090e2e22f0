// zorv.locale: number texts and decimal points of named locales.

#include "scriptenvharness.hpp"

namespace {

using scriptenvtest::conversionError;

class Locale : public scriptenvtest::ScriptEnvTest
{
};

// The expected texts are JSON, so the quotes inside them show that the script gets a string and
// not a number. A value that rounds to zero keeps its sign: -0.125 with no decimals gives "-0".
// Number texts are accepted for both the value and the precision, as "2.5" and "3" show.
TEST_F(Locale, FormatsInTheNamedLocaleWithoutGroupSeparators)
{
    struct Case
    {
        const char *call;
        const char *expected;
    };
    for (const Case &c : {
             Case{R"(zorv.locale.floatToString(1234.5, "de_DE", 2))", R"("1234,50")"},
             Case{R"(zorv.locale.floatToString(1234.5, "en_US", 2))", R"("1234.50")"},
             Case{R"(zorv.locale.floatToString(1234567.891, "de_DE", 1))", R"("1234567,9")"},
             Case{R"(zorv.locale.floatToString(-0.125, "fr_FR", 0))", R"("-0")"},
             Case{R"(zorv.locale.floatToString("2.5", "C", "3"))", R"("2.500")"},
             Case{R"(zorv.locale.decimalPoint("de_DE"))", R"(",")"},
             Case{R"(zorv.locale.decimalPoint("en_US"))", R"(".")"},
             Case{R"(zorv.locale.decimalPoint("C"))", R"(".")"},
             Case{R"(zorv.locale.decimalPoint(""))", R"(".")"},
             Case{R"(zorv.locale.decimalPoint("no such locale"))", R"(".")"},
             Case{R"(zorv.locale.floatToString(1234.5, "xx_YY", 1))", R"("1234.5")"},
         }) {
        // An empty or unknown locale name raises no error; it gives the point as the decimal sign,
        // so "xx_YY" formats 1234.5 as "1234.5".
        EXPECT_EQ(run(c.call), c.expected) << c.call;
    }
}

// Calls with two bad arguments settle the order. With both value and precision an object the error
// names int, so the precision comes first; with value and name bad it names QString, so the name
// comes before the value.
TEST_F(Locale, TheFirstArgumentThatFailsIsNamedInConversionOrder)
{
    struct Case
    {
        const char *call;
        std::string expected;
    };
    for (const Case &c : {
             // The precision is converted first, then the name, then the value.
             Case{R"(zorv.locale.floatToString({}, "de_DE", {}))", conversionError("int", "floatToString")},
             Case{R"(zorv.locale.floatToString({}, [], 2))", conversionError("QString", "floatToString")},
             Case{R"(zorv.locale.floatToString([], "de_DE", 2))", conversionError("double", "floatToString")},
             Case{R"(zorv.locale.decimalPoint({}))", conversionError("QString", "decimalPoint")},
         }) {
        EXPECT_EQ(thrown(c.call), c.expected) << c.call;
    }
}

} // namespace
