// Writes cache files of matrices that no longer change on a thread of its own.
#pragma once

#include "foundation/outside_path.h"

#include <QString>

#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

class zlDenseMatrix;

// The matrices are shared with the writer, which only reads them: whoever else holds them must
// not change them until wait() returns. A file that cannot be written is left out, as if written
// on the spot. wait() is called before anything reads or removes the files, and by the destructor.
class zlCacheWriter
{
  public:
    zlCacheWriter() = default;
    ~zlCacheWriter();
    zlCacheWriter(const zlCacheWriter&) = delete;
    zlCacheWriter& operator=(const zlCacheWriter&) = delete;

    // Each matrix's values (its whole value array, no header) to the cache file: a file of the
    // project's folder, reached through the folder held (held by the writer with the file until
    // it is written), or an outside path.
    using Job = std::pair<zlFileTarget, std::shared_ptr<const zlDenseMatrix>>;
    // Waits for the files handed over before, then starts writing these.
    void start(std::vector<Job> jobs);
    // Returns once every file handed over is written (or failed).
    void wait();
    // Files written since the writer was made (failures not counted).
    int writtenCount() const { return m_written; }

    // Tests only: runs on the writing thread before its first file.
    static std::function<void()> beforeWrites;

  private:
    std::thread m_thread;
    int m_written = 0;
    std::shared_ptr<int> m_done;
};
