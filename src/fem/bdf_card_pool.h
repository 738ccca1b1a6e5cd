// Memory for the card objects of a deck: small blocks carved from large chunks, so that reading
// hundreds of thousands of cards does not make as many trips through the general heap.
#pragma once

#include <cstddef>

// A block of at least size bytes, aligned for any card member; larger blocks come from the
// general heap. Safe from any thread.
void* zlBdfPoolAllocate(size_t size);
// Gives back a block of zlBdfPoolAllocate with the size it was asked for; null is ignored.
// Once no block is in use, up to 256 MB of chunks are kept for the next deck (the system may take
// their pages back when memory runs short) and the rest go back to the system.
void zlBdfPoolFree(void* block, size_t size);
