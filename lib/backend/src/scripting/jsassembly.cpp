#include "jsassembly.hpp"

#include "geometryforms.hpp"
#include "jscall.hpp"
#include "scriptconversionimpl.hpp"

#include <d3/assembly.hpp>
#include <d3/extrusion.hpp>
#include <d3/step.hpp>
#include <export/gltf.hpp>
#include <graph/geometryentity.hpp>

#include <QCoreApplication>

#include <futuretask.hpp>

#include <spdlog/spdlog.h>

#include <wobjectimpl.h>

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

// The exports of meshes and images are built elsewhere; until then the arguments are
// converted as they will be and the call fails in the script.
QVariant notAvailable(JsAssembly &object, std::string_view function, const QVariant &assembly,
                      const QVariant *camera = nullptr)
{
    return scriptCall(object, function, [&]() -> QVariant {
        ScriptReferencer &handles = **object.activeReferencer;
        if (camera != nullptr) {
            (void)convertAs<vngeo::d3::Camera3>(handles, *camera, cameraText);
        }
        (void)fromQVariant<AssemblyPtr>(handles, assembly);
        throw VNexception("not available yet");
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

} // namespace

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
            throw VNexception("not available yet");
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
    return notAvailable(*this, "computeDefaultCamera", assembly);
}

QVariant JsAssembly::renderIntoPng(QVariant assembly, QVariant camera)
{
    return notAvailable(*this, "renderIntoPng", assembly, &camera);
}

QVariant JsAssembly::asyncRenderIntoPng(QVariant assembly, QVariant camera)
{
    return notAvailable(*this, "asyncRenderIntoPng", assembly, &camera);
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
        return toQVariant(handles, AssemblyPtr(zorv::setFaceColors(start, list, rgb)));
    });
}

QVariant JsAssembly::fromIop(QVariant iop, QVariant depth, QVariant name)
{
    return scriptCall(*this, "fromIop", [&]() -> QVariant {
        const auto [region, length, text] =
            fromQVariants<vngeo::d2::InnerOuterPolygon, double, QString>(**activeReferencer, {iop, depth, name});
        return toQVariant(**activeReferencer, AssemblyPtr(vngeo::d3::assemblyFromIop(region, text.toStdString(), length)));
    });
}

QVariant JsAssembly::setCoordinateSystem(QVariant assembly, QVariant coordinateSystem)
{
    return scriptCall(*this, "setCoordinateSystem", [&]() -> QVariant {
        const auto [a, system] =
            fromQVariants<AssemblyPtr, vngeo::CoordinateSystem<double, 3>>(**activeReferencer, {assembly, coordinateSystem});
        auto copy = vngeo::d3::Assembly::deepCopy(*a, nullptr);
        copy->setCoordinateSystem(system);
        return toQVariant(**activeReferencer, AssemblyPtr(std::move(copy)));
    });
}

} // namespace zorv::backend
