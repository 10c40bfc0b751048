#pragma once
#include "Runtime/Math/Random.h"

// One generator per particle component kind, each with a fixed seed, so a
// level's effects unfold the same way each time it is loaded.
Rand& GetParticleAnimatorRand();  // seed 2
Rand& GetEllipsoidEmitterRand();  // seed 3
Rand& GetMeshEmitterRand();       // seed 4
Rand& GetParticleEmitterRand();   // seed 5
// Back to the seeds above, in that order (after every level load).
void ReseedParticleGenerators();
