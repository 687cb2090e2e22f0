#include "lineeditor.hpp"

#include <readline/history.h>
#include <readline/readline.h>

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// The editor whose terminal read is under way; the line-editing callbacks are plain
// functions and find it here.
LineEditor *activeEditor = nullptr;
std::optional<std::string> finishedLine;
bool lineFinished = false;
std::size_t shownHintWidth = 0;

int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char code = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &code, 1);
}

std::size_t displayWidth(const std::string &text)
{
    // Code points; the topic names are plain ASCII.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Marks escape sequences of the prompt as invisible, so that the editing knows its width.
std::string promptForEditing(const std::string &prompt)
{
    std::string result;
    for (std::size_t i = 0; i < prompt.size(); ++i) {
        if (prompt[i] == '\033') {
            const std::size_t end = prompt.find('m', i);
            if (end != std::string::npos) {
                result += RL_PROMPT_START_IGNORE;
                result.append(prompt, i, end - i + 1);
                result += RL_PROMPT_END_IGNORE;
                i = end;
                continue;
            }
        }
        result += prompt[i];
    }
    return result;
}

void lineHandler(char *line)
{
    if (line != nullptr) {
        finishedLine = std::string(line);
        std::free(line);
    } else {
        finishedLine.reset();
    }
    lineFinished = true;
    // Keep the line from being drawn again with the next prompt.
    rl_callback_handler_remove();
}

// Draws the line, then the grey rest of a topic name behind the cursor.
void redisplayWithHint()
{
    rl_redisplay();
    if (activeEditor == nullptr) {
        return;
    }
    if (shownHintWidth > 0 && rl_point < rl_end) {
        // The cursor moved back into the line: wipe the hint behind the line's end.
        const std::string tail(rl_line_buffer + rl_point, static_cast<std::size_t>(rl_end - rl_point));
        std::fprintf(rl_outstream, "\0337\033[%zuC\033[K\0338", displayWidth(tail));
        shownHintWidth = 0;
    }
    if (rl_point != rl_end) {
        std::fflush(rl_outstream);
        return;
    }
    bool colored = false;
    const auto hints = activeEditor->hints(std::string(rl_line_buffer, static_cast<std::size_t>(rl_point)), colored);
    std::fputs("\033[K", rl_outstream);
    shownHintWidth = 0;
    if (hints.size() == 1 && !hints.front().empty()) {
        const std::string &hint = hints.front();
        std::fprintf(rl_outstream, "%s%s\033[0m\033[%zuD", colored ? activeEditor->hintEscape().c_str() : "",
                     hint.c_str(), displayWidth(hint));
        shownHintWidth = displayWidth(hint);
    }
    std::fflush(rl_outstream);
}

// Enter: wipe the hint before the line is accepted, so it does not stay on screen.
int acceptLine(int count, int key)
{
    if (shownHintWidth > 0) {
        std::fputs("\033[K", rl_outstream);
        shownHintWidth = 0;
    }
    return rl_newline(count, key);
}

char *completionGenerator(const char *, int state)
{
    static std::vector<std::string> matches;
    static std::size_t next = 0;
    if (state == 0) {
        matches = activeEditor != nullptr ? activeEditor->completions(std::string(rl_line_buffer, rl_point))
                                          : std::vector<std::string>{};
        next = 0;
    }
    if (next < matches.size()) {
        return ::strdup(matches[next++].c_str());
    }
    return nullptr;
}

char **attemptedCompletion(const char *text, int, int)
{
    rl_attempted_completion_over = 1; // never fall back to file names
    rl_completion_append_character = '\0';
    return rl_completion_matches(text, completionGenerator);
}

std::string hintEscapeFor(int color)
{
    if (color >= 0 && color < 8) {
        return "\033[0;22;3" + std::to_string(color) + "m";
    }
    if (color >= 8 && color < 16) {
        return "\033[0;1;3" + std::to_string(color - 8) + "m";
    }
    return {};
}

} // namespace

LineEditor::LineEditor(std::string helpCommand, std::string quitCommand, std::vector<HelpTopic> topics)
    : helpCommand(std::move(helpCommand))
    , quitCommand(std::move(quitCommand))
    , topics(std::move(topics))
    , hintColorEscape(hintEscapeFor(hintColor))
    , prompt("\n\033[1;32m>\033[0m ")
    , interactive(::isatty(STDIN_FILENO) != 0)
{
    setWordBreakCharacters(" =+-/\\*?\"'`&<>;|@{([])},");
    if (interactive) {
        rl_readline_name = "zorvcli";
        rl_catch_signals = 0;
        rl_catch_sigwinch = 0;
        rl_attempted_completion_function = attemptedCompletion;
        rl_completion_append_character = '\0';
        // A Tab that leaves several names lists them at once, not only at a further Tab.
        rl_variable_bind("show-all-if-ambiguous", "on");
        rl_redisplay_function = redisplayWithHint;
        rl_bind_key('\r', acceptLine);
        rl_bind_key('\n', acceptLine);
        if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            signalPipe[0] = signalPipe[1] = -1;
        }
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGWINCH, &action, nullptr);
    }
}

LineEditor::~LineEditor() = default;

void LineEditor::setPrompt(std::string text)
{
    prompt = std::move(text);
}

void LineEditor::setHintColor(int color)
{
    hintColor = color;
    hintColorEscape = hintEscapeFor(color);
}

void LineEditor::setWordBreakCharacters(std::string characters)
{
    wordBreakCharacters = std::move(characters);
    editorBreakCharacters = wordBreakCharacters;
    if (!editorBreakCharacters.empty() && editorBreakCharacters.back() == ',') {
        editorBreakCharacters.pop_back();
    }
    if (interactive) {
        rl_completer_word_break_characters = editorBreakCharacters.data();
    }
}

void LineEditor::setMinimumWordLength(int length)
{
    minimumWordLength = length;
}

void LineEditor::setMaxHistorySize(int size)
{
    maxHistorySize = size > 0 ? static_cast<std::size_t>(size) : 0;
    if (history.size() > maxHistorySize) {
        history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(maxHistorySize));
    }
    if (interactive) {
        stifle_history(static_cast<int>(maxHistorySize));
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
    if (interactive) {
        add_history(line.c_str());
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
    for (;;) {
        std::optional<std::string> line;
        if (interactive) {
            line = readTerminalLine();
        } else {
            std::string text;
            if (std::getline(std::cin, text)) {
                line = std::move(text);
            }
        }
        if (!line || isCommand(*line, quitCommand)) {
            return std::nullopt;
        }
        if (const auto reply = helpReply(*line)) {
            std::cout << *reply << std::flush;
            continue;
        }
        return line;
    }
}

std::optional<std::string> LineEditor::readTerminalLine()
{
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previous);

    activeEditor = this;
    lineFinished = false;
    finishedLine.reset();
    shownHintWidth = 0;
    const std::string editingPrompt = promptForEditing(prompt);
    rl_callback_handler_install(editingPrompt.c_str(), lineHandler);
    while (!lineFinished) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(STDIN_FILENO, &readable);
        int highest = STDIN_FILENO;
        if (signalPipe[0] >= 0) {
            FD_SET(signalPipe[0], &readable);
            highest = std::max(highest, signalPipe[0]);
        }
        if (::select(highest + 1, &readable, nullptr, nullptr, nullptr) < 0) {
            if (errno == EINTR) {
                continue;
            }
            lineHandler(nullptr);
            break;
        }
        if (signalPipe[0] >= 0 && FD_ISSET(signalPipe[0], &readable)) {
            char code = 0;
            while (::read(signalPipe[0], &code, 1) == 1) {
                if (code == SIGWINCH) {
                    rl_resize_terminal();
                } else if (code == SIGINT) {
                    // Drop the line and ask again with the same prompt.
                    std::fputs("^C\n", rl_outstream);
                    rl_replace_line("", 0);
                    rl_callback_handler_remove();
                    rl_callback_handler_install(editingPrompt.c_str(), lineHandler);
                }
            }
        }
        if (FD_ISSET(STDIN_FILENO, &readable)) {
            rl_callback_read_char();
        }
    }
    activeEditor = nullptr;
    ::sigaction(SIGINT, &previous, nullptr);
    if (!finishedLine) {
        std::fputs("\n", rl_outstream);
        std::fflush(rl_outstream);
    }
    return finishedLine;
}

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
} // namespace

bool LineEditor::isCommand(const std::string &line, const std::string &command) const
{
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, command.size(), command) != 0) {
        return false;
    }
    return std::all_of(line.begin() + static_cast<std::ptrdiff_t>(start + command.size()), line.end(), isBlank);
}

std::optional<std::string> LineEditor::helpReply(const std::string &line) const
{
    std::size_t pos = 0;
    while (pos < line.size() && isBlank(line[pos])) {
        ++pos;
    }
    if (pos == line.size() || line.compare(pos, helpCommand.size(), helpCommand) != 0) {
        return std::nullopt;
    }
    pos += helpCommand.size();
    while (pos < line.size() && isBlank(line[pos])) {
        ++pos;
    }
    if (pos == line.size()) {
        return helpOverview();
    }
    const std::string topic = line.substr(pos);
    for (const auto &candidate : topics) {
        const std::string name = candidate.name.substr(0, candidate.name.find_first_of(wordBreakCharacters));
        if (name == topic) {
            return "\n" + candidate.name + "\n\n" + candidate.description + "\n" + candidate.text;
        }
    }
    return "Unknown command `" + topic + "`.\n\n" + helpOverview();
}

std::string LineEditor::helpOverview() const
{
    std::size_t longest = 0;
    for (const auto &topic : topics) {
        if (topic.listed) {
            longest = std::max(longest, displayWidth(topic.name));
        }
    }
    const std::size_t column = longest + 4;
    std::string text;
    for (const auto &topic : topics) {
        if (!topic.listed) {
            continue;
        }
        text += "  " + topic.name;
        text.append(column - displayWidth(topic.name), ' ');
        text += topic.description + "\n";
    }
    text += "Type `" + helpCommand + " <topic>` to get more detailed help on topic.\n";
    text += "Type `" + quitCommand + "`, `zorv.quit()` or Ctrl-D on an empty line to leave.\n";
    return text;
}

std::string LineEditor::currentWord(const std::string &context) const
{
    const std::size_t lastBreak = context.find_last_of(wordBreakCharacters);
    return lastBreak == std::string::npos ? context : context.substr(lastBreak + 1);
}

std::vector<std::string> LineEditor::candidates(const std::string &word) const
{
    std::vector<std::string> names;
    if (static_cast<int>(word.size()) < minimumWordLength) {
        return names;
    }
    for (const auto &topic : topics) {
        if (topic.name.compare(0, word.size(), word) == 0) {
            names.push_back(topic.name);
        }
    }
    return names;
}

std::vector<std::string> LineEditor::completions(const std::string &context) const
{
    const std::string word = currentWord(context);
    const std::string stops = wordBreakCharacters + ".";
    std::vector<std::string> steps;
    for (const auto &name : candidates(word)) {
        std::string step = name.substr(0, name.find_first_of(stops, word.size()));
        if (std::find(steps.begin(), steps.end(), step) == steps.end()) {
            steps.push_back(std::move(step));
        }
    }
    return steps;
}

std::vector<std::string> LineEditor::hints(const std::string &context, bool &colored) const
{
    const std::string word = currentWord(context);
    std::vector<std::string> rests;
    for (const auto &name : candidates(word)) {
        rests.push_back(name.substr(word.size()));
    }
    colored = false;
    if (rests.size() == 1) {
        colored = true;
        return rests;
    }
    if (rests.size() > 1) {
        std::size_t common = rests.front().size();
        for (const auto &rest : rests) {
            common = std::min(common, static_cast<std::size_t>(
                                          std::mismatch(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(
                                                                                         std::min(rest.size(), common)),
                                                        rests.front().begin())
                                              .first
                                          - rest.begin()));
        }
        if (common > 0) {
            colored = true;
            return {rests.front().substr(0, common)};
        }
    }
    return rests;
}
