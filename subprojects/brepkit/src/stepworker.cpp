// The STEP worker process: translates the STEP text on its standard input and writes the
// answer (the translator's messages and the model's bytes, or its refusal) on its
// standard output. Run by the kit (stepworkerclient.cpp) while the program translates
// another text; it exits with 0 whenever it wrote a whole answer.

#include "stepexchange.hpp"
#include "stepworkerio.hpp"

#include <unistd.h>

#include <sstream>
#include <string>

int main()
{
    std::string text;
    if (!brepkit::Internal::receiveAll(STDIN_FILENO, text)) {
        return 1;
    }
    std::ostringstream messages;
    const brepkit::Result<brepkit::StepModel> model = brepkitStepExchange()->read(text, messages, {});
    const brepkit::Result<std::string> bytes =
        model ? brepkit::Internal::stepModelBytes(model.value()) : brepkit::Result<std::string>(model.error());
    return brepkit::Internal::sendAll(STDOUT_FILENO, brepkit::Internal::stepAnswerBytes(bytes, messages.str())) ? 0 : 1;
}
