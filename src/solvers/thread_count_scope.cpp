// Scope guard for the OpenMP thread count.
#include "thread_count_scope.h"

#include <omp.h>

#include <algorithm>
#include <cstdlib>

zlThreadCountScope::zlThreadCountScope(int threads) : m_previous(omp_get_max_threads())
{
    if (threads >= 1)
        omp_set_num_threads(threads);
}

zlThreadCountScope::~zlThreadCountScope()
{
    omp_set_num_threads(m_previous);
}

int zlProcessorCount()
{
    return omp_get_num_procs();
}

int zlThreadCountFromSetting(const char* value)
{
    if (!value)
        return 1;
    while (*value == ' ' || *value == '\t')
        ++value;
    long count = 0;
    const char* p = value;
    for (; *p >= '0' && *p <= '9'; ++p)
        count = std::min(count * 10 + (*p - '0'), 1000L);
    while (*p == ' ' || *p == '\t')
        ++p;
    // Digits, then the end or the next level of a nested list.
    if (p == value || (*p != '\0' && *p != ',') || count < 1)
        return 1;
    return count > 32 ? 32 : static_cast<int>(count);
}

int zlInitialThreadCount()
{
    return zlThreadCountFromSetting(std::getenv("OMP_NUM_THREADS"));
}
