/*
 * Holds four independent random generators and hands them out by reference, so draws by one kind
 * of component do not shift the sequence of another.
 */
#include "Runtime/Filters/Particles/ParticleRandom.h"

namespace
{
    Rand gAnimatorRand(2);
    Rand gEllipsoidRand(3);
    Rand gMeshRand(4);
    Rand gEmitterRand(5);
}

Rand& GetParticleAnimatorRand() { return gAnimatorRand; }
Rand& GetEllipsoidEmitterRand() { return gEllipsoidRand; }
Rand& GetMeshEmitterRand() { return gMeshRand; }
Rand& GetParticleEmitterRand() { return gEmitterRand; }

void ReseedParticleGenerators()
{
    gAnimatorRand.SetSeed(2);
    gEllipsoidRand.SetSeed(3);
    gMeshRand.SetSeed(4);
    gEmitterRand.SetSeed(5);
}
