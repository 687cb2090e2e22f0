#pragma once

// The sheet work steps that the benchmarks make of STEP text: the imported model with its
// part detected, and the cutting step's input (the bending step's source where the part
// is bent, else the part itself).

#include "cam/dispatch.hpp"
#include "zorvbase/cam/workstep.hpp"

#include "vngeo3d/d3/assembly.hpp"
#include "vngeo3d/d3/step.hpp"

#include <string>

namespace sheetbench {

// The work step of a vertex whose input is the imported model, with its part detected.
inline zorv::cam::WorkStep importedStep(const std::string &text)
{
    using zorv::cam::WorkStepType;
    zorv::cam::WorkStep step;
    const auto imported = vngeo::d3::assemblyFromStep(text);
    if (!imported.ok) {
        return step;
    }
    imported.assembly->removeEmptySubAssemblies(nullptr);
    step.inputAssembly = imported.assembly;
    step.part = zorv::cam::detectPart(*imported.assembly, {WorkStepType::sheetCutting, WorkStepType::sheetBending});
    return step;
}

// What the cutting step is made of: the bending step's first source, else the step itself.
inline zorv::cam::WorkStep cuttingInput(const zorv::cam::WorkStep &step, const zorv::cam::WorkStepReply &bending)
{
    if (bending.status != 0) {
        const auto sources = zorv::cam::createSources(bending.workStep);
        if (sources.status != 0 && !sources.sources.empty()) {
            return sources.sources.front().workStep;
        }
    }
    return step;
}

} // namespace sheetbench
