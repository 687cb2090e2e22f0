// STEP texts translated in a worker process and side by side: the worker's model, read
// from its bytes, is bit for bit the model of a translation in this process (bodies,
// face colours, names, placements, warnings), a refusal keeps its reason and messages,
// texts read by several threads at once give what they give one at a time, and so do the
// bodies of one text prepared on several threads.

#include "brepkit/solid.hpp"
#include "solidinternal.hpp"
#include "stepexchange.hpp"
#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace brepkit;

std::string sampleText(const std::string &name)
{
    std::ifstream in(zorvtest::samplePath("step/" + name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Translation
{
    bool ok = false;
    // The model's bytes, or the refusal's code and message.
    std::string bytes;
    int code = 0;
    std::string messages;
};

Translation translation(const Result<StepModel> &model, std::string messages)
{
    Translation t;
    t.ok = model.ok();
    t.messages = std::move(messages);
    if (model) {
        const auto bytes = Internal::stepModelBytes(model.value());
        EXPECT_TRUE(bytes.ok());
        t.bytes = bytes ? bytes.value() : std::string();
    } else {
        t.code = model.error().code;
        t.bytes = model.error().message;
    }
    return t;
}

Translation here(const std::string &text, StepTranslationPlace place = StepTranslationPlace::firstFree)
{
    std::ostringstream messages;
    const Result<StepModel> model = readStep(text, messages, {}, place);
    return translation(model, messages.str());
}

// The samples: colours of faces and bodies (the E motor bracket, the enclosure with 14
// colour styles and GBK names), an assembly of 53 instances of 6 solids with raw CP1251
// names, a part with unset names (a warning), a text that the translator refuses, and a
// part whose body comes with a warning.
const std::vector<std::pair<std::string, std::string>> &samples()
{
    static const std::vector<std::pair<std::string, std::string>> texts = [] {
        std::vector<std::pair<std::string, std::string>> all;
        for (const char *name : {"ender3_E_motor_bracket.step", "ender3_Sheetmetal_enclosure_bottom.step",
                                 "openamr_MMP.01.00.00.000_Cover_assembly.STEP", "ender3_Support_tube.step"}) {
            all.emplace_back(name, sampleText(name));
        }
        std::string damaged = all.back().second;
        damaged.erase(damaged.find("DATA;") + 5, 4000);
        all.emplace_back("a damaged text", damaged);
        // The bracket with the centre of one circle moved to x = 0: the translation widens
        // tolerances to close the gap, and the body comes with a warning.
        std::string moved = sampleText("openamr_MMP.03.00.00.003_Motor_bracket.STEP");
        const std::size_t point = moved.find("#1237 = CARTESIAN_POINT");
        const std::size_t x = moved.find('(', moved.find('(', point) + 1) + 1;
        moved.replace(x, moved.find(',', x) - x, " 0.");
        all.emplace_back("a bracket whose circle moved", moved);
        return all;
    }();
    return texts;
}

TEST(brepkitStepWorker, WorkerGivesTheModelOfATranslationHere)
{
    for (const auto &[name, text] : samples()) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(text.empty());
        const Translation expected = here(text);
        const auto answer = Internal::translateInWorker(text);
        ASSERT_TRUE(answer.has_value()) << "the worker gave no answer";
        Translation got;
        got.messages = answer->messages;
        if (answer->modelBytes) {
            const Result<StepModel> model = Internal::stepModelFromBytes(answer->modelBytes.value());
            ASSERT_TRUE(model.ok()) << model.error().message;
            got = translation(model, answer->messages);
        } else {
            got.code = answer->modelBytes.error().code;
            got.bytes = answer->modelBytes.error().message;
        }
        EXPECT_EQ(got.ok, expected.ok);
        EXPECT_EQ(got.code, expected.code);
        EXPECT_EQ(got.messages, expected.messages);
        EXPECT_TRUE(got.bytes == expected.bytes) << "the models differ";
    }
    // The samples hold what the bytes carry: body and face colours and a refusal.
    bool bodyColour = false;
    bool faceColours = false;
    for (std::size_t i = 0; i < 2; ++i) {
        std::ostringstream messages;
        const Result<StepModel> model = readStep(samples()[i].second, messages);
        ASSERT_TRUE(model.ok());
        for (const StepDefinition &def : model->definitions) {
            for (const StepBody &body : def.bodies) {
                const StepBody::Impl &d = Internal::SolidAccess::impl(body);
                bodyColour = bodyColour || d.bodyColor.has_value();
                faceColours = faceColours || !d.faceColors.empty();
            }
        }
    }
    EXPECT_TRUE(bodyColour);
    EXPECT_TRUE(faceColours);
    EXPECT_EQ(here(samples()[4].second).code, static_cast<int>(StepRefusal::damagedStructure));
    std::ostringstream messages;
    const Result<StepModel> moved = readStep(samples()[5].second, messages);
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved->warnings.size(), 1U);
}

TEST(brepkitStepWorker, BodiesPreparedOnThreadsGiveTheModelOfOneThread)
{
    // Every body on a thread of its own, started last to first, all running at once.
    const ParallelFor everyBodyAtOnce = [](std::size_t count, const std::function<void(std::size_t)> &body) {
        std::vector<std::thread> threads;
        for (std::size_t i = count; i-- > 0;) {
            threads.emplace_back([i, &body] { body(i); });
        }
        for (std::thread &t : threads) {
            t.join();
        }
    };
    for (const auto &[name, text] : samples()) {
        SCOPED_TRACE(name);
        const Translation expected = here(text);
        std::ostringstream messages;
        const Result<StepModel> model = readStep(text, messages, everyBodyAtOnce);
        const Translation got = translation(model, messages.str());
        EXPECT_EQ(got.ok, expected.ok);
        EXPECT_EQ(got.code, expected.code);
        EXPECT_EQ(got.messages, expected.messages);
        EXPECT_TRUE(got.bytes == expected.bytes) << "the models differ";
    }
}

TEST(brepkitStepWorker, TextsReadTogetherGiveWhatTheyGiveOneAtATime)
{
    std::vector<Translation> alone;
    for (const auto &sample : samples()) {
        alone.push_back(here(sample.second));
    }
    // Every sample three times, all at once, each time asking for another place: those
    // that take the first free translator, one here after another, the others by workers.
    const std::array places{StepTranslationPlace::firstFree, StepTranslationPlace::thisProcess,
                            StepTranslationPlace::workerProcess};
    const std::size_t count = places.size() * samples().size();
    std::vector<Translation> together(count);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < count; ++i) {
        threads.emplace_back([i, &together, &places] {
            together[i] = here(samples()[i % samples().size()].second, places[i / samples().size()]);
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Translation &expected = alone[i % samples().size()];
        SCOPED_TRACE(samples()[i % samples().size()].first);
        EXPECT_EQ(together[i].ok, expected.ok);
        EXPECT_EQ(together[i].code, expected.code);
        EXPECT_EQ(together[i].messages, expected.messages);
        EXPECT_TRUE(together[i].bytes == expected.bytes) << "the models differ";
    }
}

} // namespace
