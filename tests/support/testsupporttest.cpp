// The decision every test with an outside reference or sample files relies on: a missing
// requirement skips on a developer's machine and fails under CI.

#include "testsupport.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets CI for one scope and restores what was there.
class CiVariable
{
public:
    explicit CiVariable(const char *value)
    {
        if (const char *old = std::getenv("CI")) {
            saved = old;
        }
        if (value) {
            ::setenv("CI", value, 1);
        } else {
            ::unsetenv("CI");
        }
    }
    ~CiVariable()
    {
        if (saved) {
            ::setenv("CI", saved->c_str(), 1);
        } else {
            ::unsetenv("CI");
        }
    }

private:
    std::optional<std::string> saved;
};

void requireMissingModule()
{
    ZORV_REQUIRE_PYTHON("sys", "zorvnosuchmodule");
}

TEST(TestSupport, PythonModulesAreCheckedOneByOne)
{
    ZORV_REQUIRE_PYTHON("sys");
    EXPECT_EQ(zorvtest::pythonModulesMissing({"sys", "math"}), "");
    const std::string missing = zorvtest::pythonModulesMissing({"sys", "zorvnosuchmodule", "zorvnosuchmodule2"});
    EXPECT_NE(missing.find("cannot import zorvnosuchmodule, zorvnosuchmodule2"), std::string::npos) << missing;
    EXPECT_NE(missing.find(zorvtest::python()), std::string::npos) << missing;
}

// The samples are part of the repository; a missing one is named, not read as empty.
TEST(TestSupport, MissingSampleFileIsNamed)
{
    EXPECT_EQ(zorvtest::samplePath("step/ender3_Support_tube.step"),
              zorvtest::sampleDataDir() + "/step/ender3_Support_tube.step");
    EXPECT_EQ(zorvtest::samplePath("dxf"), zorvtest::sampleDataDir() + "/dxf");
    try {
        (void)zorvtest::samplePath("step/zorvnosuchpart.STEP");
        ADD_FAILURE() << "a missing sample passed";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(std::string(error.what()),
                  "missing sample file " + zorvtest::sampleDataDir() + "/step/zorvnosuchpart.STEP");
    }
}

TEST(TestSupport, OnlyCiTrueCountsAsCi)
{
    for (const char *value : {"", "false", "1", "TRUE"}) {
        const CiVariable ci(value);
        EXPECT_FALSE(zorvtest::underCi()) << value;
    }
    const CiVariable ci("true");
    EXPECT_TRUE(zorvtest::underCi());
}

TEST(TestSupport, MissingRequirementFailsUnderCi)
{
    const CiVariable ci("true");
    EXPECT_FATAL_FAILURE(requireMissingModule(), "cannot import zorvnosuchmodule");
}

} // namespace
