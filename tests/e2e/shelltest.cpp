// The interactive shell at a terminal and its help command.

#include "processrunner.hpp"
#include "ptysession.hpp"

#include "testsupport.hpp"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using zorvtest::PtySession;

// Matched byte for byte against the terminal output, so the colour codes belong to it: ESC[92m
// turns the `r` bright green and ESC[0m resets it. On screen it reads `Zorv > `.
const std::string prompt = "Zo\033[92mr\033[0mv > ";

// The steps build on one another: the lines entered in the first session are the history that the
// settings file and the second session are checked against. A line added or removed here changes
// the expected list and the number of Up keys below.
TEST(ShellAtTerminal, EditsRunsCompletesHintsAndEnds)
{
    {
        PtySession shell({});
        // ASSERT leaves the test at once where EXPECT would go on; the steps after a prompt make
        // sense only if the shell is there to take them.
        ASSERT_TRUE(shell.expect(prompt)) << shell.output();
        // A terminal's Enter key sends a carriage return, not a newline.
        shell.send("1+2\r");
        EXPECT_TRUE(shell.expect("\"runId\": \"1\"")) << shell.output();
        ASSERT_TRUE(shell.expect(prompt));

        shell.send("zorv.io.f\t\r"); // completed, then run (and kept in the history)
        EXPECT_TRUE(shell.expect("\"runId\": \"2\"")) << shell.output();
        ASSERT_TRUE(shell.expect(prompt));
        shell.send("zorv.ge");
        // The hint completes `zorv.ge` to `zorv.geo.` without entering it. The colour codes before
        // it tell it apart from typed text.
        EXPECT_TRUE(shell.expect("\033[0;22;37mo.")) << "light grey hint of the common rest";

        shell.send("\x03"); // Ctrl-C drops the line and asks again
        EXPECT_TRUE(shell.expect("^C"));
        EXPECT_TRUE(shell.expect(prompt));

        // Function names too: the hint shows the rest of the signature, the completion
        // stops before the parameters.
        shell.send("typeof zorv.geo.brep.fa");
        EXPECT_TRUE(shell.expect("\033[0;22;37mceArea(Brep brep, number fd)")) << shell.output();
        // Had the completion taken the parameters too, the line would not be the plain name that
        // `typeof` answers with "function".
        shell.send("\t\r");
        EXPECT_TRUE(shell.expect("\"return\": \"function\"")) << shell.output();
        ASSERT_TRUE(shell.expect(prompt));
        shell.send("\x04"); // Ctrl-D on an empty line ends the input
        EXPECT_EQ(shell.wait(), 0);
    }
    // The inner block has waited for its shell to end, so the file is read after that process is
    // gone.
    const QString settingsFile =
        QString::fromStdString(zorvtest::testHome()) + QStringLiteral("/.config/Vantrel/Zorvcli.ini");
    // Oldest first, and as completed rather than as typed: `zorv.io.f` plus Tab is kept as
    // `zorv.io.fs`. The line `zorv.ge` is missing because Ctrl-C dropped it.
    EXPECT_EQ(QSettings(settingsFile, QSettings::IniFormat)
                  .value(QStringLiteral("StringListCommandLineHistory/lines"))
                  .toStringList(),
              (QStringList{QStringLiteral("1+2"), QStringLiteral("zorv.io.fs"),
                           QStringLiteral("typeof zorv.geo.brep.faceArea")}));
    {
        // The history of the first start is there in the second.
        PtySession shell({});
        ASSERT_TRUE(shell.expect(prompt));
        // ESC[A is the Up key. Three of them go from the newest line, `typeof ...`, over
        // `zorv.io.fs` to the oldest, `1+2`.
        shell.send("\033[A\033[A\033[A");
        EXPECT_TRUE(shell.expect("1+2")) << shell.output();
        // Ctrl-U empties the recalled line first, because Ctrl-D ends the input on an empty line.
        shell.send("\x15\x04");
        EXPECT_EQ(shell.wait(), 0);
    }
}

TEST(ShellAtTerminal, ContinuesScriptsAtAPromptOfTheirOwnCompletesEveryNameAndQuits)
{
    PtySession shell({});
    ASSERT_TRUE(shell.expect(prompt)) << shell.output();
    // Two names begin with zorv.gr: Tab completes their common part and lists both.
    shell.send("zorv.gr\t");
    EXPECT_TRUE(shell.expect("zorv.graphManipulator")) << shell.output();
    // Clears the completed name, so that the next script starts on an empty line.
    shell.send("\x15");
    ASSERT_TRUE(shell.expect(prompt));

    shell.send("[1,\r");
    EXPECT_TRUE(shell.expect("[1,")) << shell.output();
    EXPECT_TRUE(shell.expect(" \033[92m...\033[0m > ")) << "a continuation prompt: " << shell.output();
    shell.send("2]\r");
    // The number is 2 although only one result is expected: the unfinished `[1,` has already used
    // up 1.
    EXPECT_TRUE(shell.expect("\"runId\": \"2\"")) << shell.output();
    ASSERT_TRUE(shell.expect(prompt));
    shell.send(":quit\r");
    EXPECT_EQ(shell.wait(), 0) << "the continued script succeeded: " << shell.output();
}

TEST(ShellAtTerminal, CompletesEveryNameBelowZorvAndAnswersMistypedCommands)
{
    PtySession shell({});
    ASSERT_TRUE(shell.expect(prompt)) << shell.output();
    // One Tab lists the names one level below zorv: the environment's own functions too,
    // none of what every native object has.
    shell.send("zorv.\t");
    // Waiting for the prompt that follows the list matters for the second loop below: a name's
    // absence proves nothing until the whole list has arrived.
    ASSERT_TRUE(shell.expect(prompt)) << "the list, then the line again: " << shell.output();
    for (const char *name : {"zorv.version", "zorv.quit", "zorv.throwError", "zorv.geo", "zorv.tables"}) {
        EXPECT_NE(shell.output().find(name), std::string::npos) << name << ": " << shell.output();
    }
    // Members that every QObject has: a slot, a property and a signal.
    for (const char *name : {"deleteLater", "objectName", "destroyed"}) {
        EXPECT_EQ(shell.output().find(name), std::string::npos) << name << ": " << shell.output();
    }
    shell.send("\x15");

    // Completion adds the name alone, so the call's parentheses are typed after the Tab.
    shell.send("zorv.vers\t()\r");
    EXPECT_TRUE(shell.expect("\"minor\": 16")) << shell.output();
    ASSERT_TRUE(shell.expect(prompt));

    // What a script puts below zorv is there at the next line, at every level.
    shell.send("zorv.io.extra = {deep: {answer: 42}}; 0\r");
    // The closing `; 0` makes 0 the script's value, in place of the object just assigned.
    EXPECT_TRUE(shell.expect("\"return\": 0")) << shell.output();
    ASSERT_TRUE(shell.expect(prompt));
    shell.send("zorv.io.extra.deep.ans\t\r");
    EXPECT_TRUE(shell.expect("\"return\": 42")) << shell.output();
    ASSERT_TRUE(shell.expect(prompt));

    shell.send(":hlep\r");
    EXPECT_TRUE(shell.expect("Unknown shell command `:hlep`. Did you mean `:help`?")) << shell.output();
    ASSERT_TRUE(shell.expect(prompt));
    shell.send("zorv.q\t()\r"); // completed to zorv.quit(), which ends the program
    EXPECT_EQ(shell.wait(), 0) << shell.output();
}

// The parameter is the program's argument list, so the same steps run with and without `--sync`.
class ShellAtTerminalInterrupt : public ::testing::TestWithParam<QStringList>
{
};

TEST_P(ShellAtTerminalInterrupt, CtrlCStopsTheRunningScriptAndTheShellGoesOn)
{
    PtySession shell(GetParam());
    ASSERT_TRUE(shell.expect(prompt)) << shell.output();
    shell.send("while (true) {}\r");
    // This may be no more than the echo of the typed line; it does not show that the loop has
    // started, hence the pause before Ctrl-C.
    ASSERT_TRUE(shell.expect("while (true) {}")) << shell.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the loop runs
    shell.send("\x03");
    // The interrupt comes back as the script's own error result, and the prompt after it shows
    // that the process survived.
    EXPECT_TRUE(shell.expect("\"type\": \"Error\"")) << shell.output();
    ASSERT_TRUE(shell.expect(prompt)) << shell.output();
    shell.send("6*7\r");
    EXPECT_TRUE(shell.expect("\"return\": 42")) << shell.output();
    ASSERT_TRUE(shell.expect(prompt));
    shell.send("\x03"); // at the prompt Ctrl-C still only drops the line
    EXPECT_TRUE(shell.expect(prompt));
    shell.send("\x04");
    // The later success of `6*7` does not reset the exit code: one failed run in the session is
    // enough for 0x04.
    EXPECT_EQ(shell.wait(), 0x04) << "the interrupted run counts as a script error";
}

INSTANTIATE_TEST_SUITE_P(Modes, ShellAtTerminalInterrupt,
                         ::testing::Values(QStringList{}, QStringList{QStringLiteral("--sync")}),
                         [](const auto &info) { return info.param.isEmpty() ? "Threads" : "SingleThread"; });

// A file that cannot be opened records a failure and yields an empty array, since EXPECT does not
// return. ASSERT could not be used in a function that returns a value.
QByteArray golden(const char *name)
{
    QFile file(QStringLiteral(ZORV_TESTDATA_DIR "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

struct HelpCase
{
    const char *name;
    QByteArray input;
    QByteArray expected;
};

class ShellHelp : public ::testing::TestWithParam<HelpCase>
{
};

TEST_P(ShellHelp, IsAnsweredByTheShellItself)
{
    const auto result = zorvtest::runZorvcli({}, GetParam().input);
    // The whole output is compared, so a prompt or a result record beside the help text would fail
    // the test.
    EXPECT_EQ(result.out.toStdString(), GetParam().expected.toStdString());
    EXPECT_EQ(result.exitCode, 0) << "help lines are no script runs";
    EXPECT_TRUE(zorvtest::logLines(result.err).filter(QStringLiteral("[js]")).isEmpty());
}

// Read during static initialisation, before any test runs, and shared by the four cases that end
// in the overview.
const QByteArray overview = golden("helpoverview.txt");

INSTANTIATE_TEST_SUITE_P(
    Commands, ShellHelp,
    ::testing::Values(HelpCase{"Overview", ":help\n", overview},
                      HelpCase{"OverviewWithBlanks", " \t:help  \n", overview},
                      HelpCase{"Topic", ":help zorv.io.fs\n", golden("helpiofs.txt")},
                      HelpCase{"TopicWithoutBlank", ":helpzorv.io.fs\n", golden("helpiofs.txt")},
                      HelpCase{"FunctionList", ":help zorv.documentCreator\n", golden("helpdocumentcreator.txt")},
                      HelpCase{"UnknownTopic", ":help nothing\n", "Unknown command `nothing`.\n\n" + overview},
                      HelpCase{"TrailingBlankIsPartOfTheTopic", ":help zorv.io.fs \n",
                               "Unknown command `zorv.io.fs `.\n\n" + overview}),
    [](const auto &info) { return info.param.name; });

TEST(ShellHelp, LookalikesAreMistypedCommandsOrScriptLines)
{
    // No script begins with ':': such a line is a mistyped command. Anything else is script text.
    const auto result = zorvtest::runZorvcli({QStringLiteral("-c")}, ":hel\n:HELP\nx :help\n\n");
    // The first two lines, `:hel` and `:HELP`; command names are case-sensitive, yet the
    // suggestion still finds the lower-case one.
    EXPECT_EQ(result.out.count("Did you mean `:help`?"), 2) << result.out.toStdString();
    // This is `x :help`, which is no valid script. With `-c` the records have no blank after the
    // colon, unlike those at the terminal.
    EXPECT_EQ(result.out.count("\"type\":\"Error\""), 1) << result.out.toStdString();
    EXPECT_EQ(result.out.count("\"type\":\"Success\""), 1) << "the empty line";
}

struct CommandCase
{
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters and digits.
    const char *name;
    QByteArray input;
    const char *reply; // its first line
};

class ShellCommands : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(ShellCommands, AMistypedOneIsAnsweredWithTheCommands)
{
    const auto result = zorvtest::runZorvcli({QStringLiteral("-c")}, GetParam().input);
    const std::string out = result.out.toStdString();
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // check. The newlines right after the reply also prove that `:run` gets no suggestion.
    EXPECT_EQ(out.rfind(GetParam().reply + std::string("\n\nShell commands:\n"), 0), 0U) << out;
    for (const char *command : {"\n  :help ", "\n  :help <topic> ", "\n  :quit "}) {
        EXPECT_NE(out.find(command), std::string::npos) << command << ": " << out;
    }
    EXPECT_EQ(out.find("\"type\""), std::string::npos) << "no script ran: " << out;
    EXPECT_EQ(result.exitCode, 0);
}

// Only the command word is quoted: the topic in `:hlep zorv.io.fs` and the blanks around `:qiut`
// are left out. `:run` and a lone colon are too far from both commands for a suggestion.
INSTANTIATE_TEST_SUITE_P(
    Lines, ShellCommands,
    ::testing::Values(CommandCase{"Swapped", ":hlep\n", "Unknown shell command `:hlep`. Did you mean `:help`?"},
                      CommandCase{"Capitals", ":HELP\n", "Unknown shell command `:HELP`. Did you mean `:help`?"},
                      CommandCase{"WithATopic", ":hlep zorv.io.fs\n", "Unknown shell command `:hlep`. Did you mean `:help`?"},
                      CommandCase{"QuitWithBlanks", "  :qiut \n", "Unknown shell command `:qiut`. Did you mean `:quit`?"},
                      CommandCase{"FarFromEveryCommand", ":run\n", "Unknown shell command `:run`."},
                      CommandCase{"ColonAlone", ":\n", "Unknown shell command `:`."}),
    [](const auto &info) { return info.param.name; });

TEST(ShellCommands, ALineThatContinuesAScriptIsScriptText)
{
    // The second line begins with a colon but completes the open `({a`, so the script is `({a:
    // 1}).a` with the value 1. As at the terminal, the unfinished first line takes number 1 and
    // the result carries 2.
    const auto result = zorvtest::runZorvcli({QStringLiteral("-c")}, "({a\n: 1}).a\n");
    EXPECT_EQ(result.out.toStdString(), R"({"error":"","return":1,"runId":"2","type":"Success"})" "\n");
    EXPECT_EQ(result.exitCode, 0);
}

} // namespace
