#include "testsupport.hpp"

#include <gtest/gtest.h>

#include <QThreadPool>

#ifdef ZORV_SANITIZER_DEFAULTS
// Open CASCADE and FreeImage, built without the sanitizers, give back with free() what
// inlined code of the C++ library took with new in them: a mismatch that is not this
// program's and ends every test that touches them. The check cannot be kept for the rest
// of the program alone, so it is off; reads and writes out of bounds are still caught.
// An allocation too large to be made returns null, as the system allocator's does: Qt
// asks for SIZE_MAX bytes when a text outgrows its strings and reports the failure.
// Every allocation is unwound in full: the leak suppressions name functions of Qt and
// Open CASCADE, which are built without frame pointers, so the fast unwinder stops at
// their first frame and the names below it would be missing.
extern "C" const char *__asan_default_options()
{
    return "alloc_dealloc_mismatch=0:allocator_may_return_null=1:fast_unwind_on_malloc=0";
}

extern "C" const char *__lsan_default_suppressions()
{
    return
#include "sanitizerleaks.inc"
        ;
}
#endif

int main(int argc, char **argv)
{
    (void)zorvtest::testHome();
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Work that a case left on the pool (the texts a part keeps for later saves, written
    // behind its import) ends before the exit handlers take down what it uses: a task still
    // writing a solid while they run ends the process on a signal after every case passed.
    // Cases that made and ended an application of their own have taken the pool with it.
    if (QThreadPool *pool = QThreadPool::globalInstance()) {
        pool->waitForDone();
    }
    // A run whose every case was skipped (an outside reference missing on a developer's
    // machine) says so by its status, so that ctest, which runs one case a process, shows
    // the case as skipped and not as passed. A run with a failure or a passing case keeps
    // the status of the cases.
    const ::testing::UnitTest &run = *::testing::UnitTest::GetInstance();
    if (status == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0) {
        return ZORV_TEST_SKIP_STATUS;
    }
    return status;
}
