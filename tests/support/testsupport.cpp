/*
 * Gives the tests a throwaway home folder, sample paths and ways to run Python scripts. The first
 * call of testHome makes the folder and points the environment at it, so it has to come before
 * code that reads HOME or the XDG variables. Later folders are made below it through makeTempDir.
 * The script runners pass data through files and a shell command, then read the result file back.
 */
#include "testsupport.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zorvtest {

namespace {

// Owns the folder for the whole process: QTemporaryDir deletes it when this static is destroyed at
// exit.
std::unique_ptr<QTemporaryDir> &homeDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

} // namespace

const std::string &testHome()
{
    static const std::string path = [] {
        homeDir() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zorvtest-XXXXXX"));
        const std::string home = homeDir()->path().toStdString();
        std::filesystem::create_directories(home + "/.config");
        std::filesystem::create_directories(home + "/runtime");
        // Owner-only access (0700), which Qt and others expect of XDG_RUNTIME_DIR.
        std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
        return home;
    }();
    return path;
}

std::string makeTempDir(const std::string &name)
{
    // Shared by all names, so a repeated name still gets a new folder: "odbc" twice gives odbc-1,
    // then odbc-2.
    static int counter = 0;
    const std::string path = testHome() + "/" + name + "-" + std::to_string(++counter);
    std::filesystem::create_directories(path);
    return path;
}

QCoreApplication &coreApplication(const char *name)
{
    // QCoreApplication keeps references to argc and argv, so these are statics made before it and
    // therefore destroyed after it.
    static std::string program = name;
    static int argc = 1;
    static char *argv[] = {program.data(), nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

std::string privateOdbcRegistry(const std::string &driverLibrary)
{
    const std::string dir = makeTempDir("odbc");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // folder is returned.
    std::ofstream(dir + "/odbcinst.ini") << "[FreeTDS]\nDriver=" << driverLibrary << "\n";
    return dir;
}

void backwardsOnThreads(std::size_t count, const std::function<void(std::size_t)> &body)
{
    std::atomic<std::size_t> left{count};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // With count 3 the threads draw 3, 2, 1 and run bodies 2, 1, 0. The next draw gets 0
            // and wraps the counter to the largest size_t; the test against count stops the
            // threads that draw after that.
            for (std::size_t i; (i = left.fetch_sub(1)) > 0 && i <= count;) {
                body(i - 1);
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
}

int scaledWait(int milliseconds)
{
    return milliseconds * ZORV_TEST_TIME_SCALE;
}

std::string sampleDataDir()
{
    return ZORV_SAMPLE_DATA_DIR;
}

std::string samplePath(const std::string &relative)
{
    const std::string path = sampleDataDir() + "/" + relative;
    if (!std::filesystem::exists(path)) {
        throw std::runtime_error("missing sample file " + path);
    }
    return path;
}

const std::string &python()
{
    static const std::string path = ZORV_PYTHON;
    return path;
}

CheckerRun runPythonChecker(const std::string &script, const std::string &inputFile)
{
    const std::string outputFile = inputFile + ".out";
    const std::string command = python() + " " + script + " " + inputFile + " > " + outputFile;
    CheckerRun run;
    // The raw result of std::system: 0 is success, but on Linux a script that exits with 1 gives
    // 256.
    run.status = std::system(command.c_str());
    std::ifstream report(outputFile);
    std::ostringstream text;
    text << report.rdbuf();
    run.output = text.str();
    return run;
}

ReferenceRun runPythonReference(const std::string &script, const std::string &name,
                                const std::vector<std::string> &requests)
{
    const std::string dir = makeTempDir(name);
    const std::string in = dir + "/requests.txt";
    const std::string out = dir + "/answers.txt";
    {
        // The inner block closes the file, and so flushes the requests, before the script starts.
        std::ofstream file(in);
        for (const std::string &r : requests) {
            file << r << "\n";
        }
    }
    ReferenceRun run;
    run.command = python() + " " + script + " " + in + " " + out;
    run.status = std::system(run.command.c_str());
    std::ifstream file(out);
    for (std::string line; std::getline(file, line);) {
        run.answers.push_back(line);
    }
    return run;
}

std::string pythonModulesMissing(std::initializer_list<const char *> modules)
{
    if (python().empty() || !std::filesystem::exists(python())) {
        return "no Python interpreter for the outside references (configure found '" + python() + "')";
    }
    // One import check per module and process; the answer does not change during a run.
    static std::mutex mutex;
    // Failed imports are remembered as well, so a module named again costs no second interpreter
    // start. The lock is held during the check, which makes other callers wait for its answer.
    static std::map<std::string, bool> importable;
    const std::lock_guard lock(mutex);
    std::string missing;
    for (const char *module : modules) {
        auto it = importable.find(module);
        if (it == importable.end()) {
            const std::string command = python() + " -c 'import " + module + "' >/dev/null 2>&1";
            it = importable.emplace(module, std::system(command.c_str()) == 0).first;
        }
        if (!it->second) {
            // Keeps the order asked for: "sys", "a", "b" with only sys present gives "a, b".
            missing += (missing.empty() ? "" : ", ") + std::string(module);
        }
    }
    if (missing.empty()) {
        return {};
    }
    return python() + " cannot import " + missing;
}

bool underCi()
{
    const char *value = std::getenv("CI");
    return value != nullptr && std::string(value) == "true";
}

} // namespace zorvtest
