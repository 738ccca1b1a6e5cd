// The memory the system can still give this process, for checks before large allocations.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The page that matrices and files are laid out by where pages of zeros are given back to the
// system or left out of a file: the system's page on the machines the program runs on.
constexpr std::size_t zlPageSize = 4096;

// The system's huge page, which large stretches of memory written soon after they are mapped are
// advised into: one fault for it instead of 512.
constexpr std::size_t zlHugePageSize = std::size_t(2) << 20;

// The number of free blocks of a huge page (2 MB) the system holds at hand, counted from the text
// of /proc/buddyinfo (blocks of a larger order count as several; the DMA zone is left out);
// pageSize is the system's page size. -1 when the text cannot be read.
long zlFreeHugeBlocks(const char* buddyInfo, long pageSize);
// The same for the system now; -1 where it does not say.
long zlFreeHugeBlocksNow();

// Bytes the system can give without swapping (MemAvailable of /proc/meminfo); -1 when unknown.
// A value set by zlSetAvailableMemory takes its place.
int64_t zlAvailableMemory();
// Replaces what zlAvailableMemory answers; a negative value returns to the system's figure.
void zlSetAvailableMemory(int64_t bytes);
// Bytes in gigabytes with one decimal, as messages show them.
QString zlGigabytes(int64_t bytes);
