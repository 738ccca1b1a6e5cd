// The unit of forces: the user, the fixture terms and the files give them in daN, the contact
// problems and their results are in N.
#pragma once

// Newtons in one daN: a force of the terms times this is the force the problems take.
constexpr float zlNewtonsPerDaN = 10.0f;
