// The memory the system can still give this process, for checks before large allocations.
#pragma once

#include <QString>

#include <cstdint>

// Bytes the system can give without swapping (MemAvailable of /proc/meminfo); -1 when unknown.
// A value set by zlSetAvailableMemory takes its place.
int64_t zlAvailableMemory();
// Replaces what zlAvailableMemory answers; a negative value returns to the system's figure.
void zlSetAvailableMemory(int64_t bytes);
// Bytes in gigabytes with one decimal, as messages show them.
QString zlGigabytes(int64_t bytes);
