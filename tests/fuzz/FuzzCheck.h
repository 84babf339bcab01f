#pragma once
#include <cstdio>
#include <cstdlib>

// Aborts on a broken invariant and names its line, so a crash file says which one it broke.
inline void FuzzCheck(bool condition, unsigned line = __builtin_LINE())
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken at line %u\n", line);
        std::abort();
    }
}
