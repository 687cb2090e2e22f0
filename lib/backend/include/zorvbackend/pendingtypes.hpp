#pragma once

// Minimal definitions of value types that travel in queued signals but whose own
// subsystems (document graph, work steps, 3-D geometry, script API values)
// are not built yet. Each type leaves this file for its own header, with its real
// content, when its subsystem is built; until then it only needs to be copyable so
// that the signals that name it can be declared and queued.

#include <QString>
#include <QVariantMap>

#include "zorvbase/cam/twodimrep.hpp"
#include "vngeo/d2/layered.hpp"
#include "vngeo/vngeotypes.hpp"
#include "vnstd/vnstdvector.hpp"
#include "zorvbackend/scripting/widgettypes.hpp"
#include "zorvbase/cam/nest3.hpp"
#include "zorvbase/data/usertables.hpp"
#include "zorvbase/graph/graphnode.hpp"
#include "zorvbase/graph/processtype.hpp"
#include "zorvbase/graph/worksteptype.hpp"

#include <cstdint>
#include <memory>

class QGraphicsItemGroup;

namespace vngeo {
namespace d2 {
struct Scene;
class Polygon;
} // namespace d2
namespace d3 {
class Assembly;
class Brep;
} // namespace d3
} // namespace vngeo

namespace vngraph {
// The vertex handle of the program's graphs (the same alias as in vngraph.hpp, which
// brings in Boost.Graph and is too heavy to include here).
using Vertex = std::size_t;
} // namespace vngraph

namespace zorv {

class DocumentGraph;
class FileHeader;

struct LogEvent
{
};

namespace backend {
struct MeasurementScene;
} // namespace backend

namespace api {
namespace internal {
struct NodeId
{
};
} // namespace internal
} // namespace api

} // namespace zorv
