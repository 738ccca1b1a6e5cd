// The card pool of the bulk-data reader: blocks never overlap and keep their bytes.
#include "fem/bdf_card_pool.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// Blocks of every size class and beyond, freed and taken again in a shuffled order, never
// overlap, keep their contents and are aligned for any member.
TEST(BdfCardPool, BlocksNeverOverlapAndKeepTheirBytes)
{
    struct Block {
        unsigned char* p;
        size_t size;
        unsigned char mark;
    };
    std::mt19937 random(99);
    std::vector<Block> live;
    auto take = [&](size_t size) {
        Block b{static_cast<unsigned char*>(zlBdfPoolAllocate(size)), size,
                static_cast<unsigned char>(random())};
        ASSERT_EQ(reinterpret_cast<uintptr_t>(b.p) % alignof(std::max_align_t), 0u);
        std::memset(b.p, b.mark, size);
        live.push_back(b);
    };
    auto intact = [](const Block& b) {
        for (size_t k = 0; k < b.size; ++k)
            if (b.p[k] != b.mark)
                return false;
        return true;
    };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20000; ++i)
            take(size_t(random() % 600)); // 0 .. 599: every class and the general heap
        std::shuffle(live.begin(), live.end(), random);
        for (size_t i = 0; i < live.size() / 2; ++i) {
            ASSERT_TRUE(intact(live.back()));
            zlBdfPoolFree(live.back().p, live.back().size);
            live.pop_back();
        }
    }
    for (const Block& b : live) {
        ASSERT_TRUE(intact(b));
        zlBdfPoolFree(b.p, b.size);
    }
    zlBdfPoolFree(nullptr, 8);
    // Everything was given back; the pool starts afresh.
    void* again = zlBdfPoolAllocate(40);
    std::memset(again, 1, 40);
    zlBdfPoolFree(again, 40);
}

// Minor page faults of the calling thread so far.
long threadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// A deck read after the last one was given back takes the chunks that deck used, whose pages the
// process still holds (no page is faulted in again), and its blocks keep their bytes there.
TEST(BdfCardPool, NextDeckReusesTheMemoryOfTheLast)
{
    constexpr int count = 40000; // blocks of 112 bytes: 4.5 MB, more than two chunks
    auto deck = [](unsigned char mark) {
        std::vector<void*> blocks;
        blocks.reserve(count);
        for (int i = 0; i < count; ++i) {
            blocks.push_back(zlBdfPoolAllocate(112));
            std::memset(blocks.back(), mark, 112);
        }
        return blocks;
    };
    const std::vector<void*> first = deck(7);
    for (void* b : first)
        zlBdfPoolFree(b, 112);
    const long before = threadFaults();
    const std::vector<void*> second = deck(9);
    const long faults = threadFaults() - before;
    // Fresh chunks would fault in each of the deck's 1,094 pages.
    EXPECT_LT(faults, 200);
    for (void* b : second) {
        const unsigned char* p = static_cast<const unsigned char*>(b);
        ASSERT_TRUE(std::all_of(p, p + 112, [](unsigned char c) { return c == 9; }));
        zlBdfPoolFree(b, 112);
    }
}
