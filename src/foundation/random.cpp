// The random generator, its clock seed and the normal deviate.
#include "foundation/random.h"

#include <QTime>

// One shared state word feeds all draws: zlRandom steps it, zlRandomGauss steps it through
// zlRandom, and reseeding or restoring it decides the sequence that follows.
static std::uint32_t randomState = 1;
static int fixedSeed = -1;

int zlRandom()
{
    // Unsigned arithmetic wraps modulo 2^32. From state 1 the new state is 2745024, whose upper
    // half gives 41.
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7fffu);
}

int zlSeedRandom()
{
    if (fixedSeed >= 0) {
        randomState = static_cast<std::uint32_t>(fixedSeed);
        return fixedSeed;
    }
    const QTime now = QTime::currentTime();
    const int ms = ((now.hour() * 60 + now.minute()) * 60 + now.second()) * 1000 + now.msec();
    // Noon is 43200000 ms, which gives seed 13094.
    const int seed = ms % 32767;
    randomState = static_cast<std::uint32_t>(seed);
    return seed;
}

float zlRandomGauss(float mean, float deviation)
{
    float sum = 0.0f;
    for (int i = 0; i < 12; ++i)
        sum += static_cast<float>((zlRandom() - 1.0) / 32767.0);
    return (sum - 6.0f) * deviation + mean;
}

void zlFixRandomSeed(int seed)
{
    fixedSeed = seed < 0 ? -1 : seed;
}

std::uint32_t zlRandomState()
{
    return randomState;
}

void zlSetRandomState(std::uint32_t state)
{
    randomState = state;
}
