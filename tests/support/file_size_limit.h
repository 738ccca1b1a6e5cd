// A file-size limit for the test process, to make writes fail part-way as on a full disk: past
// the limit a write fails (EFBIG) instead of stopping the process.
#pragma once

#include <sys/resource.h>

class zlFileSizeLimit
{
  public:
    explicit zlFileSizeLimit(rlim_t bytes);
    ~zlFileSizeLimit() { release(); }
    zlFileSizeLimit(const zlFileSizeLimit&) = delete;
    zlFileSizeLimit& operator=(const zlFileSizeLimit&) = delete;

    // Restores the limit and the signal disposition from before.
    void release();

  private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
    bool m_active = false;
};
