#include "climetatypes.hpp"

#include "zorvbackend/backendtypes.hpp"
#include "vnstd/vnlog.hpp"
#include "zorvbase/graph/documentgraph.hpp"

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QPair>

#include <map>
#include <tuple>
#include <utility>

namespace {

using zorv::GraphNode;
using zorv::GraphNodeId;

template <typename T>
void registerAs(const char *name)
{
    qRegisterMetaType<T>(name);
}

} // namespace

void registerCliMetaTypes()
{
    registerAs<zorv::cam::WorkStepType>("zorv::cam::WorkStepType");
    registerAs<vnstd::vector<std::shared_ptr<const vngeo::d3::Brep>>>(
        "vnstd::vector<std::shared_ptr<const vngeo::d3::Brep>>");
    // Qt's pair type under a second name; registering the pair also installs its
    // conversion for QVariant.
    qRegisterMetaType<QPair<QString, QString>>();
    QMetaType::registerTypedef("QStringPair", qMetaTypeId<QPair<QString, QString>>());
    registerAs<std::shared_ptr<vngeo::d3::Assembly>>("SharedPointerToAssembly");
    registerAs<vngeo::d2::Layered>("vngeo::d2::Layered");
    registerAs<zorv::GraphData>("zorv::GraphData");
    registerAs<zorv::ImportGraphNodeAttributes>("zorv::ImportGraphNodeAttributes");
    registerAs<zorv::GraphNodeProcessingState>("zorv::GraphNodeProcessingState");
    registerAs<std::shared_ptr<const vngeo::d3::Brep>>("std::shared_ptr<const vngeo::d3::Brep>");
    registerAs<zorv::cam::WorkStep>("zorv::cam::WorkStep");
    registerAs<std::shared_ptr<vngeo::d3::Assembly>>("std::shared_ptr<vngeo::d3::Assembly>");
    registerAs<vnstd::vector<vnstd::vector<vngraph::Vertex>>>("vnstd::vector<vnstd::vector<vngraph::Vertex>>");
    registerAs<GraphNodeId>("zorv::GraphNodeId");
    registerAs<std::shared_ptr<const zorv::DocumentGraph>>("std::shared_ptr<const zorv::DocumentGraph>");
    registerAs<std::shared_ptr<zorv::DocumentGraph>>("std::shared_ptr<zorv::DocumentGraph>");
    registerAs<std::shared_ptr<const GraphNode>>("std::shared_ptr<zorv::GraphNode const>");
    registerAs<std::shared_ptr<GraphNode>>("std::shared_ptr<zorv::GraphNode>");
    registerAs<vnstd::vector<std::shared_ptr<const GraphNode>>>(
        "vnstd::vector<std::shared_ptr<zorv::GraphNode const>>");
    registerAs<vnstd::vector<GraphNodeId>>("vnstd::vector<zorv::GraphNodeId>");
    registerAs<std::map<std::shared_ptr<const GraphNode>, std::shared_ptr<const GraphNode>>>(
        "std::map<std::shared_ptr<const zorv::GraphNode>,std::shared_ptr<const zorv::GraphNode>>");
    registerAs<zorv::ArticleAttributes>("zorv::ArticleAttributes");
    registerAs<std::shared_ptr<zorv::ArticleAttributes>>("std::shared_ptr<zorv::ArticleAttributes>");
    registerAs<std::shared_ptr<const zorv::ArticleAttributes>>("std::shared_ptr<const zorv::ArticleAttributes>");
    registerAs<zorv::InitialGraphNodeAttributes>("zorv::InitialGraphNodeAttributes");
    registerAs<std::shared_ptr<zorv::FileHeader>>("std::shared_ptr<zorv::FileHeader>");
    registerAs<std::shared_ptr<const zorv::FileHeader>>("std::shared_ptr<const zorv::FileHeader>");
    qRegisterMetaType<std::shared_ptr<const QByteArray>>("std::shared_ptr<const QByteArray>");
    QMetaType::registerTypedef("SharedPtrToQByteArray", QMetaType::type("std::shared_ptr<const QByteArray>"));
    registerAs<vnstd::vector<std::pair<GraphNodeId, GraphNodeId>>>(
        "vnstd::vector<std::pair<zorv::GraphNodeId,zorv::GraphNodeId>>");
    registerAs<std::optional<zorv::GraphNodeAttributes>>("std::optional<zorv::GraphNodeAttributes>");
    registerAs<std::optional<zorv::cam::WorkStep>>("std::optional<zorv::cam::WorkStep>");
    registerAs<std::optional<QString>>("std::optional<QString>");
    registerAs<zorv::UserData>("zorv::UserData");
    registerAs<std::optional<zorv::UserData>>("std::optional<zorv::UserData>");
    registerAs<std::optional<zorv::WorkStepSpecificData>>("std::optional<zorv::WorkStepSpecificData>");
    registerAs<vngeo::Box3d>("vngeo::Box3d");
    QMetaType::registerTypedef("uint32_t", QMetaType::UInt);
    registerAs<std::optional<std::uint32_t>>("std::optional<std::uint32_t>");
    registerAs<std::shared_ptr<QString>>("std::shared_ptr<QString>");
    registerAs<std::tuple<std::shared_ptr<const vngeo::d3::Assembly>, QImage>>(
        "std::tuple<std::shared_ptr<const vngeo::d3::Assembly>, QImage>");
    registerAs<std::tuple<GraphNodeId, QGraphicsItemGroup *>>("std::tuple<zorv::GraphNodeId, QGraphicsItemGroup *>");
    registerAs<zorv::LoginDataRequest>("zorv::LoginDataRequest");
    registerAs<zorv::LoginDataReply>("zorv::LoginDataReply");
    registerAs<zorv::DatabaseConfig>("zorv::DatabaseConfig");
    registerAs<zorv::ProgramVersion>("zorv::ProgramVersion");
    registerAs<zorv::ClientVersionError>("zorv::ClientVersionError");
    registerAs<zorv::ScriptResult>("zorv::ScriptResult");
    registerAs<zorv::LogEvent>("zorv::LogEvent");
    registerAs<zorv::WorkStepSpecificData>("zorv::WorkStepSpecificData");
    registerAs<zorv::api::ui::WidgetConfig>("zorv::api::ui::WidgetConfig");
    registerAs<zorv::api::internal::NodeId>("zorv::api::internal::NodeId");
    registerAs<zorv::api::internal::GuiData>("zorv::api::internal::GuiData");
    registerAs<zorv::rowapi::AnyTables>("zorv::rowapi::AnyTables");
    registerAs<std::optional<zorv::rowapi::AnyTables>>("std::optional<zorv::rowapi::AnyTables>");
    registerAs<zorv::DbStateMap>("zorv::DbStateMap");
    registerAs<zorv::DatabasePermissions>("zorv::DatabasePermissions");
    registerAs<vnlog::Message>("vnlog::Message");
}
