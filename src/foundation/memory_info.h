// The memory the system can still give this process, for checks before large allocations.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The page that matrices and files are laid out by where pages of zeros are given back to the
// system or left out of a file: the system's page on the machines the program runs on.
constexpr std::size_t zlPageSize = 4096;

// Bytes the system can give without swapping (MemAvailable of /proc/meminfo); -1 when unknown.
// A value set by zlSetAvailableMemory takes its place.
int64_t zlAvailableMemory();
// Replaces what zlAvailableMemory answers; a negative value returns to the system's figure.
void zlSetAvailableMemory(int64_t bytes);
// Bytes in gigabytes with one decimal, as messages show them.
QString zlGigabytes(int64_t bytes);
