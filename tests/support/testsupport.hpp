#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class QCoreApplication;

namespace zorvtest {

// The private home folder of this test run (also HOME and XDG_CONFIG_HOME).
[[nodiscard]] const std::string &testHome();

// A new empty folder below the test home.
[[nodiscard]] std::string makeTempDir(const std::string &name);

// The process's QCoreApplication, made on the first call with `name` as the program's name
// (its argv[0], hence the application name that settings paths take); later calls return
// the same object whatever their name, so that the test files of one executable never make
// a second one.
QCoreApplication &coreApplication(const char *name);

// What the Exception that f throws says (its what()); empty when f throws none.
template <typename Exception, typename F>
[[nodiscard]] std::string thrownMessage(F &&f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.what();
    }
    return {};
}

// A loop of its own threads that runs the bodies from the last index to the first, to lend
// to work that runs its independent steps side by side (vnstd::LentThreads): work that
// depends on the order of its steps or shares anything between them comes out otherwise.
void backwardsOnThreads(std::size_t count, const std::function<void(std::size_t)> &body);

// A wait of `milliseconds` in a plain build as this build takes it: longer by the build's
// time factor where the sanitizers slow the program down.
[[nodiscard]] int scaledWait(int milliseconds);

// The folder of the sample files in the repository (tests/data).
[[nodiscard]] std::string sampleDataDir();

// The path of one sample file or folder below that folder ("step/part.STEP", "dxf"). Throws
// std::runtime_error naming the path when it is missing, so that a test reading it fails
// with that name instead of on an empty input.
[[nodiscard]] std::string samplePath(const std::string &relative);

// The Python interpreter of the outside references, chosen when the build was configured.
[[nodiscard]] const std::string &python();

// Why the outside references cannot run: the interpreter is absent or cannot import one of
// the modules; empty when they can.
[[nodiscard]] std::string pythonModulesMissing(std::initializer_list<const char *> modules);

// A new folder holding an odbcinst.ini that registers the ODBC driver library under the
// name FreeTDS (point ODBCSYSINI at it); the system's registry stays untouched.
[[nodiscard]] std::string privateOdbcRegistry(const std::string &driverLibrary);

// Runs an outside checker script on one input file with the Python interpreter above:
// its exit status and what it printed on standard output.
struct CheckerRun
{
    int status = -1;
    std::string output;
};
[[nodiscard]] CheckerRun runPythonChecker(const std::string &script, const std::string &inputFile);

// Runs a reference script with the Python interpreter above as `script REQUESTS ANSWERS`,
// REQUESTS a new file below the test home (in a folder named after `name`) that holds the
// request lines: the command, its exit status and the lines of ANSWERS.
struct ReferenceRun
{
    std::string command;
    int status = -1;
    std::vector<std::string> answers;
};
[[nodiscard]] ReferenceRun runPythonReference(const std::string &script, const std::string &name,
                                              const std::vector<std::string> &requests);

// True under CI (CI=true), where everything the tests need is installed.
[[nodiscard]] bool underCi();

} // namespace zorvtest

// Stops the current test when `reason` (a text from the functions above) is not empty: a
// skip with that reason on a developer's machine, a failure under CI. Usable in test bodies
// and in SetUp.
#define ZORV_REQUIRE(reason)                                                                                   \
    do {                                                                                                       \
        if (const std::string zorvRequireReason_ = (reason); !zorvRequireReason_.empty()) {                     \
            if (::zorvtest::underCi()) {                                                                       \
                FAIL() << zorvRequireReason_ << " (required under CI)";                                        \
            }                                                                                                  \
            GTEST_SKIP() << zorvRequireReason_;                                                                \
        }                                                                                                      \
    } while (false)

// Stops the test unless the Python interpreter imports every named module.
#define ZORV_REQUIRE_PYTHON(...) ZORV_REQUIRE(::zorvtest::pythonModulesMissing({__VA_ARGS__}))
