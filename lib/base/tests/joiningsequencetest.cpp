// The merge of an edited joining sequence with a fresh one: which stored step takes which
// fresh step, what is put in front and what is dropped.

#include "cam/joiningsequence.hpp"

#include "vngeo3d/d3/assembly.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zorv::cam::joining::JoiningStep;
using zorv::cam::joining::JoiningStepEntry;

namespace {

// One entry per letter, a part of that name; every step gets parts of its own, so that
// the result shows whose entries a step took.
JoiningStep step(const std::string &parts, const std::string &comment = {})
{
    // Two calls with the same letters share no assembly: step("AA") twice gives four objects that
    // agree in name alone. So a merge has to match steps by what the parts are, while a test can
    // still tell by pointer which step an entry came from.
    JoiningStep s;
    for (const char c : parts) {
        auto a = vngeo::d3::Assembly::create();
        a->setName(std::string(1, c));
        s.entries.push_back({a});
    }
    s.comment = comment;
    if (!comment.empty()) {
        // Every element gets the length of the comment, 2.0 for "S1", so describe() can check that
        // comment and orientation travelled together. A step without a comment has no orientation.
        s.cameraOrientation = zorv::cam::joining::CameraOrientation{};
        s.cameraOrientation->fill(static_cast<double>(comment.size()));
    }
    return s;
}

// Each result step as "comment<-Fj": the fresh step whose entries it holds.
std::vector<std::string> describe(const std::vector<JoiningStep> &result, const std::vector<JoiningStep> &fresh)
{
    std::vector<std::string> out;
    for (const auto &r : result) {
        std::string source = "?";
        // The source is found by pointer, entry by entry, so equal names in another fresh step do
        // not count. Steps without entries have no pointer to compare: an empty result step
        // matches each empty fresh step, and the last one is reported.
        for (std::size_t j = 0; j < fresh.size(); ++j) {
            bool same = r.entries.size() == fresh[j].entries.size();
            for (std::size_t k = 0; same && k < r.entries.size(); ++k) {
                same = r.entries[k].assembly == fresh[j].entries[k].assembly;
            }
            if (same && (!r.entries.empty() || fresh[j].entries.empty())) {
                source = "F" + std::to_string(j + 1);
                if (!r.entries.empty()) {
                    break;
                }
            }
        }
        out.push_back(r.comment + "<-" + source);
        // The fresh steps of the cases have no comment, so a comment marks a step that came from
        // the stored sequence.
        if (!r.comment.empty()) {
            EXPECT_TRUE(r.cameraOrientation && r.cameraOrientation->at(11) == static_cast<double>(r.comment.size()))
                << r.comment << ": the stored camera orientation goes with the comment";
        }
    }
    return out;
}

struct Case
{
    std::string name;
    std::vector<JoiningStep> stored;
    std::vector<JoiningStep> fresh;
    std::vector<std::string> expected;
};

} // namespace

TEST(JoiningSequence, MergeKeepsEditsOfStepsWithTheSameParts)
{
    // In "same letters, other counts" AB matches neither AA nor B; one stored step then faces two
    // free fresh ones, and S1 is dropped. In "the changed step takes the first free one" S1 takes
    // F3 and S3 takes F2, which leaves S2 and F1 as a single pair, so S2 keeps its edits on new
    // parts. Fresh steps that no stored step took come first, in their own order.
    const std::vector<Case> cases{
        {"new part in front", {step("AA", "S1"), step("B", "S2")}, {step("AA"), step("B"), step("C")},
         {"<-F3", "S1<-F1", "S2<-F2"}},
        {"the last qualifying fresh step", {step("A", "S1")}, {step("A"), step("A")}, {"<-F1", "S1<-F2"}},
        {"later stored steps take what is left", {step("A", "S1"), step("A", "S2")}, {step("A"), step("A"), step("B")},
         {"<-F3", "S1<-F2", "S2<-F1"}},
        {"parts compared as a multiset", {step("AB", "S1")}, {step("BA"), step("C")}, {"<-F2", "S1<-F1"}},
        {"one changed step keeps its place", {step("A", "S1"), step("B", "S2")}, {step("A"), step("C")},
         {"S1<-F1", "S2<-F2"}},
        {"the changed step takes the first free one", {step("A", "S1"), step("B", "S2"), step("C", "S3")},
         {step("D"), step("C"), step("A")}, {"S1<-F3", "S2<-F1", "S3<-F2"}},
        {"two changed steps are dropped", {step("A", "S1"), step("B", "S2")}, {step("C"), step("D")},
         {"<-F1", "<-F2"}},
        {"same letters, other counts", {step("AB", "S1")}, {step("AA"), step("B")}, {"<-F1", "<-F2"}},
        {"steps without entries match", {step("", "S1")}, {step("")}, {"S1<-F1"}},
        {"nothing stored", {}, {step("A"), step("B")}, {"<-F1", "<-F2"}},
        {"nothing fresh", {step("A", "S1")}, {}, {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(describe(zorv::cam::mergeJoining(c.stored, c.fresh), c.fresh), c.expected) << c.name;
    }
}

TEST(JoiningSequence, AnnotationsCopyWithoutEntries)
{
    auto from = step("A", "comment");
    auto to = step("BB");
    // Kept from before the call, because the call changes the target in place.
    const auto entries = to.entries;
    zorv::cam::copyJoiningStepAnnotations(from, to);
    EXPECT_EQ(to.comment, "comment");
    EXPECT_EQ(to.cameraOrientation, from.cameraOrientation);
    ASSERT_EQ(to.entries.size(), 2u);
    EXPECT_EQ(to.entries[0].assembly, entries[0].assembly);
    // Source and target may be the same object; the comment has to survive that.
    zorv::cam::copyJoiningStepAnnotations(from, from);
    EXPECT_EQ(from.comment, "comment");
}
