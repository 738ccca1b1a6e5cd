// The thread count a run starts with, from the OpenMP variable.
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#include <omp.h>

TEST(ThreadCount, FromTheOpenMpVariable)
{
    struct Case {
        const char* value;
        int expected;
    };
    // Only the first entry of a comma list counts, so "8,2" gives 8. Unset, empty, malformed, zero
    // and negative values give 1, and larger counts are capped at 32.
    const Case cases[] = {
        {nullptr, 1}, {"", 1},    {"8", 8},  {" 4 ", 4}, {"8,2", 8}, {"3,1,1", 3},          {"0", 1},
        {"-2", 1},    {"abc", 1}, {"4x", 1}, {"32", 32}, {"33", 32}, {"1000000000000", 32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zlThreadCountFromSetting(c.value), c.expected) << (c.value ? c.value : "(unset)");
}

TEST(ThreadCount, ScopeRestoresTheCount)
{
    // One more than the current count is sure to differ from it, so a scope that changed nothing
    // would fail the first check.
    const int before = omp_get_max_threads();
    {
        zlThreadCountScope scope(before + 1);
        EXPECT_EQ(omp_get_max_threads(), before + 1);
    }
    EXPECT_EQ(omp_get_max_threads(), before);
}
