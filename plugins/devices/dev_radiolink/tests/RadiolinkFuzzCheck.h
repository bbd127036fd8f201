// The hub fuzz targets' check: a failed condition ends the run with its
// text, so that the fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

#define YBS_FUZZ_CHECK(condition)                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            std::fprintf(stderr, "%s: check failed: %s\n", __FILE__, #condition);                 \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
