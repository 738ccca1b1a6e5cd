// The memory figure of the system and its text, and the free huge blocks of the buddy table.
#include "foundation/memory_info.h"

#include <gtest/gtest.h>

#include <QFileInfo>

TEST(MemoryInfo, GigabytesAndTheSystemFigure)
{
    EXPECT_EQ(zlGigabytes(6400000000LL), "6.4 GB");
    EXPECT_EQ(zlGigabytes(25049999999LL), "25.0 GB");
    zlSetAvailableMemory(-1);
    const int64_t system = zlAvailableMemory();
    if (QFileInfo::exists("/proc/meminfo")) {
        EXPECT_GT(system, 0);
    }
    zlSetAvailableMemory(77);
    EXPECT_EQ(zlAvailableMemory(), 77);
    zlSetAvailableMemory(-1);
    EXPECT_EQ(zlAvailableMemory() > 0, system > 0);
}

// The free 2 MB blocks counted from the system's table of free blocks per order: a block of
// order k counts as 2^(k - order of 2 MB), the DMA zone is left out, and a text without zones
// cannot be read. Expected counts worked out by hand from the rows.
TEST(MemoryInfo, FreeHugeBlocksAreCountedFromTheBuddyTable)
{
    const char* table = "Node 0, zone      DMA      0      0      0      0      0      0      0      0      "
                        "1      1      3 \n"
                        "Node 0, zone    DMA32      9      8     10      6      7      6      8      8      "
                        "6      6    748 \n"
                        "Node 0, zone   Normal  11129  58014  35514  18471   8942   6400   7157   3955   "
                        "1549    584   1296 \n";
    // Memory held by cached files: nothing free above 1 MB.
    const char* full = "Node 0, zone   Normal   9120  31017  20004  1003  12  7  3  1  1  0  0\n";
    struct Case {
        const char* text;
        long pageSize;
        long blocks;
    } cases[] = {
        {table, 4096, (6 + 2 * 748) + (584 + 2 * 1296)}, // order 9 and 10
        {table, 16384, (8 + 2 * 6 + 4 * 6 + 8 * 748) + (3955 + 2 * 1549 + 4 * 584 + 8 * 1296)}, // order 7 up
        {full, 4096, 0},
        {"", 4096, -1},
        {"no zones here\n", 4096, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zlFreeHugeBlocks(c.text, c.pageSize), c.blocks) << c.text << " page " << c.pageSize;
}
