#pragma once

#include "jsbase.hpp"

#include <QVariant>

namespace zorv::backend {

// The script object zorv.geo.util: geometry utilities and scenes.
class JsGeometryUtil : public JsBase<JsGeometryUtil>
{
    W_OBJECT(JsGeometryUtil)

public:
    static constexpr std::string_view scriptName = "geo.util";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) W_SIGNAL(throwErrorSignal, message)

    // Work on other threads only when the program runs with threads.
    bool useThreads = false;

    // The script functions, in their meta-object order.
    QVariant volume(QVariant object);
    W_INVOKABLE(volume)
    QVariant boundingBox3d(QVariant geometricObject);
    W_INVOKABLE(boundingBox3d)
    QVariant isIsomorphic(QVariant first, QVariant second);
    W_INVOKABLE(isIsomorphic)
    QVariant pathsIsomorphic(QVariant lhs, QVariant rhs, QVariant tol);
    W_INVOKABLE(pathsIsomorphic)
};

} // namespace zorv::backend
