// A 64-bit hash of a file's bytes (XXH3 of the xxHash library, 64 bits, seed 0), fed in pieces of
// any size: what tells a cache whether the file it was made from still holds the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class zlContentHash
{
  public:
    zlContentHash();
    ~zlContentHash();
    zlContentHash(const zlContentHash&) = delete;
    zlContentHash& operator=(const zlContentHash&) = delete;

    void add(const void* data, std::size_t size);
    // The hash of every byte added so far; more may be added after.
    uint64_t result() const;

  private:
    // The library's streaming state (content_hash.cpp).
    struct State;
    std::unique_ptr<State> m_state;
};
