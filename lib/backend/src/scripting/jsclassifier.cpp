#include "scripting/jsclassifier.hpp"

#include "scripting/jscall.hpp"
#include "scriptconversionimpl.hpp"

#include "zorvbase/graph/documentfile.hpp"

#include "vngeodxf/d2/dxf/dxfimport.hpp"
#include "vngeo3d/d3/prebrep.hpp"
#include "vngeo3d/d3/step.hpp"
#include "vngeogeo/d2/geo/geodrawing.hpp"
#include "vnstd/vnexception.hpp"

#include <QThreadPool>

#include <spdlog/spdlog.h>

#include <wobjectimpl.h>

#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/stream.hpp>

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <string_view>

W_OBJECT_IMPL(zorv::backend::JsClassifier)

namespace zorv::backend {

namespace {

bool hasDocumentSignature(const QByteArray &data)
{
    boost::iostreams::stream<boost::iostreams::array_source> stream(data.constData(),
                                                                    static_cast<std::size_t>(data.size()));
    return zorv::readFileSignature(stream);
}

// STEP text starts with its format line, perhaps after white space: other bytes are not
// handed to the STEP reader at all.
bool looksLikeStep(const QByteArray &data)
{
    int at = 0;
    while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) {
        ++at;
    }
    return data.mid(at, 12) == "ISO-10303-21";
}

} // namespace

StepBytesRead readStepBytesQuietly(const QByteArray &data, const brepkit::ParallelFor &parallel,
                                   brepkit::StepTranslationPlace place)
{
    StepBytesRead read;
    try {
        // Read where the bytes lie: a model of 100 MB copied is 100 MB more at the peak.
        auto result = vngeo::d3::assemblyFromStep(
            std::string_view(data.constData(), static_cast<std::size_t>(data.size())), parallel, place);
        read.warnings = std::move(result.warnings);
        if (result.ok) {
            read.assembly = std::move(result.assembly);
        } else {
            read.status = result.status;
            read.reason = std::move(result.reason);
        }
    } catch (...) {
        // A reader that throws has not recognised its format.
        read.threw = true;
    }
    return read;
}

void finishStepSolids(const vngeo::d3::Assembly &root, const brepkit::ParallelFor &parallel, bool meshAhead)
{
    std::vector<std::shared_ptr<vngeo::d3::PreBrep>> preBreps = vngeo::d3::collectPreBreps(root);
    std::sort(preBreps.begin(), preBreps.end());
    preBreps.erase(std::unique(preBreps.begin(), preBreps.end()), preBreps.end());
    std::stable_sort(preBreps.begin(), preBreps.end(),
                     [](const auto &a, const auto &b) { return a->faceCount() > b->faceCount(); });
    brepkit::forEachIndex(parallel, preBreps.size(), [&](std::size_t i) {
        vngeo::d3::PreBrep &preBrep = *preBreps[i];
        try {
            if (meshAhead) {
                preBrep.finalizeMeshOnRequest(parallel);
                return;
            }
            preBrep.buildKitBrep(parallel);
            brepkit::forEachIndex(parallel, static_cast<std::size_t>(preBrep.tessellationTaskCount()),
                                  [&preBrep](std::size_t face) { preBrep.runTessellationTask(static_cast<int>(face)); });
            preBrep.finalize(parallel);
        } catch (const std::exception &) {
            // left unfinished for its owner
        } catch (const VNexception &) {
        }
    });
    if (!meshAhead) {
        return;
    }
    // The meshes are made on the pool, the largest solid's first, while the parts are typed:
    // the part detection reads a part's mesh only near its end, and waits there for it where
    // it is not made yet (or makes it itself where its task has not started). A failure stays
    // with the mesh, for its readers; a solid that nobody holds any more by the time its
    // task starts (its input dropped) is left alone.
    for (const auto &preBrep : preBreps) {
        if (preBrep->state() != vngeo::d3::PreBrep::finishedState || !preBrep->brep()) {
            continue;
        }
        QThreadPool::globalInstance()->start([solid = std::weak_ptr<const vngeo::d3::Brep>(preBrep->brep())] {
            const std::shared_ptr<const vngeo::d3::Brep> brep = solid.lock();
            if (!brep) {
                return;
            }
            try {
                (void)brep->polyBrep();
            } catch (...) {
            }
            // Then the packed kit form that a save writes and keeps, held deflated until
            // the saves read it: a save right after the import finds it written (a failure
            // stays for the save to meet).
            try {
                if (const auto *data = brep->sharedData()) {
                    data->keepKitBrepTextDeflated();
                }
            } catch (...) {
            }
        });
    }
}

std::shared_ptr<vngeo::d3::Assembly> takeStepBytesRead(StepBytesRead read, std::vector<std::string> *warnings)
{
    if (read.threw) {
        SPDLOG_ERROR("STEP file refused: the STEP reader failed on it");
        return nullptr;
    }
    if (!read.assembly) {
        SPDLOG_ERROR("STEP file refused (import status {}): {}", read.status, read.reason);
    }
    for (const std::string &warning : read.warnings) {
        SPDLOG_WARN("{}", warning);
    }
    if (warnings != nullptr) {
        warnings->insert(warnings->end(), read.warnings.begin(), read.warnings.end());
    }
    return std::move(read.assembly);
}

std::shared_ptr<vngeo::d3::Assembly> readGivenStepBytes(const QByteArray &data, std::vector<std::string> *warnings)
{
    return takeStepBytesRead(readStepBytesQuietly(data), warnings);
}

std::shared_ptr<vngeo::d3::Assembly> readStepBytes(const QByteArray &data)
{
    return looksLikeStep(data) ? readGivenStepBytes(data) : nullptr;
}

InputType JsClassifier::classifyImpl(const QByteArray &data)
{
    if (hasDocumentSignature(data)) {
        return InputType::documentGraph;
    }
    // A drawing the DXF or the GEO reader recognises is layered, also when the STEP reader
    // would take it.
    const std::string_view text(data.constData(), static_cast<std::size_t>(data.size()));
    if (vngeo::d2::recognisesDxf(text) || vngeo::d2::layeredFromGeo(text).layeredImport.recognised) {
        return InputType::layered;
    }
    if (readStepBytes(data)) {
        return InputType::assembly;
    }
    return InputType::undefined;
}

QVariant JsClassifier::classify(QVariant data)
{
    return scriptCall(*this, "classify", [&] {
        detail::ConstReferencer none;
        return toQVariant(none, classifyImpl(fromQVariant<QByteArray>(**activeReferencer, data)));
    });
}

} // namespace zorv::backend
