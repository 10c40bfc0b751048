#pragma once
#include <vector>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

// One live particle, in particle space: world space, or the emitter's frame
// without scale.
struct Particle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;        // radians
    float angularVelocity; // radians per second
    float energy;          // seconds left; dead at 0 or less
    float startEnergy;
    ColorRGBA32 color;
};

// Unordered: dead particles are replaced by the last one.
typedef std::vector<Particle> ParticleArray;

// Filled by the emitter at the start of each step and shared with the
// animator, the world collider and the renderer.
struct ParticleFrameInfo
{
    BoundsMinMax bounds;
    float emitSizeMax = 0.0F;
    float drawSizeMax = 0.0F; // the largest size a particle can reach
    float lifeMax = 0.0F;
    bool worldSpace = true;
    bool emittedOnce = false;
    bool emittingNow = false;
};

// No emitter holds more particles than this.
enum { kMaxParticleCount = 16250 };
