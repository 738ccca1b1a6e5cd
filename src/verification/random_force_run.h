// The random force run: the saved forces of a fixture, the draws of a random fastener force and
// the question for a part to leave out of a cloud evaluation.
#pragma once

#include <cstdint>

class zlNetScene;

// The forces of one fixture term as they were before a test.
struct zlFixtureForceRecord {
    int32_t index = -1; // the term's index field
    float forceN = 0.0f;
    float forceT = 0.0f;
    float forceX = 0.0f;
    float forceY = 0.0f;
    float forceZ = 0.0f;
};

// A force drawn uniformly between a - b and a + b, b = a * deviation / 100 (one generator value,
// single precision): (r - 1) / 32767 * ((b + a) - (a - b)) + (a - b).
float zlRandomForceUniform(float a, float deviation);
// A normal force of mean a whose deviation spans three standard deviations (12 generator values).
float zlRandomForceNormal(float a, float deviation);

// The part a cloud evaluation leaves out: -1 when the project has at most two parts or the user
// declines; otherwise the part chosen from the names, -1 when the choice is cancelled.
int zlChooseExcludedPart(const zlNetScene& scene);
