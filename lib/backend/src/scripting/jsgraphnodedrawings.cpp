// The bend drawings of zorv.node: the technical-drawings job and its two script
// functions, the one computing in the script thread, the other on the global pool.

#include "jsgraphnode.hpp"
#include "measurementscene.hpp"

#include "geometryforms.hpp"
#include "jscall.hpp"
#include "scriptconversionimpl.hpp"

#include <graph/documentgraph.hpp>
#include <measure/sceneassembly.hpp>
#include <part.hpp>
#include <vncadexception.hpp>

#include <QException>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cereal/cereal.hpp>

#include <spdlog/spdlog.h>

#include <exception>
#include <string>
#include <utility>

namespace zorv::backend {

// The script form {"scene": handle, "camera": {"eye", "center", "up"}}.
template <typename Archive>
void serialize(Archive &archive, MeasurementScene &value)
{
    archive(cereal::make_nvp("scene", value.scene), cereal::make_nvp("camera", value.camera));
}

namespace {

using MeasurementScenes = vnstd::vector<MeasurementScene>;
using ScenesFuture = std::shared_ptr<const vnqtbase::Future<MeasurementScenes>>;

constexpr const char *invalidVertexText = "node.bendMeasurementScenes(): Invalid Vertex.";

// A failure of a pool task with its message, so that the reader of the future learns
// what went wrong (Qt keeps other exceptions only as "unhandled").
class DrawingTaskFailure : public QException
{
public:
    explicit DrawingTaskFailure(std::string message)
        : message(std::move(message))
    {
    }
    [[nodiscard]] const char *what() const noexcept override { return message.c_str(); }
    void raise() const override { throw *this; }
    [[nodiscard]] DrawingTaskFailure *clone() const override { return new DrawingTaskFailure(*this); }

private:
    std::string message;
};

QVariant scriptScenes(ScriptReferencer &handles, const MeasurementScenes &scenes)
{
    return toQVariant(handles, static_cast<const std::vector<MeasurementScene> &>(scenes));
}

} // namespace

vnstd::vector<MeasurementScene> computeTechnicalDrawings(const std::shared_ptr<const GraphNode> &node,
                                                         double measurementSize,
                                                         const MeasurementSceneComputation &computation)
{
    // The job runs as a call operator: its error line names "operator()" as its function.
    const auto job = [&]() -> MeasurementScenes {
        const vncad::Part *part = node ? node->workStep().part.get() : nullptr;
        if (part == nullptr || !part->hasSheet()) {
            return {};
        }
        std::vector<vncad::CameraScene> scenes;
        try {
            scenes = computation ? computation(*part, measurementSize)
                                 : vncad::computeMeasurementScenes(*part, measurementSize);
        } catch (const vncad::Exception &error) {
            SPDLOG_ERROR("JsGraphNode computeTechnicalDrawings():  {}", error.what());
            return {};
        }
        MeasurementScenes result;
        result.reserve(scenes.size());
        for (auto &scene : scenes) {
            result.push_back({std::make_shared<const vngeo::d2::Scene>(std::move(scene.scene)), scene.camera});
        }
        return result;
    };
    return job();
}

vnstd::vector<MeasurementScene> JsGraphNode::bendMeasurementScenesImpl(const VertexObject &vertex, double fontSize)
{
    const auto node = findNode(vertex);
    if (!node) {
        raiseScriptError(QString::fromLatin1(invalidVertexText));
        return {};
    }
    return computeTechnicalDrawings(node, fontSize, measurementSceneComputation);
}

std::shared_ptr<const vnqtbase::Future<vnstd::vector<MeasurementScene>>>
JsGraphNode::asyncBendMeasurementScenesImpl(const VertexObject &vertex, double fontSize)
{
    const auto node = findNode(vertex);
    if (!node) {
        raiseScriptError(QString::fromLatin1(invalidVertexText));
        return nullptr;
    }
    if (!useThreads) {
        return vnqtbase::Future<MeasurementScenes>::ready(
            computeTechnicalDrawings(node, fontSize, measurementSceneComputation));
    }
    // The task holds its own share of the node: a later graph value changes nothing.
    auto task = [node, fontSize, computation = measurementSceneComputation]() -> MeasurementScenes {
        try {
            return computeTechnicalDrawings(node, fontSize, computation);
        } catch (const QException &) {
            throw;
        } catch (const std::exception &error) {
            throw DrawingTaskFailure(error.what());
        } catch (const VNexception &error) {
            throw DrawingTaskFailure(error.what());
        }
    };
    return vnqtbase::Future<MeasurementScenes>::fromTask(QtConcurrent::run(QThreadPool::globalInstance(), task));
}

QVariant JsGraphNode::bendMeasurementScenes(QVariant vertex, QVariant fontSize)
{
    // A failure other than the part's own is the script's error; the script then gets an
    // empty list.
    return scriptCall(
        *this, "bendMeasurementScenes",
        [&] {
            ScriptReferencer &handles = **activeReferencer;
            const auto [v, size] = fromQVariants<VertexObject, double>(handles, {vertex, fontSize});
            return scriptScenes(handles, bendMeasurementScenesImpl(v, size));
        },
        QVariant(QVariantList()));
}

QVariant JsGraphNode::asyncBendMeasurementScenes(QVariant vertex, QVariant fontSize)
{
    return scriptCall(*this, "asyncBendMeasurementScenes", [&] {
        ScriptReferencer &handles = **activeReferencer;
        const auto [v, size] = fromQVariants<VertexObject, double>(handles, {vertex, fontSize});
        return toQVariant(handles, asyncBendMeasurementScenesImpl(v, size));
    });
}

} // namespace zorv::backend
