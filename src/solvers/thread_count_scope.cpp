// Scope guard for the OpenMP thread count.
#include "thread_count_scope.h"

#include <omp.h>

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
