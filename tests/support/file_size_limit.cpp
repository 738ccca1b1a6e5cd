// The test process's file-size limit, set and restored.
#include "file_size_limit.h"

#include <csignal>

// Only the soft limit is lowered, so release can raise it again; SIGXFSZ is ignored first because
// its default action would end the process at the first oversized write.
zlFileSizeLimit::zlFileSizeLimit(rlim_t bytes)
{
    if (getrlimit(RLIMIT_FSIZE, &m_before) != 0)
        return;
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_before;
    limit.rlim_cur = bytes;
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!m_active)
        std::signal(SIGXFSZ, m_handler);
}

void zlFileSizeLimit::release()
{
    if (!m_active)
        return;
    setrlimit(RLIMIT_FSIZE, &m_before);
    std::signal(SIGXFSZ, m_handler);
    m_active = false;
}
