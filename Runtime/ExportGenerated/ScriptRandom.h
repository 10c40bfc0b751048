#pragma once
#include "Runtime/Math/Random.h"

// The scripts' random numbers: one generator for the whole program, seeded
// with the calendar time when the program starts (the player reseeds it from
// its clock under a fixed step).
Rand& GetScriptRandom();
