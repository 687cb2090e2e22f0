#include "testsupport.hpp"

#include <gtest/gtest.h>

#ifdef ZORV_SANITIZER_DEFAULTS
// Open CASCADE and FreeImage, built without the sanitizers, give back with free() what
// inlined code of the C++ library took with new in them: a mismatch that is not this
// program's and ends every test that touches them. The check cannot be kept for the rest
// of the program alone, so it is off; reads and writes out of bounds are still caught.
// An allocation too large to be made returns null, as the system allocator's does: Qt
// asks for SIZE_MAX bytes when a text outgrows its strings and reports the failure.
extern "C" const char *__asan_default_options()
{
    return "alloc_dealloc_mismatch=0:allocator_may_return_null=1";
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
    return RUN_ALL_TESTS();
}
