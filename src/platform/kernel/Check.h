#pragma once
// An always-on check for programmer errors (a state our own code cannot reach unless it is wrong):
// prints where and what, then aborts. Not for bad input, which is a failure value.

#include <cstdio>
#include <cstdlib>

#define ORVO_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
