// Counts what goes through operator new and delete in this test binary
// (CountingNew.cpp replaces them), so a test can see allocations pile up
// without timing anything.
#pragma once

#include <cstdint>

namespace testmemory {

// Calls of any operator new so far.
uint64_t allocationCount();
// Bytes handed out by operator new and not yet given back.
int64_t liveBytes();

}  // namespace testmemory
