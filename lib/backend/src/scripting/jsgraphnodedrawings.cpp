// The bend drawings of zorv.node: the technical-drawings job and its two script
// functions, the one computing in the script thread, the other on the global pool.

#include "scripting/jsgraphnode.hpp"
#include "scripting/measurementscene.hpp"

#include "scripting/geometryforms.hpp"
#include "scripting/jscall.hpp"
#include "scriptconversionimpl.hpp"

#include "zorvbase/graph/documentgraph.hpp"
#include "vncad/measure/sceneassembly.hpp"
#include "vncad/part.hpp"
#include "vncad/vncadexception.hpp"
#include "vnstd/vnrange.hpp"

#include "vnqtbase/futuretask.hpp"

#include <spdlog/spdlog.h>

#include <string>
#include <utility>

namespace zorv::backend {

namespace {

using MeasurementScenes = vnstd::vector<MeasurementScene>;
using ScenesFuture = std::shared_ptr<const vnqtbase::Future<MeasurementScenes>>;

constexpr const char *invalidVertexText = "node.bendMeasurementScenes(): Invalid Vertex.";

// The size of the measurement texts in pixels: a text no drawing can show is refused
// before any work.
double checkedMeasurementSize(double fontSize)
{
    return vnrange::finite(fontSize, "fontSize", 0, vnrange::Lower::excluded, vncad::largestMeasurementSize);
}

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
        raiseInvalidVertex(*this, QString::fromLatin1(invalidVertexText), vertex, graph);
        return {};
    }
    return computeTechnicalDrawings(node, checkedMeasurementSize(fontSize), measurementSceneComputation);
}

std::shared_ptr<const vnqtbase::Future<vnstd::vector<MeasurementScene>>>
JsGraphNode::asyncBendMeasurementScenesImpl(const VertexObject &vertex, double fontSize)
{
    const auto node = findNode(vertex);
    if (!node) {
        raiseInvalidVertex(*this, QString::fromLatin1(invalidVertexText), vertex, graph);
        return nullptr;
    }
    checkedMeasurementSize(fontSize);
    if (!useThreads) {
        return vnqtbase::Future<MeasurementScenes>::ready(
            computeTechnicalDrawings(node, fontSize, measurementSceneComputation));
    }
    // The task holds its own share of the node: a later graph value changes nothing.
    return vnqtbase::startFutureTask([node, fontSize, computation = measurementSceneComputation] {
        return computeTechnicalDrawings(node, fontSize, computation);
    });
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
