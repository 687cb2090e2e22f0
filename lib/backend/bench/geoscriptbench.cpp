// STEP import plus zorv.geo.util.volume of the largest STEP sample beside plain Open
// CASCADE (STEPCAFControl_Reader into a document, BRepGProp over every placed solid), and
// zorv.geo.util.pathsIsomorphic on sets of contours of growing count and length.

#include "scriptconversionimpl.hpp"
#include "scripting/jsgeometryutil.hpp"

#include "zorvbackend/callprofile.hpp"
#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/step.hpp"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <XCAFApp_Application.hxx>

#include <QFile>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

const std::string samplePath =
    std::string(ZORV_SAMPLE_DATA_DIR) + "/step/openamr_MMP.01.00.00.000_Cover_assembly.STEP";

// The file is read on the first call and kept for later ones; a file that cannot be opened gives
// an empty text.
const std::string &sampleText()
{
    static const std::string text = [] {
        QFile file(QString::fromStdString(samplePath));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }();
    return text;
}

// The order of the members matters: active points to referencer, and util takes the addresses of
// active and profile, so util comes last. A copy would still point into the object it was copied
// from.
struct Engine
{
    zorv::backend::ScriptReferencer referencer;
    zorv::backend::ScriptReferencer *active = &referencer;
    zorv::backend::CallProfile profile;
    zorv::backend::JsGeometryUtil util{&active, &profile};
};

void importAndVolume(benchmark::State &state)
{
    double volume = 0;
    for (auto _ : state) {
        // A new engine each round, so every import starts without references from the round
        // before.
        Engine engine;
        // The first round also pays for reading the file, as sampleText loads it on first use;
        // later rounds parse from memory.
        auto imported = vngeo::d3::assemblyFromStep(sampleText());
        imported.assembly->removeEmptySubAssemblies(nullptr);
        const QVariant handle = zorv::backend::toQVariant(
            engine.referencer, std::shared_ptr<const vngeo::d3::Assembly>(imported.assembly));
        volume = engine.util.volume(handle).toDouble();
        benchmark::DoNotOptimize(volume);
    }
    state.counters["volume"] = volume;
}

void occtImportAndVolume(benchmark::State &state)
{
    double volume = 0;
    for (auto _ : state) {
        Handle(TDocStd_Document) document;
        XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
        STEPCAFControl_Reader reader;
        // Reads from the path in every round, unlike the import above, which works from a text
        // kept in memory.
        reader.ReadFile(samplePath.c_str());
        reader.Transfer(document);
        // Starts the sum again, or the counter would add up the volumes of all rounds.
        volume = 0;
        for (TopExp_Explorer solid(reader.Reader().OneShape(), TopAbs_SOLID); solid.More(); solid.Next()) {
            GProp_GProps properties;
            BRepGProp::VolumeProperties(solid.Current(), properties);
            // With no density given, the mass of volume properties is the volume itself.
            volume += properties.Mass();
        }
        benchmark::DoNotOptimize(volume);
        // The application holds on to open documents, so each round closes its own.
        XCAFApp_Application::GetApplication()->Close(document);
    }
    state.counters["volume"] = volume;
}

// n closed contours of k lines each: regular polygons of different radii, and the same
// set turned a quarter, moved and in the opposite order.
std::pair<QVariant, QVariant> contourSets(int n, int k)
{
    QVariantList lhs;
    QVariantList rhs;
    for (int c = 0; c < n; ++c) {
        const double radius = 20.0 + c;
        QVariantList path;
        QVariantList turned;
        const auto point = [](double x, double y) { return QVariantMap{{QStringLiteral("entries"), QVariantList{x, y}}}; };
        for (int i = 0; i < k; ++i) {
            const double a = 2 * std::numbers::pi * i / k;
            const double b = 2 * std::numbers::pi * (i + 1) / k;
            const auto line = [&](QVariantMap from, QVariantMap to) {
                return QVariantMap{{QStringLiteral("type"), QStringLiteral("line")},
                                   {QStringLiteral("content"),
                                    QVariantMap{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}}}};
            };
            path.append(line(point(radius * std::cos(a), radius * std::sin(a)),
                             point(radius * std::cos(b), radius * std::sin(b))));
            // A quarter turn and a move take (x, y) to (500 - y, 7 + x): the corner (20, 0)
            // becomes (500, 27).
            turned.append(line(point(500 - radius * std::sin(a), 7 + radius * std::cos(a)),
                               point(500 - radius * std::sin(b), 7 + radius * std::cos(b))));
        }
        // The wrapping in QVariant adds the path as one element; a bare list would have its lines
        // appended one by one, and the contours would run together.
        lhs.append(QVariant(path));
        // Prepending reverses the order: radii 20, 21, 22 on the left stand as 22, 21, 20 on the
        // right, so contours at equal positions mostly do not match.
        rhs.prepend(QVariant(turned));
    }
    return {lhs, rhs};
}

void pathsIsomorphic(benchmark::State &state)
{
    const auto [lhs, rhs] = contourSets(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Engine engine;
    bool same = false;
    for (auto _ : state) {
        // The tolerance absorbs the rounding of the turned coordinates, yet is far below the step
        // of 1 between radii, so each contour has a single partner.
        same = engine.util.pathsIsomorphic(lhs, rhs, QVariant(1e-3)).toBool();
        benchmark::DoNotOptimize(same);
    }
    state.counters["isomorphic"] = same ? 1 : 0;
}

} // namespace

BENCHMARK(importAndVolume)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(occtImportAndVolume)->Unit(benchmark::kMillisecond)->Iterations(3);
// The first three rows double the number of contours at 200 lines each; the last two, with the
// third, vary the length at 100 contours.
BENCHMARK(pathsIsomorphic)
    ->Args({25, 200})
    ->Args({50, 200})
    ->Args({100, 200})
    ->Args({100, 50})
    ->Args({100, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
