/*
 * Runs the life of a particle system from frame to frame. Active emitters sit in a global list
 * that UpdateAllParticleSystems walks, calling StepSystem on each. A step fills the frame info,
 * emits new particles, then lets the animator, collider and renderer work on the shared array, and
 * delivers collision messages last because their handlers may destroy the emitter. Emission goes
 * from EmitForTime, which settles the number, to AppendParticles, which grows the array and has
 * the derived shape fill the new records. The old and current positions carry the emitter's
 * movement between steps.
 */
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <algorithm>

IMPLEMENT_CLASS_HAS_INIT(ParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)

namespace
{
    IntrusiveList gParticleEmitterList;

    float ClampLife(float e)
    {
        if (e < 0.0F)
            return 0.0F;
        // A finite cap keeps the animator's ratio of energy to startEnergy a number; two
        // infinities would divide to NaN.
        if (e > 1e20F)
            return 1e20F;
        return e;
    }

    // Float to unsigned, negatives (and NaN) giving 0.
    unsigned ToUnsigned(float f)
    {
        if (!(f > 0.0F))
            return 0;
        // Converting a float beyond the unsigned range is undefined in C++. The limit is the
        // largest float below 2^32 and equals 0xFFFFFF00.
        if (f >= 4294967040.0F)
            return 0xFFFFFF00U;
        return unsigned(f);
    }
}

float ParticleFrameDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetDeltaTime() : 0.0F;
}

ParticleEmitter::ParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
    , minSize(0.1F), maxSize(0.1F)
    , minEnergy(3.0F), maxEnergy(3.0F)
    , minEmission(50.0F), maxEmission(50.0F)
    , emitterVelocityScale(0.05F)
    , worldVelocity(0, 0, 0), localVelocity(0, 0, 0), tangentVelocity(0, 0, 0), rndVelocity(0, 0, 0)
    , m_SimulateInWorldspace(true)
    , rndRotation(false)
    , rndAngularVelocity(0.0F)
    , angularVelocity(0.0F)
    , m_Enabled(true)
    , m_OneShot(false)
    , m_CurPosition(0, 0, 0)
    , m_OldPosition(0, 0, 0)
    , m_EmitCarry(0.0F)
    , m_Emit(true)
    , m_ResetPending(true)
    , m_ListNode(this)
{
}

ParticleEmitter::~ParticleEmitter()
{
    // The list holds a bare node inside this object, so it has to be unlinked before the memory
    // goes.
    m_ListNode.RemoveFromList();
}

void ParticleEmitter::InitializeClass()
{
    // The player loop and level loading drive the same update; level loading can also restart the
    // random sequences.
    GetPlayerLoopHooks().UpdateAllParticleSystems = &ParticleEmitter::UpdateAllParticleSystems;
    LevelLoadingHooks& level = GetLevelLoadingHooks();
    level.UpdateAllParticleSystems = &ParticleEmitter::UpdateAllParticleSystems;
    level.ReseedParticles = &ReseedParticleGenerators;
}

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    // Only settings are stored. The particles, the emission carry and the two positions are
    // runtime state.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_Emit, "m_Emit", 0x800);
    transfer.Align();
    transfer.Transfer(minSize, "minSize", 0x800);
    transfer.Transfer(maxSize, "maxSize", 0x800);
    transfer.Transfer(minEnergy, "minEnergy", 0x800);
    transfer.Transfer(maxEnergy, "maxEnergy", 0x800);
    transfer.Transfer(minEmission, "minEmission", 0x800);
    transfer.Transfer(maxEmission, "maxEmission", 0x800);
    transfer.Transfer(worldVelocity, "worldVelocity", 0x800);
    transfer.Transfer(localVelocity, "localVelocity", 0x800);
    transfer.Transfer(rndVelocity, "rndVelocity", 0x800);
    transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(tangentVelocity, "tangentVelocity");
    transfer.Transfer(angularVelocity, "angularVelocity", 0x800);
    transfer.Transfer(rndAngularVelocity, "rndAngularVelocity", 0x800);
    transfer.Transfer(rndRotation, "rndRotation", 0x800);
    transfer.Transfer(m_SimulateInWorldspace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}

Transform* ParticleEmitter::GetTransformPtr()
{
    Vexel::GameObject* go = GetGameObjectPtr();
    return go ? go->QueryComponent<Transform>() : nullptr;
}

void ParticleEmitter::WakeUp(int mode)
{
    Super::WakeUp(mode);
    const bool active = IsActive();
    // An emitter that was moved while inactive must not treat that jump as motion.
    if (active)
        ResetPositions();
    // A one-shot emitter bursts only into an empty array, so leftovers would block the new burst.
    if (m_OneShot)
        RemoveAllParticles();
    SetListed(active);
}

void ParticleEmitter::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // Autodestruct that has not yet seen particles must wait for emission again after the next
    // activation.
    m_FrameInfo.emittedOnce = false;
    SetListed(false);
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (m_Emit == emit)
        return;
    m_Emit = emit;
    // Listing depends on being active, not on emitting: after emission stops, the remaining
    // particles still need their steps.
    SetListed(IsActive());
    // Positions are not tracked while emission is off. Without the reset, a move of 10 units in
    // that time, at a step of 0.02 and the default velocity scale of 0.05, would give the first
    // particles an extra speed of 25.
    if (emit)
        ResetPositions();
}

void ParticleEmitter::RemoveAllParticles()
{
    m_ParticleArray.clear();
    SetListed(IsActive());
}

void ParticleEmitter::ResetPositions()
{
    Transform* transform = GetTransformPtr();
    if (m_SimulateInWorldspace && transform != nullptr)
        m_CurPosition = m_OldPosition = transform->GetWorldPosition();
    else
        m_CurPosition = m_OldPosition = Vector3f(0, 0, 0);
}

void ParticleEmitter::SetListed(bool listed)
{
    // Makes repeated calls harmless and keeps a node from being linked twice.
    if (m_ListNode.IsInList() == listed)
        return;
    if (listed)
        gParticleEmitterList.PushBack(m_ListNode);
    else
        m_ListNode.RemoveFromList();
}

int ParticleEmitter::GetListedEmitterCount()
{
    return int(gParticleEmitterList.Count());
}

void ParticleEmitter::UpdateAllParticleSystems()
{
    const float dt = ParticleFrameDeltaTime();
    // The emitters still to step wait in a list of their own: one that
    // leaves (deactivated or destroyed by a message handler) unlinks itself
    // from it, one that joins lands in the main list and waits for the next
    // frame. So no node the walk holds can go stale.
    IntrusiveList pending;
    pending.Swap(gParticleEmitterList);
    while (IntrusiveListNode* node = pending.front())
    {
        // Moved before its step, so the step can unlink it from the main list and the loop always
        // makes progress. The node is not touched after StepSystem, which may have destroyed its
        // owner.
        gParticleEmitterList.PushBack(*node);
        node->GetData<ParticleEmitter>()->StepSystem(dt);
    }
}

void ParticleEmitter::StepSystem(float dt)
{
    if (!IsActive() || !m_Enabled)
        return;
    Vexel::GameObject& go = GetGameObject();

    m_FrameInfo.emitSizeMax = maxSize;
    m_FrameInfo.drawSizeMax = maxSize;
    m_FrameInfo.lifeMax = ClampLife(maxEnergy);
    m_FrameInfo.worldSpace = m_SimulateInWorldspace;
    // Set before the animator is asked about autodestruct, which reads both flags.
    if (m_Emit)
        m_FrameInfo.emittedOnce = true;
    m_FrameInfo.emittingNow = m_Emit;

    ParticleAnimator* animator = go.QueryComponent<ParticleAnimator>();
    if (m_Emit)
    {
        // A finished one-shot system about to destroy itself does not burst again.
        const bool finished = animator != nullptr && m_OneShot && m_ParticleArray.empty() && animator->ShouldAutoDestruct(m_FrameInfo);
        if (!finished)
            EmitForTime(dt);
    }
    if (animator != nullptr)
        animator->AnimateParticles(m_ParticleArray, m_FrameInfo, dt);
    if (WorldParticleCollider* collider = go.QueryComponent<WorldParticleCollider>())
        collider->CollideParticles(m_ParticleArray, m_FrameInfo, dt, m_CollisionMessages);
    if (ParticleRenderer* renderer = go.QueryComponent<ParticleRenderer>())
        renderer->SetSceneUpdateQueued(true);

    DeliverCollisionMessages();
}

void ParticleEmitter::DeliverCollisionMessages()
{
    if (m_CollisionMessages.empty())
        return;
    // Handlers run after the particle loop and may destroy or step any
    // emitter, this one included: work from a copy and by instance IDs.
    std::vector<ParticleCollisionMessage> messages;
    // The swap leaves the member empty, so a handler that steps this emitter again does not
    // deliver the same messages twice. The loop uses no members, since this object may be gone.
    messages.swap(m_CollisionMessages);
    for (const ParticleCollisionMessage& m : messages)
    {
        // Looked up for each message in turn, because an earlier handler may have destroyed either
        // object.
        Vexel::GameObject* receiver = dynamic_vexel_cast<Vexel::GameObject>(FindObjectByInstanceID(m.receiver));
        Vexel::GameObject* argument = dynamic_vexel_cast<Vexel::GameObject>(FindObjectByInstanceID(m.argument));
        if (receiver == nullptr || argument == nullptr)
            continue;
        receiver->SendMessage(kOnParticleCollision, MessageData::Pointer(ClassID_GameObject, argument));
    }
}

void ParticleEmitter::EmitForTime(float dt)
{
    // A burst needs room for one emission; a steady stream needs rate times lifetime, the number
    // alive at once.
    float c = m_OneShot ? maxEmission : maxEmission * maxEnergy;
    if (c > float(kMaxParticleCount))
        c = float(kMaxParticleCount);
    // In single precision c + 0.99999994 rounds up to c + 1 for whole c of 1
    // and more: the defaults (50 x 3) reserve 151.
    const float sum = m_OneShot ? c + 0.5F : c + 0.99999994F;
    const unsigned reserve = ToUnsigned(sum);
    if (m_ParticleArray.capacity() < reserve)
        m_ParticleArray.reserve(reserve);

    float amount = RandRange(GetParticleEmitterRand(), minEmission, maxEmission);
    if (amount > float(reserve))
        amount = float(reserve);

    unsigned n;
    if (!m_OneShot)
    {
        // The fraction is carried to the next step. At 50 per second and a step of 1/32, the first
        // step has 1.5625, emits 1 and keeps 0.5625; the next has 2.125, emits 2 and keeps 0.125.
        const float acc = m_EmitCarry + amount * dt;
        n = ToUnsigned(acc);
        m_EmitCarry = acc - float(n);
    }
    else
        n = m_ParticleArray.empty() ? ToUnsigned(amount + 0.5F) : 0;

    const unsigned room = unsigned(m_ParticleArray.capacity() - m_ParticleArray.size());
    // Bounded by capacity, so growing the array needs no reallocation. Particles cut off here are
    // dropped, not carried over.
    n = std::min(n, room);

    Transform* transform = GetTransformPtr();
    if (m_SimulateInWorldspace && transform != nullptr)
    {
        // Each emitting step shifts the positions along, even when n is 0, so movement is measured
        // over one step and not since the last particle.
        m_OldPosition = m_CurPosition;
        m_CurPosition = transform->GetWorldPosition();
    }
    else
        m_OldPosition = m_CurPosition = Vector3f(0, 0, 0);

    if (n >= 1)
        AppendParticles(n, dt > 1e-5F ? 1.0F / dt : 1.0F);
}

void ParticleEmitter::AppendParticles(unsigned count, float inverseDelta)
{
    if (count == 0)
        return;
    // The first batch starts from rest: both positions are set to the present one before the
    // motion is computed.
    if (m_ResetPending)
    {
        ResetPositions();
        m_ResetPending = false;
    }
    const size_t first = m_ParticleArray.size();
    const size_t size = std::min<size_t>(first + count, kMaxParticleCount);
    // At the particle limit there is nothing to add, and the shape is not called.
    if (size <= first)
        return;
    m_ParticleArray.resize(size);
    Vector3f velocity;
    Matrix3x3f rotation;
    ComputeEmitterMotion(inverseDelta, velocity, rotation);
    SpawnParticles(m_ParticleArray, velocity, rotation, int(first));
}

void ParticleEmitter::ComputeEmitterMotion(float inverseDelta, Vector3f& velocity, Matrix3x3f& rotation)
{
    Transform* transform = GetTransformPtr();
    if (m_SimulateInWorldspace && transform != nullptr)
    {
        m_CurPosition = transform->GetWorldPosition();
        QuaternionToMatrix3x3(transform->GetWorldRotation(), rotation);
        // The local velocity turns with the emitter, and a share of the emitter's own speed is
        // added: moving 1 unit in 0.02 seconds at a scale of 0.05 adds 2.5.
        velocity = rotation.MultiplyVector3(localVelocity) + worldVelocity
                   + (m_CurPosition - m_OldPosition) * inverseDelta * emitterVelocityScale;
    }
    else
    {
        rotation = Matrix3x3f::identity;
        // Particles live in the emitter's space here, so the world velocity is turned into it and
        // the emitter's movement adds nothing.
        velocity = localVelocity + (transform ? transform->InverseTransformDirection(worldVelocity) : worldVelocity);
    }
}

void ParticleEmitter::InitLifetime(Rand& r, Particle& p, float frameDelta)
{
    const float e = ClampLife(RandRange(r, minEnergy, maxEnergy));
    p.startEnergy = e;
    // For a life of 3 and a frame of 0.02 this gives 3.021; ageing by that frame leaves 3.001. The
    // small extra keeps a life of 0 just above zero after that step, so the particle exists for
    // one frame.
    p.energy = e + frameDelta + 0.001F;
}
