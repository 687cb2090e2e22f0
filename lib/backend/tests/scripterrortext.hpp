#pragma once

// Script errors as the tests of the fixed texts compare them.

#include <regex>
#include <string>

namespace scripttest {

// A script error as far as it is the fixed text that callers match: what the error goes
// on with to show the script's author the way out is left off (the function as the script
// called it with what it got, the graph of a stale vertex, the processes that a node
// allows, the function that got too few arguments).
inline std::string withoutAdvice(const std::string &error)
{
    static const std::regex advice(R"re((: zorv\.[\w.]+(\(| got | takes )| zorv\.[\w.]+ got vertex )re"
                                   R"re(| zorv\.graphManipulator\.\w+: (element \d+ of vertexData: )?the process )re"
                                   R"re(|(Insufficient arguments): )[\s\S]*$)re");
    std::smatch match;
    if (!std::regex_search(error, match, advice)) {
        return error;
    }
    return error.substr(0, static_cast<std::size_t>(match.position(0))) + match[4].str();
}

} // namespace scripttest
