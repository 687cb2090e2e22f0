/*
 * Makes the backend's argument types known to Qt's meta-type system under their written names, so
 * that signals and slots can carry them through queued connections. Such a connection copies its
 * arguments into an event, which Qt can do only for types it knows. It is one flat run of
 * registrations without any state of its own, and the key-value store client adds its types first.
 */
#include "zorvbackend/backendmetatypes.hpp"

#include "zorvbackend/backendtypes.hpp"
#include "documentgraphhandler.hpp"

#include "vnqtbase/kvstoreclient.hpp"

#include <QMetaType>
#include <QMutex>
#include <QWaitCondition>

#include <tuple>
#include <utility>

namespace zorv::backend {

// Has to run before the first queued signal with one of these types, or Qt drops that call with a
// warning. Running it again does no harm, as a known type keeps its id. A new argument type for a
// connection across threads needs its line here.
void registerMetaTypes()
{
    vnqtbase::registerKvStoreMetaTypes();
    qRegisterMetaType<std::optional<std::pair<QString, zorv::ProcessType>>>(
        "std::optional<std::pair<QString, zorv::ProcessType>>");
    qRegisterMetaType<vnstd::vector<std::pair<zorv::GraphNodeId, zorv::UserData>>>(
        "vnstd::vector<std::pair<zorv::GraphNodeId, zorv::UserData>>");
    qRegisterMetaType<vnstd::vector<std::pair<zorv::GraphNodeId, zorv::GraphNodeAttributes>>>(
        "vnstd::vector<std::pair<zorv::GraphNodeId, zorv::GraphNodeAttributes>>");
    qRegisterMetaType<vnstd::vector<std::pair<zorv::GraphNodeId, zorv::WorkStepSpecificData>>>(
        "vnstd::vector<std::pair<zorv::GraphNodeId, zorv::WorkStepSpecificData>>");
    qRegisterMetaType<vnstd::vector<std::pair<zorv::GraphNodeId, zorv::ImportGraphNodeAttributes>>>(
        "vnstd::vector<std::pair<zorv::GraphNodeId, zorv::ImportGraphNodeAttributes>>");
    qRegisterMetaType<std::tuple<std::shared_ptr<vngeo::d3::Assembly>, QString>>(
        "std::tuple<std::shared_ptr<vngeo::d3::Assembly>, QString>");
    // A pointer to const is a type of its own, so registering the pointer to the mutable type does
    // not cover it. A queued copy shares ownership and keeps the object alive until the receiver
    // has run.
    qRegisterMetaType<std::shared_ptr<const vngeo::d3::Assembly>>(
        "std::shared_ptr<vngeo::d3::Assembly const>");
    qRegisterMetaType<zorv::ScriptLocations>("zorv::ScriptLocations");
    qRegisterMetaType<zorv::ProcessType>("zorv::ProcessType");
    qRegisterMetaType<std::shared_ptr<const zorv::cam::TwoDimRepresentation>>(
        "std::shared_ptr<zorv::cam::TwoDimRepresentation const>");
    qRegisterMetaType<vnstd::vector<zorv::rowapi::Type>>("vnstd::vector<zorv::rowapi::Type>");
    // The user-input handshake crosses from the script thread to the backend thread.
    qRegisterMetaType<std::optional<zorv::api::ui::WidgetResult> *>(
        "std::optional<zorv::api::ui::WidgetResult>*");
    // For raw pointers only the address is copied into the event. The sender must keep the object
    // alive until the receiver is done with it.
    qRegisterMetaType<QMutex *>("QMutex*");
    // The document graph handler's task results and the arguments of its command slots.
    qRegisterMetaType<DocumentGraphHandler::Result>("zorv::backend::DocumentGraphHandler::Result");
    // The name is spelled with all its namespaces, although the template argument does without
    // them here: Qt compares names as text and resolves no scopes.
    qRegisterMetaType<DocumentGraphHandler::FinalizeStepResult>(
        "zorv::backend::DocumentGraphHandler::FinalizeStepResult");
    qRegisterMetaType<vnstd::vector<std::pair<zorv::GraphNodeId, zorv::backend::DocumentGraphHandler::ProcessData>>>(
        "vnstd::vector<std::pair<zorv::GraphNodeId, zorv::backend::DocumentGraphHandler::ProcessData>>");
    qRegisterMetaType<vnstd::vector<std::pair<zorv::GraphNodeId, vnstd::vector<zorv::cam::Command>>>>(
        "vnstd::vector<std::pair<zorv::GraphNodeId, vnstd::vector<zorv::cam::Command>>>");
    qRegisterMetaType<vnstd::vector<std::pair<zorv::GraphNodeId, zorv::GraphNodeId>>>(
        "vnstd::vector<std::pair<zorv::GraphNodeId, zorv::GraphNodeId>>");
    qRegisterMetaType<vnstd::vector<zorv::GraphNodeId>>("vnstd::vector<zorv::GraphNodeId>");
    qRegisterMetaType<zorv::GraphData>("zorv::GraphData");
    qRegisterMetaType<zorv::InitialGraphNodeAttributes>("zorv::InitialGraphNodeAttributes");
    qRegisterMetaType<std::shared_ptr<const zorv::ArticleAttributes>>("std::shared_ptr<zorv::ArticleAttributes const>");
    qRegisterMetaType<std::shared_ptr<zorv::GraphNode>>("std::shared_ptr<zorv::GraphNode>");
    qRegisterMetaType<zorv::cam::WorkStep>("zorv::cam::WorkStep");
    qRegisterMetaType<QWaitCondition *>("QWaitCondition*");
}

} // namespace zorv::backend
