/*
 * Checks how a module path is resolved against the user's script folder and how a name maps to its
 * folder, comparing the returned texts exactly. The lookup tests write real files into a temporary
 * folder, then expect either the full path or an empty optional.
 */
#include "zorvbackend/scriptlocations.hpp"
#include "testsupport.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Creates the parent folders first, since std::ofstream makes none. The temporary stream closes at
// the end of its statement, so the file is complete before a lookup.
void writeFile(const std::string &path, const std::string &text)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    std::ofstream(path) << text;
}

TEST(FindScriptPath, LibraryIsTheLastCandidate)
{
    // The built-in library is not linked into this test: a module that exists nowhere
    // resolves to nothing.
    EXPECT_FALSE(zorv::findScriptPath(QStringLiteral("src/cli_configuration.js"), {}).has_value());
}

TEST(FindScriptPath, UserFolderComesFirst)
{
    const std::string dir = zorvtest::makeTempDir("scripts");
    writeFile(dir + "/src/cli_configuration.js", "export function run() {}\n");
    const zorv::ScriptLocations locations{QStringLiteral("norby"), QString::fromStdString(dir)};
    const auto path = zorv::findScriptPath(QStringLiteral("src/cli_configuration.js"), locations);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->toStdString(), dir + "/src/cli_configuration.js");
}

TEST(FindScriptPath, TrailingSlashOfTheFolderIsKept)
{
    const std::string dir = zorvtest::makeTempDir("scripts");
    writeFile(dir + "/m.js", "");
    const auto path = zorv::findScriptPath(QStringLiteral("m.js"), {QString(), QString::fromStdString(dir + "/")});
    ASSERT_TRUE(path.has_value());
    // Folder and module are joined by a slash without normalizing: "dir/" and "m.js" give
    // "dir//m.js".
    EXPECT_EQ(path->toStdString(), dir + "//m.js");
}

TEST(FindScriptPath, MissingModuleGivesNothing)
{
    const std::string dir = zorvtest::makeTempDir("scripts");
    EXPECT_FALSE(zorv::findScriptPath(QStringLiteral("nothing.js"), {QString(), QString::fromStdString(dir)}));
}

TEST(CustomerFolder, ExactCaseSensitiveMatch)
{
    EXPECT_EQ(zorv::customerFolder(QStringLiteral("norby")), QStringLiteral("norby"));
    // The result can differ from the name given, so callers can't use the name itself as the
    // folder.
    EXPECT_EQ(zorv::customerFolder(QStringLiteral("pelox_test")), QStringLiteral("pelox"));
    EXPECT_FALSE(zorv::customerFolder(QStringLiteral("Norby")));
    EXPECT_FALSE(zorv::customerFolder(QStringLiteral("norby ")));
    EXPECT_FALSE(zorv::customerFolder(QString()));
}

} // namespace
