// The job blocks of a sheet: every loading system, every corner of both corner settings
// and both measuring flags, written and read back by the tests' own reader against the
// catalogues typed in jobblockscheck.py; the blocks survive pruning.

#include "vncam/manufacturer/trumpf/laser/jobblocks.hpp"
#include "vncam/manufacturer/trumpf/laser/lsttext.hpp"

#include "testsupport.hpp"
#include "vnstd/vnenum.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

using namespace vncam::manufacturer::trumpf;

// The complete set for a job: together with the size check of 5 in LookupsAfterPruning, finding
// each name proves that no other block is present.
const std::vector<std::string> jobBlockNames{"EINRICHTEPLAN_INFO", "LTT_CALLS", "MICROJOINT", "SHEET_LOAD",
                                             "SHEET_TECH"};

// Seventeen significant digits are enough for any finite double to read back as the same value,
// and the longest such text, 24 characters, fits the buffer.
std::string text(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

TEST(JobBlocks, EveryChoiceReadsBackAsTheCatalogues)
{
    ZORV_REQUIRE_PYTHON();
    const std::string cases = zorvtest::makeTempDir("jobblocks") + "/cases.txt";
    // Binary mode keeps each newline a single byte on every platform. Otherwise the LENGTH written
    // below could disagree with the bytes in the file.
    std::ofstream out(cases, std::ios::binary);
    int count = 0;
    for (const auto loading : vnenum::names<TrumpfLoadingSystem>()) {
        for (const auto measuring : vnenum::names<SheetCorner>()) {
            for (const auto stop : vnenum::names<SheetCorner>()) {
                for (const bool measure : {false, true}) {
                    LstJobInfo info;
                    // The running number names the case and also varies the fields that have no
                    // loop of their own. The divisors 2, 3, 4, 5 and 7 differ, so these fields do
                    // not change in step. Case 5, for example, gets L3030S, AlMg3, 0.8 mm and 2
                    // runs.
                    info.programNumber = "JOB" + std::to_string(count);
                    info.machine = count % 2 == 0 ? "L41" : "L3030S";
                    info.material = count % 3 == 0 ? "1.4301" : "AlMg3";
                    // An eighth is exact in binary, so the sizes carry no rounding error: case 3
                    // is 3000.375.
                    info.sheetSizeX = 3000 + count * 0.125;
                    info.sheetSizeY = 1250.5;
                    info.sheetThickness = std::vector<double>{0.8, 1.5, 2.0, 3.0, 12.0}[count % 5];
                    info.lttIdentifier = count == 0 ? "" : "ST020MD0-N2S0-30-2";
                    info.loadingSystem = vnenum::fromString<TrumpfLoadingSystem>(loading);
                    info.measureSheet = measure;
                    info.nanoJoints = count % 7 == 0;
                    info.programRuns = static_cast<std::uint32_t>(1 + count % 4);
                    info.measuringCorner = vnenum::fromString<SheetCorner>(measuring);
                    info.sheetStopCorner = vnenum::fromString<SheetCorner>(stop);

                    Program job(makeJobBlocks(info), nullptr, nullptr);
                    // The copy must be taken before prune(), which works on the job itself;
                    // comparing it afterwards shows that pruning removed and changed nothing.
                    const program::Blocks written = job.blocks;
                    job.prune();
                    EXPECT_EQ(job.blocks, written);
                    // The job is moved into the writer's shared program, so it must not be read
                    // from here on; the comparison with the pruned blocks has to come first.
                    LstTextWriter writer{std::make_shared<const Program>(std::move(job)), nullptr, true, nullptr};
                    ASSERT_TRUE(writer.writeNcText());
                    // One record is a line of fields parted by '|', then the size of the text,
                    // then the text itself. The text has line breaks of its own, so the size tells
                    // where it ends. Flags are written as 0 or 1.
                    out << "CASE " << info.programNumber << '|' << info.machine << '|' << info.material << '|'
                        << text(info.sheetSizeX) << '|' << text(info.sheetSizeY) << '|' << text(info.sheetThickness)
                        << '|' << info.lttIdentifier << '|' << loading << '|' << measure << '|' << info.nanoJoints
                        << '|' << info.programRuns << '|' << measuring << '|' << stop << "\nLENGTH "
                        << writer.text->size() << '\n'
                        << *writer.text;
                    ++count;
                }
            }
        }
    }
    // Closing flushes the buffered records; the checker opens the file by name and would otherwise
    // miss the tail.
    out.close();
    const auto run = zorvtest::runPythonChecker(VNCAM_JOB_BLOCKS_CHECK, cases);
    EXPECT_EQ(run.status, 0) << run.output;
    // The checker must report the same number of cases as were written, so one that stopped early
    // or skipped records fails even with status 0.
    EXPECT_EQ(run.output, "ok " + std::to_string(count) + "\n");
}

TEST(JobBlocks, LookupsAfterPruning)
{
    LstJobInfo info;
    // Only the program number is set and the other fields keep their defaults, so the values
    // checked below are those of an otherwise untouched LstJobInfo.
    info.programNumber = "SHEET7";
    Program job(makeJobBlocks(info), nullptr, nullptr);
    job.prune();
    EXPECT_TRUE(job.metric);
    for (const std::string &name : jobBlockNames) {
        EXPECT_TRUE(job.hasBlock(name)) << name;
        EXPECT_EQ(job.rowCount(name, 0), 1u) << name;
    }
    EXPECT_EQ(job.blocks.size(), 5u);
    EXPECT_EQ(job.intValue("SHEET_TECH", 200, 0), 1);
    // The empty text is a stored value, not a lost row: the loop above has already found row 0 of
    // LTT_CALLS.
    EXPECT_EQ(job.textValue("LTT_CALLS", 10, 0), "");
    EXPECT_EQ(job.recordedProgramName(), "SHEET7");
}

TEST(JobBlocks, MachineCodes)
{
    EXPECT_EQ(loadingSystemCode(TrumpfLoadingSystem::manual), 1);
    EXPECT_EQ(loadingSystemCode(TrumpfLoadingSystem::paletteChangeLiftMasterSortPullingDevice), 11);
    EXPECT_EQ(sheetCornerCode(SheetCorner::lowerRight), 1);
    EXPECT_EQ(sheetCornerCode(SheetCorner::lowerLeft), 2);
    // Numbers cast into the enums without a matching enumerator throw instead of yielding a code
    // that would end up in a job.
    EXPECT_THROW((void)loadingSystemCode(static_cast<TrumpfLoadingSystem>(6)), vnenum::BadValue);
    EXPECT_THROW((void)sheetCornerCode(static_cast<SheetCorner>(-1)), vnenum::BadValue);
    // The script names, exactly.
    EXPECT_EQ(vnenum::tryFromString<TrumpfLoadingSystem>("PaletteChange"), std::nullopt);
    EXPECT_EQ(vnenum::fromString<LstEvaporateMode>("beforeEachPart"), LstEvaporateMode::beforeEachPart);
    // An unknown name gives an empty optional here, so callers can test for it without catching an
    // exception.
    EXPECT_EQ(vnenum::tryFromString<LstEvaporateMode>("late"), std::nullopt);
    EXPECT_EQ(vnenum::toString(SheetCorner::upperRight), "upperRight");
}

} // namespace
