#pragma once

// A graph query script object (zorv.graph or zorv.node) on its own, shown graph values
// built by the tests, with the errors it reports collected.

#include <scripting/scriptreferencer.hpp>
#include <scripting/vertexobject.hpp>

#include <callprofile.hpp>
#include <graph/documentgraph.hpp>

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace graphtest {

template <typename Object>
class GraphObjectHarness
{
public:
    GraphObjectHarness()
        : object(&activeReferencer, &profile)
    {
        QObject::connect(&object, &Object::throwErrorSignal,
                         [this](const QString &message) { errors.push_back(message.toStdString()); });
    }
    void show(zorv::DocumentGraph g)
    {
        object.onDocumentGraphChanged(std::make_shared<const zorv::DocumentGraph>(std::move(g)));
    }
    zorv::backend::VertexObject vertex(std::uint64_t v) const
    {
        return {v, zorv::backend::documentGraphKey(object.documentGraph())};
    }
    // The errors reported since the last call, joined by "|".
    std::string takeErrors()
    {
        std::string result;
        for (const auto &e : errors) {
            if (!result.empty())
                result += '|';
            result += e;
        }
        errors.clear();
        return result;
    }

    zorv::backend::ScriptReferencer referencer;
    zorv::backend::ScriptReferencer *activeReferencer = &referencer;
    zorv::backend::CallProfile profile;
    Object object;
    std::vector<std::string> errors;
};

} // namespace graphtest
