/*
 * Checks scene values, which grow through extended() and give their Scene through scene(), and the
 * way scenes cross to scripts. The first test extends values in random order and makes the same
 * appends to plain copies, then compares the two by a text fingerprint. The others turn scenes
 * into handles and back through a ScriptReferencer, which ties each scene to an id until it is
 * cleared, and check the messages for arguments that name no scene.
 */
#include "scriptconversionimpl.hpp"
#include "scripting/scenevalue.hpp"

#include "vngeo/d2/scenearchive.hpp"

#include <QJsonDocument>

#include <cereal/archives/portable_binary.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vngeo::Point2d;
using vngeo::d2::Scene;
using zorv::backend::SceneValue;
using ScenePtr = std::shared_ptr<const Scene>;
using Extension = std::function<void(Scene &)>;

// The type text that a handle must carry to be taken as a scene; a handle with another one is
// refused even if its id is that of a scene.
const char *const sceneType = "St10shared_ptrIKN5vngeo2d25SceneEE";

// The stored bytes (scene data, every object with its style, data and number) and the
// counter, which the bytes leave out.
std::string fingerprint(const Scene &scene)
{
    std::ostringstream stream;
    {
        // The archive has its own scope because cereal promises complete output only once the
        // archive is destroyed; the stream is read after that.
        cereal::PortableBinaryOutputArchive archive(stream);
        archive(scene);
    }
    return stream.str() + "#" + std::to_string(scene.nextSequenceNumber);
}

vngeo::d2::Segment segment(double x, double y) { return {Point2d(x, y), Point2d(x + 1, y + 2)}; }

vngeo::d2::Polygon square(double x, double y)
{
    // The four sides form a closed ring, each starting where the one before ends and the last
    // returning to (x, y).
    return vngeo::d2::Polygon(vngeo::d2::Path{{Point2d(x, y), Point2d(x + 1, y)},
                                              {Point2d(x + 1, y), Point2d(x + 1, y + 1)},
                                              {Point2d(x + 1, y + 1), Point2d(x, y + 1)},
                                              {Point2d(x, y + 1), Point2d(x, y)}});
}

// One to three objects of random kinds and drawing levels, the same each time it is applied.
Extension randomObjects(std::mt19937 &random)
{
    // The random numbers are drawn here and kept in the lambdas. Drawing them inside would give
    // the value and its copy different objects.
    std::vector<Extension> adds;
    // A count of 0 is possible and gives an extension that adds nothing, so an append that changes
    // nothing is tried too.
    const int count = std::uniform_int_distribution(0, 3)(random);
    for (int i = 0; i < count; ++i) {
        const int kind = std::uniform_int_distribution(0, 6)(random);
        vngeo::d2::scene::ObjectData data;
        // With three levels for many objects, several share a level, and then their order within
        // it counts.
        data.zValue = std::uniform_int_distribution(0, 2)(random);
        const double x = std::uniform_int_distribution(-50, 50)(random);
        adds.push_back([kind, data, x](Scene &scene) {
            switch (kind) {
            case 0: {
                vngeo::d2::Text text;
                text.text = "t" + std::to_string(static_cast<int>(x));
                scene.add(std::move(text), {}, data);
                break;
            }
            case 1: scene.add(Point2d(x, 1), {}, data); break;
            case 2: scene.add(segment(x, 0), {}, data); break;
            case 3: scene.add(vngeo::d2::Path{segment(x, 3)}, {}, data); break;
            case 4: scene.add(square(x, 0), {}, data); break;
            case 5: scene.add(vngeo::d2::InnerOuterPolygon{square(x, 5), {}}, {}, data); break;
            default: {
                vngeo::d2::Group group;
                group.elements.emplace_back(segment(x, 7));
                scene.add(std::move(group), {}, data);
            }
            }
        });
    }
    return [adds](Scene &scene) {
        for (const auto &add : adds) {
            add(scene);
        }
    };
}

// Scene values appended to in a random tree (to the latest value, to kept older ones, to
// one value twice, combined with values that share their objects), each read at a random
// time, against the same appends made to plain copies.
TEST(SceneValues, BranchingAppendsGiveWhatCopiesGive)
{
    // The seeds are fixed and shown in the trace, so a failing run can be repeated.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Scene first(vngeo::d2::scene::SceneData{"1.0038", 2.5, "part", "", "S235"});
        first.add(segment(0, 0));
        first.add(square(3, 3));
        first.nextSequenceNumber = 7; // a loaded scene's counter need not follow its objects
        // values, copies and readEarly run in parallel: index i is the same scene in each, and
        // every step adds one entry to all three.
        std::vector<std::shared_ptr<const SceneValue>> values{
            std::make_shared<const SceneValue>(std::make_shared<const Scene>(first))};
        std::vector<Scene> copies{first};
        // Holds the fingerprint of a value read before the end; an empty text means that it was
        // not.
        std::vector<std::string> readEarly(1);
        for (int step = 0; step < 150; ++step) {
            const std::size_t last = values.size() - 1;
            // Six times in ten the latest value is extended, which builds long chains. Otherwise
            // any value may be picked, so that older ones get several successors.
            const std::size_t from = std::bernoulli_distribution(0.6)(random)
                                         ? last
                                         : std::uniform_int_distribution<std::size_t>(0, last)(random);
            const int action = std::uniform_int_distribution(0, 9)(random);
            // Actions 0 and 1, a fifth of the steps, append another value's whole scene. That
            // value may be the one being extended, so a scene can be appended to itself.
            if (action < 2) {
                const std::size_t other = std::uniform_int_distribution<std::size_t>(0, last)(random);
                const ScenePtr otherScene = values[other]->scene();
                values.push_back(values[from]->extended([&](Scene &scene) { scene.append(*otherScene); }));
                copies.push_back(copies[from]);
                // other is at most last, and the new copy is at last + 1, so the copy is never
                // appended to itself while it is being read.
                copies.back().append(copies[other]);
            } else {
                const Extension extension = randomObjects(random);
                // The same extension is applied to the value and to its copy, which works because
                // it adds the same objects each time.
                values.push_back(values[from]->extended(extension));
                copies.push_back(copies[from]);
                extension(copies.back());
            }
            readEarly.emplace_back();
            // One step in ten also reads some value, perhaps the one just added. Later steps then
            // extend values that have been read as well as values that have not.
            if (action == 9) {
                const std::size_t read = std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random);
                readEarly[read] = fingerprint(*values[read]->scene());
            }
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            SCOPED_TRACE(i);
            const ScenePtr scene = values[i]->scene();
            EXPECT_EQ(fingerprint(*scene), fingerprint(copies[i]));
            // A second read must return the same object, not an equal one built again.
            EXPECT_EQ(values[i]->scene(), scene);
            if (!readEarly[i].empty()) {
                // Appends made after the early read must not have changed what was read then.
                EXPECT_EQ(readEarly[i], fingerprint(*scene));
            }
        }
    }
}

QVariant handle(const char *type, int id)
{
    return QVariantMap{{QStringLiteral("_type"), QString::fromLatin1(type)}, {QStringLiteral("_referenceId"), id}};
}

// A handle without an id gives 0 here, as toInt() does for an invalid variant.
int idOf(const QVariant &handle) { return handle.toMap().value(QStringLiteral("_referenceId")).toInt(); }

// Scenes cross as scene handles of the same form whether a reader or an append made them;
// a scene keeps its id whichever way it comes back.
TEST(SceneValues, HandlesOfScenes)
{
    zorv::backend::ScriptReferencer referencer;
    const auto plain = std::make_shared<const Scene>();
    const QVariant plainHandle = zorv::backend::toQVariant(referencer, plain);
    // Converting the same scene twice must give the same id, not a second one.
    EXPECT_EQ(zorv::backend::toQVariant(referencer, plain), plainHandle);
    EXPECT_EQ(referencer.find<Scene>(idOf(plainHandle)), plain);

    const auto base = zorv::backend::sceneArgument(referencer, plainHandle);
    const QVariant appended =
        zorv::backend::sceneResult(referencer, base->extended([](Scene &scene) { scene.add(Point2d(1, 2)); }));
    // The result gets the next free id, right after that of the plain scene.
    EXPECT_EQ(appended, handle(sceneType, idOf(plainHandle) + 1));
    // The type of the id is compared separately, as the comparison of variants may treat an int
    // and another number type as equal.
    EXPECT_EQ(appended.toMap().value(QStringLiteral("_referenceId")).typeName(),
              plainHandle.toMap().value(QStringLiteral("_referenceId")).typeName());
    const ScenePtr made = referencer.find<Scene>(idOf(appended));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->points.size(), 1U);
    // Looking the scene up again gives the same object, and the way back from object to id agrees
    // with it.
    EXPECT_EQ(referencer.find<Scene>(idOf(appended)), made);
    EXPECT_EQ(referencer.idOf(made), idOf(appended));
    EXPECT_EQ(zorv::backend::toQVariant(referencer, made), appended);
    // The append made a new scene; the one it started from is still empty.
    EXPECT_TRUE(plain->isEmpty());

    referencer.clear();
    EXPECT_FALSE(referencer.find<Scene>(idOf(appended)));
    EXPECT_EQ(referencer.size(), 0U);
    // Clearing also starts the ids again at 1, so handles given out before it must not be used any
    // more.
    EXPECT_EQ(idOf(zorv::backend::toQVariant(referencer, plain)), 1);
}

// Gives the message that a script would see, or "ok" if the conversion went through. Exceptions of
// other types are not caught and fail the test.
std::string argumentError(const std::function<void()> &convert, std::string_view function)
{
    try {
        convert();
        return "ok";
    } catch (const zorv::backend::detail::ConversionException &e) {
        return zorv::backend::conversionErrorMessage(e, function).toStdString();
    }
}

TEST(SceneValues, ArgumentsThatNameNoScene)
{
    zorv::backend::ScriptReferencer referencer;
    const int scene = idOf(zorv::backend::toQVariant(referencer, std::make_shared<const Scene>()));
    const std::string one = R"(Error converting script argument of type std::shared_ptr<vngeo::d2::Scene const> for function "f")";
    // A bad item is reported with the type of the whole list, not with that of the item.
    const std::string list = "Error converting script argument of type "
                             "zorv::backend::ApiReadonlyVector<std::shared_ptr<vngeo::d2::Scene const> > for function \"f\"";
    // Each argument is tried alone and as a list item. The handles differ from the good one in a
    // single respect, its type or its id; scene + 1 is unknown because one scene has been
    // registered.
    const struct
    {
        const char *name;
        QVariant argument;
        std::string single;
        std::string listed; // the argument as the only item of a list
    } cases[] = {
        {"a scene", handle(sceneType, scene), "ok", "ok"},
        {"a number", QVariant(3), one, list},
        {"a record without a type", QVariantMap{{QStringLiteral("_referenceId"), scene}}, one, list},
        {"the handle of another type", handle("St10shared_ptrIKN5vngeo2d38AssemblyEE", scene), one, list},
        {"the null handle", handle(sceneType, -1), one, list},
        {"an id never handed out", handle(sceneType, scene + 1), one, list},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(argumentError([&] { (void)zorv::backend::sceneArgument(referencer, c.argument); }, "f"), c.single);
        // The list starts with a good handle, so an error can come only from the item after it,
        // and one good item does not make up for a bad one.
        EXPECT_EQ(argumentError(
                      [&] {
                          (void)zorv::backend::sceneListArgument(referencer,
                                                                 QVariantList{handle(sceneType, scene), c.argument});
                      },
                      "f"),
                  c.listed);
    }
}

} // namespace
