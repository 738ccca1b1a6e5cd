// Writes cache files of matrices that no longer change on a thread of its own.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

class zlDenseMatrix;
class zlProjectFolder;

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

    // Each matrix's values (its whole value array, no header) to the file of that name.
    using Job = std::pair<QString, std::shared_ptr<const zlDenseMatrix>>;
    // Waits for the files handed over before, then starts writing these, through the project's
    // folder they lie in (held by the writer until they are written).
    void start(std::shared_ptr<zlProjectFolder> folder, std::vector<Job> jobs);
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
