#pragma once

// The run of a shapely reference script, shared by the geometry tests of the libraries
// whose references are shapely scripts beside their tests.

#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vngeotest {

// Runs the script as `script REQUESTS ANSWERS` over the request lines (the request file in
// a folder named after `name`) and returns its answer lines, the empty ones left out (a
// script that answers nothing writes a single line feed). A failure of the script fails
// the test and gives no answers.
inline std::vector<std::string> askShapely(const std::string &script, const std::string &name,
                                           const std::vector<std::string> &requests)
{
    zorvtest::ReferenceRun run = zorvtest::runPythonReference(script, name, requests);
    if (run.status != 0) {
        ADD_FAILURE() << "the shapely script failed: " << run.command;
        return {};
    }
    std::erase(run.answers, std::string());
    return std::move(run.answers);
}

} // namespace vngeotest
