#pragma once
#include "Runtime/Math/Random.h"

// The scripts' random numbers: one generator for the whole program, seeded
// with the calendar time when the program starts.
Rand& GetScriptRandom();
