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
