#pragma once

// The largest single allocation made while a piece of code runs: shows whether a count read
// from stored data reached an allocation before it was checked against the data, also when
// that allocation would have succeeded. A test executable that uses it gets the replacement
// of the global operator new that does the counting.

#include <cstddef>
#include <functional>

namespace zorvtest {

// The largest request to operator new on this thread while `body` runs.
[[nodiscard]] std::size_t largestAllocationDuring(const std::function<void()> &body);
// The bytes requested from operator new on this thread while `body` runs, freed or not:
// shows whether work was done (and memory taken) before an input was refused.
[[nodiscard]] std::size_t bytesAllocatedDuring(const std::function<void()> &body);

} // namespace zorvtest
