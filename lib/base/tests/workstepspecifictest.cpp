/*
 * Checks which changes of work-step data send a graph node back for processing, when joining steps
 * count as equal, and how the older form of the data converts to the current one. Small builders
 * fill one alternative of the data variant, going from work-step type to variant index through
 * alt. The state tests pass data from before and after a change to graphNodeProcessingState. The
 * log is shared by the whole process, so they hold a LogCapture, which must exist before the calls
 * whose lines it is to collect.
 */
#include "zorvbase/graph/graphnode.hpp"
#include "zorvbase/graph/workstepspecific.hpp"

#include "vnstd/vnlog.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace zorv;
using State = GraphNodeProcessingState;
using cam::WorkStepType;

// Index 0 of the variant is the empty state, so a type's alternative sits one place after its enum
// value. Being constexpr, the result can be a template argument of emplace and std::get.
constexpr std::size_t alt(WorkStepType t)
{
    return static_cast<std::size_t>(t) + 1;
}

WorkStepSpecificData sheetIds(std::vector<QString> ids)
{
    WorkStepSpecificData d;
    d.emplace<alt(WorkStepType::sheet)>().sheetFilter.ids = std::move(ids);
    return d;
}

WorkStepSpecificData dies(std::vector<DieChoiceMapEntry> entries)
{
    WorkStepSpecificData d;
    d.emplace<alt(WorkStepType::sheetBending)>().dieChoices = std::move(entries);
    return d;
}

// Collects the log lines written while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        vnlog::clearSinks();
        vnlog::addStreamSink(stream, 0);
    }
    // The sink writes into the stream member, so it has to go first. A destructor body runs before
    // the members are destroyed, which gives that order. Sinks that were set up earlier are not
    // restored.
    ~LogCapture() { vnlog::clearSinks(); }
    [[nodiscard]] std::string text()
    {
        spdlog::default_logger()->flush();
        return stream.str();
    }

private:
    std::ostringstream stream;
};

TEST(WorkStepSpecific, RestartStates)
{
    DieChoiceMapEntry die{3, {}};
    die.bendDieChoice.thickness = 2;
    auto sharper = die;
    sharper.bendDieChoice.sharpDeduction = 1;
    auto thicker = die;
    thicker.bendDieChoice.thickness = 3;
    auto renumbered = die;
    renumbered.bendDescriptor = 4;

    WorkStepSpecificData joiningA;
    joiningA.emplace<alt(WorkStepType::joining)>().joiningSteps = {{{}, std::nullopt, "a"}};
    WorkStepSpecificData joiningB;
    joiningB.emplace<alt(WorkStepType::joining)>();

    struct Case
    {
        const char *name;
        WorkStepSpecificData before, after;
        State expected;
    };
    // A new sharp deduction alone leaves the node finished, whereas a new thickness or bend number
    // sends it back. The joining data differ by a whole step and still change nothing.
    const Case cases[] = {
        {"same ids", sheetIds({"a", "b"}), sheetIds({"a", "b"}), State::Finished},
        {"ids reordered", sheetIds({"a", "b"}), sheetIds({"b", "a"}), State::UpdateWorkStep},
        {"ids longer", sheetIds({"a", "b"}), sheetIds({"a", "b", "c"}), State::UpdateWorkStep},
        {"joining sequences never restart", joiningA, joiningB, State::Finished},
        {"die choices differing in sharp deduction", dies({die}), dies({sharper}), State::Finished},
        {"die choices differing in thickness", dies({die}), dies({thicker}), State::UpdateWorkStep},
        {"die choices of another bend", dies({die}), dies({renumbered}), State::UpdateWorkStep},
        {"die choices longer", dies({die}), dies({die, die}), State::UpdateWorkStep},
        {"no data", WorkStepSpecificData{}, WorkStepSpecificData{}, State::Finished},
    };
    LogCapture log;
    for (const Case &c : cases) {
        EXPECT_EQ(graphNodeProcessingState(c.before, c.after), c.expected) << c.name;
    }
    // Also shows that the types in the table have an implementation, since a missing one logs a
    // line.
    EXPECT_EQ(log.text(), "");
}

TEST(WorkStepSpecific, TypesWithoutImplementationLogAndRestartNothing)
{
    WorkStepSpecificData packaging;
    packaging.emplace<alt(WorkStepType::packaging)>();
    LogCapture log;
    EXPECT_EQ(graphNodeProcessingState(packaging, packaging), State::Finished);
    // Called a second time to check that the message is logged again and not just once; the second
    // search below starts past the first hit.
    EXPECT_EQ(graphNodeProcessingState(packaging, packaging), State::Finished);
    const std::string text = log.text();
    const std::string line = "Missing implementation for graphNodeProcessingState";
    const auto first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(line, first + 1), std::string::npos);
    EXPECT_NE(text.find("error"), std::string::npos) << text;
    EXPECT_NE(text.find("workstepspecific"), std::string::npos) << text;
}

TEST(WorkStepSpecific, JoiningStepEquality)
{
    const auto a = vngeo::d3::Assembly::create();
    // Made the same way as a, but another object. Steps that hold one or the other are unequal, so
    // equal making is not enough for equality.
    const auto twin = vngeo::d3::Assembly::create();
    using Steps = std::vector<cam::joining::JoiningStep>;
    cam::joining::CameraOrientation view{};
    const Steps base{{{{a}}, view, "c"}};
    auto otherView = view;
    otherView[11] = 1;
    EXPECT_TRUE(base == (Steps{{{{a}}, view, "c"}}));
    EXPECT_FALSE(base == (Steps{{{{twin}}, view, "c"}}));
    EXPECT_FALSE(base == (Steps{{{{a}}, std::nullopt, "c"}}));
    EXPECT_FALSE(base == (Steps{{{{a}}, otherView, "c"}}));
    EXPECT_FALSE(base == (Steps{{{{a}}, view, "d"}}));
    EXPECT_FALSE(base == (Steps{{{{a}, {a}}, view, "c"}}));
    EXPECT_FALSE(base == Steps{});
}

TEST(WorkStepSpecific, ConversionOfTheOlderForm)
{
    LegacyWorkStepSpecificData bending;
    auto &choices = bending.emplace<alt(WorkStepType::sheetBending)>().dieChoices;
    for (const double t : {1.0, 2.0, 3.0}) {
        // The older entries carry no bend number. Conversion takes it from the position, so
        // thickness 2 at position 1 gets descriptor 1.
        choices.push_back({});
        choices.back().thickness = t;
    }
    const auto converted = convertWorkStepSpecificContent(bending);
    const auto &entries = std::get<alt(WorkStepType::sheetBending)>(converted).dieChoices;
    ASSERT_EQ(entries.size(), 3u);
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].bendDescriptor, i);
        EXPECT_EQ(entries[i].bendDieChoice.thickness, i + 1.0);
    }

    LegacyWorkStepSpecificData sheet;
    sheet.emplace<alt(WorkStepType::sheet)>().sheetFilter.ids = {"s1"};
    EXPECT_EQ(std::get<alt(WorkStepType::sheet)>(convertWorkStepSpecificContent(sheet)).sheetFilter.ids,
              std::vector<QString>{"s1"});

    const auto a = vngeo::d3::Assembly::create();
    LegacyWorkStepSpecificData joining;
    joining.emplace<alt(WorkStepType::joining)>().joiningSteps = {{{{a}}, std::nullopt, "x"}};
    const auto joined = convertWorkStepSpecificContent(joining);
    EXPECT_EQ(std::get<alt(WorkStepType::joining)>(joined).joiningSteps.at(0).entries.at(0).assembly, a);

    LegacyWorkStepSpecificData tube;
    tube.emplace<alt(WorkStepType::tube)>();
    EXPECT_EQ(convertWorkStepSpecificContent(tube).index(), alt(WorkStepType::tube));
    EXPECT_EQ(convertWorkStepSpecificContent(LegacyWorkStepSpecificData{}).index(), 0u);
}

} // namespace
