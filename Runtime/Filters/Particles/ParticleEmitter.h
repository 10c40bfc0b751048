#pragma once
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Rand;
class Transform;

// An "OnParticleCollision" to deliver after a step: the game object whose
// components receive it and the game object they are given.
struct ParticleCollisionMessage
{
    SInt32 receiver;
    SInt32 argument;
};

// Owns one game object's particles, makes new ones every frame and drives
// the animator, the world collider and the renderer of the same game
// object. Where a particle starts is the shape's business (SpawnParticles).
// Every emitter of an active game object sits in one list that
// UpdateAllParticleSystems steps once a frame.
class ParticleEmitter : public Vexel::Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(ParticleEmitter, Vexel::Component)
    DECLARE_OBJECT_SERIALIZE(ParticleEmitter)
public:
    ParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void WakeUp(int mode) override;
    void Deactivate(int mode) override;

    // Steps every listed emitter with the frame's delta time, front to back.
    // Emitters may leave the list (or be destroyed) while it runs.
    static void UpdateAllParticleSystems();
    static int GetListedEmitterCount();

    // One step of this system; also the scripts' Simulate.
    void StepSystem(float dt);

    void SetEmit(bool emit);
    bool GetEmit() const { return m_Emit; }
    void RemoveAllParticles();
    void ResetPositions();
    void SetListed(bool listed);
    bool IsListed() const { return m_ListNode.IsInList(); }

    ParticleArray& GetParticles() { return m_ParticleArray; }
    ParticleFrameInfo& GetFrameInfo() { return m_FrameInfo; }
    float GetEmitCarry() const { return m_EmitCarry; }

    // The shapes call it first for every new particle: the life drawn, plus
    // one frame so that the animator's first ageing leaves it whole.
    void InitLifetime(Rand& r, Particle& p, float frameDelta);

    float minSize, maxSize;
    float minEnergy, maxEnergy;
    float minEmission, maxEmission;
    float emitterVelocityScale;
    Vector3f worldVelocity;
    Vector3f localVelocity;
    Vector3f tangentVelocity;
    Vector3f rndVelocity;
    bool m_SimulateInWorldspace;
    bool rndRotation;
    float rndAngularVelocity; // degrees per second
    float angularVelocity;    // degrees per second
    bool m_Enabled;
    bool m_OneShot;

protected:
    // Fills every record from first to the end and adds each position to
    // the frame bounds. A shape that cannot place them removes them again.
    virtual void SpawnParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation, int first) = 0;

    Transform* GetTransformPtr();

    Vector3f m_CurPosition;
    Vector3f m_OldPosition;
    ParticleArray m_ParticleArray;
    ParticleFrameInfo m_FrameInfo;
    float m_EmitCarry;
    bool m_Emit;

private:
    void EmitForTime(float dt);
    void AppendParticles(unsigned count, float inverseDelta);
    void ComputeEmitterMotion(float inverseDelta, Vector3f& velocity, Matrix3x3f& rotation);
    void DeliverCollisionMessages();

    bool m_ResetPending;
    IntrusiveListNode m_ListNode;
    std::vector<ParticleCollisionMessage> m_CollisionMessages;
};

// The time manager's frame delta; 0 without one.
float ParticleFrameDeltaTime();
