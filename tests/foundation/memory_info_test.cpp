// The memory figure of the system and its text.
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
