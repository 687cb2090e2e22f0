#include "scripting/jsassembly.hpp"

#include "scripting/geometryforms.hpp"
#include "scripting/jscall.hpp"
#include "scriptconversionimpl.hpp"

#include "vncommonqt/assemblyimage.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/camera.hpp"
#include "vngeo3d/d3/extrusion.hpp"
#include "vngeo3d/d3/step.hpp"
#include "vngeomesh/export/gltf.hpp"
#include "vngeo/modellimits.hpp"
#include "zorvbase/graph/geometryentity.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include "vnqtbase/futuretask.hpp"
#include "vnstd/vnrange.hpp"

#include <spdlog/spdlog.h>

#include <wobjectimpl.h>

#include <cmath>
#include <sstream>

W_OBJECT_IMPL(zorv::backend::JsAssembly)

namespace zorv::backend {

using AssemblyPtr = std::shared_ptr<const vngeo::d3::Assembly>;
using BrepPtr = std::shared_ptr<const vngeo::d3::Brep>;

namespace {

// The type texts that scripts see where the native types are spelled otherwise here.
constexpr const char *pathText = "N5vngeo2d312AssemblyPathE";
constexpr const char *entitiesText = "N5vnstd6vectorIN4zorv14GeometryEntityELm0EEE";
constexpr const char *cameraText = "N5vngeo2d37Camera3IdEE";

// The argument read as T; any failure is the conversion error of the fixed type text.
template <typename T>
T convertAs(ScriptReferencer &referencer, const QVariant &value, const char *typeText)
{
    try {
        return fromQVariant<T>(referencer, value);
    } catch (const detail::ConversionException &) {
        throw detail::ConversionException(typeText);
    }
}

// A function of one assembly: the body gets the assembly and the run's referencer.
template <typename Body>
QVariant onAssembly(JsAssembly &object, std::string_view function, const QVariant &assembly, Body &&body)
{
    return scriptCall(object, function, [&]() -> QVariant {
        ScriptReferencer &handles = **object.activeReferencer;
        return body(fromQVariant<AssemblyPtr>(handles, assembly), handles);
    });
}

QVariant constValue(const auto &value)
{
    detail::ConstReferencer none;
    return toQVariant(none, value);
}

// "Zorvcli (1.16.3)": the name and version the program gives itself.
std::string systemText()
{
    const QString text = QCoreApplication::applicationName() + QStringLiteral(" (") +
                         QCoreApplication::applicationVersion() + QLatin1Char(')');
    return text.toStdString();
}

// The STEP text of the assembly up to its first zero byte. A writer that fails raises its
// reason in the script; the call then gives the empty buffer.
QByteArray stepBytes(JsAssembly &object, std::string_view function, const AssemblyPtr &assembly)
{
    const vngeo::d3::StepHeader header{"", systemText(), "", "", "Vantrel GmbH", ""};
    std::ostringstream messages;
    const std::optional<std::string> text = vngeo::d3::writeStep(header, assembly, messages);
    if (!text) {
        std::string reason = messages.str();
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) {
            reason.pop_back();
        }
        object.raiseScriptError(QStringLiteral("geo.assembly.") + QString::fromUtf8(function.data(), int(function.size())) +
                                QStringLiteral("(): ") +
                                (reason.empty() ? QStringLiteral("the STEP writer failed") : QString::fromStdString(reason)));
        return {};
    }
    const auto end = text->find('\0');
    return QByteArray(text->data(), static_cast<int>(end == std::string::npos ? text->size() : end));
}

constexpr const char *pngFailure = "the image could not be encoded as PNG";

// The binary glTF of the assembly, every solid with the one material that scripts get.
QByteArray createGltf(const AssemblyPtr &assembly)
{
    vngeo::d3::GltfMaterial material;
    material.baseColorFactor = {1.0, 1.0, 1.0, 1.0};
    material.metallicFactor = 0.45;
    material.roughnessFactor = 0.4;
    material.emissiveFactor = {0.0, 0.0, 0.0};
    material.alphaMode = vngeo::d3::GltfAlphaMode::Opaque;
    material.alphaCutoff = 0.5;
    const std::vector<std::uint8_t> bytes = vngeo::d3::toGltf(*assembly, {{nullptr, material}});
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
}

// The picture of the tree through the camera: 400 x 300 pixels as PNG bytes.
QByteArray renderPng(const AssemblyPtr &assembly, const vngeo::d3::Camera3 &camera)
{
    const std::optional<QByteArray> bytes = pngBytes(vncommonqt::renderAssemblyImage(assembly, 400, 300, camera));
    if (!bytes) {
        throw VNexception(pngFailure);
    }
    return *bytes;
}

// The same where the script gets the failure as its error and the empty buffer as the value.
QVariant scriptPng(JsAssembly &object, std::string_view function, const AssemblyPtr &assembly,
                   const vngeo::d3::Camera3 &camera)
{
    const std::optional<QByteArray> bytes = pngBytes(vncommonqt::renderAssemblyImage(assembly, 400, 300, camera));
    if (!bytes) {
        object.raiseScriptError(QStringLiteral("geo.assembly.") + QString::fromUtf8(function.data(), int(function.size())) +
                                QStringLiteral("(): ") + QString::fromLatin1(pngFailure));
        return QVariant(QByteArray());
    }
    return QVariant(*bytes);
}

// The camera at unit distance from the centre of the tree's box, 45 degrees off the
// normal of its largest face.
vngeo::d3::Camera3 defaultCamera(const AssemblyPtr &assembly)
{
    const vngeo::CoordinateSystem<double, 3> frame = vngeo::d3::computeDefaultCamera(assembly);
    const auto &m = frame.unitaryMatrix;
    const vngeo::Point<double, 3> centre = vngeo::asPoint(frame.origin);
    return {centre + vngeo::Vector<double, 3>(m(0, 0), m(1, 0), m(2, 0)), centre,
            vngeo::Vector<double, 3>(m(0, 1), m(1, 1), m(2, 1))};
}

} // namespace

std::optional<QByteArray> pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return bytes;
}

QVariant JsAssembly::coordinateSystem(QVariant assembly)
{
    return onAssembly(*this, "coordinateSystem", assembly,
                      [](const AssemblyPtr &a, ScriptReferencer &) { return constValue(a->coordinateSystem()); });
}

QVariant JsAssembly::worldCoordinateSystem(QVariant assembly)
{
    return onAssembly(*this, "worldCoordinateSystem", assembly,
                      [](const AssemblyPtr &a, ScriptReferencer &) { return constValue(a->worldCoordinateSystem()); });
}

QVariant JsAssembly::brep(QVariant assembly)
{
    return onAssembly(*this, "brep", assembly, [](const AssemblyPtr &a, ScriptReferencer &handles) {
        return a->brep() ? toQVariant(handles, OrUndefined<BrepPtr>(a->brep())) : QVariant();
    });
}

QVariant JsAssembly::subAssemblies(QVariant assembly)
{
    return onAssembly(*this, "subAssemblies", assembly, [](const AssemblyPtr &a, ScriptReferencer &handles) {
        return toQVariant(handles, a->subAssemblies());
    });
}

QVariant JsAssembly::recursiveSubAssemblies(QVariant assembly)
{
    return onAssembly(*this, "recursiveSubAssemblies", assembly, [](const AssemblyPtr &a, ScriptReferencer &handles) {
        return toQVariant(handles, vngeo::d3::recursiveSubAssemblies(a));
    });
}

QVariant JsAssembly::name(QVariant assembly)
{
    return onAssembly(*this, "name", assembly, [](const AssemblyPtr &a, ScriptReferencer &) {
        return QVariant(QString::fromStdString(a->name()));
    });
}

QVariant JsAssembly::createFileContent(QVariant assembly, QVariant fileType)
{
    return scriptCall(*this, "createFileContent", [&]() -> QVariant {
        const auto [a, type] = fromQVariants<AssemblyPtr, FileType>(**activeReferencer, {assembly, fileType});
        spdlog::warn("{}.createFileContent(): This function is deprecated. Consider using createStep() and "
                     "renderPng() respectively.",
                     scriptName);
        switch (type) {
        case FileType::step:
            return QVariant(stepBytes(*this, "createFileContent", a));
        case FileType::png:
            return scriptPng(*this, "createFileContent", a, defaultCamera(a));
        case FileType::svg:
        case FileType::dxf:
        case FileType::geo:
            break;
        }
        raiseScriptError(QStringLiteral("geo.assembly.createFileContent(): Invalid file type for assembly: ") +
                         constValue(type).toString());
        return QVariant(QByteArray());
    });
}

QVariant JsAssembly::createStep(QVariant assembly)
{
    return onAssembly(*this, "createStep", assembly,
                      [this](const AssemblyPtr &a, ScriptReferencer &) { return QVariant(stepBytes(*this, "createStep", a)); });
}

QVariant JsAssembly::computeDefaultCamera(QVariant assembly)
{
    return onAssembly(*this, "computeDefaultCamera", assembly,
                      [](const AssemblyPtr &a, ScriptReferencer &) { return constValue(defaultCamera(a)); });
}

QVariant JsAssembly::renderIntoPng(QVariant assembly, QVariant camera)
{
    return scriptCall(*this, "renderIntoPng", [&]() -> QVariant {
        ScriptReferencer &handles = **activeReferencer;
        const auto view = convertAs<vngeo::d3::Camera3>(handles, camera, cameraText);
        return scriptPng(*this, "renderIntoPng", fromQVariant<AssemblyPtr>(handles, assembly), view);
    });
}

QVariant JsAssembly::asyncRenderIntoPng(QVariant assembly, QVariant camera)
{
    return scriptCall(*this, "asyncRenderIntoPng", [&]() -> QVariant {
        ScriptReferencer &handles = **activeReferencer;
        const auto view = convertAs<vngeo::d3::Camera3>(handles, camera, cameraText);
        const AssemblyPtr a = fromQVariant<AssemblyPtr>(handles, assembly);
        using PngFuture = std::shared_ptr<const vnqtbase::Future<QByteArray>>;
        if (useThreads) {
            // The task holds the tree and its own copy of the camera; a failure is kept
            // for the reader.
            return toQVariant(handles, PngFuture(vnqtbase::startFutureTask([a, view] { return renderPng(a, view); })));
        }
        return toQVariant(handles, PngFuture(vnqtbase::Future<QByteArray>::ready(renderPng(a, view))));
    });
}

QVariant JsAssembly::gltf(QVariant assembly)
{
    return onAssembly(*this, "gltf", assembly,
                      [](const AssemblyPtr &a, ScriptReferencer &) { return QVariant(createGltf(a)); });
}

QVariant JsAssembly::asyncGltf(QVariant assembly)
{
    return onAssembly(*this, "asyncGltf", assembly, [this](const AssemblyPtr &a, ScriptReferencer &handles) {
        using GltfFuture = std::shared_ptr<const vnqtbase::Future<QByteArray>>;
        if (useThreads) {
            // The task holds its own reference to the tree; a failure is kept for the reader.
            return toQVariant(handles, GltfFuture(vnqtbase::startFutureTask([a] { return createGltf(a); })));
        }
        // Computed here; a failure becomes the script error of the call.
        return toQVariant(handles, GltfFuture(vnqtbase::Future<QByteArray>::ready(createGltf(a))));
    });
}

QVariant JsAssembly::resolvePath(QVariant root, QVariant path)
{
    return scriptCall(*this, "resolvePath", [&]() -> QVariant {
        ScriptReferencer &handles = **activeReferencer;
        const vngeo::d3::AssemblyPath indices = convertAs<ScriptAssemblyPath>(handles, path, pathText).path();
        const AssemblyPtr start = fromQVariant<AssemblyPtr>(handles, root);
        if (!vngeo::d3::isValidPath(start.get(), indices)) {
            return {};
        }
        return toQVariant(handles, vngeo::d3::resolvePath(*start, indices).shared_from_this());
    });
}

QVariant JsAssembly::computePath(QVariant root, QVariant target)
{
    return scriptCall(*this, "computePath", [&]() -> QVariant {
        const auto [start, node] = fromQVariants<AssemblyPtr, AssemblyPtr>(**activeReferencer, {root, target});
        const auto path = vngeo::d3::computePath(*start, *node);
        return path ? constValue(*path) : QVariant();
    });
}

QVariant JsAssembly::setEntityColors(QVariant assembly, QVariant entities, QVariant color)
{
    return scriptCall(*this, "setEntityColors", [&]() -> QVariant {
        ScriptReferencer &handles = **activeReferencer;
        const auto rgb = fromQVariant<vngeo::Vector<double, 3>>(handles, color);
        const auto list = convertAs<std::vector<GeometryEntity>>(handles, entities, entitiesText);
        const AssemblyPtr start = fromQVariant<AssemblyPtr>(handles, assembly);
        // Red, green and blue, each from 0 to 1 as the files written of the assembly take them.
        for (const double component : rgb.entries) {
            vnrange::finite(component, "color component", 0, vnrange::Lower::included, 1);
        }
        return toQVariant(handles, AssemblyPtr(zorv::setFaceColors(start, list, rgb)));
    });
}

QVariant JsAssembly::fromIop(QVariant iop, QVariant depth, QVariant name)
{
    return scriptCall(*this, "fromIop", [&]() -> QVariant {
        const auto [region, length, text] =
            fromQVariants<vngeo::d2::InnerOuterPolygon, double, QString>(**activeReferencer, {iop, depth, name});
        // Towards either side of the contour's plane, by no more than the geometry can hold.
        vnrange::finite(std::abs(length), "|depth|", 0, vnrange::Lower::excluded, vngeo::largestLength);
        return toQVariant(**activeReferencer, AssemblyPtr(vngeo::d3::assemblyFromIop(region, text.toStdString(), length)));
    });
}

namespace {

// Whether the system places a solid as it is: a finite origin within the model's reach and
// a unitary matrix (columns of length 1 at right angles, within 1e-6). Anything else would
// reach the files written of the assembly (a glTF node matrix of nulls, a STEP placement
// without axes).
bool isPlacement(const vngeo::CoordinateSystem<double, 3> &system)
{
    constexpr double tolerance = 1e-6;
    for (const double x : system.origin.entries) {
        if (!std::isfinite(x) || std::abs(x) > vngeo::largestLength) {
            return false;
        }
    }
    const auto &m = system.unitaryMatrix;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            const double dot = m(0, i) * m(0, j) + m(1, i) * m(1, j) + m(2, i) * m(2, j);
            if (!(std::abs(dot - (i == j ? 1.0 : 0.0)) <= tolerance)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

QVariant JsAssembly::setCoordinateSystem(QVariant assembly, QVariant coordinateSystem)
{
    return scriptCall(*this, "setCoordinateSystem", [&]() -> QVariant {
        const auto [a, system] =
            fromQVariants<AssemblyPtr, vngeo::CoordinateSystem<double, 3>>(**activeReferencer, {assembly, coordinateSystem});
        if (!isPlacement(system)) {
            throw VNRangeError("coordinateSystem must place a solid: a finite origin of coordinates at most 1e8 in "
                               "size and a unitary matrix");
        }
        auto copy = vngeo::d3::Assembly::deepCopy(*a, nullptr);
        copy->setCoordinateSystem(system);
        return toQVariant(**activeReferencer, AssemblyPtr(std::move(copy)));
    });
}

} // namespace zorv::backend
