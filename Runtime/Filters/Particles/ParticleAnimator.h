#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"

// Ages, moves, colours, grows and spins the particles of its game object's
// emitter, which calls it every step; also destroys a finished system's
// game object when asked to.
class ParticleAnimator : public Vexel::Component
{
    REGISTER_DERIVED_CLASS(ParticleAnimator, Vexel::Component)
    DECLARE_OBJECT_SERIALIZE(ParticleAnimator)
public:
    ParticleAnimator(BaseAllocator* allocator, ObjectCreationMode mode);

    void AnimateParticles(ParticleArray& particles, ParticleFrameInfo& info, float dt);
    bool ShouldAutoDestruct(const ParticleFrameInfo& info) const;

    // 0 off, 1 on and waiting for particles, 2 on and particles were seen.
    int GetAutodestructState() const { return m_AutodestructState; }
    void SetAutodestruct(bool on)
    {
        if (!on)
            m_AutodestructState = 0;
        else if (m_AutodestructState == 0)
            m_AutodestructState = 1;
    }

    Vector3f worldRotationAxis; // length: radians per second
    Vector3f localRotationAxis;
    Vector3f rndForce;
    Vector3f force;
    float damping;
    float sizeGrow;
    ColorRGBA32 colorAnimation[5]; // birth to death
    bool m_DoesAnimateColor;
    bool stopSimulation;

private:
    void StepParticles(ParticleArray& particles, ParticleFrameInfo& info, float dt);

    int m_AutodestructState;
};

// Each channel c0 + floor((c1 - c0) * s / 256), s from 0 to 255.
ColorRGBA32 LerpColorRGBA32(const ColorRGBA32& c0, const ColorRGBA32& c1, int s);
