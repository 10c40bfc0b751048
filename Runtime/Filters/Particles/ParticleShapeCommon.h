#pragma once
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Random.h"

// The steps both shapes share, with their draws in the fixed order.
namespace ParticleShape
{
    // Spread over the emitter's path during the frame and moved on by a
    // random part of the frame's time.
    inline Vector3f StartPosition(Rand& r, const Vector3f& oldPosition, const Vector3f& curPosition, const Vector3f& velocity, float dt)
    {
        const float along = RandRange(r, 0.0F, dt);
        Vector3f position = oldPosition + velocity * along;
        const float travelled = r.GetFloat();
        return position + (curPosition - oldPosition) * travelled;
    }

    inline void RotationAndSpin(Rand& r, Particle& p, bool rndRotation, float rndAngularVelocity, float angularVelocity)
    {
        p.rotation = rndRotation ? RandRange(r, 0.0F, 6.2831855F) : 0.0F;
        const float degrees = RandRange(r, -rndAngularVelocity, rndAngularVelocity) + angularVelocity;
        p.angularVelocity = degrees / 360.0F * 2.0F * 3.1415927F;
    }

    inline void ColorAndSize(Rand& r, Particle& p, float minSize, float maxSize)
    {
        p.color = ColorRGBA32(255, 255, 255, 255);
        p.size = RandRange(r, minSize, maxSize);
    }
}
