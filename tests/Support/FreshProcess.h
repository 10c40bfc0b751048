#pragma once
// Checks of what a process looks like before anything has run (the first
// instance IDs, message numbering, the console before the settings exist)
// run in a fresh copy of the test program: GoogleTest starts it again for
// this one test, so the order and repetition of the other tests do not
// matter. The statement's failures are reported by the copy.
#include <gtest/gtest.h>
#include <cstdlib>

#define EXPECT_IN_FRESH_PROCESS(statement)                                                       \
    do                                                                                           \
    {                                                                                            \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                          \
        EXPECT_EXIT(                                                                             \
            {                                                                                    \
                statement;                                                                       \
                std::exit(::testing::Test::HasFailure() ? 1 : 0);                                \
            },                                                                                   \
            ::testing::ExitedWithCode(0), "");                                                   \
    } while (0)
