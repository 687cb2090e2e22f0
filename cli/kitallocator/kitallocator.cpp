// Chooses the memory manager of the geometry kit (Open CASCADE) before the kit starts.
//
// The kit reads its choice from the environment once, when its first object is made, and
// its libraries make objects while they are initialised, before main runs. This library
// needs nothing but the C library and comes after the kit among the program's libraries, so
// the dynamic loader initialises it before the kit and after the C library (which sets up
// the environment that setenv changes).
//
// The kit's own default hands every allocation to malloc, whose arenas the pool's threads
// share (the program keeps them few to hold memory down): a translation or a load then
// waits on the arenas' locks while other threads finish their solids. TBB's scalable
// allocator keeps a pool for each thread. A choice the caller made stays.
#include <cstdlib>

namespace {

[[gnu::constructor]] void chooseKitAllocator()
{
    ::setenv("MMGT_OPT", "2", 0);
}

} // namespace
