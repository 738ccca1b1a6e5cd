// A 64-bit hash of a file's bytes (the XXH64 function, seed 0), fed in pieces of any size: what
// tells a cache whether the file it was made from still holds the same bytes, at GB/s.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

class zlContentHash
{
  public:
    zlContentHash();
    void add(const void* data, std::size_t size);
    // The hash of every byte added so far; more may be added after.
    uint64_t result() const;

  private:
    void stripe(const unsigned char* p);

    uint64_t m_lanes[4];
    unsigned char m_pending[32];
    std::size_t m_pendingSize = 0;
    uint64_t m_total = 0;
};

// The hash of the file's bytes, read in blocks of 1 MB; false when the file cannot be read whole.
bool zlHashFile(const QString& name, uint64_t* hash);
