// The content hash on the xxHash library's streaming XXH3.
#include "content_hash.h"

// The state's layout is read from the header, so that the state is allocated as any object of
// ours; the header and the library come from one package.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

struct zlContentHash::State {
    XXH3_state_t xxh;
};

zlContentHash::zlContentHash() : m_state(std::make_unique<State>())
{
    XXH3_INITSTATE(&m_state->xxh);
    XXH3_64bits_reset(&m_state->xxh);
}

zlContentHash::~zlContentHash() = default;

void zlContentHash::add(const void* data, std::size_t size)
{
    if (size > 0)
        XXH3_64bits_update(&m_state->xxh, data, size);
}

uint64_t zlContentHash::result() const
{
    return XXH3_64bits_digest(&m_state->xxh);
}
