#pragma once
// Counts the program's heap allocations: a benchmark linking
// AllocationCounter.cpp replaces the global operator new/delete pair, so
// every `new` (containers, std::function, the engine) is counted.

/// Allocations made so far by operator new in this process.
long long AllocationCount();
