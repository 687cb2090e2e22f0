// zorv.util's futures on their own: the kinds whose producers the program does not offer
// yet (bytes, packed packages, 2-D representations), and failed tasks.

#include "scriptobjectharness.hpp"

#include "scripting/jsutil.hpp"

#include "scriptconversionimpl.hpp"

#include "zorvbase/cam/nest3.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vnqtbase/future.hpp"
#include "vnqtbase/futuretask.hpp"
#include "zorvbase/cam/twodimrep.hpp"

#include <QFutureInterface>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

using Util = scripttest::ScriptObjectHarness<zorv::backend::JsUtil>;
using RepresentationOption = std::optional<std::shared_ptr<const zorv::cam::TwoDimRepresentation>>;
using ResultBoxes = vnstd::vector<zorv::cam::nest3::ResultBox>;

// The handle is made by the referencer of the util passed in, so it has to be read through that
// same util; an id from one referencer means nothing to another.
template <typename T>
QVariant handle(Util &util, std::shared_ptr<const vnqtbase::Future<T>> future)
{
    return zorv::backend::toQVariant(util.referencer, future);
}

// QJsonDocument::fromVariant() takes a list or a map at the top, so the value is wrapped in a list
// first. The outer brackets in the expected texts come from here: a number 3 would give "[3]".
std::string json(const QVariant &value)
{
    return QJsonDocument::fromVariant(QVariantList{value}).toJson(QJsonDocument::Compact).toStdString();
}

TEST(GetFutureResult, BytesPackagesAndRepresentations)
{
    Util util;
    // The length is given because the bytes hold a zero: g, l, b, 0, x. Without the 5 the array
    // would end after "glb".
    const QVariant bytes = util.object.getFutureResult(handle(util, vnqtbase::Future<QByteArray>::ready(QByteArray("glb\0x", 5))));
    EXPECT_EQ(bytes.userType(), QMetaType::QByteArray);
    EXPECT_EQ(bytes.toByteArray(), QByteArray("glb\0x", 5));

    // Two separate assemblies, so that their handles must differ further down.
    const std::shared_ptr<const vngeo::d3::Assembly> first = vngeo::d3::Assembly::create();
    const std::shared_ptr<const vngeo::d3::Assembly> second = vngeo::d3::Assembly::create();
    const QVariant boxes = handle(util, vnqtbase::Future<ResultBoxes>::ready(ResultBoxes{{first, 2.5}, {second, 1}}));
    const QVariantList packed = util.object.getFutureResult(boxes).toList();
    ASSERT_EQ(packed.size(), 2);
    for (const QVariant &box : packed) {
        EXPECT_EQ(box.toMap().keys(), (QStringList{"assembly", "weight"}));
    }
    EXPECT_EQ(packed[0].toMap()["weight"].toDouble(), 2.5);
    EXPECT_NE(json(packed[0].toMap()["assembly"]), json(packed[1].toMap()["assembly"]));
    // The same assemblies keep their handles when the future is read again.
    EXPECT_EQ(json(util.object.getFutureResult(boxes)), json(QVariant(packed)));
    // An empty vector is still a valid result: the inner brackets are the empty list, the outer
    // ones come from json().
    EXPECT_EQ(json(util.object.getFutureResult(handle(util, vnqtbase::Future<ResultBoxes>::ready({})))), "[[]]");

    const auto representation = std::make_shared<const zorv::cam::TwoDimRepresentation>();
    const QVariant engaged = handle(util, vnqtbase::Future<RepresentationOption>::ready(representation));
    const QVariant once = util.object.getFutureResult(engaged);
    // The type named is that of the shared pointer, not of the optional around it: an engaged
    // optional crosses as its content.
    EXPECT_EQ(once.toMap()["_type"].toString().toStdString(), "St10shared_ptrIKN4zorv3cam20TwoDimRepresentationEE");
    EXPECT_EQ(json(util.object.getFutureResult(engaged)), json(once));
    // An empty optional gives an invalid variant as well, but unlike a failed task it reports no
    // error, as the empty takeErrors() below shows.
    EXPECT_FALSE(
        util.object.getFutureResult(handle(util, vnqtbase::Future<RepresentationOption>::ready(std::nullopt))).isValid());
    EXPECT_EQ(util.takeErrors(), "");
}

// A task that failed, or ended without a result, is the script's error with its message.
TEST(GetFutureResult, FailedTasksGiveTheirMessage)
{
    Util util;
    // The two failing tasks throw unrelated kinds of exception, and the message of either has to
    // reach the script.
    const auto failing = vnqtbase::startFutureTask([]() -> QByteArray { throw std::runtime_error("no mesh"); });
    const auto failingKit = vnqtbase::startFutureTask([]() -> bool { throw VNexception("kit refused"); });
    // Started, cancelled and finished without reporting a result. The finish matters: a reader
    // waiting for this future would otherwise not return.
    QFutureInterface<bool> cancelled;
    cancelled.reportStarted();
    cancelled.reportCanceled();
    cancelled.reportFinished();
    EXPECT_FALSE(util.object.getFutureResult(handle(util, failing)).isValid());
    EXPECT_FALSE(util.object.getFutureResult(handle(util, failingKit)).isValid());
    EXPECT_FALSE(
        util.object.getFutureResult(handle(util, vnqtbase::Future<bool>::fromTask(cancelled.future()))).isValid());
    // The errors come in the order of the three reads above, joined by "|". The cancelled future
    // has no message of its own and gets a general one.
    EXPECT_EQ(util.takeErrors(), "util.getFutureResult(): no mesh|util.getFutureResult(): kit refused|"
                                 "util.getFutureResult(): Future has no result");
}

} // namespace
