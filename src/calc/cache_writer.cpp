// The thread that writes cache files of matrices that no longer change.
#include "calc/cache_writer.h"

#include "calc/matrix_files.h"
#include "solvers/dense_matrix.h"

// Writes each batch of cache files on one background thread, joining the previous batch before the
// next starts.
std::function<void()> zlCacheWriter::beforeWrites;

zlCacheWriter::~zlCacheWriter()
{
    wait();
}

void zlCacheWriter::start(std::vector<Job> jobs)
{
    wait();
    if (jobs.empty())
        return;
    auto done = std::make_shared<int>(0);
    m_done = done;
    const std::function<void()> before = beforeWrites;
    m_thread = std::thread([jobs = std::move(jobs), done, before]() {
        if (before)
            before();
        for (const Job& job : jobs)
            if (zlWriteFlexibilityCache(job.first, *job.second))
                ++*done;
    });
}

void zlCacheWriter::wait()
{
    if (!m_thread.joinable())
        return;
    // The join must come before the count is read: the thread raises it without a lock. A second
    // wait() then finds nothing joinable and adds nothing.
    m_thread.join();
    m_written += *m_done;
    m_done.reset();
}
