// One offscreen QApplication for every test of the library: fonts, painting, PDF writing
// and graphics items need it. Registered before main runs, set up when the tests start.

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtApplication : public testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 3;
        static char name[] = "vncommonqt_tests";
        static char option[] = "-platform";
        static char platform[] = "offscreen";
        static char *argv[] = {name, option, platform, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
    }
    // Ended while the rest of Qt is still there, not among the static destructors.
    void TearDown() override { application.reset(); }

private:
    std::unique_ptr<QApplication> application;
};

[[maybe_unused]] testing::Environment *const environment = testing::AddGlobalTestEnvironment(new QtApplication);

} // namespace
