#pragma once

#include "scripting/jsbase.hpp"
#include "scripting/scriptconversion.hpp"

#include <QByteArray>
#include <QVariant>

#include <optional>

class QImage;

namespace zorv::backend {

// The script object zorv.geo.assembly: assemblies: their tree, placements and exports.
// Assemblies are never changed: the functions that "set" something return a new tree.
class JsAssembly : public JsBase<JsAssembly>
{
    W_OBJECT(JsAssembly)

public:
    static constexpr std::string_view scriptName = "geo.assembly";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // Work on other threads only when the program runs with threads.
    bool useThreads = false;

    // The script functions, in their meta-object order.
    QVariant coordinateSystem(QVariant assembly);
    W_INVOKABLE(coordinateSystem)
    QVariant worldCoordinateSystem(QVariant assembly);
    W_INVOKABLE(worldCoordinateSystem)
    QVariant brep(QVariant assembly);
    W_INVOKABLE(brep)
    QVariant subAssemblies(QVariant assembly);
    W_INVOKABLE(subAssemblies)
    QVariant recursiveSubAssemblies(QVariant assembly);
    W_INVOKABLE(recursiveSubAssemblies)
    QVariant name(QVariant assembly);
    W_INVOKABLE(name)
    QVariant createFileContent(QVariant assembly, QVariant fileType);
    W_INVOKABLE(createFileContent)
    QVariant createStep(QVariant assembly);
    W_INVOKABLE(createStep)
    QVariant computeDefaultCamera(QVariant assembly);
    W_INVOKABLE(computeDefaultCamera)
    QVariant renderIntoPng(QVariant assembly, QVariant camera);
    W_INVOKABLE(renderIntoPng)
    QVariant asyncRenderIntoPng(QVariant assembly, QVariant camera);
    W_INVOKABLE(asyncRenderIntoPng)
    QVariant gltf(QVariant assembly);
    W_INVOKABLE(gltf)
    QVariant asyncGltf(QVariant assembly);
    W_INVOKABLE(asyncGltf)
    QVariant resolvePath(QVariant root, QVariant path);
    W_INVOKABLE(resolvePath)
    QVariant computePath(QVariant root, QVariant target);
    W_INVOKABLE(computePath)
    QVariant setEntityColors(QVariant assembly, QVariant entities, QVariant color);
    W_INVOKABLE(setEntityColors)
    QVariant fromIop(QVariant iop, QVariant depth, QVariant name);
    W_INVOKABLE(fromIop)
    QVariant setCoordinateSystem(QVariant assembly, QVariant coordinateSystem);
    W_INVOKABLE(setCoordinateSystem)
};

// The image as PNG bytes; nothing when it cannot be encoded (a null image).
[[nodiscard]] std::optional<QByteArray> pngBytes(const QImage &image);

} // namespace zorv::backend
