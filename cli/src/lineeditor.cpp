#include "lineeditor.hpp"

#include <unistd.h>

#include <iostream>

LineEditor::LineEditor()
    : interactive(::isatty(STDIN_FILENO) != 0)
{
}

LineEditor::~LineEditor() = default;

void LineEditor::setPrompt(std::string text)
{
    prompt = std::move(text);
}

void LineEditor::setMaxHistorySize(int size)
{
    maxHistorySize = size > 0 ? static_cast<std::size_t>(size) : 0;
    if (history.size() > maxHistorySize) {
        history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(maxHistorySize));
    }
}

void LineEditor::addHistory(const std::string &line)
{
    if (maxHistorySize == 0 || (!history.empty() && history.back() == line)) {
        return;
    }
    history.push_back(line);
    if (history.size() > maxHistorySize) {
        history.erase(history.begin());
    }
}

int LineEditor::historySize() const
{
    return static_cast<int>(history.size());
}

std::string LineEditor::historyLine(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= history.size()) {
        return {};
    }
    return history[static_cast<std::size_t>(index)];
}

std::optional<std::string> LineEditor::readLine()
{
    if (interactive) {
        std::cout << prompt << std::flush;
    }
    std::string line;
    if (!std::getline(std::cin, line)) {
        return std::nullopt;
    }
    return line;
}
