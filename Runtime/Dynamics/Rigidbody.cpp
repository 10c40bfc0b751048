/*
 * Keeps one kit actor per game object in step with the stored fields and the transform. Create
 * makes the actor in the simulated scene or in the one for inactive bodies, and changing scenes
 * means saving its state, releasing it and making it again. The setters store a field and also
 * push it to the actor if there is one, so settings made without an actor reach the next one.
 * Transform changes arrive as messages and become teleports or kinematic targets. The shapes
 * belong to colliders, found through the shapes' user data, so they must let go before the actor
 * is released.
 */
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Kit/PhysicsKit.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
    const int kShownSetting = 0x800;
    // Constraint values are themselves body flag bits, so they go into the actor's flags
    // unshifted. The mask keeps other bits of a stored value from raising unrelated flags.
    const int kConstraintBits = kKitBodyFrozenMask;
    // Mask bit of an OnTransformChanged that an animation of physics sent.
    const int kAnimatedPhysicsChange = 16;
    // The wake-up of a file's object: the actor was made from the fields.
    const int kWakeUpFromFile = 1;

    // Null without a game object or without a Transform on it, so callers test the result.
    Transform* TransformOf(const Rigidbody& body)
    {
        Vexel::GameObject* go = const_cast<Rigidbody&>(body).GetGameObjectPtr();
        return go ? go->QueryComponent<Transform>() : nullptr;
    }
}

IMPLEMENT_CLASS_HAS_INIT(Rigidbody)
IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

namespace
{
    // Returns a snapshot, so callers may destroy or rebuild shapes while walking it. Shapes
    // without user data are skipped.
    std::vector<Collider*> CollidersOf(PhysicsActor& actor)
    {
        std::vector<Collider*> colliders;
        colliders.reserve(size_t(actor.GetNbShapes()));
        for (int i = 0; i < actor.GetNbShapes(); ++i)
            if (Collider* c = static_cast<Collider*>(actor.GetShape(i)->GetUserData()))
                colliders.push_back(c);
        return colliders;
    }
}

void RebuildCollidersOfActor(PhysicsActor& actor)
{
    // Rebuilding changes the actor's shape list: collect first.
    for (Collider* c : CollidersOf(actor))
        c->CreateShape(nullptr);
}

void Rigidbody::InitializeClass()
{
    // The message's int is the change mask that TransformChanged decodes. The cast holds because
    // the callback is registered for this class ID.
    MessageHandler::RegisterMessageCallback(
        ClassID_Rigidbody, kOnTransformChanged,
        [](void* receiver, int, MessageData& data) { static_cast<Rigidbody*>(receiver)->TransformChanged(data.GetInt()); },
        kMessageParamInt);
}

// The write-back node carries this body as its owner. The defaults below are repeated in both
// branches of ResetToDefaults, so change them together.
Rigidbody::Rigidbody(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_WriteBackNode(this)
{
    m_Mass = 1.0F;
    m_Drag = 0.0F;
    m_AngularDrag = 0.05F;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Interpolate = kNoInterpolation;
    m_Constraints = 0;
    m_CollisionDetection = 0;
}

Rigidbody::~Rigidbody()
{
    // If WillDestroyComponent has already released the actor, this only unlinks the write-back
    // node.
    ReleaseActor(false);
}

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass", kShownSetting);
    transfer.Transfer(m_Drag, "m_Drag", kShownSetting);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kShownSetting);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kShownSetting);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    // Read unmasked; Create and SetConstraints mask the value before it reaches the actor's flags.
    transfer.Transfer(m_Constraints, "m_Constraints", 1);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

// Asks the actor and not m_IsKinematic, since the two can differ after the field is read and
// before it is applied. False without an actor.
bool Rigidbody::IsKinematicActor() const
{
    return m_Actor && m_Actor->ReadBodyFlag(kKitBodyKinematic);
}

void Rigidbody::Create(bool active)
{
    // An actor already in the right scene stays as it is, which makes repeated calls cheap.
    if (m_Actor && m_InSimulatedScene == active)
        return;
    PhysicsScene* scene = active ? GetPhysicsScene() : GetInactivePhysicsScene();
    // Tested before the old actor is released, so a body keeps its actor when the target scene
    // does not exist.
    if (scene == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    KitBodyDesc body;
    body.solverIterationCount = manager ? manager->GetSolverIterationCount() : 6;
    KitPose pose;
    if (m_Actor)
    {
        // The body's whole state survives the move between the scenes.
        m_Actor->SaveBodyToDesc(body);
        // The pose must be read before ReleaseActor, which destroys the actor it comes from.
        pose = m_Actor->GetGlobalPose();
        ReleaseActor(true);
    }
    else
    {
        // The new actor has no shapes to derive an inertia from yet, so it starts with a unit one;
        // UpdateMassFromShapes replaces it.
        body.massSpaceInertia = Vector3f(1.0F, 1.0F, 1.0F);
        // Zero, negative, infinite and NaN masses all become 1 here, because NaN fails the first
        // comparison too. The field keeps its value.
        body.mass = m_Mass > 0.0F && std::isfinite(m_Mass) ? m_Mass : 1.0F;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        // The kit's gravity flag is the inverse of the field: it is raised when m_UseGravity is
        // false.
        body.flags = (m_UseGravity ? 0u : uint32_t(kKitBodyDisableGravity)) |
                     (m_IsKinematic ? uint32_t(kKitBodyKinematic) : 0u) | uint32_t(m_Constraints & kConstraintBits);
        if (Transform* transform = TransformOf(*this))
            transform->GetWorldPositionAndRotation(pose.position, pose.rotation);
    }
    KitActorDesc desc;
    desc.body = &body;
    desc.globalPose = pose;
    desc.userData = this;
    m_Actor = scene->CreateActor(desc);
    if (m_Actor == nullptr)
        return;
    m_InSimulatedScene = active;
    if (active)
    {
        Vexel::GameObject* go = GetGameObjectPtr();
        if (go)
        {
            UInt32 mask = go->GetSupportedMessages();
            // A mask with all bits set is taken as not computed yet. Used as it stands, it would
            // contain bit 1 and put every such body in group 2.
            if (mask == 0xffffffffu)
                mask = go->ComputeSupportedMessages();
            // A new actor has not been given its report group yet, and this call does it without
            // waiting for the mask to change.
            SupportedMessagesDidChange(int(mask));
        }
    }
    // Must follow the assignments of m_Actor and m_InSimulatedScene, which it tests.
    UpdateInterpolationNode();
}

void Rigidbody::ReleaseActor(bool rebuildColliders)
{
    if (m_Actor == nullptr)
    {
        m_WriteBackNode.RemoveFromList();
        return;
    }
    PhysicsActor* actor = m_Actor;
    // Collected while the shapes still exist, since the shapes are the only way from the actor to
    // its colliders.
    const std::vector<Collider*> colliders = CollidersOf(*actor);
    for (Collider* c : colliders)
        c->Cleanup();
    // Cleared before the release and the rebuild, so that code reached from either finds no actor
    // here instead of the dying one.
    m_Actor = nullptr;
    actor->GetScene().ReleaseActor(*actor);
    // Each collider joins a body further up, or becomes static.
    if (rebuildColliders)
        for (Collider* c : colliders)
            c->RebuildShapeIgnoring(this);
    delete m_InterpolationInfo;
    m_InterpolationInfo = nullptr;
    // No shapes are left to rebuild, so the field's mode counts as applied. ApplyFields on the
    // next actor then causes no rebuild for the same mode.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_WriteBackNode.RemoveFromList();
}

// Bit 1 wins over bit 2: mask 3 gives group 2, mask 2 gives group 1 and mask 4 gives group 0.
void Rigidbody::SupportedMessagesDidChange(int mask)
{
    if (m_Actor == nullptr)
        return;
    // Stay reports only for objects that handle them; enter and exit alone
    // need no per-step report.
    if (mask & 1)
        m_Actor->SetGroup(2);
    else if (mask & 2)
        m_Actor->SetGroup(1);
    else
        m_Actor->SetGroup(0);
}

// Runs each field through its own setter, so that an actor that existed before the fields changed
// takes over the new values. Interpolation is left to UpdateInterpolationNode.
void Rigidbody::ApplyFields()
{
    SetIsKinematic(m_IsKinematic);
    SetMass(m_Mass);
    SetDrag(m_Drag);
    SetAngularDrag(m_AngularDrag);
    SetUseGravity(m_UseGravity);
    SetCollisionDetectionMode(m_CollisionDetection);
    SetConstraints(m_Constraints);
}

void Rigidbody::WakeUp(int mode)
{
    Super::WakeUp(mode);
    const bool active = IsActive();
    Create(active);
    // Create keeps an existing actor or carries its state over, so without this step changed
    // fields would not reach it.
    if (!(mode & kWakeUpFromFile))
        ApplyFields();
    UpdateInterpolationNode();
    // An actor moved from the inactive scene still has its old pose; the transform decides where
    // the body starts.
    if (active)
        SyncActorPoseFromTransform();
    if (!m_IsKinematic)
        m_MovedByTransform = false;
    if (mode & Vexel::kWakeUpActivated)
        if (Transform* transform = TransformOf(*this))
        {
            // Colliders below may hold shapes on a body further up or static ones. The message has
            // them make their shapes again, and it must come after Create so that this body's
            // actor exists by then.
            MessageData data;
            transform->SendMessageToHierarchy(kForceRecreateCollider, data);
        }
    if (m_Actor && m_InSimulatedScene)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
        {
            // The write-back lists are kept by hierarchy depth. A body without a transform counts
            // as depth 0.
            Transform* transform = TransformOf(*this);
            manager->AddBodyAtDepth(transform ? transform->GetDepth() : 0, m_WriteBackNode);
        }
}

void Rigidbody::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // A body being destroyed needs no new actor in the inactive scene, as WillDestroyComponent
    // releases the one it has.
    if (mode != Vexel::kDeactivateDestroying)
        Create(false);
    // Create can return early without releasing the actor, so the node is unlinked here in any
    // case.
    m_WriteBackNode.RemoveFromList();
}

void Rigidbody::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    ReleaseActor(false);
}

void Rigidbody::ResetToDefaults()
{
    Super::ResetToDefaults();
    // With an actor the setters must be used, because writing the fields alone would leave the
    // actor with its old values.
    if (m_Actor)
    {
        SetMass(1.0F);
        SetAngularDrag(0.05F);
        SetDrag(0.0F);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0F;
        m_AngularDrag = 0.05F;
        m_Drag = 0.0F;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = 0;
    }
    m_Interpolate = kNoInterpolation;
    UpdateInterpolationNode();
}

// The info exists only while interpolation is on and the actor is in the simulated scene. The call
// creates or deletes it as needed and may be repeated, so whatever changes one of these conditions
// calls it afterwards.
void Rigidbody::UpdateInterpolationNode()
{
    if (m_Interpolate != kNoInterpolation && m_Actor && m_InSimulatedScene)
    {
        if (m_InterpolationInfo == nullptr)
        {
            PhysicsManager* manager = GetPhysicsManagerPtr();
            if (manager == nullptr)
                return;
            m_InterpolationInfo = new RigidbodyInterpolationInfo();
            m_InterpolationInfo->node.SetOwner(m_InterpolationInfo);
            m_InterpolationInfo->body = this;
            // No previous pose has been recorded yet.
            m_InterpolationInfo->stale = true;
            manager->AddInterpolatedBody(*m_InterpolationInfo);
        }
    }
    else
    {
        delete m_InterpolationInfo;
        m_InterpolationInfo = nullptr;
    }
}

// A null pointer keeps that part of the current pose. The caller must have checked m_Actor.
void Rigidbody::SetActorPose(const Vector3f* position, const Quaternionf* rotation)
{
    KitPose pose = m_Actor->GetGlobalPose();
    if (position)
        pose.position = *position;
    if (rotation)
        pose.rotation = *rotation;
    m_Actor->SetGlobalPose(pose);
}

void Rigidbody::TransformChanged(int mask)
{
    if (m_Actor == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool kinematic = IsKinematicActor();
    // During the write-back the change is the write-back itself, unless
    // the body sleeps (then its parent moved it).
    if (manager && !manager->GetColliderTransformMessagesEnabled() && !kinematic && !m_Actor->IsSleeping())
        return;
    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetWorldPositionAndRotation(position, rotation);
    // A scale change refreshes the whole pose. Otherwise only the changed part is passed on: a
    // pure position change leaves r null, so the actor keeps its own rotation. A mask with none of
    // the three bits ends at the test below.
    const bool both = ((mask & kPositionChanged) && (mask & kRotationChanged)) || (mask & kScaleChanged);
    const Vector3f* p = (both || (mask & kPositionChanged)) ? &position : nullptr;
    const Quaternionf* r = (both || (mask & kRotationChanged)) ? &rotation : nullptr;
    if (!both && (mask & kRotationChanged))
        p = nullptr;
    if (p == nullptr && r == nullptr)
        return;
    if (kinematic)
    {
        // An ordinary change teleports first, so the target below equals the pose the actor
        // already has. An animated one leaves the actor behind. With the actor at x 0 and the
        // transform at x 5, the first gives pose 5 and target 5, the second pose 0 and target 5.
        if (!(mask & kAnimatedPhysicsChange))
            SetActorPose(p, r);
        KitPose target = m_Actor->GetGlobalPose();
        if (p)
            target.position = *p;
        if (r)
            target.rotation = *r;
        m_Actor->MoveGlobalPose(target);
        m_MovedByTransform = true;
    }
    else
    {
        SetActorPose(p, r);
        // The body jumped, so the recorded previous pose no longer leads up to the current one.
        if (m_InterpolationInfo)
            m_InterpolationInfo->stale = true;
    }
}

void Rigidbody::SyncActorPoseFromTransform()
{
    if (m_Actor == nullptr)
        return;
    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return;
    KitPose pose;
    transform->GetWorldPositionAndRotation(pose.position, pose.rotation);
    m_Actor->SetGlobalPose(pose);
    if (IsKinematicActor())
    {
        // The target is set to the same pose, so a kinematic actor has no way left to travel.
        m_Actor->MoveGlobalPose(pose);
        m_MovedByTransform = true;
    }
}

// ---------------------------------------------------------------------------
// Forces

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // The mode is cast as it is, here and in the other force methods, so callers pass the values
    // of KitForceMode.
    if (m_Actor && !IsKinematicActor())
        m_Actor->AddForce(force, KitForceMode(mode));
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (m_Actor && !IsKinematicActor())
        m_Actor->AddLocalForce(force, KitForceMode(mode));
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (m_Actor && !IsKinematicActor())
        m_Actor->AddTorque(torque, KitForceMode(mode));
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor && !IsKinematicActor())
        m_Actor->AddLocalTorque(torque, KitForceMode(mode));
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (m_Actor && !IsKinematicActor())
    {
        m_Actor->AddForceAtPos(force, position, KitForceMode(mode));
        m_Actor->WakeUp(0.4F);
    }
}

// Works on world-space bounding boxes, not on the shapes' surfaces, so the result can lie off the
// shape itself. Clamping each axis gives the nearest point of a box: for a box from 0 to 2 on each
// axis, the point (5, 1, 1) gives (2, 1, 1) and squared distance 9. A point inside a box is its
// own closest point, at distance 0.
void Rigidbody::ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& squaredDistance) const
{
    if (m_Actor == nullptr || m_Actor->GetNbShapes() == 0)
    {
        closest = m_Actor ? m_Actor->GetCMassGlobalPosition() : Vector3f();
        squaredDistance = SqrMagnitude(closest - point);
        return;
    }
    squaredDistance = std::numeric_limits<float>::infinity();
    for (int i = 0; i < m_Actor->GetNbShapes(); ++i)
    {
        const KitBounds bounds = m_Actor->GetShape(i)->GetWorldBounds();
        const Vector3f candidate(std::clamp(point.x, bounds.min.x, bounds.max.x),
                                 std::clamp(point.y, bounds.min.y, bounds.max.y),
                                 std::clamp(point.z, bounds.min.z, bounds.max.z));
        const float d2 = SqrMagnitude(candidate - point);
        // A later box wins only when strictly closer.
        if (d2 < squaredDistance)
        {
            squaredDistance = d2;
            closest = candidate;
        }
    }
}

// Pushes away from a point lowered by upwardsModifier, which tilts the push upwards. Take a box
// from (4, -1, -1) to (6, 1, 1), an explosion at the origin, force 100, radius 8 and modifier 2.
// The distance is 4, so the falloff is 0.5 and the push 50. It acts at (4, -1, 0), the point
// closest to (0, -2, 0), along (4, 1, 0) normalized.
void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode)
{
    if (m_Actor == nullptr || IsKinematicActor())
        return;
    const Vector3f lowered(position.x, position.y - upwardsModifier, position.z);
    Vector3f closest;
    float d2 = 0.0F;
    ClosestPointOnBounds(position, closest, d2);
    if (upwardsModifier != 0.0F)
    {
        // The falloff still measures from the true explosion point.
        float loweredD2 = 0.0F;
        // Replaces closest, the point where the force acts, but leaves d2 alone.
        ClosestPointOnBounds(lowered, closest, loweredD2);
    }
    // Falls linearly from 1 at the explosion to 0 at the radius and beyond. A radius of nearly
    // zero means no falloff, which also avoids the division.
    const float falloff = radius > 1e-5F ? 1.0F - std::clamp(std::sqrt(d2) / radius, 0.0F, 1.0F) : 1.0F;
    Vector3f direction = closest - lowered;
    const float length = Magnitude(direction);
    // When the lowered point lies inside a box, closest equals it and there is no direction to
    // normalize; the push then goes straight up.
    direction = length > 1e-5F ? direction / length : Vector3f(0.0F, 1.0F, 0.0F);
    AddForceAtPosition(direction * (force * falloff), closest, mode);
}

// ---------------------------------------------------------------------------
// Pose and state

Vector3f Rigidbody::GetPosition() const
{
    // Read from the actor, not from the transform. Without an actor a default vector comes back.
    return m_Actor ? m_Actor->GetGlobalPose().position : Vector3f();
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor ? m_Actor->GetGlobalPose().rotation : Quaternionf();
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor ? m_Actor->GetLinearVelocity() : Vector3f();
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor ? m_Actor->GetAngularVelocity() : Vector3f();
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor)
        m_Actor->SetLinearVelocity(velocity);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor)
        m_Actor->SetAngularVelocity(velocity);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    SetActorPose(&position, nullptr);
    if (IsKinematicActor())
    {
        // The target is moved to the new pose as well, so an earlier target does not pull the body
        // away from where it was placed.
        m_Actor->MoveGlobalPose(m_Actor->GetGlobalPose());
        // This pose came from a direct call, so an earlier mark from a transform change no longer
        // applies.
        m_MovedByTransform = false;
    }
    else if (m_InterpolationInfo)
        m_InterpolationInfo->stale = true;
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    SetActorPose(nullptr, &rotation);
    if (IsKinematicActor())
    {
        m_Actor->MoveGlobalPose(m_Actor->GetGlobalPose());
        m_MovedByTransform = false;
    }
    else if (m_InterpolationInfo)
        m_InterpolationInfo->stale = true;
}

// A kinematic body gets a target to move to, while any other is placed at once. Unlike
// SetPosition, this does not mark the interpolation info stale.
void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (IsKinematicActor())
    {
        m_Actor->MoveGlobalPosition(position);
        m_MovedByTransform = false;
    }
    else
        SetActorPose(&position, nullptr);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (IsKinematicActor())
    {
        m_Actor->MoveGlobalOrientation(rotation);
        m_MovedByTransform = false;
    }
    else
        SetActorPose(nullptr, &rotation);
}

// The actor's mass, or 0 without an actor; GetMassField returns the stored setting.
float Rigidbody::GetMass() const
{
    return m_Actor ? m_Actor->GetMass() : 0.0F;
}

void Rigidbody::SetMass(float mass)
{
    m_Mass = mass;
    UpdateMassFromShapes();
}

// Uses the shapes present at the time of the call, so it has to run again when shapes are added or
// removed or their trigger flag changes.
void Rigidbody::UpdateMassFromShapes()
{
    if (m_Actor == nullptr)
        return;
    bool solid = false;
    for (int i = 0; i < m_Actor->GetNbShapes(); ++i)
        solid |= !m_Actor->GetShape(i)->GetFlag(kKitShapeTrigger);
    // One non-trigger shape is enough to derive the centre of mass and inertia for a total of
    // m_Mass. With triggers only, or no shapes, fixed values are set: the centre at the actor's
    // origin and a unit inertia.
    if (solid)
        m_Actor->UpdateMassFromShapes(0.0F, m_Mass);
    else
    {
        m_Actor->SetMass(m_Mass);
        m_Actor->SetCMassOffsetLocalPose(KitPose());
        m_Actor->SetMassSpaceInertiaTensor(Vector3f(1.0F, 1.0F, 1.0F));
    }
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor)
        m_Actor->SetLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor)
        m_Actor->SetAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool use)
{
    if (m_Actor)
    {
        if (use)
        {
            m_Actor->ClearBodyFlag(kKitBodyDisableGravity);
            // A sleeping body would otherwise stay where it hangs after gravity is turned on.
            m_Actor->WakeUp(0.4F);
        }
        else
            m_Actor->RaiseBodyFlag(kKitBodyDisableGravity);
    }
    m_UseGravity = use;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    if (m_Actor)
    {
        if (kinematic)
            m_Actor->RaiseBodyFlag(kKitBodyKinematic);
        else
            m_Actor->ClearBodyFlag(kKitBodyKinematic);
    }
    m_IsKinematic = kinematic;
    UpdateInterpolationNode();
    m_MovedByTransform = false;
}

void Rigidbody::SetConstraints(int constraints)
{
    if (m_Actor)
    {
        // Raising only adds flags, so the old constraints are cleared first or they would stay in
        // force beside the new ones.
        m_Actor->ClearBodyFlag(kConstraintBits);
        m_Actor->RaiseBodyFlag(uint32_t(constraints & kConstraintBits));
    }
    m_Constraints = constraints & kConstraintBits;
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // Compared with the mode the shapes were last built for, not with the field: reading the
    // object changes only the field, and ApplyFields must still see the difference.
    if (mode == m_AppliedCollisionDetection)
        return;
    // Both are set before the rebuild, so colliders that ask for the mode while making their
    // shapes get the new one.
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    if (m_Actor)
        RebuildCollidersOfActor(*m_Actor);
}

void Rigidbody::SetInterpolation(int interpolation)
{
    m_Interpolate = UInt8(interpolation);
    UpdateInterpolationNode();
}

// Reports the actor's flag and is false without an actor; GetIsKinematicField returns the stored
// setting.
bool Rigidbody::IsKinematic() const
{
    return IsKinematicActor();
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor && m_Actor->IsSleeping();
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    return m_Actor ? m_Actor->GetCMassGlobalPosition() : Vector3f();
}
