// Scope guard for the OpenMP thread count of the numerical kernels.
#pragma once

// Sets the thread count for the lifetime of the guard and restores the count that was in
// force before on every exit. A count below 1 leaves the count unchanged.
class zlThreadCountScope
{
  public:
    explicit zlThreadCountScope(int threads);
    ~zlThreadCountScope();
    zlThreadCountScope(const zlThreadCountScope&) = delete;
    zlThreadCountScope& operator=(const zlThreadCountScope&) = delete;

  private:
    int m_previous;
};

// Number of processors the OpenMP runtime sees.
int zlProcessorCount();

// The thread count a run starts with: the first number of OMP_NUM_THREADS (the OpenMP
// convention, "8" or "8,2") when it is set and at least 1, capped at 32; else 1.
int zlInitialThreadCount();
// The same from a given value of the variable (null when it is not set).
int zlThreadCountFromSetting(const char* value);
