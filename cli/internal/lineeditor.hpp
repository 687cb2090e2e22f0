#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

// One help topic of the shell, taken from one entry (a module or one of its functions) of
// the script API reference.
struct HelpTopic
{
    std::string name; // a function's name carries its signature: "zorv.geo.brep.area(Brep brep)"
    std::string description;
    std::string text;
    bool listed = true; // shown in the overview
};

// Reads lines for the interactive shell. At a terminal it edits the line (history,
// completion of help topics and of the script's names, a grey hint of the rest of a name,
// Ctrl-C drops the line, Ctrl-D on an empty line ends the input); otherwise it reads plain
// lines. It also answers the help command itself, takes the quit command for the end of
// the input, and answers a line that begins with ':' but is no command with the list of
// the commands (no script begins with ':').
class LineEditor
{
public:
    LineEditor(std::string helpCommand, std::string quitCommand, std::vector<HelpTopic> topics);
    ~LineEditor();
    LineEditor(const LineEditor &) = delete;
    LineEditor &operator=(const LineEditor &) = delete;

    void setPrompt(std::string prompt);
    void setHintColor(int color);
    void setWordBreakCharacters(std::string characters);
    void setMinimumWordLength(int length);
    void setMaxHistorySize(int size);
    // Where completion and hints find the names that scripts see, beside the help topics
    // (zorv.version, names that a script added). Asked once a line, when first needed.
    void setNameSource(std::function<std::vector<std::string>()> source);
    // Whether the next line continues a script begun above: it is then script text also
    // when it begins with ':' (the rest of a conditional expression, say).
    void setContinuing(bool continuing);
    void addHistory(const std::string &line);
    [[nodiscard]] int historySize() const;
    // The line at the index, oldest first; empty for an index out of range.
    [[nodiscard]] std::string historyLine(int index) const;

    // The next line that is not a help command (help commands are answered on standard
    // output), or nothing at the end of the input or at the quit command.
    [[nodiscard]] std::optional<std::string> readLine();

    // The answer to a help command, or nothing when the line is none.
    [[nodiscard]] std::optional<std::string> helpReply(const std::string &line) const;
    [[nodiscard]] std::string helpOverview() const;
    // The answer to a line that begins with ':' (after blanks) but is no command: the
    // commands, with the one nearest to what was typed; nothing for any other line.
    [[nodiscard]] std::optional<std::string> unknownCommandReply(const std::string &line) const;

    // Completions and hints for the text before the cursor. A completion goes one step of a
    // name at a time: every topic name with the word as its beginning, cut at the next point
    // or word break after the word, each once ("zorv.gr" gives "zorv.graph" and
    // "zorv.graphManipulator").
    [[nodiscard]] std::vector<std::string> completions(const std::string &context) const;
    // The hints and whether they are shown in the hint colour.
    [[nodiscard]] std::vector<std::string> hints(const std::string &context, bool &colored) const;

    [[nodiscard]] const std::string &hintEscape() const { return hintColorEscape; }

private:
    [[nodiscard]] std::optional<std::string> readTerminalLine();
    [[nodiscard]] std::string currentWord(const std::string &context) const;
    [[nodiscard]] std::vector<std::string> candidates(const std::string &word) const;
    // The topic names, then every name of the name source that is no topic's.
    [[nodiscard]] const std::vector<std::string> &completionNames() const;
    // The command itself when the line is it, with blanks and tabs around it.
    [[nodiscard]] bool isCommand(const std::string &line, const std::string &command) const;

    std::string helpCommand;
    std::string quitCommand;
    std::vector<HelpTopic> topics;
    std::unordered_set<std::string> topicKeys; // the topic names cut before their first word break
    std::function<std::vector<std::string>()> nameSource;
    // Filled from the topics and the name source at the first completion of a line.
    mutable std::vector<std::string> nameCache;
    mutable bool namesCurrent = false;
    bool continuing = false;
    int hintColor = 7;
    std::string hintColorEscape;
    std::string prompt;
    std::string wordBreakCharacters;
    std::string editorBreakCharacters; // the set the line editing uses: without the comma
    int minimumWordLength = 2;
    std::vector<std::string> history;
    std::size_t maxHistorySize = 1024;
    bool interactive = false;
};
