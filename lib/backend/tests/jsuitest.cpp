// zorv.ui with a receiver in place of the front end: the result writer of every widget
// type (initial values read from a configuration and written back as results), and the
// hand-over between the script thread and a receiver with and without threads.

#include "scriptobjectharness.hpp"

#include "scripting/jsui.hpp"

#include "scriptconversionimpl.hpp"

#include "zorvbase/cam/twodimrep.hpp"
#include "vngeo3d/d3/assembly.hpp"

#include <QJsonDocument>
#include <QMutex>
#include <QWaitCondition>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <variant>

namespace {

using Ui = scripttest::ScriptObjectHarness<zorv::backend::JsUi>;
using scripttest::js;
namespace ui = zorv::api::ui;

// QJsonDocument::fromVariant needs a list or map at the top, so the value is wrapped in a
// one-element list. A plain number 5 then prints as [5], and an invalid QVariant prints as [null]
// instead of an empty document.
std::string json(const QVariant &value)
{
    return QJsonDocument::fromVariant(QVariantList{value}).toJson(QJsonDocument::Compact).toStdString();
}

// The JSON text of a script value given as JSON text, so that both sides compare alike.
std::string normalized(const std::string &text)
{
    // Expected text takes the same route as written values, so spaces, line breaks and key order
    // in the raw literals do not affect a comparison.
    return json(js(text));
}

// Registers a new assembly with the harness's referencer and returns its handle as a JSON object,
// ready to be spliced into a configuration. The handle has a meaning only for that referencer, so
// the configuration must be loaded with the same harness.
std::string assemblyHandle(Ui &harness)
{
    const std::shared_ptr<const vngeo::d3::Assembly> assembly = vngeo::d3::Assembly::create();
    const QVariant handle = zorv::backend::toQVariant(harness.referencer, assembly);
    return QJsonDocument::fromVariant(handle).toJson(QJsonDocument::Compact).toStdString();
}

// The configuration's initial value written back as the result of its type.
template <ui::WidgetType T>
QVariant initialValueAsResult(Ui &harness, const std::string &content)
{
    // T supplies the type name in the JSON, the alternative read from the configuration and the
    // alternative built for the result, so the three must stay in step.
    const std::string type(vnenum::toString(T));
    const ui::WidgetConfig config =
        zorv::backend::loadWidgetConfig(harness.referencer, js(R"({"type": ")" + type + R"(", "content": )" + content + "}"));
    // If the loader produced another widget type, std::get throws std::bad_variant_access and the
    // test fails at this point.
    const auto &read = std::get<static_cast<std::size_t>(T)>(config);
    // The result alternative is chosen by index, so the conversion does not depend on which
    // content types the initial value could be turned into.
    return zorv::backend::widgetResultValue(harness.referencer, ui::WidgetResult(std::in_place_index<static_cast<std::size_t>(T)>,
                                                                                 read.initialValue));
}

// Each initial value is already in the result form with the class versions where the
// writer puts them, so writing it back gives it unchanged.
TEST(WidgetResults, InitialValuesComeBackAsTheyWereGiven)
{
    // One harness serves every case: the assembly handle has to resolve in both selector
    // configurations, and the error check at the end covers all the loads together.
    Ui harness;
    const std::string dieChoice = R"({"baseClass": {"roundDeduction": 1.5, "innerRadius": 2}, "upperDieGroupId": "U",
        "lowerDieGroupId": "L", "thickness": 2, "type": "neutralAxis", "sharpDeduction": 0.25})";
    // Versions stand only on the first object of a class in a result. This choice carries them on
    // itself and on its baseClass, and must therefore come before the version-free dieChoice.
    const std::string firstDieChoice = R"({"serialization_version": 2, "baseClass": {"serialization_version": 1,
        "roundDeduction": 1.5, "innerRadius": 2}, "upperDieGroupId": "U", "lowerDieGroupId": "L", "thickness": 2,
        "type": "database", "sharpDeduction": 0.5})";
    // Descriptor 4 comes before 1 on purpose: the entries must keep their given order and not be
    // sorted by descriptor.
    const std::string bending = R"({"dieChoiceMap": [{"serialization_version": 0, "bendDescriptor": 4, "bendDieChoice": )" +
                                firstDieChoice + R"(}, {"bendDescriptor": 1, "bendDieChoice": )" + dieChoice + "}]}";
    // Covers the edges of a selection: an empty index path, a descriptor value of 0, nested data
    // with a null in it, and an entry with neither entities nor data. No versions are expected
    // anywhere in this type.
    const std::string selection = R"({"selection": [{"entities": [{"assemblyPath": {"indices": [0, 2]},
        "descriptor": {"type": "face", "content": {"value": 7}}}, {"assemblyPath": {"indices": []},
        "descriptor": {"type": "edge", "content": {"value": 0}}}], "data": {"color": "#00ff00", "n": [1, {"a": null}]}},
        {"entities": [], "data": {}}]})";
    const std::string camera = R"({"center": {"entries": [1, 2, 3]}, "direction": {"entries": [0, 0, -1]},
        "up": {"entries": [0, 1, 0]}})";
    // Only the camera and its first vector, center, carry a version; direction and up are further
    // objects of a class already written.
    const std::string firstCamera = R"({"serialization_version": 0, "center": {"serialization_version": 0,
        "entries": [1, 2, 3]}, "direction": {"entries": [0, 0, -1]}, "up": {"entries": [0, 1, 0]}})";
    // The second step has no camera and must come back without the key. The third has one without
    // versions, because the first step already wrote the camera's.
    const std::string joining = R"({"joining": {"serialization_version": 0, "joiningSteps": [
        {"entries": [{"serialization_version": 0, "assembly": "k1", "identifier": "#1"},
                     {"assembly": "k2", "identifier": "#2"}], "cameraOrientation": )" + firstCamera + R"(,
         "comment": "first"},
        {"entries": [{"assembly": "k1", "identifier": "#1"}], "comment": ""},
        {"entries": [], "cameraOrientation": )" + camera + R"(, "comment": "third"}]}})";
    const std::string form = R"("formEditorConfig": {"rows": []})";
    const std::string flags = R"("flags": {"edge": true, "face": true})";
    const std::string assembly = R"("assembly": )" + assemblyHandle(harness);

    // The name doubles as the expected widget type: the text up to a comma is compared, and
    // whatever follows the comma only tells cases of one type apart.
    struct Case
    {
        std::string name;
        QVariant written;
        std::string expected;
    };
    using T = ui::WidgetType;
    const std::string attachments = R"({"attachments": [{"name": "a.txt", "data": "aGk="}, {"name": "", "data": ""}]})";
    // Two of the optional numbers are left out and must stay absent in the result, not turn into
    // null or 0.
    const std::string calc = R"({"setupTime": 12.5, "userDefinedScalePrices": [{"scaleValue": 3, "price": 1.25}]})";
    // The counterpart with every number given: a setupTime of 0 must still be written, and an
    // empty price list stays an empty list.
    const std::string calcFull = R"({"materialCostsPerPiece": 1, "setupTime": 0, "unitTimePerPiece": 2.5,
        "userDefinedScalePrices": []})";
    const std::string process = R"({"processId": "p7", "forced": true})";
    // The ids are deliberately out of alphabetical order, so a writer that sorted them would fail.
    const std::string filter = R"({"filter": {"serialization_version": 0, "ids": ["s2", "s1"]}})";
    const std::string tapping = R"({"selection": [{"candidateId": "candidate2", "valueId": "M5"},
        {"candidateId": "candidate0", "valueId": "M4"}]})";
    // Each load and write-back runs while this array is being built; the loop below only compares.
    const Case cases[] = {
        {"attachmentEditor", initialValueAsResult<T::attachmentEditor>(harness, R"({"initialValue": )" + attachments + "}"),
         attachments},
        {"bendingToolEditor",
         initialValueAsResult<T::bendingToolEditor>(harness, R"({"input": [], "initialValue": )" + bending + "}"), bending},
        {"calcParamEditor", initialValueAsResult<T::calcParamEditor>(harness, R"({"initialValue": )" + calc + "}"), calc},
        {"calcParamEditor, all numbers",
         initialValueAsResult<T::calcParamEditor>(harness, R"({"initialValue": )" + calcFull + "}"), calcFull},
        {"geometrySelector", initialValueAsResult<T::geometrySelector>(
                                 harness, "{" + flags + ", " + assembly + ", " + form + R"(, "initialValue": )" + selection + "}"),
         selection},
        {"geometryColorSelector",
         initialValueAsResult<T::geometryColorSelector>(
             harness, "{" + flags + ", " + assembly + ", " + form + R"(, "colorDataKey": "color", "initialValue": )" +
                          selection + "}"),
         selection},
        {"joiningSequenceEditor",
         initialValueAsResult<T::joiningSequenceEditor>(harness, R"({"articleName": "a", "assemblyMap": [], "initialValue": )" +
                                                                     joining + "}"),
         joining},
        {"processSelector",
         initialValueAsResult<T::processSelector>(
             harness, R"({"processTable": [], "supportedWorkStepTypes": [], "initialValue": )" + process + "}"),
         process},
        {"sheetFilterEditor",
         initialValueAsResult<T::sheetFilterEditor>(harness, R"({"sheets": [], "initialValue": )" + filter + "}"), filter},
        {"sheetTappingEditor",
         initialValueAsResult<T::sheetTappingEditor>(
             harness, R"({"base64Scene": "", "candidates": [], "initialValue": )" + tapping + "}"),
         tapping},
    };
    for (const Case &c : cases) {
        const QVariantMap written = c.written.toMap();
        // QVariantMap returns its keys sorted, hence content before type. Comparing the whole list
        // also rules out extra keys.
        EXPECT_EQ(written.keys(), (QStringList{"content", "type"})) << c.name;
        // For "calcParamEditor, all numbers" the comma is at 15, so the first 15 characters
        // remain. Without a comma find gives npos and substr keeps the whole name.
        EXPECT_EQ(written["type"].toString().toStdString(), c.name.substr(0, c.name.find(','))) << c.name;
        EXPECT_EQ(json(written["content"]), normalized(c.expected)) << c.name;
    }
    // Initial values without versions get them where the writer puts them, and nowhere else.
    const std::string bare = R"({"joining": {"joiningSteps": [{"entries": [{"assembly": "k", "identifier": "i"},
        {"assembly": "k", "identifier": "j"}], "cameraOrientation": )" + camera + R"(, "comment": ""},
        {"entries": [{"assembly": "k", "identifier": "i"}], "cameraOrientation": )" + camera + R"(, "comment": ""}]}})";
    const std::string written = json(initialValueAsResult<T::joiningSequenceEditor>(
        harness, R"({"articleName": "a", "assemblyMap": [], "initialValue": )" + bare + "}"));
    // Counting the key in the printed text finds it at any depth, so a version in an unexpected
    // place raises the number too.
    std::size_t versions = 0;
    for (std::size_t at = written.find("serialization_version"); at != std::string::npos;
         at = written.find("serialization_version", at + 1)) {
        ++versions;
    }
    // The four are the joining object, its first entry, the first camera and that camera's center.
    // The other two entries and the second camera add none.
    EXPECT_EQ(versions, 4u);
    const std::string bareBending = R"({"dieChoiceMap": [{"bendDescriptor": 4, "bendDieChoice": )" + dieChoice +
                                    R"(}, {"bendDescriptor": 1, "bendDieChoice": )" + dieChoice + "}]}";
    const QVariantList entries =
        initialValueAsResult<T::bendingToolEditor>(harness, R"({"input": [], "initialValue": )" + bareBending + "}")
            .toMap()["content"].toMap()["dieChoiceMap"].toList();
    // An assertion that stops the test, because the lines below index entries 0 and 1 directly.
    ASSERT_EQ(entries.size(), 2);
    const QVariantMap first = entries[0].toMap();
    const QVariantMap firstChoice = first["bendDieChoice"].toMap();
    // A missing key would give an invalid QVariant, which does not equal 0u, so this tells a
    // version of 0 from no version.
    EXPECT_EQ(first["serialization_version"], QVariant(0u));
    EXPECT_EQ(firstChoice["serialization_version"], QVariant(2u));
    EXPECT_EQ(firstChoice["baseClass"].toMap()["serialization_version"], QVariant(1u));
    // The JSON text looks the same for an unsigned integer and a double, so the type the script
    // receives is checked on the variant itself.
    EXPECT_EQ(first["bendDescriptor"].userType(), QMetaType::UInt);
    // The second entry must have no version at any level: not on itself, nor on its die choice,
    // nor on the baseClass.
    EXPECT_EQ(json(entries[1]), normalized(R"({"bendDescriptor": 1, "bendDieChoice": )" + dieChoice + "}"));
    // Loading reports problems through the harness, so an empty text confirms that none of the
    // configurations above raised one.
    EXPECT_EQ(harness.takeErrors(), "");
}

TEST(WidgetResults, ResultsWithoutInitialValues)
{
    Ui harness;
    using zorv::backend::widgetResultValue;
    // The writer takes an optional result; this wrapper lets the checks below pass a bare content
    // type and compare JSON text.
    const auto written = [&](ui::WidgetResult result) { return json(widgetResultValue(harness.referencer, result)); };
    // No result at all becomes an invalid QVariant, not an object with empty content.
    EXPECT_FALSE(widgetResultValue(harness.referencer, std::nullopt).isValid());
    // A type with nothing to report still has its content key, holding an empty list and not an
    // empty object.
    EXPECT_EQ(written(ui::WidgetResultContent<ui::WidgetType::assemblyView>{}),
              normalized(R"({"type": "assemblyView", "content": []})"));
    EXPECT_EQ(written(ui::WidgetResultContent<ui::WidgetType::messageBox>{false}),
              normalized(R"({"type": "messageBox", "content": {"accepted": false}})"));
    EXPECT_EQ(written(ui::WidgetResultContent<ui::WidgetType::fileDialog>{{"/a b", "c"}}),
              normalized(R"({"type": "fileDialog", "content": {"paths": ["/a b", "c"]}})"));
    // Default-constructed content gives an empty paths list; the key is not dropped.
    EXPECT_EQ(written(ui::WidgetResultContent<ui::WidgetType::fileDialog>{}),
              normalized(R"({"type": "fileDialog", "content": {"paths": []}})"));
    EXPECT_EQ(written(ui::WidgetResultContent<ui::WidgetType::formEditor>{{{"enabled", true}, {"costs", 12.5}}}),
              normalized(R"({"type": "formEditor", "content": {"values": {"enabled": true, "costs": 12.5}}})"));

    // One representation keeps its handle; an empty one is the null handle.
    const auto representation = std::make_shared<const zorv::cam::TwoDimRepresentation>();
    using Layered = ui::WidgetResultContent<ui::WidgetType::layeredImportDialog>;
    // The same pointer is written twice with different thicknesses, so the handles can be compared
    // apart from the rest of the content.
    const QVariantMap once = widgetResultValue(harness.referencer, ui::WidgetResult(Layered{representation, 2}))
                                 .toMap()["content"].toMap();
    const QVariantMap twice = widgetResultValue(harness.referencer, ui::WidgetResult(Layered{representation, 3}))
                                  .toMap()["content"].toMap();
    // The expected text is the compiler's own name for a shared pointer to a const representation,
    // so renaming the class, moving its namespace or dropping the const changes it.
    EXPECT_EQ(once["twoDimRep"].toMap()["_type"].toString().toStdString(),
              "St10shared_ptrIKN4zorv3cam20TwoDimRepresentationEE");
    // Handles of real objects count from 1; -1 is kept for the null pointer, as the empty case
    // below shows.
    EXPECT_GE(once["twoDimRep"].toMap()["_referenceId"].toInt(), 1);
    EXPECT_EQ(json(once["twoDimRep"]), json(twice["twoDimRep"]));
    // The thickness was given as the integer 2 but must reach the script as a double, which the
    // printed text could not show.
    EXPECT_EQ(once["thickness"].userType(), QMetaType::Double);
    // Shared pointers compare by address, so the handle has to lead back to this very object and
    // not to a copy.
    EXPECT_EQ(harness.referencer.find<zorv::cam::TwoDimRepresentation>(once["twoDimRep"].toMap()["_referenceId"].toInt()),
              representation);
    EXPECT_EQ(written(Layered{nullptr, 1}),
              normalized(R"({"type": "layeredImportDialog", "content": {"twoDimRep": {"_type":
                  "St10shared_ptrIKN4zorv3cam20TwoDimRepresentationEE", "_referenceId": -1}, "thickness": 1}})"));
    // The scale value is an integer for the script, the price a double.
    const QVariantMap price = widgetResultValue(harness.referencer,
                                                ui::WidgetResult(ui::WidgetResultContent<ui::WidgetType::calcParamEditor>{
                                                    std::nullopt, std::nullopt, std::nullopt, {{3, 1}}}))
                                  .toMap()["content"].toMap()["userDefinedScalePrices"].toList().value(0).toMap();
    // Both numbers print as plain integers in JSON, so only the variant types tell them apart. Had
    // the list been empty, value(0) would give an invalid variant and this check would fail
    // without an index out of range.
    EXPECT_EQ(price["scaleValue"].userType(), QMetaType::Int);
    EXPECT_EQ(price["price"].userType(), QMetaType::Double);
}

// A complete configuration that loads without errors, shared by both tests of show.
const char *messageBox = R"({"type": "messageBox", "content": {"type": "warning", "title": "t", "text": "x"}})";

// With threads the script thread holds the mutex until it waits, so a receiver in another
// thread gets the mutex as soon as it asks, and its answer is what show returns.
TEST(UiShow, WaitsForAReceiverInAnotherThread)
{
    Ui harness;
    // Has to be set before show is called, since it decides whether show waits for an answer after
    // emitting the request.
    harness.object.useThreads = true;
    std::thread receiver;
    std::atomic<bool> returned = false;
    std::atomic<bool> lockedAtOnce = false;
    // A start value that is no widget index, so a request that never arrived cannot pass for one.
    std::size_t received = 99;
    // A connection to a lambda without a context object is direct, so this body runs in the script
    // thread inside show. It must return quickly and leave the answering to the new thread, or
    // show would never get to its wait.
    QObject::connect(&harness.object, &zorv::backend::JsUi::userInputRequest,
                     [&](const ui::WidgetConfig &config, std::optional<ui::WidgetResult> *result, QMutex *mutex,
                         QWaitCondition *wake) {
                         received = config.index();
                         // The three pointers are captured by value because the slot's parameters
                         // end when it returns, while the thread runs on. The test's own variables
                         // can be taken by reference, as the thread is joined before they go.
                         receiver = std::thread([&, result, mutex, wake] {
                             // Gives show ample time to reach its wait, and sets the lower bound
                             // for the time measured below.
                             std::this_thread::sleep_for(std::chrono::milliseconds(200));
                             if (returned) {
                                 return; // show did not wait: its request is gone
                             }
                             // Succeeds only if the script thread gave the mutex up by waiting.
                             // The limit of one second turns a mutex that is never released into a
                             // failed check instead of a hang.
                             lockedAtOnce = mutex->tryLock(1000);
                             // The answer is stored before the wake-up and under the mutex, so the
                             // waiting thread cannot go on and find the optional still empty.
                             result->emplace(ui::WidgetResultContent<ui::WidgetType::messageBox>{true});
                             wake->wakeAll();
                             // The waiting side must take the mutex again before it continues, so
                             // show can return only after this. The receiver uses none of the
                             // three pointers afterwards.
                             mutex->unlock();
                         });
                     });
    const auto start = std::chrono::steady_clock::now();
    const QVariant answer = harness.object.show(js(messageBox));
    // Set right after show comes back, so that a receiver still asleep knows the pointers it holds
    // are no longer valid.
    returned = true;
    // Taken before the join, so that it measures the wait in show and not the life of the receiver
    // thread.
    const auto waited = std::chrono::steady_clock::now() - start;
    // After the join the receiver's writes are complete, and the variables it refers to can be
    // checked and later destroyed.
    receiver.join();
    // The index of messageBox among the configuration's alternatives; it shifts if a widget type
    // is inserted before it.
    EXPECT_EQ(received, 10u);
    EXPECT_TRUE(lockedAtOnce);
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_EQ(json(answer), normalized(R"({"type": "messageBox", "content": {"accepted": true}})"));
    EXPECT_EQ(harness.takeErrors(), "");
}

// Without threads the receiver runs inside the emission and may lock the mutex itself;
// nobody waits, and a request without an answer gives undefined.
TEST(UiShow, WithoutThreadsTheReceiverAnswersInsideTheEmission)
{
    // useThreads is left untouched, so this test also relies on its default being off.
    Ui harness;
    bool locked = false;
    int requests = 0;
    QObject::connect(&harness.object, &zorv::backend::JsUi::userInputRequest,
                     [&](const ui::WidgetConfig &, std::optional<ui::WidgetResult> *result, QMutex *mutex,
                         QWaitCondition *wake) {
                         ++requests;
                         // tryLock without a timeout returns at once, so a mutex held by show
                         // during the emission gives a failed check where lock would block
                         // forever.
                         locked = mutex->tryLock();
                         // Only the first request is answered; the second leaves the optional
                         // empty to exercise the path without a result.
                         if (requests == 1) {
                             // A file dialog result for a message box request: show hands back
                             // whatever the receiver stored and does not match it against the
                             // requested type.
                             result->emplace(ui::WidgetResultContent<ui::WidgetType::fileDialog>{{"/tmp/x.step"}});
                         }
                         // Waking with nobody waiting has no effect, so a receiver can follow the
                         // same steps in both modes.
                         wake->wakeAll();
                         // A QMutex may be unlocked only by the thread that locked it, so the
                         // unlock depends on tryLock having succeeded.
                         if (locked) {
                             mutex->unlock();
                         }
                     });
    EXPECT_EQ(json(harness.object.show(js(messageBox))),
              normalized(R"({"type": "fileDialog", "content": {"paths": ["/tmp/x.step"]}})"));
    // Checked between the calls, so it speaks for the first request; the second overwrites the
    // flag.
    EXPECT_TRUE(locked);
    EXPECT_FALSE(harness.object.show(js(messageBox)).isValid());
    // A configuration that does not read makes no request.
    EXPECT_FALSE(harness.object.show(js(R"({"type": "messageBox"})")).isValid());
    // Two of the three calls reached the receiver. The third has no content, so it failed while
    // loading and was never emitted.
    EXPECT_EQ(requests, 2);
    // The failed load is reported under the script function's name, which lets the script's author
    // see which call was wrong.
    EXPECT_NE(harness.takeErrors().find("for function \"show\""), std::string::npos);
}

} // namespace
