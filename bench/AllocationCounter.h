#pragma once
// Counts the program's heap allocations: a benchmark linking
// AllocationCounter.cpp replaces the C allocator's entry points (malloc,
// calloc, realloc and the aligned ones) and the global operator new/delete
// pair, so every allocation is counted once, whoever makes it: containers,
// std::function, the engine, and the libraries that call malloc or calloc
// themselves (Bullet's broadphase, Detour).

/// Allocations made so far in this process (malloc, calloc, realloc,
/// aligned_alloc, posix_memalign, memalign, valloc and operator new).
long long AllocationCount();
