#pragma once

#include <string>

namespace zorvtest {

// The private home folder of this test run (also HOME and XDG_CONFIG_HOME).
[[nodiscard]] const std::string &testHome();

// A new empty folder below the test home.
[[nodiscard]] std::string makeTempDir(const std::string &name);

// The folder of the shared sample files (data beside the checkout), or empty when absent.
[[nodiscard]] std::string sharedDataDir();

} // namespace zorvtest
