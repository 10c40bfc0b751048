/*
 * Gives collider components their shape in the physics scene and keeps it in step with the object.
 * A subclass's CreateShape fills in type and size, and FinalizeShape adds the common settings and
 * places the shape either in the actor of the nearest rigidbody or in a static actor of its own.
 * The actor's user data tells the two apart: the Rigidbody, or null for a static actor. Transform,
 * layer and trigger changes then update the shape in place, and Cleanup releases it. A null
 * m_Shape is a normal state, for inactive, disabled or refused colliders.
 */
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/BaseClasses/LoadRepair.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <limits>

namespace
{
    const int kShownSetting = 0x800;
    const char* kCouldNotCreateActor = "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

    bool IsFinitePose(const KitPose& p)
    {
        return std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z) &&
               std::isfinite(p.rotation.x) && std::isfinite(p.rotation.y) && std::isfinite(p.rotation.z) &&
               std::isfinite(p.rotation.w);
    }

    // What the kit accepts: positive sizes.
    // What is wrong with a shape IsValidShape refuses, for the message.
    const char* ShapeFault(const KitShapeDesc& d)
    {
        switch (d.type)
        {
            case kKitBoxShape: return "a box size below zero, not finite, or zero on more than one axis";
            case kKitSphereShape: return "a sphere radius that is not above zero or not finite";
            case kKitCapsuleShape: return "a capsule radius or height below zero or not finite";
            case kKitConvexMeshShape:
            case kKitTriangleMeshShape: return "no mesh";
        }
        return "an unknown shape";
    }

    // Comparisons with NaN are false, so NaN sizes fail along with negative ones; the finite
    // checks add infinity. Half extents (1, 0, 2) pass with one zero axis, while (0, 0, 2) count
    // two and fail.
    bool IsValidShape(const KitShapeDesc& d)
    {
        switch (d.type)
        {
            case kKitBoxShape:
                // One zero axis is a flat box, still a ray target; the box
                // collider itself leaves out boxes with more.
                return d.boxHalfExtents.x >= 0.0F && d.boxHalfExtents.y >= 0.0F && d.boxHalfExtents.z >= 0.0F &&
                       std::isfinite(d.boxHalfExtents.x) && std::isfinite(d.boxHalfExtents.y) &&
                       std::isfinite(d.boxHalfExtents.z) &&
                       (d.boxHalfExtents.x == 0.0F) + (d.boxHalfExtents.y == 0.0F) + (d.boxHalfExtents.z == 0.0F) <= 1;
            case kKitSphereShape: return d.radius > 0.0F && std::isfinite(d.radius);
            case kKitCapsuleShape:
                // A height of zero is allowed, since the two caps alone still enclose a volume; a
                // radius of zero is not.
                return d.radius > 0.0F && d.height >= 0.0F && std::isfinite(d.radius) && std::isfinite(d.height);
            case kKitConvexMeshShape:
            case kKitTriangleMeshShape: return d.mesh != nullptr;
        }
        return false;
    }
}

IMPLEMENT_CLASS_HAS_INIT(Collider)

namespace
{
    // Mesh colliders and character controllers are still registered stand-ins
    // that inherit these handlers by class but are no Collider objects.
    Collider* Implemented(void* receiver)
    {
        // Receivers with any other class ID get null and their message is dropped. A new collider
        // class has to be added to this test, or its shape will not follow transform and layer
        // changes.
        const int classID = static_cast<Object*>(receiver)->GetClassID();
        if (classID == ClassID_BoxCollider || classID == ClassID_SphereCollider || classID == ClassID_CapsuleCollider ||
            classID == ClassID_MeshCollider || classID == ClassID_CharacterController)
            return static_cast<Collider*>(static_cast<Object*>(receiver));
        return nullptr;
    }
}
IMPLEMENT_OBJECT_SERIALIZE(Collider)

void Collider::InitializeClass()
{
    // The handlers are registered once under the base class, and the virtual call inside picks the
    // subclass's version.
    MessageHandler::RegisterMessageCallback(
        ClassID_Collider, kOnTransformChanged,
        [](void* receiver, int, MessageData& data) {
            if (Collider* self = Implemented(receiver))
                self->TransformChanged(data.GetInt());
        },
        kMessageParamInt);
    MessageHandler::RegisterMessageCallback(
        ClassID_Collider, kOnLayersChanged,
        [](void* receiver, int, MessageData&) {
            if (Collider* self = Implemented(receiver))
                self->LayersChanged();
        },
        0);
    MessageHandler::RegisterMessageCallback(
        ClassID_Collider, kForceRecreateCollider,
        [](void* receiver, int, MessageData&) {
            Collider* self = Implemented(receiver);
            // Inactive or disabled colliders must stay without a shape, so a forced rebuild skips
            // them.
            if (self && self->IsActive() && self->GetEnabled())
                self->CreateShape(nullptr);
        },
        0);
}

Collider::Collider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_IsTrigger(false), m_Enabled(true)
{
}

Collider::~Collider()
{
    // During this destructor the call reaches only Collider::Cleanup. A subclass that releases its
    // shape in another way must do so in its own destructor.
    Cleanup();
}

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material", kShownSetting);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", kShownSetting);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    // Pads after the two bools, so the fields a subclass transfers next start aligned; dropping it
    // would change the stored layout.
    transfer.Align();
}

Transform* Collider::GetTransform() const
{
    Vexel::GameObject* go = const_cast<Collider*>(this)->GetGameObjectPtr();
    return go ? go->QueryComponent<Transform>() : nullptr;
}

void Collider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Material = PPtr<Object>();
    m_IsTrigger = false;
    m_Enabled = true;
}

// Brings the shape in line with the component's state: an inactive or disabled collider loses it,
// an existing one takes the stored material and trigger setting again, and a missing one is made.
void Collider::WakeUp(int mode)
{
    Super::WakeUp(mode);
    if (!IsActive() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    if (m_Shape)
    {
        SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateShapeIfNeeded();
}

void Collider::Deactivate(int mode)
{
    Super::Deactivate(mode);
    Cleanup();
}

void Collider::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    Cleanup();
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    // Serves both directions: disabling stops here, and enabling starts without a leftover shape.
    Cleanup();
    if (IsActive() && m_Enabled)
        CreateShape(nullptr);
}

// The result is null when the collider is inactive or disabled or when creation was refused, so
// callers have to check it.
PhysicsShape* Collider::CreateShapeIfNeeded()
{
    if (m_Shape == nullptr && IsActive() && m_Enabled)
        CreateShape(nullptr);
    return m_Shape;
}

// Rebuilds the shape as if the given body were absent: it goes to the next active body further up,
// or to a static actor if there is none.
void Collider::RebuildShapeIgnoring(Rigidbody* body)
{
    if (IsActive() && m_Enabled)
        CreateShape(body);
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    PhysicsShape* shape = m_Shape;
    // The member is cleared first, and the skeleton and actor are read while the shape still
    // exists, because the release calls below end it.
    m_Shape = nullptr;
    PhysicsCCDSkeleton* skeleton = shape->GetCCDSkeleton();
    PhysicsActor& actor = shape->GetActor();
    // A body's actor may hold other colliders' shapes, so only this shape leaves it. A static
    // actor was made for this shape alone and goes as a whole.
    if (actor.GetUserData() != nullptr)
        actor.ReleaseShape(*shape);
    else
        actor.GetScene().ReleaseActor(actor);
    // The skeleton is released after the shape that refers to it.
    if (skeleton)
        if (PhysicsSDK* sdk = GetPhysicsSDK())
            sdk->ReleaseCCDSkeleton(*skeleton);
}

// The last argument counts triangles, not indices: 48 indices make 16. Without an SDK the result
// is null. The skeleton belongs to the collider code, which must release it in Cleanup or, if no
// shape took it, in FinalizeShape.
PhysicsCCDSkeleton* Collider::MakeCCDSkeleton(const Vector3f* points, int pointCount, const uint32_t* triangles,
                                              int triangleCount)
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    return sdk ? sdk->CreateCCDSkeleton(points, pointCount, triangles, triangleCount) : nullptr;
}

// Null means either no shape or a static one, as the static actor's user data is never set.
Rigidbody* Collider::GetRigidbody() const
{
    return m_Shape ? static_cast<Rigidbody*>(m_Shape->GetActor().GetUserData()) : nullptr;
}

// Looks on the collider's own object first and then up the parents, so the nearest body wins.
// Bodies on inactive objects and the ignored body are passed over and the search goes on above
// them.
Rigidbody* Collider::FindAttachedRigidbody(Rigidbody* ignore)
{
    Vexel::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    if (body && go->IsActiveInWorld() && body != ignore)
        return body;
    Transform* transform = go->QueryComponent<Transform>();
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent; parent = parent->GetParent())
    {
        Vexel::GameObject* above = parent->GetGameObjectPtr();
        if (above == nullptr)
            continue;
        Rigidbody* candidate = above->QueryComponent<Rigidbody>();
        if (candidate && above->IsActiveInWorld() && candidate != ignore)
            return candidate;
    }
    return nullptr;
}

// Subclasses override this to add their centre and any extra rotation; both the static and the
// body-relative pose start from it.
KitPose Collider::GetWorldPose(Transform& transform)
{
    KitPose pose;
    transform.GetWorldPositionAndRotation(pose.position, pose.rotation);
    return pose;
}

// Expresses the collider's world pose in the body's frame: a body at (5, 0, 0) without rotation
// and a collider at (5, 2, 0) give (0, 2, 0). Scale is not part of the pose; it goes into the
// shape's size. On false the pose has been written but is not finite, so callers must not use it.
bool Collider::GetRelativeToBodyMatrix(Transform& own, Transform& body, KitPose& pose)
{
    const KitPose world = GetWorldPose(own);
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    body.GetWorldPositionAndRotation(bodyPosition, bodyRotation);
    // The conjugate equals the inverse only for a unit quaternion, which a world rotation is
    // expected to be.
    const Quaternionf inverse = Conjugate(bodyRotation);
    pose.position = RotateVectorByQuat(inverse, world.position - bodyPosition);
    pose.rotation = inverse * world.rotation;
    if (!IsFinitePose(pose))
    {
        ErrorStringObject("Invalid parameter because it was infinity or nan.", this);
        return false;
    }
    return true;
}

void Collider::ReportIllegalParameters(const char* fault)
{
    ErrorStringObject(std::string("This collider has illegal parameters (") + fault +
                          "): it takes no part in physics until they are valid" + RepairPlace(*this),
                      this);
}

// Meant for static shapes only: on a body's shape it would move the whole body's actor.
void Collider::SetGlobalPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return;
    // A static shape is alone in its actor: the actor carries the pose.
    m_Shape->GetActor().SetGlobalPose(GetWorldPose(*transform));
}

// Expects type and size filled in and m_Shape already null. On every failure it leaves m_Shape
// null, so the collider simply takes no part in physics.
void Collider::FinalizeShape(KitShapeDesc& desc, Rigidbody* ignore)
{
    if (m_IsTrigger)
    {
        desc.flags |= kKitShapeTrigger;
        PhysicsManager* manager = GetPhysicsManagerPtr();
        if (manager && !manager->GetRaycastsHitTriggers())
            desc.flags |= kKitShapeDisableRaycasting;
    }
    Rigidbody* body = FindAttachedRigidbody(ignore);
    desc.userData = this;
    desc.materialIndex = 0;
    desc.group = int(GetGameObject().GetLayer());
    // Checked before an actor is made or a body is touched, so a refused shape leaves nothing to
    // undo.
    if (!IsValidShape(desc))
    {
        ReportIllegalParameters(ShapeFault(desc));
        return;
    }
    PhysicsScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    if (body == nullptr)
    {
        KitActorDesc actorDesc;
        PhysicsActor* actor = scene->CreateActor(actorDesc);
        PhysicsShape* shape = actor ? actor->CreateShape(desc) : nullptr;
        if (shape == nullptr)
        {
            // An actor whose shape failed would otherwise stay empty in the scene with nobody to
            // release it.
            if (actor)
                scene->ReleaseActor(*actor);
            ErrorStringObject(kCouldNotCreateActor, this);
            return;
        }
        // Has to be set before the next call, which reaches the actor through m_Shape.
        m_Shape = shape;
        SetGlobalPoseFromTransform();
        UInt32 mask = GetGameObject().GetSupportedMessages();
        // A mask with all bits set is taken as not yet computed; used as it stands, it would
        // always select actor group 2.
        if (mask == 0xffffffffu)
            mask = GetGameObject().ComputeSupportedMessages();
        SupportedMessagesDidChange(int(mask));
        return;
    }
    // Mode 0 needs no skeleton, other modes get one at size factor 0.5, and mode 2 also sets the
    // flag for pairs of moving bodies.
    if (body->GetCollisionDetectionMode() != 0)
    {
        desc.ccdSkeleton = CreateCCDSkeleton(0.5F);
        if (body->GetCollisionDetectionMode() == 2)
            desc.flags |= kKitShapeDynamicDynamicCCD;
    }
    // A skeleton that no shape took would outlive the collider.
    struct SkeletonGuard
    {
        KitShapeDesc& desc;
        PhysicsShape*& shape;
        // Runs on each return below. It holds m_Shape by reference and so sees the final value:
        // once a shape has taken the skeleton, Cleanup is the one to release it.
        ~SkeletonGuard()
        {
            if (desc.ccdSkeleton && shape == nullptr)
                if (PhysicsSDK* sdk = GetPhysicsSDK())
                    sdk->ReleaseCCDSkeleton(*desc.ccdSkeleton);
        }
    } guard{desc, m_Shape};
    // The body may not have an actor yet, so it is asked to create one before GetActor.
    body->Create(true);
    PhysicsActor* actor = body->GetActor();
    if (actor == nullptr)
    {
        ErrorStringObject(kCouldNotCreateActor, this);
        return;
    }
    Transform* own = GetTransform();
    Transform* bodyTransform = body->GetGameObject().QueryComponent<Transform>();
    if (own == nullptr || bodyTransform == nullptr || !GetRelativeToBodyMatrix(*own, *bodyTransform, desc.localPose))
        return;
    m_Shape = actor->CreateShape(desc);
    // A new solid shape changes how the mass is distributed; the actor's current mass is passed
    // along as the total to spread. Triggers are left out.
    if (m_Shape && !m_IsTrigger)
        actor->UpdateMassFromShapes(0.0F, actor->GetMass());
}

// Does nothing without a shape or for a static one, so setters can call it unconditionally.
void Collider::RespreadBodyMass()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassFromShapes();
}

void Collider::TransformChanged(int mask)
{
    if (m_Shape == nullptr)
        return;
    if (mask & kParentChanged)
    {
        // A new parent can place the collider under another body, or under none. The shape lives
        // in the old body's actor and cannot be moved across, so it is rebuilt; that may fail,
        // hence the null check after it.
        if (FindAttachedRigidbody(nullptr) != GetRigidbody())
        {
            RecreateShape();
            if (m_Shape == nullptr)
                return;
        }
    }
    if (Rigidbody* body = GetRigidbody())
    {
        Transform* own = GetTransform();
        Transform* bodyTransform = body->GetGameObject().QueryComponent<Transform>();
        KitPose pose;
        // If the pose is not finite, the shape keeps its last local pose.
        if (own && bodyTransform && GetRelativeToBodyMatrix(*own, *bodyTransform, pose))
            m_Shape->SetLocalPose(pose);
        // A collider on a child object may have moved relative to the body, which shifts the mass.
        // On the body's own object both move together, so only a change of scale or centre
        // matters.
        if (&body->GetGameObject() != GetGameObjectPtr() || (mask & kScaleChanged) || (mask & kColliderCenterChanged))
            body->UpdateMassFromShapes();
    }
    else
        SetGlobalPoseFromTransform();
    if (mask & kScaleChanged)
        ScaleChanged();
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    // The flags are changed on the live shape, following the same rules as FinalizeShape: raycasts
    // pass through only if this is a trigger and the manager says triggers are not hit. Without a
    // manager, rays still hit it.
    m_Shape->SetFlag(kKitShapeTrigger, trigger);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    m_Shape->SetFlag(kKitShapeDisableRaycasting, trigger && manager && !manager->GetRaycastsHitTriggers());
    RespreadBodyMass();
}

void Collider::SetMaterial(const PPtr<Object>& material)
{
    // WakeUp passes m_Material itself, so this can be a self-assignment.
    m_Material = material;
    // No physic-material asset exists here: every shape uses material 0.
    if (m_Shape)
        m_Shape->SetMaterial(0);
}

void Collider::SupportedMessagesDidChange(int mask)
{
    // Only static actors are grouped here; an actor with user data belongs to a body and is shared
    // with its other shapes.
    if (m_Shape == nullptr || m_Shape->GetActor().GetUserData() != nullptr)
        return;
    PhysicsActor& actor = m_Shape->GetActor();
    // Bit 1 takes precedence over bit 2: masks 1 and 3 give group 2, mask 2 gives group 1 and mask
    // 4 gives group 0.
    if (mask & 1)
        actor.SetGroup(2);
    else if (mask & 2)
        actor.SetGroup(1);
    else
        actor.SetGroup(0);
}

void Collider::LayersChanged()
{
    // The shape's group is the layer number, as set at creation, so a layer change needs no
    // rebuild.
    if (m_Shape)
        m_Shape->SetGroup(int(GetGameObject().GetLayer()));
}

// Tests this collider's shape alone, not the scene. On a miss, or without a shape, hit is left
// unchanged.
bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit)
{
    if (m_Shape == nullptr)
        return false;
    // An infinite distance becomes the largest finite float, so the kit never computes with
    // infinity.
    if (maxDistance == std::numeric_limits<float>::infinity())
        maxDistance = std::numeric_limits<float>::max();
    KitRaycastHit kitHit;
    if (!m_Shape->Raycast(ray.GetOrigin(), ray.GetDirection(), maxDistance, kitHit))
        return false;
    kitHit.shape = m_Shape;
    hit = RaycastHit::FromKitHit(kitHit);
    return true;
}

AABB Collider::GetBounds()
{
    if (m_Shape == nullptr)
    {
        Transform* transform = GetTransform();
        // Without a shape there is nothing to measure, so the transform's position serves as the
        // centre.
        return AABB(transform ? transform->GetWorldPosition() : Vector3f(), Vector3f());
    }
    const KitBounds b = m_Shape->GetWorldBounds();
    // Turns corners into centre and half size: min (1, 0, 0) and max (3, 4, 2) give centre (2, 2,
    // 1) and extent (1, 2, 1).
    return AABB((b.min + b.max) * 0.5F, (b.max - b.min) * 0.5F);
}
