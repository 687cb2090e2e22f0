#pragma once

// A graph query script object (zorv.graph or zorv.node) on its own, shown graph values
// built by the tests, with the errors it reports collected.

#include "scriptobjectharness.hpp"

#include "zorvbackend/scripting/scriptreferencer.hpp"
#include "scripting/vertexobject.hpp"

#include "zorvbackend/callprofile.hpp"
#include "zorvbase/graph/documentgraph.hpp"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace graphtest {

template <typename Object>
class GraphObjectHarness : public scripttest::ScriptObjectHarness<Object>
{
public:
    using scripttest::ScriptObjectHarness<Object>::object;

    void show(zorv::DocumentGraph g)
    {
        object.onDocumentGraphChanged(std::make_shared<const zorv::DocumentGraph>(std::move(g)));
    }
    zorv::backend::VertexObject vertex(std::uint64_t v) const
    {
        return {v, zorv::backend::documentGraphKey(object.documentGraph())};
    }
};

} // namespace graphtest
