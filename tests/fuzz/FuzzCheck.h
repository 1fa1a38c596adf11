#pragma once

#include <cstdio>
#include <cstdlib>

// A property a fuzz target holds the code under test to. A plain assert would vanish from a
// release build; this one aborts in every build, so libFuzzer keeps the input as a finding and
// the corpus replay fails.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);                      \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
