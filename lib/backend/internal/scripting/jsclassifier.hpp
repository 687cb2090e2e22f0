#pragma once

#include "scripting/inputtype.hpp"
#include "scripting/jsbase.hpp"
#include "scripting/scriptconversion.hpp"

#include "brepkit/kitparallel.hpp"

#include <QByteArray>
#include <QVariant>

#include <memory>
#include <string>
#include <vector>

namespace vngeo::d3 {
class Assembly;
} // namespace vngeo::d3

namespace zorv::backend {

// The assembly of STEP text, or null for bytes that are no STEP text or that the reader
// refuses (whatever it throws); the reader's reason for a refusal is logged. Bytes without
// the STEP format line never reach the reader and give no log line.
[[nodiscard]] std::shared_ptr<vngeo::d3::Assembly> readStepBytes(const QByteArray &data);
// The same for bytes given as STEP text: they all go to the reader, so that the log names
// why they are none (an empty file, a text that is not STEP). The warnings of a tree that
// was read (bodies whose measures do not hold) are logged and, given `warnings`, appended
// to it.
[[nodiscard]] std::shared_ptr<vngeo::d3::Assembly> readGivenStepBytes(const QByteArray &data,
                                                                      std::vector<std::string> *warnings = nullptr);

// readGivenStepBytes in two halves: the reading, which any thread may run and which logs
// nothing, and the taking of its outcome, which logs what readGivenStepBytes logs. Reads
// that run together thus log in the order in which their outcomes are taken.
struct StepBytesRead
{
    std::shared_ptr<vngeo::d3::Assembly> assembly;
    // The refusal's status and reason, or the reader's throw (threw).
    int status = 0;
    std::string reason;
    bool threw = false;
    std::vector<std::string> warnings;
};
// The translation's per-body work runs on `parallel`'s threads, the translation where
// `place` says.
[[nodiscard]] StepBytesRead readStepBytesQuietly(const QByteArray &data, const brepkit::ParallelFor &parallel = {},
                                                 brepkit::StepTranslationPlace place = {});
[[nodiscard]] std::shared_ptr<vngeo::d3::Assembly> takeStepBytesRead(StepBytesRead read,
                                                                     std::vector<std::string> *warnings = nullptr);
// Finishes the solids of a tree that was read (kit B-rep, tessellation, mesh), the
// solids (the most faces first) and each one's faces on `parallel`'s threads, so that reads
// side by side also finish side by side. A solid whose step throws is left where it
// stopped: the handler finishes it as any other, and reports its failure.
// With meshAhead the solids are taken without their meshes, which tasks of the global pool
// then make (the same meshes), so that what reads the solids need not wait for the meshes
// first.
void finishStepSolids(const vngeo::d3::Assembly &root, const brepkit::ParallelFor &parallel, bool meshAhead = false);

// The script object zorv.classifier: which kind of input a file's bytes hold.
class JsClassifier : public JsBase<JsClassifier>
{
    W_OBJECT(JsClassifier)

public:
    static constexpr std::string_view scriptName = "classifier";

    using JsBase::JsBase;

    void throwErrorSignal(QString message) ZORV_NATIVE_SIGNAL(throwErrorSignal, message)

    // The script functions, in their meta-object order.
    QVariant classify(QVariant data);
    W_INVOKABLE(classify)

    // The first reader that takes the bytes decides; a reader that fails on them only
    // means that they are not of its format.
    [[nodiscard]] static InputType classifyImpl(const QByteArray &data);
};

} // namespace zorv::backend
