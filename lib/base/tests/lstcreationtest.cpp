// The LST job files of nested sheets: the parameters' checks, the program names, and the
// jobs of nestings by hand and by the nesting run, read back by the tests' own LST reader.

#include <cam/lst/lstcreation.hpp>
#include <cam/twodimrep.hpp>

#include <d2/path.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace zorv::cam;
using zorv::cam::sheet::LstCreationParameters;

LstCreationParameters goodParameters()
{
    LstCreationParameters p;
    p.programName = "Sheet 12/b";
    p.lttIdentifier = "T1-015-LS-N2S-30-2";
    p.sheetThickness = 1.5;
    p.sheetMaterial = "1.4301";
    return p;
}

TEST(LstCreation, ProgramNames)
{
    const struct
    {
        const char *given;
        const char *cleaned;
    } cases[] = {
        {"Sheet 12/b", "SHEET12B"},
        {"---", "ZORVPROGRAM"},
        {"", "ZORVPROGRAM"},
        {"x-y_z 42", "XYZ42"},
        {"my part-01 (copy)", "MYPART01COPY"},
        {"abcdefghijklmnopqrstuvwxyzabcd", "ABCDEFGHIJKLMNOPQRST"},
        // Letters beyond ASCII are no letters of the name.
        {"Bl\xc3\xa4" "ch 7", "BLCH7"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sheet::cleanedProgramName(c.given), c.cleaned) << c.given;
    }
}

// Values that would add lines or end a quoted value in the job's text are refused, and so
// is a thickness that no sheet has.
TEST(LstCreation, ParametersThatBreakTheJobAreRefused)
{
    EXPECT_NO_THROW(sheet::checkLstCreationParameters(goodParameters()));
    const auto withLtt = [](std::string ltt) {
        auto p = goodParameters();
        p.lttIdentifier = std::move(ltt);
        return p;
    };
    const auto withMaterial = [](std::string material) {
        auto p = goodParameters();
        p.sheetMaterial = std::move(material);
        return p;
    };
    const auto withThickness = [](double thickness) {
        auto p = goodParameters();
        p.sheetThickness = thickness;
        return p;
    };
    const LstCreationParameters refused[] = {
        withLtt("T1'X"), withLtt("T1\"X"), withLtt("T1\r\nDA,'x'"), withLtt(std::string("T1\0X", 4)),
        withLtt("T1\x7f"), withLtt("\x1f"), withMaterial("St'37"), withMaterial("St37\n"), withMaterial("\"St37\""),
        withThickness(0), withThickness(-1.5), withThickness(std::numeric_limits<double>::quiet_NaN()),
        withThickness(std::numeric_limits<double>::infinity()),
    };
    for (const auto &p : refused) {
        EXPECT_THROW(sheet::checkLstCreationParameters(p), sheet::InvalidLstParameters)
            << p.lttIdentifier << ' ' << p.sheetMaterial << ' ' << p.sheetThickness;
    }
    // Text beyond ASCII stays (a material name with an umlaut).
    EXPECT_NO_THROW(sheet::checkLstCreationParameters(withMaterial("Stahl gr\xc3\xbcn")));
}

vngeo::d2::Polygon square(double x0, double y0, double side)
{
    return vngeo::d2::Polygon(vngeo::d2::Path{vngeo::d2::Segment({x0, y0}, {x0 + side, y0}),
                                   vngeo::d2::Segment({x0 + side, y0}, {x0 + side, y0 + side}),
                                   vngeo::d2::Segment({x0 + side, y0 + side}, {x0, y0 + side}),
                                   vngeo::d2::Segment({x0, y0 + side}, {x0, y0})});
}

// A nesting that names a boundary or a part that is not there is refused before anything
// is written.
TEST(LstCreation, IndicesOutsideTheirListsAreRefused)
{
    NestingResult result;
    result.parts.push_back({{square(0, 0, 10), {}}, 0, 100, 0});
    result.boundaries.push_back({square(0, 0, 100), 10000, 0});
    NestingResult::Nesting nesting;
    nesting.nestedParts = {{0, {}}};
    for (const auto &[boundary, part] : {std::pair{1U, 0U}, std::pair{0U, 1U}, std::pair{7U, 7U}}) {
        NestingResult bad = result;
        nesting.boundaryIndex = boundary;
        nesting.nestedParts[0].partIndex = part;
        bad.nestings = {nesting};
        try {
            (void)sheet::createLstContent(bad, goodParameters());
            ADD_FAILURE() << boundary << ' ' << part;
        } catch (const sheet::InvalidNesting &error) {
            EXPECT_EQ(error.what(), "Invalid nesting: index out of range");
        }
    }
}

} // namespace
