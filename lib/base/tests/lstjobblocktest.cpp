// The job block that opens the LST file of nested sheets.

#include "cam/lst/jobblock.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include <gtest/gtest.h>

namespace {

using zorv::cam::NestingResult;
using zorv::cam::sheet::createJobBlockText;
using zorv::cam::sheet::numberedProgramName;

TEST(LstJobBlock, OneRowPerNesting)
{
    // Two nestings with multiplicities 3 and 1, so the expected text shows which rows carry the
    // order's count: the last value of each DA line.
    NestingResult result;
    result.nestings.resize(2);
    result.nestings[0].multiplicity = 3;
    result.nestings[1].multiplicity = 1;
    const auto column = [](const char *number, const std::string &name, char type) {
        // Blanks after the closing quote fill name and padding up to 48 characters: 'Jobname' has
        // 7 and is followed by 41. A name longer than 48 would wrap the unsigned subtraction.
        return std::string("MM,AT,1,") + number + ",1,1,,'" + name + "'" + std::string(48 - name.size(), ' ') +
               ",,''," + type + "\r\n";
    };
    EXPECT_EQ(createJobBlockText("PART", result),
              "BD\r\nSET_METRIC\r\nC\r\nBEGIN_FERTIGUNG_AUFTRAG_TMP\r\nC\r\nZA,MM,4\r\n" + column("  10", "Jobname", 'T') +
                  column("  20", "FertAuftrBez", 'T') + column("  40", "Programmname", 'T') +
                  column("  50", "SollAnzahl", 'Z') +
                  "C\r\nZA,DA,2\r\n"
                  "DA,'PART','PART0','PART0',3\r\n"
                  "DA,'PART','PART1','PART1',1\r\n"
                  "ENDE_FERTIGUNG_AUFTRAG_TMP\r\nED\r\n");
}

TEST(LstJobBlock, WithoutNestingsOnlyTheFrame)
{
    // With no rows the whole order table is gone, its BEGIN and ENDE lines included, rather than
    // written with a row count of zero.
    EXPECT_EQ(createJobBlockText("PART", NestingResult{}), "BD\r\nSET_METRIC\r\nED\r\n");
}

TEST(LstJobBlock, NumberedProgramName)
{
    EXPECT_EQ(numberedProgramName("ABC", 12), "ABC12");
    EXPECT_EQ(numberedProgramName("XYZ42", 0), "XYZ420");
    // The largest 32-bit index; a signed conversion on the way would print -1.
    EXPECT_EQ(numberedProgramName("", 4294967295u), "4294967295");
}

} // namespace
