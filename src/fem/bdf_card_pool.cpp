// Size classes of 16 bytes up to 512, each with a list of freed blocks, over 2 MB chunks that are
// kept for the next deck.
#include "fem/bdf_card_pool.h"

#include "foundation/memory_info.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace
{

constexpr size_t kGrain = 16;
constexpr size_t kLargestBlock = 512;
constexpr size_t kClasses = kLargestBlock / kGrain;
constexpr size_t kChunkSize = zlHugePageSize;
#if defined(__linux__)
// madvise's MADV_POPULATE_WRITE, absent from older headers.
constexpr int kPopulateWrite = 23;
#endif
static_assert(kGrain >= alignof(std::max_align_t), "blocks are aligned like the general heap's");

struct FreeBlock {
    FreeBlock* next;
};

// Chunks kept for the next deck once no block is in use: a deck read again, or the next one,
// finds its memory in place instead of faulting in fresh pages (a 36 MB deck takes about 60).
constexpr size_t kKeptChunks = 128;

struct Pool {
    std::mutex mutex;
    FreeBlock* freed[kClasses] = {};
    std::vector<void*> chunks;
    // Chunks handed out since the pool was last emptied; the rest wait for reuse.
    size_t chunksUsed = 0;
    char* next = nullptr;
    char* end = nullptr;
    size_t inUse = 0;
};

// Never destroyed: cards held by other static objects may be freed after this file's statics.
Pool& pool()
{
    static Pool* instance = new Pool;
    return *instance;
}

#if defined(__linux__)
// Free 2 MB blocks the system must hold for a chunk to be advised into a huge page: with fewer,
// the first touch would wait while the system compacts memory or drops cached files.
constexpr long kHugeBlocksAtHand = 64;

bool hugeBlocksAtHand()
{
    return zlFreeHugeBlocksNow() >= kHugeBlocksAtHand;
}
#endif

// Chunks are mapped on a 2 MB boundary and filled from start to end, so every page of a chunk is
// written soon after it is mapped. Where the system has free 2 MB blocks at hand a chunk is
// advised into a huge page: one fault instead of 512. Otherwise (memory held by cached files) it
// is not, for the first touch would then wait for the system to compact memory; its pages are
// faulted in by one call instead of one trap each, where the system can.
void* newChunk()
{
#if defined(__linux__)
    // Twice the size, so that an aligned chunk fits; the rest is given back.
    void* area = mmap(nullptr, 2 * kChunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    char* begin = static_cast<char*>(area);
    const uintptr_t address = reinterpret_cast<uintptr_t>(begin);
    char* chunk = begin + ((kChunkSize - address % kChunkSize) % kChunkSize);
    if (chunk > begin)
        munmap(begin, static_cast<size_t>(chunk - begin));
    char* tail = chunk + kChunkSize;
    if (tail < begin + 2 * kChunkSize)
        munmap(tail, static_cast<size_t>(begin + 2 * kChunkSize - tail));
#if defined(MADV_HUGEPAGE)
    if (hugeBlocksAtHand() && madvise(chunk, kChunkSize, MADV_HUGEPAGE) == 0)
        return chunk;
#endif
    // Fails on systems without it; the pages are then faulted in one by one.
    madvise(chunk, kChunkSize, kPopulateWrite);
    return chunk;
#else
    return ::operator new(kChunkSize);
#endif
}

void freeChunk(void* chunk)
{
#if defined(__linux__)
    munmap(chunk, kChunkSize);
#else
    ::operator delete(chunk);
#endif
}

// A kept chunk's pages may be taken back by the system when memory runs short (they then come back
// as zeros on the next write); until then they are reused without a fault.
void keepChunk(void* chunk)
{
#if defined(__linux__) && defined(MADV_FREE)
    madvise(chunk, kChunkSize, MADV_FREE);
#else
    (void)chunk;
#endif
}

size_t classOf(size_t size)
{
    return (size == 0 ? 0 : size - 1) / kGrain;
}

} // namespace

void* zlBdfPoolAllocate(size_t size)
{
    if (size > kLargestBlock)
        return ::operator new(size);
    const size_t k = classOf(size);
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (FreeBlock* block = p.freed[k]) {
        p.freed[k] = block->next;
        ++p.inUse;
        return block;
    }
    const size_t bytes = (k + 1) * kGrain;
    if (static_cast<size_t>(p.end - p.next) < bytes) {
        char* chunk = nullptr;
        if (p.chunksUsed < p.chunks.size()) {
            chunk = static_cast<char*>(p.chunks[p.chunksUsed]);
        } else {
            p.chunks.reserve(p.chunks.size() + 1);
            chunk = static_cast<char*>(newChunk());
            p.chunks.push_back(chunk);
        }
        ++p.chunksUsed;
        p.next = chunk;
        p.end = chunk + kChunkSize;
    }
    void* block = p.next;
    p.next += bytes;
    ++p.inUse;
    return block;
}

void zlBdfPoolFree(void* block, size_t size)
{
    if (!block)
        return;
    if (size > kLargestBlock) {
        ::operator delete(block);
        return;
    }
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (--p.inUse == 0) {
        for (size_t k = kKeptChunks; k < p.chunks.size(); ++k)
            freeChunk(p.chunks[k]);
        if (p.chunks.size() > kKeptChunks)
            p.chunks.resize(kKeptChunks);
        for (size_t k = 0; k < std::min(p.chunksUsed, p.chunks.size()); ++k)
            keepChunk(p.chunks[k]);
        p.chunksUsed = 0;
        for (FreeBlock*& list : p.freed)
            list = nullptr;
        p.next = p.end = nullptr;
        return;
    }
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = p.freed[classOf(size)];
    p.freed[classOf(size)] = freed;
}
