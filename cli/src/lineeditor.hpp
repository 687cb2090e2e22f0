#pragma once

#include <optional>
#include <string>
#include <vector>

// Reads lines from standard input, with a prompt and a bounded history.
class LineEditor
{
public:
    LineEditor();
    ~LineEditor();

    void setPrompt(std::string prompt);
    void setMaxHistorySize(int size);
    void addHistory(const std::string &line);
    [[nodiscard]] int historySize() const;
    // The line at the index, oldest first; empty for an index out of range.
    [[nodiscard]] std::string historyLine(int index) const;
    // The next line, or nothing at the end of the input.
    [[nodiscard]] std::optional<std::string> readLine();

private:
    std::string prompt;
    std::vector<std::string> history;
    std::size_t maxHistorySize = 1024;
    bool interactive = false;
};
