// The program's own random generator, the same on every platform: a 32-bit linear congruential
// generator (state * 214013 + 2531011 modulo 2^32) whose values are bits 16 to 30 of the new
// state. The state is 1 at start; only zlSeedRandom reseeds it.
#pragma once

#include <cstdint>

const int zlRANDOM_MAX = 32767;

// The next value, 0 to 32767.
int zlRandom();
// Seeds the generator with the milliseconds of the local time of day modulo 32767; returns the seed.
int zlSeedRandom();
// mean + deviation * (sum of 12 values (r - 1) / 32767 - 6); draws exactly 12 values.
float zlRandomGauss(float mean, float deviation);

// Test hook: while a seed is fixed, zlSeedRandom takes it in place of the clock (-1 releases it).
void zlFixRandomSeed(int seed);

// The generator's state, for tests that need to repeat a sequence.
std::uint32_t zlRandomState();
void zlSetRandomState(std::uint32_t state);
