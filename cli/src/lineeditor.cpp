#include "lineeditor.hpp"

#include <readline/history.h>
#include <readline/readline.h>

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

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
    for (const auto &topic : this->topics) {
        topicKeys.insert(topic.name.substr(0, topic.name.find_first_of(wordBreakCharacters)));
    }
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

void LineEditor::setNameSource(std::function<std::vector<std::string>()> source)
{
    nameSource = std::move(source);
    namesCurrent = false;
}

void LineEditor::setContinuing(bool next)
{
    continuing = next;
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
        // What scripts see may have changed with the line before.
        namesCurrent = false;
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
        auto reply = helpReply(*line);
        if (!reply && !continuing) {
            reply = unknownCommandReply(*line);
        }
        if (reply) {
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

namespace {

// The edits (insertions, deletions, changes and swaps of two neighbours) that turn one text
// into the other.
std::size_t editDistance(const std::string &a, const std::string &b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A typed command this close to a command (letters' case aside) is taken for a slip of it.
constexpr std::size_t nearCommandDistance = 2;

} // namespace

std::optional<std::string> LineEditor::unknownCommandReply(const std::string &line) const
{
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] != ':') {
        return std::nullopt;
    }
    const std::size_t end = line.find_first_of(" \t", start);
    const std::string typed = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string *nearest = nullptr;
    std::size_t nearestDistance = nearCommandDistance + 1;
    for (const std::string *command : {&helpCommand, &quitCommand}) {
        const std::size_t distance = editDistance(lowerCase(typed), lowerCase(*command));
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = command;
        }
    }
    std::string reply = "Unknown shell command `" + typed + "`.";
    if (nearest != nullptr) {
        reply += " Did you mean `" + *nearest + "`?";
    }
    const std::pair<std::string, std::string> commands[] = {
        {helpCommand, "the modules of the script API"},
        {helpCommand + " <topic>", "the reference of a module or a function, as " + helpCommand + " zorv.io.fs"},
        {quitCommand, "leave the shell (as zorv.quit() and Ctrl-D on an empty line do)"},
    };
    std::size_t column = 0;
    for (const auto &[usage, text] : commands) {
        column = std::max(column, usage.size() + 3);
    }
    reply += "\n\nShell commands:\n";
    for (const auto &[usage, text] : commands) {
        reply += "  " + usage + std::string(column - usage.size(), ' ') + text + "\n";
    }
    return reply;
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
    for (const auto &name : completionNames()) {
        if (name.compare(0, word.size(), word) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

const std::vector<std::string> &LineEditor::completionNames() const
{
    if (!namesCurrent) {
        nameCache.clear();
        for (const auto &topic : topics) {
            nameCache.push_back(topic.name);
        }
        if (nameSource) {
            for (auto &name : nameSource()) {
                // A function with a topic keeps the topic's name, which shows its signature.
                if (topicKeys.count(name) == 0) {
                    nameCache.push_back(std::move(name));
                }
            }
        }
        namesCurrent = true;
    }
    return nameCache;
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
