// Fuzz target of the kit's STEP reader: any bytes go in; the reading must end without a
// crash, leak or undefined behaviour within the time and memory bounds of the run, and its
// result must keep its promises: a refusal says why and names its reason's code, and a
// model has a root, and every instance names one of its definitions.

#include "brepkit/solid.hpp"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::ostringstream messages;
    const brepkit::Result<brepkit::StepModel> model = brepkit::readStep(text, messages);
    if (!model) {
        if (model.error().message.empty() || model.error().code < 0 || model.error().code > 5)
            std::abort();
        return 0;
    }
    const brepkit::StepModel &m = model.value();
    if (m.roots.empty())
        std::abort();
    const auto known = [&m](const brepkit::StepInstance &instance) { return instance.definition < m.definitions.size(); };
    for (const brepkit::StepInstance &root : m.roots) {
        if (!known(root))
            std::abort();
    }
    for (const brepkit::StepDefinition &definition : m.definitions) {
        for (const brepkit::StepInstance &child : definition.children) {
            if (!known(child))
                std::abort();
        }
    }
    return 0;
}
