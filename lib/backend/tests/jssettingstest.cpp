// zorv.io.settings in the test's private settings store.

#include "scriptenvharness.hpp"

#include "scripting/jssettings.hpp"

#include "testsupport.hpp"

#include <QFile>
#include <QSettings>

namespace {

using scriptenvtest::conversionError;

class Settings : public scriptenvtest::ScriptEnvTest
{
};

TEST_F(Settings, KeysAreCaseFoldedAndValuesAreTexts)
{
    // Written and read with different casing, so both calls have to fold the key.
    EXPECT_EQ(run(R"(zorv.io.settings.write("Export_Path", "/tmp/a b"); zorv.io.settings.read("export_PATH"))"),
              R"("/tmp/a b")");
    // Read past the script interface: the entry lies in the group "scriptenv" under the key in
    // lower case.
    EXPECT_EQ(QSettings().value("scriptenv/export_path").toString(), "/tmp/a b");
    // A "/" in the key opens a group.
    EXPECT_EQ(run(R"(zorv.io.settings.write("Dialog/Last", 5); zorv.io.settings.read("dialog/last"))"), R"("5")");
    // The number 5 is stored as the text "5", and true below also comes back as a string, so a
    // script has to convert such values itself.
    EXPECT_EQ(QSettings().value("scriptenv/dialog/last").toString(), "5");
    EXPECT_EQ(run(R"(zorv.io.settings.write("flag", true); typeof zorv.io.settings.read("FLAG"))"), R"("string")");
    // A missing key gives undefined, not an empty text, and is not logged.
    EXPECT_EQ(run(R"(zorv.io.settings.read("never written") === undefined)"), "true");
    EXPECT_FALSE(logged("io.settings")) << allLog();
}

TEST_F(Settings, ArgumentsWithoutTextAreScriptErrorsAndChangeNothing)
{
    (void)run(R"(zorv.io.settings.write("kept", "before"))");
    struct Case
    {
        const char *call;
        const char *function;
    };
    for (const Case &c : {Case{R"(zorv.io.settings.write("kept", {a: 1}))", "write"},
                          Case{R"(zorv.io.settings.write("kept", [1]))", "write"},
                          Case{R"(zorv.io.settings.write("kept", undefined))", "write"},
                          Case{R"(zorv.io.settings.write(["kept"], "x"))", "write"},
                          Case{R"(zorv.io.settings.read({}))", "read"}}) {
        // The conversion fails before the store is touched, so neither a bad value nor a bad key
        // can replace the entry written above.
        EXPECT_EQ(thrown(c.call), conversionError("QString", c.function)) << c.call;
    }
    EXPECT_EQ(run(R"(zorv.io.settings.read("kept"))"), R"("before")");
}

TEST_F(Settings, AStoreThatCannotBeWrittenIsLogged)
{
    // The store's folder would have to be below a plain file: it cannot be created.
    const std::string dir = zorvtest::makeTempDir("settingsblocked");
    QFile blocker(QString::fromStdString(dir + "/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path is global to the process and applies to settings objects created after this line.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker.fileName() + "/config");
    // The script sees no exception and gets undefined as usual; the log is the only sign of the
    // loss.
    EXPECT_EQ(run(R"(zorv.io.settings.write("lost", "value") === undefined)"), "true");
    // Sets the path back before the checks, so that later tests use the private store again.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(zorvtest::testHome() + "/.config"));
    EXPECT_TRUE(logged("io.settings.write(): Cannot store \"lost\"")) << allLog();
    EXPECT_TRUE(logged("access error")) << allLog();
}

} // namespace
