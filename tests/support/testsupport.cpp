#include "testsupport.hpp"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace zorvtest {

namespace {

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
    static int counter = 0;
    const std::string path = testHome() + "/" + name + "-" + std::to_string(++counter);
    std::filesystem::create_directories(path);
    return path;
}

std::string sharedDataDir()
{
#ifdef ZORV_SHARED_DATA_DIR
    const std::string dir = ZORV_SHARED_DATA_DIR;
    if (std::filesystem::exists(dir)) {
        return dir;
    }
#endif
    return {};
}

} // namespace zorvtest
