/*
 * Runs physics scenes on top of Bullet. The SDK owns scenes and CCD skeletons, a scene owns the
 * Bullet world with its actors and joints, and an actor owns its shapes: solid ones are children
 * of a single compound, triggers are collision objects of their own, and user pointers lead from
 * Bullet's objects back to the kit's. A simulated step first applies waiting layer changes and
 * prepares the joints, then runs equal sub-steps, then compares contacts and overlaps with those
 * of the step before. The resulting events wait in queues until the results are fetched, and only
 * then reach the report sinks. Bullet places a body by its centre of mass, so poses pass through
 * the actor's mass frame on the way in and out.
 */
#include "Runtime/Dynamics/Kit/PhysicsKit.h"
#include "Runtime/Dynamics/Kit/KitBroadphase.h"
#include "Runtime/Dynamics/Kit/PhysicsKitMesh.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

inline namespace physics_kit
{
    // Every sub-step is at most this long: one long step lets a fast body
    // pass through a thin plate before the collision is seen.
    const float kMaxSubStep = 0.005F;
    // Kept as the user index of a Bullet object to tell what its user pointer points at, a
    // KitActor or a KitShape. Index and pointer must be set together, as the filter, the rays and
    // the reports cast the pointer by it.
    const int kObjectIsActor = 0;
    const int kObjectIsTrigger = 1;
    // While true, CreatePhysicsSDK returns null whatever version is asked for.
    bool gFailSDKCreation = false;

    btVector3 ToBt(const Vector3f& v) { return btVector3(v.x, v.y, v.z); }
    Vector3f FromBt(const btVector3& v) { return Vector3f(v.x(), v.y(), v.z()); }
    btQuaternion ToBt(const Quaternionf& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
    Quaternionf FromBt(const btQuaternion& q) { return Quaternionf(q.x(), q.y(), q.z(), q.w()); }
    btTransform ToBt(const KitPose& p)
    {
        btQuaternion q = ToBt(p.rotation);
        // A quaternion near zero has no direction to normalize and would give a broken rotation,
        // so it stands for no rotation. Others are brought to unit length: (0, 0, 0, 2) becomes
        // (0, 0, 0, 1).
        if (q.length2() < 1e-12F)
            q = btQuaternion::getIdentity();
        return btTransform(q.normalized(), ToBt(p.position));
    }
    KitPose FromBt(const btTransform& t) { return KitPose(FromBt(t.getOrigin()), FromBt(t.getRotation())); }

    bool IsFiniteFloat(float f) { return std::isfinite(f); }
    bool IsFiniteVector(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
    bool IsFiniteQuaternion(const Quaternionf& q)
    {
        return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
    }
    bool IsFinitePose(const KitPose& p) { return IsFiniteVector(p.position) && IsFiniteQuaternion(p.rotation); }

    // Volume from the dimensions alone, used as the weight of a shape when mass is shared out. The
    // box takes half extents, hence the 8: (0.5, 1, 2) gives 8.
    float ShapeVolume(KitShapeType type, const Vector3f& halfExtents, float radius, float height)
    {
        const float pi = 3.14159265F;
        switch (type)
        {
            case kKitBoxShape: return 8.0F * halfExtents.x * halfExtents.y * halfExtents.z;
            case kKitSphereShape: return 4.0F / 3.0F * pi * radius * radius * radius;
            // The height is that of the cylinder between the caps, and the two caps make one
            // sphere: radius 1 and height 2 give 2 pi + 4/3 pi, about 10.47.
            case kKitCapsuleShape: return pi * radius * radius * height + 4.0F / 3.0F * pi * radius * radius * radius;
            // A convex mesh gets its volume from the mesh itself in KitShape::GetVolume. A
            // triangle mesh counts as 0, so a density alone gives it no mass.
            case kKitConvexMeshShape:
            case kKitTriangleMeshShape: return 0.0F;
        }
        return 0.0F;
    }

    // An empty compound has an inverted box; the world would take that for an
    // overflow and switch the object off. A body without shapes is a point.
    class KitCompoundShape : public btCompoundShape
    {
    public:
        // The first argument lets the compound keep a tree over its children; the second reserves
        // no room for them.
        KitCompoundShape() : btCompoundShape(true, 0) {}
        void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override
        {
            if (getNumChildShapes() == 0)
            {
                aabbMin = aabbMax = t.getOrigin();
                return;
            }
            btCompoundShape::getAabb(t, aabbMin, aabbMax);
        }
    };
}

class KitSDK;
class KitScene;
class KitActor;
class KitRevoluteJoint;

// A shape of an actor, holding the Bullet shape made from its dimensions. It is attached in one of
// two ways: as a child of the actor's compound, or, with the trigger flag, through a collision
// object of its own that follows the actor. A change of dimensions replaces the Bullet shape, and
// a change of the trigger flag moves the shape from one way to the other; both go through Detach
// and Attach.
class KitShape : public PhysicsShape
{
public:
    KitShape(KitActor& actor, const KitShapeDesc& desc);
    ~KitShape() override;

    KitShapeType GetType() const override { return m_Type; }
    PhysicsActor& GetActor() const override;
    void* GetUserData() const override { return m_UserData; }
    void SetUserData(void* data) override { m_UserData = data; }
    int GetGroup() const override { return m_Group; }
    void SetGroup(int group) override;
    uint32_t GetFlags() const override { return m_Flags; }
    void SetFlag(uint32_t flag, bool value) override;
    KitPose GetLocalPose() const override { return m_LocalPose; }
    void SetLocalPose(const KitPose& pose) override;
    KitPose GetGlobalPose() const override;
    int GetMaterial() const override { return m_Material; }
    void SetMaterial(int index) override { m_Material = index; }
    KitBounds GetWorldBounds() const override;
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, KitRaycastHit& hit) const override;

    Vector3f GetBoxDimensions() const override { return m_Type == kKitBoxShape ? m_HalfExtents : Vector3f(); }
    void SetBoxDimensions(const Vector3f& halfExtents) override;
    float GetRadius() const override
    {
        return m_Type == kKitSphereShape || m_Type == kKitCapsuleShape ? m_Radius : 0.0F;
    }
    void SetRadius(float radius) override;
    float GetHeight() const override { return m_Type == kKitCapsuleShape ? m_Height : 0.0F; }
    void SetHeight(float height) override;
    PhysicsMesh* GetMesh() const override { return m_Mesh; }
    uint32_t GetMeshFlags() const override { return m_MeshFlags; }
    // Without a mesh the flags stay 0, as the constructor leaves them.
    void SetMeshFlags(uint32_t flags) override { m_MeshFlags = m_Mesh ? flags : 0; }
    PhysicsCCDSkeleton* GetCCDSkeleton() const override { return m_CCDSkeleton; }
    KitCCDSkeleton* GetKitCCDSkeleton() const { return m_CCDSkeleton; }
    KitMesh* GetKitMesh() const { return m_Mesh; }

    bool IsTrigger() const { return (m_Flags & kKitShapeTrigger) != 0; }
    btCollisionShape* GetBtShape() const { return m_Shape.get(); }
    btCollisionObject* GetTriggerObject() const { return m_TriggerObject.get(); }
    // A convex mesh shape must have a mesh here, which KitActor::CreateShape checks before it
    // makes the shape.
    float GetVolume() const
    {
        return m_Type == kKitConvexMeshShape ? m_Mesh->GetVolume() : ShapeVolume(m_Type, m_HalfExtents, m_Radius, m_Height);
    }
    btVector3 LocalInertia(float mass) const;
    // Does nothing for a solid shape, which moves with the compound. It sets only the pose; the
    // caller has to move the box in the broadphase.
    void SyncTriggerPose();
    // Trigger shapes live as objects of their own; the rest are children of
    // the actor's compound.
    void Attach();
    void Detach();

private:
    void RebuildShape();

    // The actor owns the shape and clears its shapes at the start of its destructor, so the
    // reference outlives the shape.
    KitActor& m_Actor;
    KitShapeType m_Type;
    Vector3f m_HalfExtents;
    float m_Radius;
    float m_Height;
    KitPose m_LocalPose;
    // ToBt(m_LocalPose), made when the pose is set: a trigger's pose is
    // synced at every move of its actor.
    btTransform m_LocalTransform;
    // Kept within 0 to 31 by each write, as it serves as a shift count for the layer bits: 33
    // becomes 1.
    int m_Group;
    uint32_t m_Flags;
    int m_Material;
    void* m_UserData;
    // Not owned. The shape registers as a user of the mesh for its whole life, so the mesh can
    // tell whether shapes still read it.
    KitMesh* m_Mesh;
    uint32_t m_MeshFlags;
    // Not owned and not counted. It has to stay alive while the shape exists, because the actor
    // reads its radius again at each UpdateCCD.
    KitCCDSkeleton* m_CCDSkeleton;
    // The compound and the trigger object hold raw pointers to this shape, so it may only be
    // replaced or destroyed while detached.
    std::unique_ptr<btCollisionShape> m_Shape;
    // Exists only while the shape is attached as a trigger. Detach and the pose code look at it to
    // learn which kind of attachment is in force.
    std::unique_ptr<btCollisionObject> m_TriggerObject;
    // Lets Attach and Detach be called twice in a row, the second call doing nothing.
    bool m_Attached = false;
};

// A fixed object or a body whose solid shapes share one compound. The Bullet object stands at the
// centre of mass: its world transform is the actor's pose times m_MassLocal, and GetActorTransform
// takes that factor off again. With the mass at (0, 1, 0), an unrotated actor at (5, 0, 0) has its
// object at (5, 1, 0). The actor keeps mass, damping and flags itself, since the library's copy
// differs while the body is kinematic.
class KitActor : public PhysicsActor
{
public:
    KitActor(KitScene& scene, const KitActorDesc& desc, uint64_t serial);
    ~KitActor() override;

    PhysicsScene& GetScene() const override;
    KitScene& GetKitScene() const { return m_Scene; }
    void* GetUserData() const override { return m_UserData; }
    void SetUserData(void* data) override { m_UserData = data; }
    // True for kinematic actors too, as they also have a body. IsSimulated is the test for a body
    // the solver moves.
    bool IsDynamic() const override { return m_Body != nullptr; }

    KitPose GetGlobalPose() const override { return FromBt(GetActorTransform()); }
    void SetGlobalPose(const KitPose& pose) override;
    void SetGlobalPosition(const Vector3f& position) override;
    void SetGlobalOrientation(const Quaternionf& rotation) override;
    void MoveGlobalPose(const KitPose& pose) override;
    void MoveGlobalPosition(const Vector3f& position) override;
    void MoveGlobalOrientation(const Quaternionf& rotation) override;

    PhysicsShape* CreateShape(const KitShapeDesc& desc) override;
    void ReleaseShape(PhysicsShape& shape) override;
    int GetNbShapes() const override { return int(m_Shapes.size()); }
    PhysicsShape* GetShape(int index) const override
    {
        return index >= 0 && index < int(m_Shapes.size()) ? m_Shapes[size_t(index)].get() : nullptr;
    }

    int GetGroup() const override { return m_Group; }
    void SetGroup(int group) override { m_Group = group; }

    // The mass as it was set, even while the body is kinematic and the library holds 0 for it.
    float GetMass() const override { return m_Body ? m_Mass : 0.0F; }
    void SetMass(float mass) override;
    Vector3f GetMassSpaceInertiaTensor() const override { return m_Body ? m_Inertia : Vector3f(); }
    void SetMassSpaceInertiaTensor(const Vector3f& inertia) override;
    KitPose GetCMassLocalPose() const override { return FromBt(m_MassLocal); }
    void SetCMassOffsetLocalPose(const KitPose& pose) override;
    // The object's origin is the centre of mass. A fixed actor keeps an identity mass frame, so
    // there it is the actor's own position.
    Vector3f GetCMassGlobalPosition() const override { return FromBt(m_Object->getWorldTransform().getOrigin()); }
    bool UpdateMassFromShapes(float density, float totalMass) override;
    float GetLinearDamping() const override { return m_Body ? m_LinearDamping : 0.0F; }
    void SetLinearDamping(float damping) override;
    float GetAngularDamping() const override { return m_Body ? m_AngularDamping : 0.0F; }
    void SetAngularDamping(float damping) override;
    Vector3f GetLinearVelocity() const override { return m_Body ? FromBt(m_Body->getLinearVelocity()) : Vector3f(); }
    void SetLinearVelocity(const Vector3f& v) override;
    Vector3f GetAngularVelocity() const override { return m_Body ? FromBt(m_Body->getAngularVelocity()) : Vector3f(); }
    void SetAngularVelocity(const Vector3f& w) override;
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const override;
    void AddForce(const Vector3f& force, KitForceMode mode) override;
    void AddLocalForce(const Vector3f& force, KitForceMode mode) override;
    void AddTorque(const Vector3f& torque, KitForceMode mode) override;
    void AddLocalTorque(const Vector3f& torque, KitForceMode mode) override;
    void AddForceAtPos(const Vector3f& force, const Vector3f& worldPoint, KitForceMode mode) override;
    bool IsSleeping() const override;
    void WakeUp(float wakeCounter) override;
    void PutToSleep() override;
    uint32_t GetBodyFlags() const override { return m_Body ? m_BodyFlags : 0; }
    void RaiseBodyFlag(uint32_t flags) override { SetBodyFlags(m_BodyFlags | flags); }
    void ClearBodyFlag(uint32_t flags) override { SetBodyFlags(m_BodyFlags & ~flags); }
    int GetSolverIterationCount() const override { return m_SolverIterations; }
    // At least one iteration is kept: 0 or a negative count becomes 1.
    void SetSolverIterationCount(int count) override { m_SolverIterations = std::max(1, count); }
    bool SaveBodyToDesc(KitBodyDesc& desc) const override;
    float GetCCDRadius() const override { return m_CCDRadius; }

    // Kit internals.
    uint64_t GetSerial() const { return m_Serial; }
    btCollisionObject* GetObject() const { return m_Object.get(); }
    btRigidBody* GetBody() const { return m_Body; }
    KitCompoundShape& GetCompound() { return *m_Compound; }
    btTransform GetActorTransform() const { return m_Object->getWorldTransform() * m_MassLocalInverse; }
    // Turns a pose in the actor's frame into one in the compound's frame, which starts at the
    // centre of mass. With the mass at (0, 1, 0), a child at the actor's origin lies at (0, -1,
    // 0).
    btTransform ChildTransform(const KitPose& localPose) const { return m_MassLocalInverse * ToBt(localPose); }
    bool IsKinematic() const { return m_Body && (m_BodyFlags & kKitBodyKinematic); }
    // Moved by the simulation: a dynamic body that is not kinematic.
    bool IsSimulated() const { return m_Body && !(m_BodyFlags & kKitBodyKinematic); }
    std::vector<std::unique_ptr<KitShape>>& GetShapes() { return m_Shapes; }
    // Called through the scene's UpdateFilters once something marked the filters dirty, not at
    // each change of a layer.
    void UpdateFilter();
    int GetBroadphaseGroup() const { return m_BroadGroup; }
    int GetBroadphaseMask() const { return m_BroadMask; }
    void ApplyGravity(const btVector3& gravity);
    void AddToWorld();
    void RemoveFromWorld();
    void SyncTriggers();
    void OnChildrenChanged();
    // The swept sphere follows the smallest CCD skeleton among the shapes.
    void UpdateCCD();
    void ClampContinuousMotion();

    // Stepping.
    void BeginStep(float dt);
    void BeforeSubStep(int index, int count, float subDt);
    void AfterSubStep(float maxAngularVelocity);

private:
    // Returns true when the caller has to stop, so a guard reads as: if refused, return.
    bool RefuseNonFinite(bool finite, const char* what) const;
    void SetBodyFlags(uint32_t flags);
    void ApplyMassProps();
    void SetActorTransform(const btTransform& t);
    void SetMassLocal(const btTransform& massLocal)
    {
        m_MassLocal = massLocal;
        m_MassLocalInverse = massLocal.inverse();
    }
    void AddForceInternal(const btVector3& force, KitForceMode mode, const btVector3* relativePoint);
    void AddTorqueInternal(const btVector3& torque, KitForceMode mode);

    KitScene& m_Scene;
    // Number of the actor in order of creation. Pair keys and sweeps sort by it instead of by
    // address, which could differ from run to run.
    uint64_t m_Serial;
    void* m_UserData;
    int m_Group;
    // Declared before m_Object, and so destroyed after it, because the object keeps a raw pointer
    // to the compound.
    std::unique_ptr<KitCompoundShape> m_Compound;
    std::unique_ptr<btCollisionObject> m_Object;
    btRigidBody* m_Body = nullptr; // m_Object when dynamic
    std::vector<std::unique_ptr<KitShape>> m_Shapes;
    btTransform m_MassLocal;
    // m_MassLocal.inverse(), made when m_MassLocal is set (SetMassLocal).
    btTransform m_MassLocalInverse;
    // Kept beside the body's own mass, which is 0 while kinematic; ApplyMassProps gives this one
    // back when the body becomes simulated again.
    float m_Mass = 0.0F;
    // Diagonal of the inertia in the mass frame, kept here for the same reason as the mass.
    Vector3f m_Inertia;
    // Applied by BeforeSubStep. The library's own damping stays 0, or the body would be slowed
    // twice.
    float m_LinearDamping = 0.0F;
    float m_AngularDamping = 0.0F;
    // Radius of the sphere swept along a body's path; 0 means no shape offers one, and the body is
    // not swept.
    float m_CCDRadius = 0.0F;
    uint32_t m_BodyFlags = 0;
    int m_SolverIterations = 4;
    // The layer bits of the solid shapes joined together, and below them the rows of layers these
    // may touch. Both are 0 without solid shapes, and such an object pairs with nothing.
    int m_BroadGroup = 0;
    int m_BroadMask = 0;
    bool m_InWorld = false;
    // Impulses to spread over the next step.
    btVector3 m_SmoothImpulse = btVector3(0, 0, 0);
    // Held as a velocity and multiplied by the mass only at BeginStep, so a mass set in between
    // still gives the wanted change.
    btVector3 m_SmoothVelocityChange = btVector3(0, 0, 0);
    btVector3 m_SmoothAngularImpulse = btVector3(0, 0, 0);
    // Turned into an angular impulse with the world inertia at BeginStep, when the body's rotation
    // for the step is known.
    btVector3 m_SmoothAngularVelocityChange = btVector3(0, 0, 0);
    // The centre of mass pose before the current sub-step, from which ClampContinuousMotion
    // sweeps.
    btTransform m_SubStepStart;
    // Kinematic target of the next step.
    bool m_HasTarget = false;
    // A pose of the actor, not of its centre of mass; BeforeSubStep multiplies it by m_MassLocal.
    btTransform m_Target;
    // The object's transform at the start of the step, thus a centre of mass pose. Kinematic
    // motion is interpolated from it.
    btTransform m_StepStart;
};

// The world steps by exactly the requested time in equal sub-steps.
class KitWorld : public btDiscreteDynamicsWorld
{
public:
    KitWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c)
        : btDiscreteDynamicsWorld(d, b, s, c)
    {
    }
    void StepExactly(float dt, KitScene& scene);
};

// Holds one Bullet world with its actors, joints, materials and layer table. Changes to layers and
// shapes only mark the filters dirty; they are applied before the next step, ray or sweep. Events
// found by a step wait in the pending lists, and a released actor or shape is taken out of those
// lists as it goes.
class KitScene : public PhysicsScene
{
public:
    explicit KitScene(KitSDK& sdk);
    ~KitScene() override;

    void SetGravity(const Vector3f& gravity) override;
    Vector3f GetGravity() const override { return FromBt(m_Gravity); }
    PhysicsActor* CreateActor(const KitActorDesc& desc) override;
    void ReleaseActor(PhysicsActor& actor) override;
    int GetNbActors() const override { return int(m_Actors.size()); }
    int GetNbStaticShapes() const override;
    int GetNbJoints() const override { return int(m_Joints.size()); }

    int CreateMaterial(const KitMaterialDesc& desc) override;
    void LoadMaterial(int index, const KitMaterialDesc& desc) override;
    KitMaterialDesc SaveMaterial(int index) const override;

    void SetGroupCollisionFlag(int group1, int group2, bool enable) override;
    bool GetGroupCollisionFlag(int group1, int group2) const override;
    void SetActorGroupPairFlags(int group1, int group2, uint32_t flags) override;
    uint32_t GetActorGroupPairFlags(int group1, int group2) const override;
    void SetTiming(float maxTimestep, int maxIterations) override
    {
        m_MaxTimestep = maxTimestep;
        m_MaxIterations = maxIterations;
    }

    void SetContactReport(KitContactReport* report) override { m_ContactReport = report; }
    KitContactReport* GetContactReport() const override { return m_ContactReport; }
    void SetTriggerReport(KitTriggerReport* report) override { m_TriggerReport = report; }
    KitTriggerReport* GetTriggerReport() const override { return m_TriggerReport; }
    void SetUserNotify(KitUserNotify* notify) override { m_UserNotify = notify; }
    KitUserNotify* GetUserNotify() const override { return m_UserNotify; }

    PhysicsShape* RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, uint32_t groupMask,
                                      float maxDistance, KitRaycastHit& hit) const override;
    bool RaycastAnyShape(const Vector3f& origin, const Vector3f& direction, uint32_t groupMask,
                         float maxDistance) const override;

    void Simulate(float dt) override;
    void FlushStream() override {}
    void FetchResults() override;
    void FlushCaches() override {}

    PhysicsRevoluteJoint* CreateRevoluteJoint(const KitRevoluteJointDesc& desc) override;
    void ReleaseJoint(PhysicsRevoluteJoint& joint) override;
    bool SweepCapsule(const Vector3f& center, float radius, float height, const Vector3f& motion, uint32_t groupMask,
                      const PhysicsActor* ignore, KitSweepHit& hit) const override;

    // Kit internals.
    void CheckJointBreaks(float subDt);
    KitSDK& GetSDK() const { return m_SDK; }
    KitWorld& GetWorld() { return *m_World; }
    // Bodies alive in the scene (dynamic actors, kinematic ones included).
    void OnBodyCreated(KitActor* actor) { m_Bodies.push_back(actor); }
    // The actor must be in the list, as erasing a search that found nothing is not allowed.
    // KitActor calls it only when it has a body, the same condition under which it joined.
    void OnBodyDestroyed(KitActor* actor) { m_Bodies.erase(std::find(m_Bodies.begin(), m_Bodies.end(), actor)); }
    // Moves an object's box in the broadphase after it moved.
    void MoveBox(btCollisionObject* object);
    // Up to this many bodies, a moved box without one looks for pairs among
    // the bodies' boxes only.
    static const size_t kFewBodies = 16;
    // Stands in for the library's pair search when only boxes of bodies can match the moved one.
    void MeetBodies(btDbvtProxy* moved);
    const btVector3& GetGravityBt() const { return m_Gravity; }
    // The bits of the layers that `layer` may touch, ready to use as a broadphase mask.
    uint32_t GetLayerRow(int layer) const { return m_LayerRows[size_t(layer & 31)]; }
    // Many changes in a row cost a single pass over the actors, made at the next step, ray or
    // sweep.
    void MarkFiltersDirty() { m_FiltersDirty = true; }
    void Error(int code, const char* message) const;
    void OnShapeReleased(KitShape& shape);
    void OnActorReleased(KitActor& actor);
    void ForEachActor(void (*fn)(KitActor&, void*), void* context);
    std::vector<KitActor*>& GetActorList() { return m_ActorList; }
    float GetCurrentStep() const { return m_CurrentStep; }
    // Layer test for one pair of shapes.
    bool ShapesMayTouch(const KitShape* a, const KitShape* b) const
    {
        // A contact whose shape could not be named passes the layer test instead of being dropped.
        return a == nullptr || b == nullptr || GetGroupCollisionFlag(a->GetGroup(), b->GetGroup());
    }

private:
    // Serials of two touching actors, the smaller one first, so a pair has one key whichever way
    // round the library lists it. The order is by first, then second: (1, 9) comes before (2, 3),
    // which makes reports follow creation order.
    struct PairKey
    {
        uint64_t first;
        uint64_t second;
        bool operator<(const PairKey& o) const { return first != o.first ? first < o.first : second < o.second; }
    };
    // What is remembered of a touching pair after a step, so the event for its end can still name
    // the actors and the shapes.
    struct TouchState
    {
        KitActor* actors[2];
        std::vector<KitContactShapePair> shapePairs; // points dropped
    };
    void UpdateFilters();
    void ComputeReports(float dt);
    bool ClipRay(const btVector3& origin, const btVector3& direction, float maxDistance, float& start, float& end) const;
    PhysicsShape* CastRay(const Vector3f& origin, const Vector3f& direction, uint32_t groupMask, float maxDistance,
                          bool any, KitRaycastHit* hit) const;

    KitSDK& m_SDK;
    // The world keeps raw pointers to the dispatcher, the broadphase and the solver, so they are
    // declared before it and destroyed after it.
    std::unique_ptr<btDefaultCollisionConfiguration> m_Configuration;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_Broadphase;
    KitTreeBalancer m_Balancer;
    KitCandidateSearch m_BodySearch;
    // Scratch list of MeetBodies, kept as a member so that its memory is reused from move to move.
    std::vector<btDbvtProxy*> m_BodyProxies;
    std::vector<KitActor*> m_Bodies; // actors with a body, in creation order
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<KitWorld> m_World;
    std::unique_ptr<btOverlapFilterCallback> m_Filter;
    btVector3 m_Gravity = btVector3(0, 0, 0);
    // Owns the actors, keyed by address. A lookup can then tell whether a pointer belongs to this
    // scene without reading through it.
    std::map<KitActor*, std::unique_ptr<KitActor>> m_Actors;
    std::vector<KitActor*> m_ActorList; // creation order: deterministic walks
    uint64_t m_NextSerial = 1;
    std::vector<KitMaterialDesc> m_Materials;
    // Bit h of row g says whether layers g and h may touch. SetGroupCollisionFlag writes both
    // rows, so the table stays symmetric and either order may be asked.
    uint32_t m_LayerRows[32];
    // The contact events wanted between two actor groups, each 0 to 2, stored both ways round. A 0
    // means the pair is not reported.
    uint32_t m_ActorPairFlags[3][3];
    bool m_FiltersDirty = false;
    float m_MaxTimestep = 1.0F / 60.0F;
    int m_MaxIterations = 8;
    float m_CurrentStep = 0.0F;
    KitContactReport* m_ContactReport = nullptr;
    KitTriggerReport* m_TriggerReport = nullptr;
    KitUserNotify* m_UserNotify = nullptr;

    // The pairs that touched after the last step. Comparing them with the pairs of the new step
    // tells a start from a lasting touch, and finds the ends.
    std::map<PairKey, TouchState> m_Touching;
    std::set<std::pair<KitShape*, KitShape*>> m_Overlaps; // (trigger, other)
    // Reports of the last simulate, waiting for the fetch.
    std::vector<KitContactPair> m_PendingContacts;
    // A trigger event waiting for the fetch; its status is a single event bit, already checked
    // against the trigger's flags.
    struct PendingTrigger
    {
        KitShape* trigger;
        KitShape* other;
        int status;
    };
    std::vector<PendingTrigger> m_PendingTriggers;
    // Creation order; released joints leave the list at once.
    std::vector<std::unique_ptr<KitRevoluteJoint>> m_Joints;
};

// A hinge over a six-axis constraint: every axis locked but the angular X
// of the joint frame, which may be limited, driven and sprung. The owner
// (the first actor) is the library's body A: its angle and motor turn the
// owner about the axis against the other actor or the world.
class KitRevoluteJoint : public PhysicsRevoluteJoint
{
public:
    KitRevoluteJoint(KitScene& scene, const KitRevoluteJointDesc& desc);
    ~KitRevoluteJoint() override;

    PhysicsScene& GetScene() const override;
    void* GetUserData() const override { return m_Desc.userData; }
    void SetUserData(void* data) override { m_Desc.userData = data; }
    // A missing constraint is what marks a joint as broken, whether the force limit was passed or
    // an actor was released.
    KitJointState GetState() const override { return m_Constraint ? kKitJointSimulating : kKitJointBroken; }
    void SaveToDesc(KitRevoluteJointDesc& desc) const override { desc = m_Desc; }
    bool LoadFromDesc(const KitRevoluteJointDesc& desc) override;
    float GetAngle() const override;
    float GetVelocity() const override;

    bool UsesActor(const KitActor* actor) const { return m_Desc.actors[0] == actor || m_Desc.actors[1] == actor; }
    // The constraint goes; the joint stays, broken, with no actors.
    void Detach();
    // Frames follow a moved centre of mass; the bounce follows the nearer
    // limit; a free-spinning motor lets go above its target.
    void BeforeStep();
    void CheckBreak(float subDt);
    // Gives a break out once: the flag falls with the first call, so a later fetch does not report
    // the joint again. `impulse` is written only when the result is true.
    bool TakeBreak(float& impulse)
    {
        if (!m_BreakPending)
            return false;
        m_BreakPending = false;
        impulse = m_BreakImpulse;
        return true;
    }

private:
    void Build();
    void ApplySettings();
    btTransform FrameOf(int slot) const;

    KitScene& m_Scene;
    // The settings outlive the constraint, so a broken joint can still be saved. The actors here
    // become null in Detach.
    KitRevoluteJointDesc m_Desc;
    // Null once the joint is broken or detached; code that uses it has to test for that first.
    std::unique_ptr<btGeneric6DofSpring2Constraint> m_Constraint;
    // The solver writes the forces of its last solve here through a raw pointer, and CheckBreak
    // reads them.
    btJointFeedback m_Feedback;
    // Set when the limits were passed and cleared by TakeBreak; it keeps the break waiting until
    // the results are fetched.
    bool m_BreakPending = false;
    float m_BreakImpulse = 0.0F;
};

// Owns the scenes and the CCD skeletons, and holds the parameter table. Most parameters are read
// from the table when they are needed, so a new value counts at the next use; shapes read the skin
// width only when their Bullet shape is built.
class KitSDK : public PhysicsSDK
{
public:
    explicit KitSDK(KitErrorStream* errors) : m_Errors(errors)
    {
        // Parameters not named below start at 0. The continuous collision switch is one of them,
        // so no body is swept until it is set.
        std::fill(std::begin(m_Parameters), std::end(m_Parameters), 0.0F);
        // Serves two ends: the collision margin of boxes and hulls, and the gap up to which two
        // surfaces are reported as touching.
        m_Parameters[kKitSkinWidth] = 0.025F;
        // Stored squared, while the library wants the plain speed; the actor's constructor takes
        // the root again.
        m_Parameters[kKitDefaultSleepLinearVelocitySquared] = 0.15F * 0.15F;
        m_Parameters[kKitDefaultSleepAngularVelocitySquared] = 0.14F * 0.14F;
        // Held as a negative speed and negated when passed to the solver, so -2 becomes a
        // threshold of 2.
        m_Parameters[kKitBounceThreshold] = -2.0F;
        m_Parameters[kKitMaxAngularVelocity] = 7.0F;
        m_Parameters[kKitCCDEpsilon] = 0.01F;
        m_Parameters[kKitImprovedSpringSolver] = 1.0F;
    }
    ~KitSDK() override;

    void SetParameter(int parameter, float value) override
    {
        // Index 0 is refused together with the negative ones and those past the end.
        if (parameter <= 0 || parameter >= kKitParameterCount)
        {
            Error(kKitInvalidParameter, "unknown SDK parameter");
            return;
        }
        if (!IsFiniteFloat(value))
        {
            Error(kKitInvalidParameter, "SDK parameter value is not finite");
            return;
        }
        m_Parameters[parameter] = value;
        // Passed on after a change of any parameter; for the others this writes the same threshold
        // again.
        for (KitScene* scene : m_Scenes)
            scene->GetWorld().getSolverInfo().m_restitutionVelocityThreshold = -m_Parameters[kKitBounceThreshold];
    }
    float GetParameter(int parameter) const override
    {
        if (parameter <= 0 || parameter >= kKitParameterCount)
            return 0.0F;
        return m_Parameters[parameter];
    }
    PhysicsScene* CreateScene() override
    {
        KitScene* scene = new KitScene(*this);
        m_Scenes.push_back(scene);
        return scene;
    }
    void ReleaseScene(PhysicsScene& scene) override
    {
        // Only the address is looked up, and a scene that is not in the list is left alone.
        auto it = std::find(m_Scenes.begin(), m_Scenes.end(), &scene);
        if (it == m_Scenes.end())
            return;
        m_Scenes.erase(it);
        delete &scene;
    }

    PhysicsMesh* CreateTriangleMesh(KitStream& stream) override { return CreateMesh(stream, false); }
    PhysicsMesh* CreateConvexMesh(KitStream& stream) override { return CreateMesh(stream, true); }
    void ReleaseTriangleMesh(PhysicsMesh& mesh) override { static_cast<KitMesh&>(mesh).Release(); }
    void ReleaseConvexMesh(PhysicsMesh& mesh) override { static_cast<KitMesh&>(mesh).Release(); }
    PhysicsCCDSkeleton* CreateCCDSkeleton(const Vector3f* points, int pointCount, const uint32_t* triangles,
                                          int triangleCount) override;
    void ReleaseCCDSkeleton(PhysicsCCDSkeleton& skeleton) override
    {
        // Deletes only what was still registered: erase returns how many entries it removed, 1 or
        // 0.
        if (m_Skeletons.erase(static_cast<KitCCDSkeleton*>(&skeleton)))
            delete &skeleton;
    }
    int GetNbMeshes() const override { return KitMesh::GetLiveCount(); }
    int GetNbCCDSkeletons() const override { return int(m_Skeletons.size()); }

    // Without an error stream the message is dropped. The default file and line are those of this
    // declaration, since the macros expand where they are written.
    void Error(int code, const char* message, const char* file = __FILE__, int line = __LINE__) const
    {
        if (m_Errors)
            m_Errors->ReportError(code, message, file, line);
    }

private:
    // A failed read gives null and passes the reader's text on as the error.
    PhysicsMesh* CreateMesh(KitStream& stream, bool convex)
    {
        std::string error;
        KitMesh* mesh = ReadCookedMesh(stream, convex, error);
        if (mesh == nullptr)
            Error(kKitInvalidParameter, error.c_str());
        return mesh;
    }

    KitErrorStream* m_Errors;
    std::set<KitCCDSkeleton*> m_Skeletons;
    float m_Parameters[kKitParameterCount];
    std::vector<KitScene*> m_Scenes;
};

KitSDK::~KitSDK()
{
    // Scenes go before the skeletons, because their shapes still point at these. Their destructors
    // do not touch the list, so it can be walked while they are deleted.
    for (KitScene* scene : m_Scenes)
        delete scene;
    for (KitCCDSkeleton* skeleton : m_Skeletons)
        delete skeleton;
}

PhysicsCCDSkeleton* KitSDK::CreateCCDSkeleton(const Vector3f* points, int pointCount, const uint32_t* triangles,
                                              int triangleCount)
{
    bool valid = points != nullptr && triangles != nullptr && pointCount > 0 && triangleCount > 0;
    // The loops stop at the first bad entry because `valid` is part of their condition. With bad
    // counts or null arrays it is already false, and nothing is read.
    for (int i = 0; valid && i < pointCount; ++i)
        valid = IsFiniteVector(points[i]);
    // Three indices per triangle, each naming an existing point: with 4 points, index 4 is
    // refused.
    for (int i = 0; valid && i < triangleCount * 3; ++i)
        valid = triangles[i] < uint32_t(pointCount);
    if (!valid)
    {
        Error(kKitInvalidParameter, "CCD skeleton is not valid");
        return nullptr;
    }
    KitCCDSkeleton* skeleton = new KitCCDSkeleton(points, pointCount, triangles, triangleCount);
    m_Skeletons.insert(skeleton);
    return skeleton;
}

// ---------------------------------------------------------------------------
// Pair filtering

namespace
{
    // The actor behind a Bullet object, be it the actor's own object or one of its triggers, so a
    // trigger counts as part of its actor.
    KitActor* ActorOfObject(const btCollisionObject* o)
    {
        if (o->getUserIndex() == kObjectIsActor)
            return static_cast<KitActor*>(o->getUserPointer());
        return static_cast<KitActor*>(&static_cast<KitShape*>(o->getUserPointer())->GetActor());
    }

    // Null for an actor's own object, so it also serves as the test for a trigger.
    KitShape* TriggerOfObject(const btCollisionObject* o)
    {
        return o->getUserIndex() == kObjectIsTrigger ? static_cast<KitShape*>(o->getUserPointer()) : nullptr;
    }

    // The shape of one child of an actor's compound, or the trigger shape.
    KitShape* ShapeOfObject(const btCollisionObject* o, int childIndex)
    {
        if (KitShape* trigger = TriggerOfObject(o))
            return trigger;
        const btCompoundShape* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
        // An index outside the children gives null, which ShapesMayTouch lets pass.
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes())
            return nullptr;
        return static_cast<KitShape*>(compound->getChildShape(childIndex)->getUserPointer());
    }

    // The shape a contact point lies on. A triangle of a mesh child names
    // its triangle (part >= 0), not the child: the triangle-mesh child whose
    // box holds the point is the one.
    KitShape* ShapeOfContact(const btCollisionObject* o, int part, int index, const btVector3& point)
    {
        // A negative part means that `index` is a child index, and a trigger has just the one
        // shape.
        if (part < 0 || TriggerOfObject(o))
            return ShapeOfObject(o, index);
        const btCompoundShape* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
        KitShape* found = nullptr;
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
        {
            const btCollisionShape* child = compound->getChildShape(i);
            // RebuildShape wraps a triangle mesh in this shape type, so the other children cannot
            // own a triangle.
            if (child->getShapeType() != SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE)
                continue;
            btVector3 mn, mx;
            child->getAabb(o->getWorldTransform() * compound->getChildTransform(i), mn, mx);
            // A contact point can lie slightly off the surface, and a flat mesh has a box with no
            // thickness. Widened by 0.1, a floor at y = 0 accepts points from -0.1 to 0.1.
            const btVector3 pad(0.1F, 0.1F, 0.1F);
            KitShape* shape = static_cast<KitShape*>(child->getUserPointer());
            // The first mesh child is kept as the answer when no box holds the point.
            if (found == nullptr)
                found = shape;
            // Where several boxes hold the point, the first child in the compound's order wins.
            if (point.x() >= mn.x() - pad.x() && point.y() >= mn.y() - pad.y() && point.z() >= mn.z() - pad.z() &&
                point.x() <= mx.x() + pad.x() && point.y() <= mx.y() + pad.y() && point.z() <= mx.z() + pad.z())
                return shape;
        }
        // Null only when the compound has no triangle mesh child at all.
        return found;
    }

    // Layers decide between two shapes inside compounds.
    bool ChildPairCallback(const btCollisionShape* a, const btCollisionShape* b)
    {
        const KitShape* sa = static_cast<const KitShape*>(a->getUserPointer());
        const KitShape* sb = static_cast<const KitShape*>(b->getUserPointer());
        // A child that carries no kit shape is not filtered.
        if (sa == nullptr || sb == nullptr)
            return true;
        // Two shapes that meet live in the same scene, so either one leads to the layer table.
        KitActor& actor = static_cast<KitActor&>(sa->GetActor());
        return actor.GetKitScene().ShapesMayTouch(sa, sb);
    }

    // Decides which two broadphase boxes may become a pair. It sees whole objects only; within
    // compounds that pass, ChildPairCallback decides shape by shape.
    class KitPairFilter : public btOverlapFilterCallback
    {
    public:
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
        {
            // A compound carries the joined bits of its solid shapes, so this passes when at least
            // one layer on one side may touch one on the other.
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            const btCollisionObject* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
            const btCollisionObject* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
            KitActor* a0 = ActorOfObject(o0);
            KitActor* a1 = ActorOfObject(o1);
            // An actor's trigger does not meet the actor's own compound, nor another of its
            // triggers.
            if (a0 == a1)
                return false;
            if (TriggerOfObject(o0) && TriggerOfObject(o1))
                return false;
            // A trigger notices any body, kinematic ones (and so character
            // controllers) too.
            if (TriggerOfObject(o0) || TriggerOfObject(o1))
                return a0->IsDynamic() || a1->IsDynamic();
            // Otherwise only a moving body meets something: static and
            // kinematic actors pass through each other.
            return a0->IsSimulated() || a1->IsSimulated();
        }
    };

    void InstallChildCallbacks()
    {
        // These callbacks are globals of the library, shared by the scenes. Installing them again
        // with each scene changes nothing, because the callback finds the scene through the
        // shapes.
        gCompoundChildShapePairCallback = &ChildPairCallback;
        gCompoundCompoundChildShapePairCallback = &ChildPairCallback;
    }
}

// ---------------------------------------------------------------------------
// KitShape

KitShape::KitShape(KitActor& actor, const KitShapeDesc& desc)
    : m_Actor(actor), m_Type(desc.type), m_HalfExtents(desc.boxHalfExtents), m_Radius(desc.radius),
      m_Height(desc.height), m_LocalPose(desc.localPose), m_LocalTransform(ToBt(desc.localPose)), m_Group(desc.group & 31), m_Flags(desc.flags),
      m_Material(desc.materialIndex), m_UserData(desc.userData), m_Mesh(static_cast<KitMesh*>(desc.mesh)),
      m_MeshFlags(desc.mesh ? desc.meshFlags : 0), m_CCDSkeleton(static_cast<KitCCDSkeleton*>(desc.ccdSkeleton))
{
    // Registered before the Bullet shape is built, which then reads the mesh's data.
    if (m_Mesh)
        m_Mesh->AddUser();
    // Not attached yet, so this only makes the Bullet shape. KitActor::CreateShape attaches it
    // once the shape is in the actor's list.
    RebuildShape();
}

KitShape::~KitShape()
{
    // Has to come first: the compound or the trigger object still points at m_Shape.
    Detach();
    // The wrapper reads the mesh's tree: it goes first.
    m_Shape.reset();
    if (m_Mesh)
        m_Mesh->RemoveUser();
}

btVector3 KitShape::LocalInertia(float mass) const
{
    btVector3 inertia(0, 0, 0);
    // Inertia in the shape's own frame and about its own origin; UpdateMassFromShapes turns and
    // shifts it into the actor's.
    if (m_Type != kKitTriangleMeshShape)
    {
        m_Shape->calculateLocalInertia(mass, inertia);
        return inertia;
    }
    // The library gives a triangle mesh no inertia: its box stands in.
    btTransform identity;
    // Measured in the shape's own frame, so the box does not depend on where the actor stands.
    identity.setIdentity();
    btVector3 mn, mx;
    m_Shape->getAabb(identity, mn, mx);
    const btVector3 e = (mx - mn) * 0.5F;
    // Inertia of a solid box with half extents e: m / 3 times the sum of the squares of the other
    // two. Half extents (1, 2, 3) and mass 3 give (13, 10, 5).
    return btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(), e.x() * e.x() + e.y() * e.y()) *
           (mass / 3.0F);
}

PhysicsActor& KitShape::GetActor() const
{
    return m_Actor;
}

// Builds the Bullet shape anew from the stored type and dimensions. An attached shape is taken out
// first and put back afterwards, since its holder would otherwise keep a pointer to the destroyed
// shape.
void KitShape::RebuildShape()
{
    const bool wasAttached = m_Attached;
    if (wasAttached)
        Detach();
    const float skin = m_Actor.GetKitScene().GetSDK().GetParameter(kKitSkinWidth);
    switch (m_Type)
    {
        case kKitBoxShape:
        {
            auto box = std::make_unique<btBoxShape>(ToBt(m_HalfExtents));
            const float smallest = std::min(m_HalfExtents.x, std::min(m_HalfExtents.y, m_HalfExtents.z));
            // The box's margin lies inside its extents, so it is held to half the smallest half
            // extent to leave a core. With a skin of 0.025, a plate of half thickness 0.01 gets
            // 0.005, and a cube of half size 1 gets the full 0.025.
            box->setMargin(std::max(0.0F, std::min(skin, smallest * 0.5F)));
            m_Shape = std::move(box);
            break;
        }
        case kKitSphereShape: m_Shape = std::make_unique<btSphereShape>(m_Radius); break;
        // The library's capsule stands along Y, and its height runs between the centres of the
        // caps: radius 0.5 and height 1 make it 2 tall.
        case kKitCapsuleShape: m_Shape = std::make_unique<btCapsuleShape>(m_Radius, m_Height); break;
        case kKitConvexMeshShape:
        {
            // Points are read in steps of a Vector3f, starting at the first vertex, so the mesh
            // needs at least one.
            auto hull = std::make_unique<btConvexHullShape>(&m_Mesh->GetVertices()[0].x, m_Mesh->GetNbVertices(),
                                                            int(sizeof(Vector3f)));
            // The margin lies outside the points here, unlike the box's, so the hull is felt one
            // skin width earlier.
            hull->setMargin(skin);
            m_Shape = std::move(hull);
            break;
        }
        case kKitTriangleMeshShape:
            // Shapes share the mesh's tree; the wrapper carries this shape's
            // user pointer.
            m_Shape = std::make_unique<btScaledBvhTriangleMeshShape>(m_Mesh->GetBvh(), btVector3(1, 1, 1));
            break;
    }
    // The way back from a Bullet child to its KitShape. Layer tests, rays and contact reports all
    // read this pointer, so each new shape needs it before it is attached.
    m_Shape->setUserPointer(this);
    if (wasAttached)
        Attach();
}

void KitShape::Attach()
{
    if (m_Attached)
        return;
    m_Attached = true;
    if (IsTrigger())
    {
        m_TriggerObject = std::make_unique<btCollisionObject>();
        m_TriggerObject->setCollisionShape(m_Shape.get());
        // The trigger reports contacts without pushing anything. It counts as static unless the
        // simulation moves its actor, and SetBodyFlags renews these bits when the actor becomes
        // kinematic or stops being so.
        m_TriggerObject->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                           (m_Actor.IsSimulated() ? 0 : btCollisionObject::CF_STATIC_OBJECT));
        // Pointer and index are set before the object joins the world, where the pair filter reads
        // them at once.
        m_TriggerObject->setUserPointer(this);
        m_TriggerObject->setUserIndex(kObjectIsTrigger);
        m_TriggerObject->setWorldTransform(m_Actor.GetActorTransform() * m_LocalTransform);
        // The library skips a pair when both sides sleep. A trigger that stays awake keeps
        // noticing a body that has fallen asleep inside it.
        m_TriggerObject->setActivationState(DISABLE_DEACTIVATION);
        KitScene& scene = m_Actor.GetKitScene();
        // A trigger takes the bits of its own layer, independent of the actor's solid shapes.
        // UpdateFilter corrects them when the layer or the table changes.
        scene.GetWorld().addCollisionObject(m_TriggerObject.get(), int(1u << m_Group), int(scene.GetLayerRow(m_Group)));
    }
    else
    {
        // The child is placed relative to the centre of mass, not to the actor's origin, because
        // that is where the compound sits.
        m_Actor.GetCompound().addChildShape(m_Actor.ChildTransform(m_LocalPose), m_Shape.get());
        m_Actor.OnChildrenChanged();
    }
}

void KitShape::Detach()
{
    if (!m_Attached)
        return;
    m_Attached = false;
    // Asks for the object and not for the trigger flag: SetFlag changes the flag before it calls
    // here, so the flag already speaks of the new kind.
    if (m_TriggerObject)
    {
        m_Actor.GetKitScene().GetWorld().removeCollisionObject(m_TriggerObject.get());
        m_TriggerObject.reset();
    }
    else
    {
        m_Actor.GetCompound().removeChildShape(m_Shape.get());
        // The layer may have left the actor and the box may have shrunk.
        m_Actor.OnChildrenChanged();
    }
}

void KitShape::SyncTriggerPose()
{
    if (m_TriggerObject)
        m_TriggerObject->setWorldTransform(m_Actor.GetActorTransform() * m_LocalTransform);
}

void KitShape::SetGroup(int group)
{
    m_Group = group & 31;
    // The new layer reaches the broadphase at the next UpdateFilters. Until then only the tests
    // shape by shape see it.
    m_Actor.GetKitScene().MarkFiltersDirty();
}

void KitShape::SetFlag(uint32_t flag, bool value)
{
    const bool wasTrigger = IsTrigger();
    m_Flags = value ? (m_Flags | flag) : (m_Flags & ~flag);
    // Only a change between solid and trigger needs another kind of attachment. The other flags
    // are read where they are used.
    if (wasTrigger != IsTrigger() && m_Attached)
    {
        Detach();
        Attach();
    }
}

void KitShape::SetLocalPose(const KitPose& pose)
{
    if (!IsFinitePose(pose))
    {
        m_Actor.GetKitScene().Error(kKitInvalidParameter, "shape local pose is not finite");
        return;
    }
    m_LocalPose = pose;
    m_LocalTransform = ToBt(pose);
    // Attach reads the stored pose later, so nothing more is needed for a detached shape.
    if (!m_Attached)
        return;
    if (m_TriggerObject)
        SyncTriggerPose();
    else
    {
        KitCompoundShape& compound = m_Actor.GetCompound();
        // The compound does not tell a child's index, so the child is found by its address.
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            if (compound.getChildShape(i) == m_Shape.get())
                compound.updateChildTransform(i, m_Actor.ChildTransform(m_LocalPose), true);
        // The compound's extents changed with its child, so its box in the broadphase has to
        // follow.
        m_Actor.OnChildrenChanged();
    }
}

KitPose KitShape::GetGlobalPose() const
{
    return FromBt(m_Actor.GetActorTransform() * m_LocalTransform);
}

KitBounds KitShape::GetWorldBounds() const
{
    btVector3 mn, mx;
    // The bounds of this shape alone, not of the whole actor, computed from the present pose.
    m_Shape->getAabb(m_Actor.GetActorTransform() * m_LocalTransform, mn, mx);
    return KitBounds{FromBt(mn), FromBt(mx)};
}

void KitShape::SetBoxDimensions(const Vector3f& halfExtents)
{
    if (m_Type != kKitBoxShape)
        return;
    if (!IsFiniteVector(halfExtents))
    {
        m_Actor.GetKitScene().Error(kKitInvalidParameter, "box dimensions are not finite");
        return;
    }
    m_HalfExtents = halfExtents;
    // The library's shape is replaced as a whole instead of being resized in place, so that margin
    // and extents are worked out together again.
    RebuildShape();
}

void KitShape::SetRadius(float radius)
{
    if (m_Type == kKitBoxShape)
        return;
    if (!IsFiniteFloat(radius))
    {
        m_Actor.GetKitScene().Error(kKitInvalidParameter, "radius is not finite");
        return;
    }
    m_Radius = radius;
    RebuildShape();
}

void KitShape::SetHeight(float height)
{
    if (m_Type != kKitCapsuleShape)
        return;
    if (!IsFiniteFloat(height))
    {
        m_Actor.GetKitScene().Error(kKitInvalidParameter, "height is not finite");
        return;
    }
    m_Height = height;
    RebuildShape();
}

// ---------------------------------------------------------------------------
// Rays

namespace
{
    // Collects the closest (or any) accepted hit of one object, in that
    // object's own frame: far from the origin the library's casts lose
    // their way in large coordinates.
    struct KitRayCallback : public btCollisionWorld::RayResultCallback
    {
        // The layers the ray may hit, one bit each.
        uint32_t mask;
        bool testFlags = true;
        // When set, hits belong to this shape and the layer and flag tests are left out, as the
        // caller has already chosen it. It is also how a mesh hit keeps its shape, since the
        // library then names the triangle and not the child.
        KitShape* forcedShape = nullptr;
        KitShape* shape = nullptr;
        btVector3 normal;
        btScalar hitFraction = 1.0F;
        int triangle = -1; // the mesh triangle hit, or -1

        explicit KitRayCallback(uint32_t m) : mask(m) { m_collisionFilterMask = int(m); }

        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            // A first sieve on the joined bits of the object; the shape's own layer is tested in
            // addSingleResult.
            return (uint32_t(proxy->m_collisionFilterGroup) & mask) != 0;
        }

        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override
        {
            KitShape* s = forcedShape;
            if (s == nullptr)
            {
                const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
                s = ShapeOfObject(r.m_collisionObject, child);
                // Returning the closest fraction unchanged turns the hit down, and the search goes
                // on to the same depth as before.
                if (s == nullptr || !(mask & (1u << s->GetGroup())))
                    return m_closestHitFraction;
                if (testFlags && (s->GetFlags() & kKitShapeDisableRaycasting))
                    return m_closestHitFraction;
            }
            // Farther hits are ignored. One at the same fraction takes the place of the earlier.
            if (r.m_hitFraction > m_closestHitFraction)
                return m_closestHitFraction;
            // Shortens the ray for the rest of the search. The collision object below has to be
            // set with it, as hasHit looks at that object alone.
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            shape = s;
            // The object was given an identity transform: this is its frame.
            normal = r.m_hitNormalLocal;
            hitFraction = r.m_hitFraction;
            // The index is a triangle only when a shape part comes with it. With a negative part
            // it is a compound's child index and must not be taken for a face.
            triangle = r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart >= 0 ? r.m_localShapeInfo->m_triangleIndex : -1;
            return m_closestHitFraction;
        }
    };

    // Parametric entry and exit of a ray through a box; false when it misses.
    bool ClipToBox(const btVector3& origin, const btVector3& direction, const btVector3& mn, const btVector3& mx,
                   float& tEnter, float& tExit)
    {
        // Narrows [tEnter, tExit] by the pair of planes on each axis. Both must hold the allowed
        // range on entry: with 0 to 10, a ray from x = 0 along +x against a box from 2 to 5 leaves
        // 2 to 5.
        for (int axis = 0; axis < 3; ++axis)
        {
            const float o = origin[axis];
            const float d = direction[axis];
            // Along this axis the ray does not move, and dividing would give infinities. It misses
            // if it starts outside the two planes, and otherwise the axis sets no bound.
            if (std::fabs(d) < 1e-12F)
            {
                if (o < mn[axis] || o > mx[axis])
                    return false;
                continue;
            }
            float t0 = (mn[axis] - o) / d;
            float t1 = (mx[axis] - o) / d;
            // Against the axis the far plane comes first in the sums: from 10 along -1, a box from
            // 2 to 5 gives 8 and 5, swapped to 5 and 8.
            if (t0 > t1)
                std::swap(t0, t1);
            tEnter = std::max(tEnter, t0);
            tExit = std::min(tExit, t1);
            // The ray left one pair of planes before it entered another, so it passes the box by.
            if (tEnter > tExit)
                return false;
        }
        return true;
    }

    // Room around a box and before a ray start, so a ray never starts on or
    // inside the surface it should hit; grows with the coordinates, whose
    // spacing grows with them.
    float Slack(const btVector3& mn, const btVector3& mx, const btVector3& origin)
    {
        const btVector3 a = mn.absolute();
        const btVector3 b = mx.absolute();
        const btVector3 c = origin.absolute();
        // The largest coordinate, of either sign, among the box's corners and the ray's start.
        const float largest = std::max(std::max(a[a.maxAxis()], b[b.maxAxis()]), c[c.maxAxis()]);
        // Near the origin the room is 0.01; at a coordinate of 10000 it is 0.01 + 0.1 = 0.11.
        return 0.01F + largest * 1e-5F;
    }

    // A hit in terms of the ray. The distance counts lengths of the direction vector, which are
    // world units only for a unit direction, and FillHit measures the real length.
    struct ObjectRayHit
    {
        KitShape* shape = nullptr;
        float distance = 0.0F;
        btVector3 normal;
        uint32_t faceID = 0;
        float u = 0.0F;
        float v = 0.0F;
    };

    // Barycentric u, v of a point in a mesh triangle: point = (1 - u - v) a + u b + v c.
    void TriangleCoordinates(const KitMesh& mesh, int triangle, const btVector3& point, float& u, float& v)
    {
        // Outside the mesh's triangles, or on one without area, both coordinates stay 0, which
        // names the first corner.
        u = v = 0.0F;
        if (triangle < 0 || triangle >= mesh.GetNbTriangles())
            return;
        const uint32_t* t = mesh.GetTriangles() + size_t(triangle) * 3;
        const Vector3f& a = mesh.GetVertices()[t[0]];
        const Vector3f e0 = mesh.GetVertices()[t[1]] - a;
        const Vector3f e1 = mesh.GetVertices()[t[2]] - a;
        // The point must be in the mesh's own frame, like the vertices.
        const Vector3f e2 = FromBt(point) - a;
        const float d00 = Dot(e0, e0);
        const float d01 = Dot(e0, e1);
        const float d11 = Dot(e1, e1);
        const float d20 = Dot(e2, e0);
        const float d21 = Dot(e2, e1);
        // Solves for the weights of the two edges with dot products. For a = (0, 0, 0), b = (2, 0,
        // 0), c = (0, 2, 0) and the point (1, 0.5, 0) the denominator is 16, u = 8 / 16 = 0.5 and
        // v = 4 / 16 = 0.25.
        const float denominator = d00 * d11 - d01 * d01;
        // Written as a negated comparison so that a result that is not a number is caught along
        // with zero.
        if (!(std::fabs(denominator) > 0.0F))
            return;
        u = (d11 * d20 - d01 * d21) / denominator;
        v = (d00 * d21 - d01 * d20) / denominator;
    }

    // One object (or one child shape of it) against the ray segment
    // [tMin, tMax] along a unit direction.
    bool RayAgainstObject(const btCollisionObject* object, const btCollisionShape* shape, const btTransform& world,
                          const btVector3& origin, const btVector3& direction, float tMin, float tMax,
                          KitRayCallback& cb, ObjectRayHit& out)
    {
        btVector3 mn, mx;
        shape->getAabb(world, mn, mx);
        const float slack = Slack(mn, mx, origin);
        const btVector3 pad(slack, slack, slack);
        float t0 = tMin;
        float t1 = tMax;
        // The ray is cut to the part near this shape. A very long ray would spend its precision on
        // the empty stretch, as the library returns the hit as a fraction of the whole length.
        if (!ClipToBox(origin, direction, mn - pad, mx + pad, t0, t1))
            return false;
        // Starts a little before the box, so the start does not lie on the surface, but not before
        // the caller's range.
        t0 = std::max(tMin, t0 - slack);
        // Both ends move into the shape's frame and the cast below gets an identity transform, so
        // it works with small numbers wherever the object stands.
        const btTransform toLocal = world.inverse();
        const btVector3 from = toLocal * (origin + direction * t0);
        const btVector3 to = toLocal * (origin + direction * t1);
        btTransform identity;
        identity.setIdentity();
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to),
                                        const_cast<btCollisionObject*>(object), shape, identity, cb);
        if (!cb.hasHit())
            return false;
        out.shape = cb.shape;
        // The fraction belongs to the shortened segment and is turned back into a parameter of the
        // whole ray: from 10 to 14, a fraction of 0.25 means 11.
        out.distance = t0 + cb.hitFraction * (t1 - t0);
        // The normal came back in the shape's frame, so only the rotation takes it to the world.
        const btVector3 n = world.getBasis() * cb.normal;
        // A zero normal is passed on as it is, since it cannot be normalized.
        out.normal = n.length2() > 0 ? n.normalized() : n;
        out.faceID = 0;
        out.u = out.v = 0.0F;
        // Only a triangle mesh gives a face and coordinates; other shapes leave them at 0.
        if (cb.triangle >= 0 && out.shape && out.shape->GetType() == kKitTriangleMeshShape)
        {
            out.faceID = uint32_t(cb.triangle);
            // The point is rebuilt from the local ends, so it is in the frame of the mesh's
            // vertices.
            TriangleCoordinates(*out.shape->GetKitMesh(), cb.triangle, from.lerp(to, cb.hitFraction), out.u, out.v);
        }
        return true;
    }

    void FillHit(const ObjectRayHit& h, const btVector3& origin, const btVector3& direction, KitRaycastHit& hit)
    {
        const btVector3 point = origin + direction * h.distance;
        hit.shape = h.shape;
        hit.point = FromBt(point);
        hit.normal = FromBt(h.normal);
        // True length in world units, whatever the length of the direction: parameter 3 along a
        // direction of length 2 is a distance of 6.
        hit.distance = (point - origin).length();
        hit.faceID = h.faceID;
        hit.u = h.u;
        hit.v = h.v;
    }

    // The broadphase hands over every object whose box the ray crosses.
    struct KitBroadphaseRay : public btBroadphaseRayCallback
    {
        // The ray as the caller gave it, with [tMin, tMax] as the part of it that lies in the
        // world. Distances of hits are measured from this origin, not from the start of the
        // clipped part.
        btVector3 origin;
        btVector3 direction;
        float tMin;
        float tMax;
        uint32_t mask;
        bool any;
        bool found = false;
        ObjectRayHit best;

        KitBroadphaseRay(const btVector3& o, const btVector3& d, float t0, float t1, uint32_t m, bool a)
            : origin(o), direction(d), tMin(t0), tMax(t1), mask(m), any(a)
        {
            for (int i = 0; i < 3; ++i)
            {
                // The tree's box test multiplies by the inverse direction; a very large number
                // takes the place of a division by zero.
                m_rayDirectionInverse[i] = d[i] == 0.0F ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / d[i];
                // Tells the tree which corner of a box the ray reaches first on each axis.
                m_signs[i] = m_rayDirectionInverse[i] < 0.0F;
            }
            // The tree test begins at the clipped start, so its limit is the length of the range:
            // from 10 to 60 it is 50.
            m_lambda_max = t1 - t0;
        }

        bool process(const btBroadphaseProxy* proxy) override
        {
            // When any hit will do, the objects handed over after the first hit are not tested.
            if (any && found)
                return false;
            // Rules an object out by its joined layers. A compound that passes may still hold
            // shapes on other layers, which are tested one by one below.
            if (!(uint32_t(proxy->m_collisionFilterGroup) & mask))
                return true;
            const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (object->getUserIndex() == kObjectIsActor)
            {
                // Child by child: a hit on a mesh child names its triangle,
                // not the child.
                const btCompoundShape* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
                for (int i = 0; i < compound->getNumChildShapes() && !(any && found); ++i)
                {
                    KitShape* shape = static_cast<KitShape*>(compound->getChildShape(i)->getUserPointer());
                    if (shape == nullptr || !(mask & (1u << shape->GetGroup())) ||
                        (shape->GetFlags() & kKitShapeDisableRaycasting))
                        continue;
                    KitRayCallback cb(mask);
                    cb.forcedShape = shape;
                    // The child's place in the world is the object's transform times its own in
                    // the compound; both start from the centre of mass.
                    Consider(object, compound->getChildShape(i), object->getWorldTransform() * compound->getChildTransform(i), cb);
                }
                return true;
            }
            // A trigger object. No shape is forced, so the callback itself checks the trigger's
            // layer and its raycast flag.
            KitRayCallback cb(mask);
            Consider(object, object->getCollisionShape(), object->getWorldTransform(), cb);
            return true;
        }

        void Consider(const btCollisionObject* object, const btCollisionShape* shape, const btTransform& world,
                      KitRayCallback& cb)
        {
            ObjectRayHit hit;
            // Later objects are only searched up to the best hit so far, which lets far ones fail
            // at the box test.
            const float limit = found ? best.distance : tMax;
            // The comparison is strict, so of two hits at the same distance the first one found
            // stays.
            if (RayAgainstObject(object, shape, world, origin, direction, tMin, limit, cb, hit) &&
                (!found || hit.distance < best.distance))
            {
                best = hit;
                found = true;
            }
        }
    };
}

bool KitShape::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, KitRaycastHit& hit) const
{
    // Infinity is a valid distance, and so only a value that is not a number is refused, along
    // with negative ones.
    if (!IsFiniteVector(origin) || !IsFiniteVector(direction) || std::isnan(maxDistance) || maxDistance < 0.0F)
        return false;
    const btVector3 o = ToBt(origin);
    const btVector3 d = ToBt(direction);
    // The cast wants a collision object to go with the shape: the trigger's own, or the actor's
    // for a solid shape.
    const btCollisionObject* owner = m_TriggerObject ? m_TriggerObject.get() : m_Actor.GetObject();
    KitRayCallback cb(0xffffffffu);
    // The caller asks about this very shape, so its layer and its raycast flag play no part.
    cb.forcedShape = const_cast<KitShape*>(this);
    ObjectRayHit h;
    const btTransform world = m_Actor.GetActorTransform() * m_LocalTransform;
    // An infinite distance is cut to the largest float, because the clipping subtracts and
    // interpolates with it.
    if (!RayAgainstObject(owner, m_Shape.get(), world, o, d, 0.0F, std::min(maxDistance, std::numeric_limits<float>::max()),
                          cb, h))
        return false;
    FillHit(h, o, d, hit);
    return true;
}

// ---------------------------------------------------------------------------
// KitActor

KitActor::KitActor(KitScene& scene, const KitActorDesc& desc, uint64_t serial)
    : m_Scene(scene), m_Serial(serial), m_UserData(desc.userData), m_Group(desc.group)
{
    m_Compound = std::make_unique<KitCompoundShape>();
    SetMassLocal(btTransform::getIdentity());
    if (desc.body != nullptr)
    {
        const KitBodyDesc& b = *desc.body;
        // The mass frame has to be set before the start transform below is made from it.
        SetMassLocal(ToBt(b.massLocalPose));
        m_Mass = b.mass;
        m_Inertia = b.massSpaceInertia;
        // No motion state is given, so the body starts from the transform in `info` and the kit
        // reads its pose from the body directly.
        btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, m_Compound.get(), ToBt(b.massSpaceInertia));
        info.m_startWorldTransform = ToBt(desc.globalPose) * m_MassLocal;
        // The library's damping stays off; BeforeSubStep applies the actor's own.
        info.m_linearDamping = 0.0F;
        info.m_angularDamping = 0.0F;
        KitSDK& sdk = scene.GetSDK();
        // A negative speed asks for the SDK's default, which is stored squared: 0.0225 gives 0.15.
        info.m_linearSleepingThreshold = b.sleepLinearVelocity >= 0.0F
                                             ? b.sleepLinearVelocity
                                             : std::sqrt(sdk.GetParameter(kKitDefaultSleepLinearVelocitySquared));
        info.m_angularSleepingThreshold = b.sleepAngularVelocity >= 0.0F
                                              ? b.sleepAngularVelocity
                                              : std::sqrt(sdk.GetParameter(kKitDefaultSleepAngularVelocitySquared));
        auto body = std::make_unique<btRigidBody>(info);
        m_Body = body.get();
        m_Scene.OnBodyCreated(this);
        m_Object = std::move(body);
        m_Body->setLinearVelocity(ToBt(b.linearVelocity));
        m_Body->setAngularVelocity(ToBt(b.angularVelocity));
        // The world would otherwise give the body its own gravity when it joins. Each body's
        // gravity is set by ApplyGravity, which can leave it at zero.
        m_Body->setFlags(m_Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        m_LinearDamping = b.linearDamping;
        m_AngularDamping = b.angularDamping;
        m_SolverIterations = std::max(1, b.solverIterationCount);
        m_BodyFlags = b.flags;
        // Comes after mass, inertia and flags are stored, since it reads all three. It also turns
        // the body kinematic if the flags say so.
        ApplyMassProps();
    }
    else
    {
        m_Object = std::make_unique<btCollisionObject>();
        m_Object->setCollisionShape(m_Compound.get());
        m_Object->setWorldTransform(ToBt(desc.globalPose));
        m_Object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    }
    // Set before the object joins the world, because the filter and the rays find the actor
    // through them.
    m_Object->setUserPointer(this);
    m_Object->setUserIndex(kObjectIsActor);
    // An actor's object has a single friction and restitution, taken from material 0. LoadMaterial
    // writes them again when that material changes.
    const KitMaterialDesc material = scene.SaveMaterial(0);
    m_Object->setFriction(material.dynamicFriction);
    m_Object->setRestitution(material.restitution);
    AddToWorld();
    // Only after joining the world; it also clears the velocities set from the descriptor above.
    if (m_Body && desc.body->sleeping)
        PutToSleep();
}

KitActor::~KitActor()
{
    // Shapes go first: each takes itself out of the compound or the world in its destructor, and
    // needs the actor's object and compound for that.
    m_Shapes.clear();
    RemoveFromWorld();
    if (m_Body)
        m_Scene.OnBodyDestroyed(this);
}

PhysicsScene& KitActor::GetScene() const
{
    return m_Scene;
}

void KitActor::AddToWorld()
{
    if (m_InWorld)
        return;
    m_InWorld = true;
    if (m_Body)
    {
        // The joined layer bits are still 0 for a new actor, so it meets nothing until it has
        // shapes and UpdateFilter has run.
        m_Scene.GetWorld().addRigidBody(m_Body, m_BroadGroup, m_BroadMask);
        ApplyGravity(m_Scene.GetGravityBt());
    }
    else
        m_Scene.GetWorld().addCollisionObject(m_Object.get(), m_BroadGroup, m_BroadMask);
}

void KitActor::RemoveFromWorld()
{
    if (!m_InWorld)
        return;
    m_InWorld = false;
    if (m_Body)
        m_Scene.GetWorld().removeRigidBody(m_Body);
    else
        m_Scene.GetWorld().removeCollisionObject(m_Object.get());
}

void KitActor::UpdateFilter()
{
    // Triggers are brought up to date one by one, since they have boxes of their own, while the
    // solid shapes are joined into one group and one mask: layers 3 and 5 give the group 0x28.
    int group = 0;
    int mask = 0;
    for (auto& shape : m_Shapes)
    {
        if (shape->IsTrigger())
        {
            if (btCollisionObject* o = shape->GetTriggerObject())
            {
                btBroadphaseProxy* proxy = o->getBroadphaseHandle();
                const int g = int(1u << shape->GetGroup());
                const int m = int(m_Scene.GetLayerRow(shape->GetGroup()));
                // Refreshing drops the box's pairs and searches again, so it is left out when the
                // bits are the same.
                if (proxy && (proxy->m_collisionFilterGroup != g || proxy->m_collisionFilterMask != m))
                {
                    // The refresh makes a new proxy with the bits of the old one. They must be
                    // written before it, and the old proxy pointer must not be used after it.
                    proxy->m_collisionFilterGroup = g;
                    proxy->m_collisionFilterMask = m;
                    m_Scene.GetWorld().refreshBroadphaseProxy(o);
                }
            }
            continue;
        }
        group |= int(1u << shape->GetGroup());
        mask |= int(m_Scene.GetLayerRow(shape->GetGroup()));
    }
    // Most often nothing changed for this actor, as one dirty flag makes the scene go through its
    // whole list.
    if (group == m_BroadGroup && mask == m_BroadMask)
        return;
    m_BroadGroup = group;
    m_BroadMask = mask;
    if (btBroadphaseProxy* proxy = m_Object->getBroadphaseHandle())
    {
        proxy->m_collisionFilterGroup = group;
        proxy->m_collisionFilterMask = mask;
        m_Scene.GetWorld().refreshBroadphaseProxy(m_Object.get());
    }
}

void KitActor::OnChildrenChanged()
{
    // A child that came, went or changed kind may bring or take a layer.
    m_Scene.MarkFiltersDirty();
    // The box is brought up to date at once, so rays find the new extent without waiting for a
    // step.
    if (m_InWorld)
        m_Scene.GetWorld().updateSingleAabb(m_Object.get());
}

bool KitActor::RefuseNonFinite(bool finite, const char* what) const
{
    if (finite)
        return false;
    // The library would switch the body off for good.
    m_Scene.Error(kKitInvalidParameter, what);
    return true;
}

void KitActor::SetActorTransform(const btTransform& t)
{
    // From here on the transform is that of the centre of mass, which the library moves and turns
    // the body about.
    const btTransform bodyTransform = t * m_MassLocal;
    m_Object->setWorldTransform(bodyTransform);
    // A kinematic body's velocity is measured from this transform to the world one. Both move
    // together in a teleport, or the jump would count as speed.
    m_Object->setInterpolationWorldTransform(bodyTransform);
    if (m_Body)
    {
        m_Body->setCenterOfMassTransform(bodyTransform);
        m_Body->updateInertiaTensor();
    }
    SyncTriggers();
    // A fixed actor holding only trigger shapes is a point that can meet
    // nothing (filter group and mask 0, no child to test): moving its box in
    // the broadphase searched the tree for pairs at every move of a GUI
    // control. Its box follows when a solid shape joins (and at each step's
    // box pass).
    if (m_InWorld && (m_Body != nullptr || m_Compound->getNumChildShapes() != 0 || m_BroadGroup != 0 || m_BroadMask != 0))
        m_Scene.MoveBox(m_Object.get());
}

void KitActor::SyncTriggers()
{
    for (auto& shape : m_Shapes)
        if (shape->GetTriggerObject())
        {
            // The pose goes first, because the new box is computed from it.
            shape->SyncTriggerPose();
            m_Scene.MoveBox(shape->GetTriggerObject());
        }
}

void KitActor::SetGlobalPose(const KitPose& pose)
{
    if (RefuseNonFinite(IsFinitePose(pose), "actor pose is not finite"))
        return;
    SetActorTransform(ToBt(pose));
    // Being placed directly cancels a move still waiting for the next step, which would otherwise
    // pull the actor away again.
    m_HasTarget = false;
}

void KitActor::SetGlobalPosition(const Vector3f& position)
{
    // Reads the current pose so that the rotation is kept; the check for finite values happens in
    // SetGlobalPose.
    KitPose pose = GetGlobalPose();
    pose.position = position;
    SetGlobalPose(pose);
}

void KitActor::SetGlobalOrientation(const Quaternionf& rotation)
{
    KitPose pose = GetGlobalPose();
    pose.rotation = rotation;
    SetGlobalPose(pose);
}

void KitActor::MoveGlobalPose(const KitPose& pose)
{
    if (!IsKinematic())
    {
        m_Scene.Error(kKitInvalidOperation, "a move target needs a kinematic actor");
        return;
    }
    if (RefuseNonFinite(IsFinitePose(pose), "move target is not finite"))
        return;
    // Only remembered here. BeforeSubStep carries the actor there during the next step, and a
    // later call before that step replaces the target.
    m_HasTarget = true;
    m_Target = ToBt(pose);
}

void KitActor::MoveGlobalPosition(const Vector3f& position)
{
    // Builds on a target that is already waiting, so a move of the position followed by one of the
    // rotation gives both.
    KitPose pose = m_HasTarget ? FromBt(m_Target) : GetGlobalPose();
    pose.position = position;
    MoveGlobalPose(pose);
}

void KitActor::MoveGlobalOrientation(const Quaternionf& rotation)
{
    KitPose pose = m_HasTarget ? FromBt(m_Target) : GetGlobalPose();
    pose.rotation = rotation;
    MoveGlobalPose(pose);
}

PhysicsShape* KitActor::CreateShape(const KitShapeDesc& desc)
{
    // Checked before anything is built, as one bad number would reach the body's box and inertia.
    // Sizes of zero are allowed, negative ones are not.
    const bool valid = IsFinitePose(desc.localPose) && IsFiniteVector(desc.boxHalfExtents) &&
                       IsFiniteFloat(desc.radius) && IsFiniteFloat(desc.height) && desc.radius >= 0.0F &&
                       desc.height >= 0.0F && desc.boxHalfExtents.x >= 0.0F && desc.boxHalfExtents.y >= 0.0F &&
                       desc.boxHalfExtents.z >= 0.0F;
    const bool convex = desc.type == kKitConvexMeshShape;
    // Boxes, spheres and capsules need no mesh. For the two mesh types there must be one, cooked
    // for the same kind: a convex mesh is refused for a triangle mesh shape and the other way
    // round.
    const bool meshValid = (desc.type != kKitConvexMeshShape && desc.type != kKitTriangleMeshShape) ||
                           (desc.mesh != nullptr && desc.mesh->IsConvex() == convex);
    if (!valid || !meshValid)
    {
        m_Scene.Error(kKitInvalidParameter, "shape descriptor is not valid");
        return nullptr;
    }
    m_Shapes.push_back(std::make_unique<KitShape>(*this, desc));
    KitShape* shape = m_Shapes.back().get();
    // Attaching reads the actor's mass frame and, for a trigger, its pose, so the shape is in
    // place in the world from here on.
    shape->Attach();
    m_Scene.MarkFiltersDirty();
    // A new shape may bring a smaller skeleton, and with it a smaller swept sphere.
    UpdateCCD();
    return shape;
}

void KitActor::ReleaseShape(PhysicsShape& shape)
{
    // A shape of another actor is not found here and is left alone.
    for (size_t i = 0; i < m_Shapes.size(); ++i)
        if (m_Shapes[i].get() == &shape)
        {
            // Reports still waiting must forget the shape while its address is valid to compare.
            m_Scene.OnShapeReleased(*m_Shapes[i]);
            // Erasing destroys the shape, whose destructor detaches it; the reference passed in is
            // dead from here on.
            m_Shapes.erase(m_Shapes.begin() + long(i));
            m_Scene.MarkFiltersDirty();
            UpdateCCD();
            return;
        }
}

void KitActor::ApplyMassProps()
{
    if (!m_Body)
        return;
    const bool kinematic = (m_BodyFlags & kKitBodyKinematic) != 0;
    if (kinematic)
    {
        // The solver must not move a kinematic body, and a mass of 0 tells it so. m_Mass and
        // m_Inertia keep the real values.
        m_Body->setMassProps(0.0F, btVector3(0, 0, 0));
        // A zero mass reads as static to the library; a kinematic body moves.
        m_Body->setCollisionFlags((m_Body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
        // A kinematic body is moved by the game and not by forces, so the library must not put it
        // to sleep while it stands still.
        m_Body->setActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        // Gives the stored mass and inertia back after a time as kinematic, or applies new ones.
        m_Body->setMassProps(m_Mass, ToBt(m_Inertia));
        m_Body->setCollisionFlags(m_Body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                                  btCollisionObject::CF_STATIC_OBJECT));
        // The library ignores an ordinary change away from this state, so it is forced. Without
        // this a body that was once kinematic would not sleep again.
        if (m_Body->getActivationState() == DISABLE_DEACTIVATION)
            m_Body->forceActivationState(ACTIVE_TAG);
    }
    // A factor of 0 stops motion along a world axis: with only X frozen it is (0, 1, 1). The
    // angular factor below does the same for turning.
    m_Body->setLinearFactor(btVector3((m_BodyFlags & kKitBodyFrozenPositionX) ? 0 : 1,
                                      (m_BodyFlags & kKitBodyFrozenPositionY) ? 0 : 1,
                                      (m_BodyFlags & kKitBodyFrozenPositionZ) ? 0 : 1));
    m_Body->setAngularFactor(btVector3((m_BodyFlags & kKitBodyFrozenRotationX) ? 0 : 1,
                                       (m_BodyFlags & kKitBodyFrozenRotationY) ? 0 : 1,
                                       (m_BodyFlags & kKitBodyFrozenRotationZ) ? 0 : 1));
    // The solver uses the inverse inertia in world axes, which has to be made again from the new
    // values.
    m_Body->updateInertiaTensor();
    // The library stores gravity as a force made from the mass, so it has to be set again after
    // the mass changed.
    ApplyGravity(m_Scene.GetGravityBt());
}

void KitActor::ApplyGravity(const btVector3& gravity)
{
    if (!m_Body)
        return;
    // A body that ignores gravity gets a gravity of zero, so the step treats both kinds alike.
    m_Body->setGravity((m_BodyFlags & kKitBodyDisableGravity) ? btVector3(0, 0, 0) : gravity);
}

void KitActor::SetBodyFlags(uint32_t flags)
{
    if (!m_Body)
        return;
    // The exclusive or leaves only the bits that differ, so this asks whether the kinematic bit
    // changed in either direction.
    const bool kinematicChanged = ((flags ^ m_BodyFlags) & kKitBodyKinematic) != 0;
    m_BodyFlags = flags;
    if (kinematicChanged && m_InWorld)
    {
        // The world sorts bodies into moving and fixed ones when they join.
        RemoveFromWorld();
        // Applied between leaving and joining, so the world sees the new kind of body when it
        // sorts it.
        ApplyMassProps();
        AddToWorld();
        // The triggers stayed in the world and only need their static bit to match what the actor
        // has become.
        for (auto& shape : m_Shapes)
            if (btCollisionObject* o = shape->GetTriggerObject())
                o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                     (IsSimulated() ? 0 : btCollisionObject::CF_STATIC_OBJECT));
        // A target from a time as kinematic must not be picked up by a later one.
        m_HasTarget = false;
    }
    else
        ApplyMassProps();
}

void KitActor::SetMass(float mass)
{
    if (!m_Body)
        return;
    if (RefuseNonFinite(IsFiniteFloat(mass), "mass is not finite"))
        return;
    // The library reads a mass of 0 as a fixed body, so an actor that has a body has to keep a
    // positive one.
    if (mass <= 0.0F)
    {
        m_Scene.Error(kKitInvalidParameter, "mass must be positive");
        return;
    }
    m_Mass = mass;
    ApplyMassProps();
}

void KitActor::SetMassSpaceInertiaTensor(const Vector3f& inertia)
{
    if (!m_Body)
        return;
    if (RefuseNonFinite(IsFiniteVector(inertia), "inertia tensor is not finite"))
        return;
    m_Inertia = inertia;
    ApplyMassProps();
}

void KitActor::SetCMassOffsetLocalPose(const KitPose& pose)
{
    if (!m_Body)
        return;
    if (RefuseNonFinite(IsFinitePose(pose), "centre of mass pose is not finite"))
        return;
    // Must be read before the mass frame changes, since it is worked out from the object's
    // transform and the old frame.
    const btTransform actorTransform = GetActorTransform();
    SetMassLocal(ToBt(pose));
    // The library's centre of mass is the body origin: children are kept
    // relative to it, so the actor frame stays where it was.
    KitCompoundShape& compound = *m_Compound;
    for (auto& shape : m_Shapes)
    {
        // Triggers are placed from the actor's pose and have no child in the compound to move.
        if (shape->IsTrigger())
            continue;
        // The final false leaves the compound's box alone for now; it is computed once after the
        // loop instead of once per child.
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            if (compound.getChildShape(i) == shape->GetBtShape())
                compound.updateChildTransform(i, ChildTransform(shape->GetLocalPose()), false);
    }
    compound.recalculateLocalAabb();
    // Puts the object at the new centre of mass for the same actor pose. For an actor at the
    // origin and a new centre (0, 1, 0), the object moves to (0, 1, 0) and a child at the actor's
    // origin to (0, -1, 0) within it, so the shapes stay where they were.
    SetActorTransform(actorTransform);
}

// Works out mass, centre and inertia from the solid shapes. It shares the mass out by volume,
// takes the weighted centre, adds up the inertias about that centre and turns the mass frame to
// the axes in which the sum is diagonal.
bool KitActor::UpdateMassFromShapes(float density, float totalMass)
{
    if (!m_Body)
        return false;
    struct Part
    {
        KitShape* shape;
        float mass;
    };
    std::vector<Part> parts;
    float volume = 0.0F;
    for (auto& shape : m_Shapes)
        if (!shape->IsTrigger())
        {
            // `mass` holds the volume at first and is replaced by the real mass in the next loop.
            parts.push_back(Part{shape.get(), shape->GetVolume()});
            volume += shape->GetVolume();
        }
    if (parts.empty())
        return false;
    float mass = 0.0F;
    for (Part& p : parts)
    {
        // A positive total mass takes precedence over the density and is split by volume: volumes
        // 1 and 3 share a total of 8 as 2 and 6. If no shape has a volume, each gets the same
        // part.
        if (totalMass > 0.0F)
            p.mass = volume > 0.0F ? totalMass * p.mass / volume : totalMass / float(parts.size());
        else
            p.mass = density * p.mass;
        mass += p.mass;
    }
    // Refuses a zero sum, as from triangle meshes with only a density, and one that is not a
    // number. Nothing of the actor has been changed by then.
    if (!(mass > 0.0F) || !IsFiniteFloat(mass))
    {
        m_Scene.Error(kKitInvalidParameter, "mass from shapes is not positive");
        return false;
    }
    // Average of the shapes' local positions weighted by mass, so a shape counts as if its mass
    // sat at its own origin.
    btVector3 centre(0, 0, 0);
    for (const Part& p : parts)
        centre += ToBt(p.shape->GetLocalPose().position) * p.mass;
    centre /= mass;
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const Part& p : parts)
    {
        const btVector3 local = p.shape->LocalInertia(p.mass);
        const btTransform t = ToBt(p.shape->GetLocalPose());
        const btMatrix3x3& r = t.getBasis();
        // Turns the shape's diagonal inertia into the actor's axes: rotation times diagonal times
        // transposed rotation.
        btMatrix3x3 i = r.scaled(local) * r.transpose();
        const btVector3 d = t.getOrigin() - centre;
        const float d2 = d.length2();
        // Moves the inertia from the shape's origin to the common centre with the parallel axis
        // rule. Mass 2 at an offset of (1, 0, 0) adds 2 to the Y and Z entries and nothing to X.
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                i[a][b] += p.mass * ((a == b ? d2 : 0.0F) - d[a] * d[b]);
        tensor += i;
    }
    btMatrix3x3 axes;
    axes.setIdentity();
    // Finds the axes in which the tensor is diagonal: `axes` receives the rotation, and the tensor
    // itself is reduced to its diagonal.
    tensor.diagonalize(axes, 0.00001F, 20);
    btQuaternion q;
    axes.getRotation(q);
    m_Mass = mass;
    m_Inertia = Vector3f(tensor[0][0], tensor[1][1], tensor[2][2]);
    // The library takes only a diagonal inertia, so the mass frame is turned to those axes as well
    // as moved to the centre. The mass is stored above but reaches the body with the call below.
    SetCMassOffsetLocalPose(KitPose(FromBt(centre), FromBt(q)));
    ApplyMassProps();
    return true;
}

void KitActor::SetLinearDamping(float damping)
{
    if (!m_Body || RefuseNonFinite(IsFiniteFloat(damping), "damping is not finite"))
        return;
    m_LinearDamping = damping;
}

void KitActor::SetAngularDamping(float damping)
{
    if (!m_Body || RefuseNonFinite(IsFiniteFloat(damping), "damping is not finite"))
        return;
    m_AngularDamping = damping;
}

void KitActor::SetLinearVelocity(const Vector3f& v)
{
    if (!m_Body || RefuseNonFinite(IsFiniteVector(v), "velocity is not finite"))
        return;
    m_Body->setLinearVelocity(ToBt(v));
    // Setting a velocity of zero stops the body without waking it.
    if (!v.x && !v.y && !v.z)
        return;
    m_Body->activate(true);
}

void KitActor::SetAngularVelocity(const Vector3f& w)
{
    if (!m_Body || RefuseNonFinite(IsFiniteVector(w), "angular velocity is not finite"))
        return;
    m_Body->setAngularVelocity(ToBt(w));
    if (!w.x && !w.y && !w.z)
        return;
    m_Body->activate(true);
}

Vector3f KitActor::GetPointVelocity(const Vector3f& worldPoint) const
{
    if (!m_Body)
        return Vector3f();
    // Linear velocity plus spin crossed with the offset from the centre of mass: a spin of (0, 0,
    // 2) at the offset (1, 0, 0) adds (0, 2, 0).
    return FromBt(m_Body->getVelocityInLocalPoint(ToBt(worldPoint) - m_Body->getCenterOfMassPosition()));
}

void KitActor::AddForceInternal(const btVector3& force, KitForceMode mode, const btVector3* relativePoint)
{
    // Kinematic bodies ignore forces, and a smooth impulse must not pile up for a body that would
    // not use it.
    if (!IsSimulated())
        return;
    const btVector3 rel = relativePoint ? *relativePoint : btVector3(0, 0, 0);
    switch (mode)
    {
        // A force stays on the body until StepExactly clears the forces at the end, so it acts
        // through all sub-steps of the next step. An impulse changes the velocity at once.
        case kKitForce: m_Body->applyForce(force, rel); break;
        // Multiplied by the mass, so bodies of different mass speed up alike.
        case kKitAcceleration: m_Body->applyForce(force * m_Mass, rel); break;
        case kKitImpulse: m_Body->applyImpulse(force, rel); break;
        case kKitVelocityChange: m_Body->applyImpulse(force * m_Mass, rel); break;
        case kKitSmoothImpulse:
            // Collected until BeginStep spreads the sum over the step as a force.
            m_SmoothImpulse += force;
            // The turning part is worked out now, with the present offset. The linear factor
            // leaves out frozen directions, as the library does for its own impulses.
            if (relativePoint)
                m_SmoothAngularImpulse += rel.cross(force * m_Body->getLinearFactor());
            break;
        case kKitSmoothVelocityChange:
            m_SmoothVelocityChange += force;
            // This sum holds impulses, so the velocity change is multiplied by the mass here,
            // whereas its linear part waits unmultiplied for BeginStep.
            if (relativePoint)
                m_SmoothAngularImpulse += rel.cross(force * m_Mass * m_Body->getLinearFactor());
            break;
    }
    // A sleeping body would not react, so each call wakes it, even with a force of zero.
    m_Body->activate(true);
}

void KitActor::AddTorqueInternal(const btVector3& torque, KitForceMode mode)
{
    if (!IsSimulated())
        return;
    switch (mode)
    {
        case kKitForce: m_Body->applyTorque(torque); break;
        case kKitAcceleration:
        {
            // Torque is inertia times angular acceleration. The body only keeps the inverse of its
            // world inertia, so that is inverted back.
            const btMatrix3x3& invI = m_Body->getInvInertiaTensorWorld();
            m_Body->applyTorque(invI.inverse() * torque);
            break;
        }
        case kKitImpulse: m_Body->applyTorqueImpulse(torque); break;
        case kKitVelocityChange:
            // The velocity is changed directly, without the inertia; the angular factor keeps
            // frozen axes still.
            m_Body->setAngularVelocity(m_Body->getAngularVelocity() + torque * m_Body->getAngularFactor());
            break;
        case kKitSmoothImpulse: m_SmoothAngularImpulse += torque; break;
        case kKitSmoothVelocityChange: m_SmoothAngularVelocityChange += torque; break;
    }
    m_Body->activate(true);
}

void KitActor::AddForce(const Vector3f& force, KitForceMode mode)
{
    if (!m_Body || RefuseNonFinite(IsFiniteVector(force), "force is not finite"))
        return;
    AddForceInternal(ToBt(force), mode, nullptr);
}

void KitActor::AddLocalForce(const Vector3f& force, KitForceMode mode)
{
    if (!m_Body || RefuseNonFinite(IsFiniteVector(force), "force is not finite"))
        return;
    // `Local` means the actor's axes and not those of the mass frame, which may be turned against
    // them.
    AddForceInternal(GetActorTransform().getBasis() * ToBt(force), mode, nullptr);
}

void KitActor::AddTorque(const Vector3f& torque, KitForceMode mode)
{
    if (!m_Body || RefuseNonFinite(IsFiniteVector(torque), "torque is not finite"))
        return;
    AddTorqueInternal(ToBt(torque), mode);
}

void KitActor::AddLocalTorque(const Vector3f& torque, KitForceMode mode)
{
    if (!m_Body || RefuseNonFinite(IsFiniteVector(torque), "torque is not finite"))
        return;
    AddTorqueInternal(GetActorTransform().getBasis() * ToBt(torque), mode);
}

void KitActor::AddForceAtPos(const Vector3f& force, const Vector3f& worldPoint, KitForceMode mode)
{
    if (!m_Body || RefuseNonFinite(IsFiniteVector(force) && IsFiniteVector(worldPoint), "force is not finite"))
        return;
    // The library measures the point of attack from the centre of mass, in world axes.
    const btVector3 rel = ToBt(worldPoint) - m_Body->getCenterOfMassPosition();
    AddForceInternal(ToBt(force), mode, &rel);
}

bool KitActor::IsSleeping() const
{
    return m_Body && m_Body->getActivationState() == ISLAND_SLEEPING;
}

void KitActor::WakeUp(float)
{
    // Restarts the body's sleep timer as well. The argument has no part in it.
    if (m_Body && !IsKinematic())
        m_Body->activate(true);
}

void KitActor::PutToSleep()
{
    if (!IsSimulated())
        return;
    // The speeds are cleared so that the body does not go on with its old motion when something
    // wakes it.
    m_Body->setLinearVelocity(btVector3(0, 0, 0));
    m_Body->setAngularVelocity(btVector3(0, 0, 0));
    m_Body->setActivationState(ISLAND_SLEEPING);
}

bool KitActor::SaveBodyToDesc(KitBodyDesc& desc) const
{
    if (!m_Body)
        return false;
    // Taken from the actor's own fields, so the descriptor of a kinematic body still carries its
    // real mass and damping.
    desc.mass = m_Mass;
    desc.massSpaceInertia = m_Inertia;
    desc.massLocalPose = FromBt(m_MassLocal);
    desc.linearVelocity = GetLinearVelocity();
    desc.angularVelocity = GetAngularVelocity();
    desc.linearDamping = m_LinearDamping;
    desc.angularDamping = m_AngularDamping;
    desc.flags = m_BodyFlags;
    desc.solverIterationCount = m_SolverIterations;
    // The thresholds in force: a negative one given at creation comes back as the default it stood
    // for.
    desc.sleepLinearVelocity = m_Body->getLinearSleepingThreshold();
    desc.sleepAngularVelocity = m_Body->getAngularSleepingThreshold();
    desc.sleeping = IsSleeping();
    return true;
}

void KitActor::UpdateCCD()
{
    float radius = 0.0F;
    for (auto& shape : m_Shapes)
        if (KitCCDSkeleton* skeleton = shape->GetKitCCDSkeleton())
        {
            const float r = skeleton->GetInnerRadius();
            // Keeps the smallest radius above zero: 0.3, 0 and 0.2 give 0.2. A result of 0 means
            // that no skeleton has a usable one.
            if (r > 0.0F && (radius == 0.0F || r < radius))
                radius = r;
        }
    m_CCDRadius = radius;
}

void KitActor::BeginStep(float dt)
{
    // Stored before the test below, because it is the kinematic bodies that move from it.
    m_StepStart = m_Object->getWorldTransform();
    if (!IsSimulated())
        return;

    if (!m_SmoothImpulse.isZero() || !m_SmoothVelocityChange.isZero())
    {
        // An impulse spread over the step is a force of impulse / dt: 10 over 0.02 s is 500, which
        // adds up to 10 again over the sub-steps.
        m_Body->applyCentralForce((m_SmoothImpulse + m_SmoothVelocityChange * m_Mass) / dt);
        // Cleared as soon as it has become a force, so it counts for one step only.
        m_SmoothImpulse = m_SmoothVelocityChange = btVector3(0, 0, 0);
    }
    if (!m_SmoothAngularImpulse.isZero() || !m_SmoothAngularVelocityChange.isZero())
    {
        // Velocity changes need the inertia to become torques. It is taken in world axes and only
        // when there is something to apply.
        const btMatrix3x3 inertia = m_Body->getInvInertiaTensorWorld().inverse();
        m_Body->applyTorque((m_SmoothAngularImpulse + inertia * m_SmoothAngularVelocityChange) / dt);
        m_SmoothAngularImpulse = m_SmoothAngularVelocityChange = btVector3(0, 0, 0);
    }
}

// Runs for each actor before the library's sub-step: a kinematic body gets its pose, a simulated
// one its damping, and the triggers follow.
void KitActor::BeforeSubStep(int index, int count, float subDt)
{
    if (IsKinematic())
    {
        if (m_HasTarget)
        {
            // Reach the target at the end of the step, moving evenly, so the
            // solver sees the kinematic body's velocity.
            const float t = float(index + 1) / float(count);
            // `t` reaches 1 in the last sub-step: with four of them it is 0.25, 0.5, 0.75 and 1.
            // The target is an actor pose and has to become a centre of mass pose first.
            const btTransform target = m_Target * m_MassLocal;
            btTransform pose;
            pose.setOrigin(m_StepStart.getOrigin().lerp(target.getOrigin(), t));
            pose.setRotation(m_StepStart.getRotation().slerp(target.getRotation(), t));
            m_Body->setWorldTransform(pose);
            // Once reached, the target is dropped and the body rests there.
            if (index + 1 == count)
                m_HasTarget = false;
        }
        // Works out the velocity from the change of pose since the last call. It also runs without
        // a target, which brings the velocity back to zero after a move has ended.
        m_Body->saveKinematicState(subDt);
    }
    else if (IsSimulated() && m_Body->isActive())
    {
        // Start of the path that ClampContinuousMotion checks after the sub-step.
        m_SubStepStart = m_Body->getWorldTransform();
        // Damping as 1 / (1 + d dt): any positive value slows, none reverses.
        if (m_LinearDamping > 0.0F)
            m_Body->setLinearVelocity(m_Body->getLinearVelocity() / (1.0F + m_LinearDamping * subDt));
        // With a damping of 2 and a sub-step of 0.005 s the speed is divided by 1.01.
        if (m_AngularDamping > 0.0F)
            m_Body->setAngularVelocity(m_Body->getAngularVelocity() / (1.0F + m_AngularDamping * subDt));
    }
    SyncTriggers();
}

namespace
{
    // What a body's swept sphere may stop at: what the body would collide
    // with and is not touching yet, met head on.
    struct KitSweepCallback : public btCollisionWorld::ClosestConvexResultCallback
    {
        const btCollisionObject* me;
        btCollisionWorld& world;
        btVector3 motion;

        KitSweepCallback(const btCollisionObject* m, btCollisionWorld& w, const btVector3& from, const btVector3& to)
            : ClosestConvexResultCallback(from, to), me(m), world(w), motion(to - from)
        {
            // The sweep takes over the body's own layers, so it stops only at what the body could
            // hit.
            m_collisionFilterGroup = me->getBroadphaseHandle()->m_collisionFilterGroup;
            m_collisionFilterMask = me->getBroadphaseHandle()->m_collisionFilterMask;
        }

        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            const btCollisionObject* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // Leaves out the body itself, the other objects of its actor, and triggers, which have
            // no contact response.
            if (other == me || ActorOfObject(other) == ActorOfObject(me) || !other->hasContactResponse() ||
                !ClosestConvexResultCallback::needsCollision(proxy))
                return false;
            // Asks the same filter as the broadphase, so the rules for fixed and kinematic actors
            // hold for the sweep too.
            if (!world.getPairCache()->needsBroadphaseCollision(proxy, const_cast<btCollisionObject*>(me)->getBroadphaseHandle()))
                return false;
            btDispatcher* dispatcher = world.getDispatcher();
            // A body resting or sliding on something already has contact points with it. The
            // solver deals with that contact, and a sweep stopping there would pin the body in
            // place.
            for (int i = 0; i < dispatcher->getNumManifolds(); ++i)
            {
                const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
                if (m->getNumContacts() > 0 && ((m->getBody0() == me && m->getBody1() == other) ||
                                                (m->getBody0() == other && m->getBody1() == me)))
                    return false;
            }
            return true;
        }

        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
        {
            const btVector3 normal =
                normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // The surface has to face the motion. Moving along (1, 0, 0) over a floor with the
            // normal (0, 1, 0) gives 0, so the floor does not stop the body.
            if (normal.dot(motion) >= 0.0F)
                return m_closestHitFraction;
            return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
        }
    };
}

// The library sweeps only bodies of one convex shape; an actor is a
// compound, so the sweep is ours: a sub-step that carried the body further
// than its skeleton's radius is cut back to where that sphere first met
// something, keeping the velocity for the contact of the next sub-step.
void KitActor::ClampContinuousMotion()
{
    // Needs a skeleton, a moving body that is awake, and the SDK's switch for continuous
    // collision, which starts at 0.
    if (m_CCDRadius <= 0.0F || !IsSimulated() || !m_Body->isActive() || !m_InWorld ||
        m_Scene.GetSDK().GetParameter(kKitContinuousCollision) == 0.0F)
        return;
    const btVector3 from = m_SubStepStart.getOrigin();
    const btVector3 to = m_Body->getWorldTransform().getOrigin();
    // A path no longer than the radius is not swept. With a radius of 0.1 and sub-steps of 0.005 s
    // that covers speeds up to 20 units per second.
    if ((to - from).length2() <= m_CCDRadius * m_CCDRadius)
        return;
    btSphereShape sphere(m_CCDRadius);
    KitSweepCallback sweep(m_Body, m_Scene.GetWorld(), from, to);
    m_Scene.GetWorld().convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                       btTransform(btQuaternion::getIdentity(), to), sweep);
    // No hit, or one only at the very end of the path, leaves the body where the sub-step put it.
    if (!sweep.hasHit() || sweep.m_closestHitFraction >= 1.0F)
        return;
    btTransform t = m_Body->getWorldTransform();
    // Only the position is cut back; the rotation of the whole sub-step stays.
    t.setOrigin(from.lerp(to, sweep.m_closestHitFraction));
    m_Body->setWorldTransform(t);
    // Kept equal to the world transform, so the cut does not show up as a difference between the
    // two.
    m_Body->setInterpolationWorldTransform(t);
    SyncTriggers();
    // The box still covers the place the body was taken back from, so it is moved as well.
    m_Scene.GetWorld().updateSingleAabb(m_Body);
}

void KitActor::AfterSubStep(float maxAngularVelocity)
{
    // Comes before the test of the limit, so bodies are swept even when no limit for the spin is
    // set.
    ClampContinuousMotion();
    if (!IsSimulated() || maxAngularVelocity <= 0.0F)
        return;
    const btVector3 w = m_Body->getAngularVelocity();
    const float length = w.length();
    // Shortens the spin without changing its axis: (14, 0, 0) with a limit of 7 is halved to (7,
    // 0, 0).
    if (length > maxAngularVelocity)
        m_Body->setAngularVelocity(w * (maxAngularVelocity / length));
}

// ---------------------------------------------------------------------------
// KitWorld

void KitWorld::StepExactly(float dt, KitScene& scene)
{
    std::vector<KitActor*>& actors = scene.GetActorList();
    // A step of no time moves nothing but still finds contacts and overlaps for where the objects
    // stand now.
    if (dt <= 0.0F)
    {
        for (KitActor* a : actors)
            a->SyncTriggers();
        performDiscreteCollisionDetection();
        return;
    }
    // n equal sub-steps: the library's own accumulator would carry a
    // remainder over to the next call, and the game asks for exactly dt.
    const int count = std::max(1, int(std::ceil(dt / kMaxSubStep - 1e-4F)));
    // A step of 0.021 is 4.2 times the longest sub-step and is split into five of 0.0042. The
    // small amount taken off above keeps a rounding error from turning an exact 0.02 into five
    // instead of four.
    const float sub = dt / float(count);
    for (KitActor* a : actors)
        a->BeginStep(dt);
    // Gravity is added as a force once for all the sub-steps. The forces are cleared only after
    // the loop, so adding it in each one would make it grow.
    applyGravity();
    const float maxAngular = scene.GetSDK().GetParameter(kKitMaxAngularVelocity);
    for (int i = 0; i < count; ++i)
    {
        // Poses of kinematic bodies and damping have to be in place before the solver runs, and
        // the limits in AfterSubStep apply to what it made of them.
        for (KitActor* a : actors)
            a->BeforeSubStep(i, count, sub);
        internalSingleStepSimulation(sub);
        // Directly after the solve, while the feedback holds the forces of this sub-step. A joint
        // that breaks is gone for the next one.
        scene.CheckJointBreaks(sub);
        for (KitActor* a : actors)
            a->AfterSubStep(maxAngular);
    }
    synchronizeMotionStates();
    // Ends the forces given for this step; they would otherwise act in the next one too.
    clearForces();
    // The last sub-step moved the bodies after their triggers were placed, so these follow once
    // more.
    for (KitActor* a : actors)
        a->SyncTriggers();
}

// ---------------------------------------------------------------------------
// KitScene

KitScene::KitScene(KitSDK& sdk) : m_SDK(sdk)
{
    InstallChildCallbacks();
    m_Configuration = std::make_unique<btDefaultCollisionConfiguration>();
    m_Dispatcher = std::make_unique<btCollisionDispatcher>(m_Configuration.get());
    m_Broadphase = std::make_unique<btDbvtBroadphase>();
    m_Solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    m_World = std::make_unique<KitWorld>(m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(), m_Configuration.get());
    m_Filter = std::make_unique<KitPairFilter>();
    // Installed before any object joins, so that each pair the broadphase makes has passed the
    // filter.
    m_World->getPairCache()->setOverlapFilterCallback(m_Filter.get());
    // The world itself has no gravity, since every body carries its own.
    m_World->setGravity(btVector3(0, 0, 0));
    // The threshold is a negative speed in the SDK's table and a positive one in the solver.
    m_World->getSolverInfo().m_restitutionVelocityThreshold = -sdk.GetParameter(kKitBounceThreshold);
    // Material 0 exists from the start, so the first one created has index 1.
    m_Materials.push_back(KitMaterialDesc());
    // At first each layer may touch each other layer, itself included, and no actor groups ask for
    // reports.
    std::fill(std::begin(m_LayerRows), std::end(m_LayerRows), 0xffffffffu);
    for (auto& row : m_ActorPairFlags)
        std::fill(std::begin(row), std::end(row), 0u);
}

// Every pair needs a body on one side (KitPairFilter), so the search for new
// pairs that follows a box's move (a walk of the tree around the box) can only
// pair a box without a body with the boxes of bodies. With no body in the
// scene it is left out (a GUI control's collider moving with its transform
// searched the whole tree at every drag step); with a few bodies, a moved box
// without one tries only theirs (level chunks moved to and from their pools
// walked past all their neighbours). The box itself moves at once, so rays
// find it where it is. The search's only other trace is its count of the
// boxes it met, which the next pair clean-up reads to choose how many pairs
// it checks, all of them once the count reaches the number of pairs:
// - with no body, pairs can only have come after a body joined, each from a
//   search that counted it, so the count is above the number of pairs with or
//   without the left-out searches;
// - with bodies, the smaller search runs only while the count already covers
//   the pairs, and every pair added later is counted as it comes.
// Either way the clean-up checks the same pairs, so the pairs, their order
// and the clean-up's place are the same.
void KitScene::MoveBox(btCollisionObject* object)
{
    // The cast holds because the scene's broadphase is a btDbvtBroadphase, whose proxies are of
    // this type. It is null while the object is outside the world.
    btDbvtProxy* proxy = static_cast<btDbvtProxy*>(object->getBroadphaseHandle());
    const bool bodiesOnly = proxy != nullptr && !m_Bodies.empty() && m_Bodies.size() <= kFewBodies &&
                            object->isStaticObject() && !ActorOfObject(object)->IsDynamic() &&
                            KitCandidateSearch::CountCoversPairs(*m_Broadphase);
    // The ordinary way: the library moves the box and searches its trees for pairs.
    if (!m_Bodies.empty() && !bodiesOnly)
        m_World->updateSingleAabb(object);
    else
    {
        // The library searches only when the box left its place in the tree:
        // out of the fixed boxes' tree, or out of its slot in the moving one.
        const bool wasFixed = proxy != nullptr && proxy->stage == btDbvtBroadphase::STAGECOUNT;
        // The library raises this counter when a box leaves its slot in the moving tree, so
        // comparing it afterwards tells whether it would have searched.
        const unsigned updates = m_Broadphase->m_updates_done;
        const bool deferred = m_Broadphase->m_deferedcollide;
        // While this is set, the library moves the box but leaves the search out. The old value
        // has to come back right after, or later moves would find no pairs.
        m_Broadphase->m_deferedcollide = true;
        m_World->updateSingleAabb(object);
        m_Broadphase->m_deferedcollide = deferred;
        // Searches in the cases where the library would have, but only among the bodies. With no
        // body in the scene there is nothing to look for.
        if (bodiesOnly && (wasFixed || m_Broadphase->m_updates_done != updates))
            MeetBodies(proxy);
    }
    // A box the library moved to its tree of fixed boxes is left alone there.
    if (proxy != nullptr && proxy->stage != btDbvtBroadphase::STAGECOUNT)
        m_Balancer.AfterMove(m_Broadphase->m_sets[0], proxy->leaf);
}

void KitScene::MeetBodies(btDbvtProxy* moved)
{
    // Gathers the boxes of the bodies and of their triggers, since a fixed trigger pairs with the
    // former and a fixed solid object with both. KitCandidateSearch puts the matches in the
    // library's order.
    m_BodyProxies.clear();
    for (KitActor* actor : m_Bodies)
    {
        btCollisionObject* object = actor->GetObject();
        // An object outside the world has no box; this also covers an actor that is still being
        // built.
        if (btBroadphaseProxy* proxy = object != nullptr ? object->getBroadphaseHandle() : nullptr)
            m_BodyProxies.push_back(static_cast<btDbvtProxy*>(proxy));
        for (auto& shape : actor->GetShapes())
            if (btCollisionObject* trigger = shape->GetTriggerObject())
                if (btBroadphaseProxy* proxy = trigger->getBroadphaseHandle())
                    m_BodyProxies.push_back(static_cast<btDbvtProxy*>(proxy));
    }
    m_BodySearch.Run(*m_Broadphase, moved, m_BodyProxies.data(), int(m_BodyProxies.size()));
}

KitScene::~KitScene()
{
    // Joints go first, as their constraints refer to the bodies and are taken out of the world by
    // their destructors.
    m_Joints.clear();
    m_Touching.clear();
    m_Overlaps.clear();
    m_PendingContacts.clear();
    m_PendingTriggers.clear();
    m_ActorList.clear();
    // Destroys the actors, which take themselves out of the world and so need it to exist.
    m_Actors.clear();
    // Reset by hand: the pair filter is declared after the world and would otherwise be destroyed
    // before it, while the pair cache still points at it.
    m_World.reset();
}

void KitScene::Error(int code, const char* message) const
{
    m_SDK.Error(code, message);
}

void KitScene::SetGravity(const Vector3f& gravity)
{
    if (!IsFiniteVector(gravity))
    {
        Error(kKitInvalidParameter, "gravity is not finite");
        return;
    }
    m_Gravity = ToBt(gravity);
    // The library only tells bodies that are awake; every body must know.
    for (KitActor* a : m_ActorList)
        a->ApplyGravity(m_Gravity);
}

PhysicsActor* KitScene::CreateActor(const KitActorDesc& desc)
{
    if (!IsFinitePose(desc.globalPose))
    {
        Error(kKitInvalidParameter, "actor pose is not finite");
        return nullptr;
    }
    if (desc.body)
    {
        const KitBodyDesc& b = *desc.body;
        // The negated comparison also refuses a mass that is not a number. A descriptor without a
        // body skips these checks and gives a fixed actor.
        if (!(b.mass > 0.0F) || !IsFiniteFloat(b.mass) || !IsFiniteVector(b.massSpaceInertia) ||
            !IsFinitePose(b.massLocalPose) || !IsFiniteVector(b.linearVelocity) || !IsFiniteVector(b.angularVelocity) ||
            !IsFiniteFloat(b.linearDamping) || !IsFiniteFloat(b.angularDamping))
        {
            Error(kKitInvalidParameter, "body descriptor is not valid");
            return nullptr;
        }
    }
    // The constructor puts the actor into the world. The serial is used up here and not given out
    // again.
    auto actor = std::make_unique<KitActor>(*this, desc, m_NextSerial++);
    KitActor* raw = actor.get();
    m_Actors[raw] = std::move(actor);
    m_ActorList.push_back(raw);
    return raw;
}

void KitScene::ReleaseActor(PhysicsActor& actor)
{
    auto it = m_Actors.find(static_cast<KitActor*>(&actor));
    if (it == m_Actors.end())
        return;
    KitActor* raw = it->first;
    // Joints, touching pairs and waiting reports let go of the actor while it still exists.
    OnActorReleased(*raw);
    m_ActorList.erase(std::find(m_ActorList.begin(), m_ActorList.end(), raw));
    // Comes last, as it destroys the actor and the reference passed in with it.
    m_Actors.erase(it);
}

int KitScene::GetNbStaticShapes() const
{
    int count = 0;
    for (KitActor* a : m_ActorList)
        if (!a->IsDynamic())
            count += a->GetNbShapes();
    return count;
}

int KitScene::CreateMaterial(const KitMaterialDesc& desc)
{
    m_Materials.push_back(desc);
    // The index is the place in the list. Materials are not removed, so an index stays valid for
    // the life of the scene.
    return int(m_Materials.size()) - 1;
}

void KitScene::LoadMaterial(int index, const KitMaterialDesc& desc)
{
    if (index < 0 || index >= int(m_Materials.size()))
    {
        Error(kKitInvalidParameter, "no material with this index");
        return;
    }
    m_Materials[size_t(index)] = desc;
    // The actors' objects carry copies of material 0, so a change has to be written to each of
    // them.
    if (index == 0)
        for (KitActor* a : m_ActorList)
        {
            a->GetObject()->setFriction(desc.dynamicFriction);
            a->GetObject()->setRestitution(desc.restitution);
        }
}

KitMaterialDesc KitScene::SaveMaterial(int index) const
{
    // An unknown index answers with a default material instead of an error.
    if (index < 0 || index >= int(m_Materials.size()))
        return KitMaterialDesc();
    return m_Materials[size_t(index)];
}

void KitScene::SetGroupCollisionFlag(int group1, int group2, bool enable)
{
    if (group1 < 0 || group1 > 31 || group2 < 0 || group2 > 31)
    {
        Error(kKitInvalidParameter, "group out of range");
        return;
    }
    // Both rows are written to keep the table symmetric: for layers 3 and 5, bit 5 of row 3 and
    // bit 3 of row 5.
    const uint32_t bit2 = 1u << group2;
    const uint32_t bit1 = 1u << group1;
    if (enable)
    {
        m_LayerRows[group1] |= bit2;
        m_LayerRows[group2] |= bit1;
    }
    else
    {
        m_LayerRows[group1] &= ~bit2;
        m_LayerRows[group2] &= ~bit1;
    }
    // The masks in the broadphase are copies of the rows and need to be made again.
    m_FiltersDirty = true;
}

bool KitScene::GetGroupCollisionFlag(int group1, int group2) const
{
    // A layer out of range touches nothing, and no error is raised.
    if (group1 < 0 || group1 > 31 || group2 < 0 || group2 > 31)
        return false;
    return (m_LayerRows[group1] & (1u << group2)) != 0;
}

void KitScene::SetActorGroupPairFlags(int group1, int group2, uint32_t flags)
{
    if (group1 < 0 || group1 > 2 || group2 < 0 || group2 > 2)
    {
        Error(kKitInvalidParameter, "actor group out of range");
        return;
    }
    // Stored both ways round, so a lookup may name the groups in either order.
    m_ActorPairFlags[group1][group2] = m_ActorPairFlags[group2][group1] = flags;
}

uint32_t KitScene::GetActorGroupPairFlags(int group1, int group2) const
{
    if (group1 < 0 || group1 > 2 || group2 < 0 || group2 > 2)
        return 0;
    return m_ActorPairFlags[group1][group2];
}

void KitScene::UpdateFilters()
{
    if (!m_FiltersDirty)
        return;
    // Cleared before the walk, so a change marked during it would be seen by the next call.
    m_FiltersDirty = false;
    for (KitActor* a : m_ActorList)
        a->UpdateFilter();
}

void KitScene::OnShapeReleased(KitShape& shape)
{
    // Pairs remember their shapes until the pair ends; a released one is
    // flagged instead, so no report hands out a dead pointer.
    auto forget = [&shape](std::vector<KitContactShapePair>& pairs) {
        // Both sides are tested separately, and each has its own flag to tell the sink which shape
        // is missing.
        for (KitContactShapePair& sp : pairs)
        {
            if (sp.shapes[0] == &shape)
            {
                sp.shapes[0] = nullptr;
                sp.flags |= kKitFirstShapeDeleted;
            }
            if (sp.shapes[1] == &shape)
            {
                sp.shapes[1] = nullptr;
                sp.flags |= kKitSecondShapeDeleted;
            }
        }
    };
    // The touching pairs are treated too, as the event for their end is made from these lists in a
    // later step.
    for (auto& entry : m_Touching)
        forget(entry.second.shapePairs);
    for (KitContactPair& pair : m_PendingContacts)
        forget(pair.shapePairs);
    // Overlaps with the shape are dropped outright, so no leave event follows for a released
    // trigger or for what was in it.
    for (auto it = m_Overlaps.begin(); it != m_Overlaps.end();)
        it = (it->first == &shape || it->second == &shape) ? m_Overlaps.erase(it) : std::next(it);
    m_PendingTriggers.erase(std::remove_if(m_PendingTriggers.begin(), m_PendingTriggers.end(),
                                           [&shape](const PendingTrigger& t) {
                                               return t.trigger == &shape || t.other == &shape;
                                           }),
                            m_PendingTriggers.end());
}

void KitScene::OnActorReleased(KitActor& actor)
{
    // The joints stay in the scene as broken ones without actors. No break is queued, so the sink
    // is not told.
    for (auto& joint : m_Joints)
        if (joint->UsesActor(&actor))
            joint->Detach();
    for (auto& shape : actor.GetShapes())
        OnShapeReleased(*shape);
    // Pairs of the actor are forgotten together with their waiting events, so its release gives no
    // end of contact.
    for (auto it = m_Touching.begin(); it != m_Touching.end();)
        it = (it->second.actors[0] == &actor || it->second.actors[1] == &actor) ? m_Touching.erase(it) : std::next(it);
    m_PendingContacts.erase(std::remove_if(m_PendingContacts.begin(), m_PendingContacts.end(),
                                           [&actor](const KitContactPair& p) {
                                               return p.actors[0] == &actor || p.actors[1] == &actor;
                                           }),
                            m_PendingContacts.end());
}

void KitScene::Simulate(float dt)
{
    if (!IsFiniteFloat(dt) || dt < 0.0F)
    {
        Error(kKitInvalidParameter, "time step is not valid");
        return;
    }
    // Layers and flags may have changed since the last step, and the pairs found in the step
    // depend on them.
    UpdateFilters();
    m_CurrentStep = dt;
    // The joint frames follow the centres of mass, which may have moved since the last step, so
    // they are set before the solver uses them.
    for (auto& joint : m_Joints)
        joint->BeforeStep();
    m_World->StepExactly(dt, *this);
    // Reads the contacts the last sub-step left behind and compares them with the step before.
    ComputeReports(dt);
}

void KitScene::ComputeReports(float dt)
{
    // Contacts count up to one skin width apart, since the margins hold surfaces slightly away
    // from each other.
    const float touchDistance = m_SDK.GetParameter(kKitSkinWidth);
    std::map<PairKey, KitContactPair> current;
    std::set<std::pair<KitShape*, KitShape*>> overlaps;

    btDispatcher* dispatcher = m_World->getDispatcher();
    const int manifoldCount = dispatcher->getNumManifolds();
    for (int m = 0; m < manifoldCount; ++m)
    {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        const int pointCount = manifold->getNumContacts();
        // The library keeps a manifold for a pair whose boxes overlap, even when the shapes do not
        // touch.
        if (pointCount == 0)
            continue;
        const btCollisionObject* o0 = manifold->getBody0();
        const btCollisionObject* o1 = manifold->getBody1();
        KitShape* t0 = TriggerOfObject(o0);
        KitShape* t1 = TriggerOfObject(o1);
        if (t0 || t1)
        {
            if (t0 && t1)
                continue;
            KitShape* trigger = t0 ? t0 : t1;
            const bool triggerIsFirst = t0 != nullptr;
            for (int p = 0; p < pointCount; ++p)
            {
                const btManifoldPoint& pt = manifold->getContactPoint(p);
                // A trigger asks for real overlap: points with a gap, which would count as a
                // contact between solid shapes, are left out.
                if (pt.getDistance() > 0.0F)
                    continue;
                KitShape* other = triggerIsFirst
                                      ? ShapeOfContact(o1, pt.m_partId1, pt.m_index1, pt.getPositionWorldOnB())
                                      : ShapeOfContact(o0, pt.m_partId0, pt.m_index0, pt.getPositionWorldOnA());
                // An actor can have shapes on several layers, so the layer test is repeated for
                // the very shape. The set keeps a pair of shapes once, however many points it has.
                if (other != nullptr && ShapesMayTouch(trigger, other))
                    overlaps.insert(std::make_pair(trigger, other));
            }
            continue;
        }
        KitActor* a0 = ActorOfObject(o0);
        KitActor* a1 = ActorOfObject(o1);
        // The actor created first becomes the first of the pair, whichever side the library put it
        // on, so the key and the reported order stay the same from step to step.
        const bool swap = a0->GetSerial() > a1->GetSerial();
        if (swap)
        {
            std::swap(a0, a1);
            std::swap(o0, o1);
        }
        KitContactPair* pair = nullptr;
        for (int p = 0; p < pointCount; ++p)
        {
            const btManifoldPoint& pt = manifold->getContactPoint(p);
            if (pt.getDistance() > touchDistance)
                continue;
            // The point's indices belong to the manifold's sides and not to the swapped objects,
            // so after a swap the first actor takes those of side 1.
            KitShape* s0 = swap ? ShapeOfContact(o0, pt.m_partId1, pt.m_index1, pt.getPositionWorldOnB())
                                : ShapeOfContact(o0, pt.m_partId0, pt.m_index0, pt.getPositionWorldOnA());
            KitShape* s1 = swap ? ShapeOfContact(o1, pt.m_partId0, pt.m_index0, pt.getPositionWorldOnA())
                                : ShapeOfContact(o1, pt.m_partId1, pt.m_index1, pt.getPositionWorldOnB());
            if (!ShapesMayTouch(s0, s1))
                continue;
            // Made only when a point has passed the tests, so an entry in `current` means that the
            // two actors really touch.
            if (pair == nullptr)
            {
                pair = &current[PairKey{a0->GetSerial(), a1->GetSerial()}];
                pair->actors[0] = a0;
                pair->actors[1] = a1;
            }
            // The normal points from the second actor towards the first.
            const btVector3 normal = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            // The point on the second actor's surface, which is the manifold's first side after a
            // swap.
            const btVector3 point = swap ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB();
            KitContactShapePair* shapePair = nullptr;
            // Points are grouped by their two shapes; the lists are short, so they are searched in
            // a row.
            for (KitContactShapePair& sp : pair->shapePairs)
                if (sp.shapes[0] == s0 && sp.shapes[1] == s1)
                    shapePair = &sp;
            if (shapePair == nullptr)
            {
                pair->shapePairs.emplace_back();
                shapePair = &pair->shapePairs.back();
                shapePair->shapes[0] = s0;
                shapePair->shapes[1] = s1;
            }
            shapePair->points.push_back(KitContactPoint{FromBt(point), FromBt(normal)});
            // Impulses become forces by division by the time, so a step of no time adds none.
            if (dt > 0.0F)
            {
                const float scale = 1.0F / dt;
                pair->sumNormalForce += FromBt(normal * (pt.getAppliedImpulse() * scale));
                // The friction directions are stored for one side, so their sum changes sign with
                // the swap, as the normal does.
                pair->sumFrictionForce += FromBt((pt.m_lateralFrictionDir1 * pt.m_appliedImpulseLateral1 +
                                                  pt.m_lateralFrictionDir2 * pt.m_appliedImpulseLateral2) *
                                                 (swap ? -scale : scale));
            }
        }
    }

    // Contacts: started, still touching, ended.
    for (auto& entry : current)
    {
        KitContactPair& pair = entry.second;
        const uint32_t wanted = GetActorGroupPairFlags(pair.actors[0]->GetGroup(), pair.actors[1]->GetGroup());
        const bool wasTouching = m_Touching.count(entry.first) != 0;
        // A new pair carries both start and touch, a lasting one only touch, each kept only if the
        // groups asked for it. Groups that want only the start are told once and then get nothing
        // while the contact lasts.
        const uint32_t events = ((wasTouching ? 0u : uint32_t(kKitContactStart)) | kKitContactTouch) & wanted;
        if (events != 0)
        {
            pair.events = events;
            m_PendingContacts.push_back(pair);
        }
    }
    for (auto& entry : m_Touching)
    {
        // Still touching, so it was handled above. What is left has ended since the last step.
        if (current.count(entry.first))
            continue;
        TouchState& old = entry.second;
        const uint32_t wanted = GetActorGroupPairFlags(old.actors[0]->GetGroup(), old.actors[1]->GetGroup());
        if ((wanted & kKitContactEnd) == 0)
            continue;
        KitContactPair ended;
        ended.actors[0] = old.actors[0];
        ended.actors[1] = old.actors[1];
        ended.events = kKitContactEnd;
        // The shapes as last seen, without points. A released shape is null here and marked by its
        // flag.
        ended.shapePairs = old.shapePairs;
        m_PendingContacts.push_back(std::move(ended));
    }
    // The memory for the next step is built from the new pairs, and only after the old one has
    // served for the comparison above.
    std::map<PairKey, TouchState> touching;
    for (auto& entry : current)
    {
        TouchState& state = touching[entry.first];
        state.actors[0] = static_cast<KitActor*>(entry.second.actors[0]);
        state.actors[1] = static_cast<KitActor*>(entry.second.actors[1]);
        for (const KitContactShapePair& sp : entry.second.shapePairs)
        {
            KitContactShapePair kept;
            kept.shapes[0] = sp.shapes[0];
            kept.shapes[1] = sp.shapes[1];
            kept.flags = sp.flags;
            state.shapePairs.push_back(kept);
        }
    }
    m_Touching.swap(touching);

    // Triggers: entered, staying, left.
    for (const auto& o : overlaps)
    {
        // The status is also the flag bit that asks for it, so the test below passes only events
        // the trigger wants.
        const int status = m_Overlaps.count(o) ? kKitTriggerStay : kKitTriggerEnter;
        if (o.first->GetFlags() & uint32_t(status))
            m_PendingTriggers.push_back(PendingTrigger{o.first, o.second, status});
    }
    // What overlapped before and no longer does has left. The trigger is still alive here, as a
    // release takes its overlaps out of the set.
    for (const auto& o : m_Overlaps)
        if (!overlaps.count(o) && (o.first->GetFlags() & kKitTriggerLeave))
            m_PendingTriggers.push_back(PendingTrigger{o.first, o.second, kKitTriggerLeave});
    m_Overlaps.swap(overlaps);
}

void KitScene::FetchResults()
{
    // A sink may release actors or shapes; the queues are taken first and
    // what is released meanwhile is patched by the release itself.
    std::vector<PendingTrigger> triggers;
    // Swapping empties the scene's queue, so events are handed out once, and those without a sink
    // are dropped.
    triggers.swap(m_PendingTriggers);
    std::vector<KitContactPair> contacts;
    contacts.swap(m_PendingContacts);
    // Trigger events go out first, then contacts, then broken joints.
    if (m_TriggerReport)
        for (const PendingTrigger& t : triggers)
            m_TriggerReport->OnTrigger(*t.trigger, *t.other, t.status);
    if (m_ContactReport)
        for (const KitContactPair& pair : contacts)
            m_ContactReport->OnContactNotify(pair, pair.events);
    // A joint the sink accepts as broken is released here; the sink has let
    // go of it by then.
    std::vector<KitRevoluteJoint*> broken;
    std::vector<float> impulses;
    // The broken joints are gathered before anyone is told, since releasing one changes the list
    // being walked.
    for (auto& joint : m_Joints)
    {
        float impulse = 0.0F;
        if (joint->TakeBreak(impulse))
        {
            broken.push_back(joint.get());
            impulses.push_back(impulse);
        }
    }
    // A joint is released only if the sink returns true. Otherwise, or with no sink, it stays in
    // the scene as a broken one, and its break is not reported again.
    for (size_t i = 0; i < broken.size(); ++i)
        if (m_UserNotify && m_UserNotify->OnJointBreak(impulses[i], broken[i]->GetUserData()))
            ReleaseJoint(*broken[i]);
}

bool KitScene::ClipRay(const btVector3& origin, const btVector3& direction, float maxDistance, float& start,
                       float& end) const
{
    // An empty world has no box to clip against.
    if (m_World->getNumCollisionObjects() == 0)
        return false;
    btVector3 mn, mx;
    m_Broadphase->getBroadphaseAabb(mn, mx);
    const float slack = Slack(mn, mx, origin);
    const btVector3 pad(slack, slack, slack);
    // The largest float squared overflows: rays end where the world does.
    float tEnter = 0.0F;
    float tExit = std::min(maxDistance, std::numeric_limits<float>::max());
    if (!ClipToBox(origin, direction, mn - pad, mx + pad, tEnter, tExit))
        return false;
    // Begins a little before the world's box, but not behind the ray's own start. A ray that
    // starts far away is thus only followed where objects can be.
    start = std::max(0.0F, tEnter - slack);
    end = tExit;
    return true;
}

PhysicsShape* KitScene::CastRay(const Vector3f& origin, const Vector3f& direction, uint32_t groupMask,
                                float maxDistance, bool any, KitRaycastHit* hit) const
{
    // With no layer chosen nothing can be hit. The distance may be infinite, as ClipRay cuts it to
    // the world.
    if (groupMask == 0 || !IsFiniteVector(origin) || !IsFiniteVector(direction) || std::isnan(maxDistance) ||
        maxDistance < 0.0F)
        return nullptr;
    // A query does not change what the caller sees, but waiting layer changes must reach the
    // broadphase first, or the ray would be filtered by old bits.
    const_cast<KitScene*>(this)->UpdateFilters();
    const btVector3 o = ToBt(origin);
    const btVector3 d = ToBt(direction);
    float start = 0.0F;
    float end = 0.0F;
    if (!ClipRay(o, d, maxDistance, start, end))
        return nullptr;
    KitBroadphaseRay ray(o, d, start, end, groupMask, any);
    // Only the part of the ray inside the world is walked, while the callback keeps the original
    // origin for its distances.
    m_Broadphase->rayTest(o + d * start, o + d * end, ray);
    if (!ray.found)
        return nullptr;
    // The test for any shape passes no record, as only the yes or no counts.
    if (hit)
        FillHit(ray.best, o, d, *hit);
    return ray.best.shape;
}

PhysicsShape* KitScene::RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, uint32_t groupMask,
                                            float maxDistance, KitRaycastHit& hit) const
{
    return CastRay(origin, direction, groupMask, maxDistance, false, &hit);
}

bool KitScene::RaycastAnyShape(const Vector3f& origin, const Vector3f& direction, uint32_t groupMask,
                               float maxDistance) const
{
    return CastRay(origin, direction, groupMask, maxDistance, true, nullptr) != nullptr;
}

// ---------------------------------------------------------------------------
// Revolute joints

namespace
{
    bool IsFiniteJointDesc(const KitRevoluteJointDesc& d)
    {
        for (int i = 0; i < 2; ++i)
            if (!IsFiniteVector(d.localAnchor[i]) || !IsFiniteVector(d.localAxis[i]) || !IsFiniteVector(d.localNormal[i]))
                return false;
        // The breaking limits may be infinite, which makes a joint that does not break, so only a
        // value that is not a number is refused.
        return !std::isnan(d.maxForce) && !std::isnan(d.maxTorque) && IsFiniteFloat(d.limitLow.value) &&
               IsFiniteFloat(d.limitHigh.value) && IsFiniteFloat(d.limitLow.restitution) &&
               IsFiniteFloat(d.limitHigh.restitution) && IsFiniteFloat(d.motor.velTarget) &&
               IsFiniteFloat(d.motor.maxForce) && IsFiniteFloat(d.spring.spring) && IsFiniteFloat(d.spring.damper) &&
               IsFiniteFloat(d.spring.targetValue);
    }

    // Joint frame: x the axis, y the normal, z their cross product.
    btMatrix3x3 JointBasis(const Vector3f& axisIn, const Vector3f& normalIn)
    {
        btVector3 axis = ToBt(axisIn);
        // An axis without length falls back to X, so the basis is always a valid rotation.
        if (axis.length2() < 1e-10F)
            axis = btVector3(1, 0, 0);
        axis.normalize();
        btVector3 normal = ToBt(normalIn);
        // Takes out the part along the axis, so that the two are at right angles: axis (1, 0, 0)
        // and normal (1, 1, 0) leave (0, 1, 0).
        normal -= axis * axis.dot(normal);
        // Nothing is left of a normal along the axis or a zero one, and any direction across the
        // axis then takes its place.
        if (normal.length2() < 1e-10F)
        {
            btVector3 other;
            btPlaneSpace1(axis, normal, other);
        }
        normal.normalize();
        const btVector3 third = axis.cross(normal);
        // The arguments go row by row, so axis, normal and their product end up as the columns X,
        // Y and Z.
        return btMatrix3x3(axis.x(), normal.x(), third.x(), axis.y(), normal.y(), third.y(), axis.z(), normal.z(), third.z());
    }
}

KitRevoluteJoint::KitRevoluteJoint(KitScene& scene, const KitRevoluteJointDesc& desc) : m_Scene(scene), m_Desc(desc)
{
    Build();
}

KitRevoluteJoint::~KitRevoluteJoint()
{
    Detach();
}

PhysicsScene& KitRevoluteJoint::GetScene() const
{
    return m_Scene;
}

btTransform KitRevoluteJoint::FrameOf(int slot) const
{
    btTransform frame(JointBasis(m_Desc.localAxis[slot], m_Desc.localNormal[slot]), ToBt(m_Desc.localAnchor[slot]));
    KitActor* actor = static_cast<KitActor*>(m_Desc.actors[slot]);
    // Without an actor the joint holds on to the world, and the anchor and axes count as world
    // coordinates.
    if (actor == nullptr)
        return frame;
    // The library keeps frames relative to the centre of mass.
    return actor->ChildTransform(FromBt(frame));
}

void KitRevoluteJoint::Build()
{
    // The first actor must have a body, and the second must have one or be null;
    // CreateRevoluteJoint checks both.
    KitActor* own = static_cast<KitActor*>(m_Desc.actors[0]);
    KitActor* other = static_cast<KitActor*>(m_Desc.actors[1]);
    btRigidBody& bodyA = *own->GetBody();
    btRigidBody& bodyB = other ? *other->GetBody() : btTypedConstraint::getFixedBody();
    m_Constraint = std::make_unique<btGeneric6DofSpring2Constraint>(bodyA, bodyB, FrameOf(0), FrameOf(1), RO_XYZ);
    // Equal lower and upper limits lock an axis, so the anchors stay together in all three
    // directions.
    m_Constraint->setLinearLowerLimit(btVector3(0, 0, 0));
    m_Constraint->setLinearUpperLimit(btVector3(0, 0, 0));
    m_Feedback = btJointFeedback();
    // Without feedback the solver does not tell its forces, and CheckBreak would have nothing to
    // compare.
    m_Constraint->setJointFeedback(&m_Feedback);
    m_Constraint->enableFeedback(true);
    ApplySettings();
    // The second argument stops the joined bodies from colliding with each other, as they usually
    // overlap at the hinge.
    m_Scene.GetWorld().addConstraint(m_Constraint.get(), true);
    // A sleeping body would not notice its new joint until something else woke it.
    own->WakeUp(0.4F);
    if (other)
        other->WakeUp(0.4F);
}

// Passes the stored settings to the constraint. Axis number 3 is the first angular one, as 0 to 2
// are linear; the other two angular axes get limits of 0 and stay locked.
void KitRevoluteJoint::ApplySettings()
{
    const bool limited = (m_Desc.flags & kKitRevoluteLimitEnabled) != 0;
    // A lower limit above the upper one leaves the axis free.
    m_Constraint->setAngularLowerLimit(btVector3(limited ? m_Desc.limitLow.value : 1.0F, 0, 0));
    m_Constraint->setAngularUpperLimit(btVector3(limited ? m_Desc.limitHigh.value : -1.0F, 0, 0));
    // The library has one bounce per axis, while the descriptor has one per limit. This is the
    // starting value, and BeforeStep picks the right one from the angle.
    m_Constraint->setBounce(3, m_Desc.limitLow.restitution);
    const bool motor = (m_Desc.flags & kKitRevoluteMotorEnabled) != 0;
    m_Constraint->enableMotor(3, motor);
    m_Constraint->setTargetVelocity(3, m_Desc.motor.velTarget);
    m_Constraint->setMaxMotorForce(3, m_Desc.motor.maxForce);
    const bool spring = (m_Desc.flags & kKitRevoluteSpringEnabled) != 0;
    m_Constraint->enableSpring(3, spring);
    m_Constraint->setStiffness(3, m_Desc.spring.spring);
    m_Constraint->setDamping(3, m_Desc.spring.damper);
    m_Constraint->setEquilibriumPoint(3, m_Desc.spring.targetValue);
}

bool KitRevoluteJoint::LoadFromDesc(const KitRevoluteJointDesc& desc)
{
    if (!IsFiniteJointDesc(desc))
    {
        m_Scene.Error(kKitInvalidParameter, "joint descriptor is not valid");
        return false;
    }
    // The joint keeps its actors whatever the new descriptor names, so only the settings and
    // frames are replaced.
    PhysicsActor* actors[2] = {m_Desc.actors[0], m_Desc.actors[1]};
    m_Desc = desc;
    m_Desc.actors[0] = actors[0];
    m_Desc.actors[1] = actors[1];
    // A broken joint takes the new settings but is not made whole again.
    if (m_Constraint == nullptr)
        return true;
    m_Constraint->setFrames(FrameOf(0), FrameOf(1));
    ApplySettings();
    // The new motor, limit or spring has to act on a sleeping owner as well.
    static_cast<KitActor*>(m_Desc.actors[0])->WakeUp(0.4F);
    return true;
}

void KitRevoluteJoint::Detach()
{
    // The world holds a raw pointer to the constraint, so it leaves the world before it is
    // destroyed. A second call finds nothing and does no harm.
    if (m_Constraint)
        m_Scene.GetWorld().removeConstraint(m_Constraint.get());
    m_Constraint.reset();
    m_Desc.actors[0] = m_Desc.actors[1] = nullptr;
}

float KitRevoluteJoint::GetAngle() const
{
    if (m_Constraint == nullptr)
        return 0.0F;
    // The angle is a stored value of the constraint, so it is worked out again from where the
    // bodies are now.
    m_Constraint->calculateTransforms();
    return m_Constraint->getAngle(0);
}

float KitRevoluteJoint::GetVelocity() const
{
    if (m_Constraint == nullptr)
        return 0.0F;
    const btRigidBody& a = m_Constraint->getRigidBodyA();
    const btRigidBody& b = m_Constraint->getRigidBodyB();
    // The hinge axis in the world, which is the X column of the joint frame on the owner's side.
    const btVector3 axis = (a.getCenterOfMassTransform().getBasis() * m_Constraint->getFrameOffsetA().getBasis()).getColumn(0);
    // Spin of the owner relative to the other body, along the axis: 3 against 1 gives 2. Against
    // the world the other spin is 0.
    return (a.getAngularVelocity() - b.getAngularVelocity()).dot(axis);
}

void KitRevoluteJoint::BeforeStep()
{
    if (m_Constraint == nullptr)
        return;
    // Also works out the angle again, which the limit test below relies on.
    m_Constraint->setFrames(FrameOf(0), FrameOf(1));
    if (m_Desc.flags & kKitRevoluteLimitEnabled)
    {
        const float angle = m_Constraint->getAngle(0);
        // With limits of -1 and 1 and an angle of 0.2 the distances are 1.2 and 0.8, so the upper
        // limit's restitution is used. At equal distances the lower one is.
        const bool nearLow = std::fabs(angle - m_Desc.limitLow.value) <= std::fabs(angle - m_Desc.limitHigh.value);
        m_Constraint->setBounce(3, nearLow ? m_Desc.limitLow.restitution : m_Desc.limitHigh.restitution);
    }
    if ((m_Desc.flags & kKitRevoluteMotorEnabled) && m_Desc.motor.freeSpin)
    {
        const float v = GetVelocity();
        const float target = m_Desc.motor.velTarget;
        // The motor may speed the hinge up but not hold it back. With a target of 5 it is off at 6
        // and on at 4; with -5 it is off at -6.
        m_Constraint->enableMotor(3, !((target >= 0.0F && v > target) || (target < 0.0F && v < target)));
    }
}

void KitRevoluteJoint::CheckBreak(float subDt)
{
    // Once broken, the joint keeps its first impulse until it is fetched.
    if (m_Constraint == nullptr || m_BreakPending)
        return;
    // What the constraint put on the owner, as a force through the anchor
    // and a torque about it.
    const btRigidBody& owner = m_Constraint->getRigidBodyA();
    // The anchor in the world, from the owner's centre of mass and the joint frame kept relative
    // to it.
    const btVector3 anchor = (owner.getCenterOfMassTransform() * m_Constraint->getFrameOffsetA()).getOrigin();
    const btVector3 force = m_Feedback.m_appliedForceBodyA;
    // The library gives the torque about the centre of mass, so the part made by the force's lever
    // arm is taken off. With an arm of (1, 0, 0), a force of (0, 10, 0) and a torque of (0, 0, 10)
    // nothing is left: the joint only pulled at its anchor.
    const btVector3 torque = m_Feedback.m_appliedTorqueBodyA - (anchor - owner.getCenterOfMassPosition()).cross(force);
    const float f = force.length();
    const float t = torque.length();
    const bool byForce = f > m_Desc.maxForce;
    // Both tests are strict, so a load exactly at the limit still holds.
    if (!byForce && !(t > m_Desc.maxTorque))
        return;
    m_BreakPending = true;
    // The load times the sub-step is the impulse reported: a force of 200 over 0.005 s gives 1. If
    // both limits are passed, the force is the one reported.
    m_BreakImpulse = (byForce ? f : t) * subDt;
    // The bodies are free from the next sub-step on, while the joint itself waits in the list for
    // FetchResults.
    m_Scene.GetWorld().removeConstraint(m_Constraint.get());
    m_Constraint.reset();
}

PhysicsRevoluteJoint* KitScene::CreateRevoluteJoint(const KitRevoluteJointDesc& desc)
{
    KitActor* own = static_cast<KitActor*>(desc.actors[0]);
    KitActor* other = static_cast<KitActor*>(desc.actors[1]);
    // Pointers are looked up by address, so an actor of another scene or one already released is
    // refused without being read.
    auto known = [this](KitActor* a) { return a == nullptr || m_Actors.count(a) != 0; };
    // The owner has to be there and have a body. The other may be null for the world, but if given
    // it must differ from the owner and have a body as well.
    if (own == nullptr || own == other || !known(own) || !known(other) || !own->IsDynamic() ||
        (other && !other->IsDynamic()) || !IsFiniteJointDesc(desc))
    {
        Error(kKitInvalidParameter, "joint descriptor is not valid");
        return nullptr;
    }
    m_Joints.push_back(std::make_unique<KitRevoluteJoint>(*this, desc));
    return m_Joints.back().get();
}

void KitScene::ReleaseJoint(PhysicsRevoluteJoint& joint)
{
    for (auto it = m_Joints.begin(); it != m_Joints.end(); ++it)
        if (it->get() == &joint)
        {
            // Destroying the joint detaches it, which takes the constraint out of the world.
            m_Joints.erase(it);
            return;
        }
}

void KitScene::CheckJointBreaks(float subDt)
{
    for (auto& joint : m_Joints)
        joint->CheckBreak(subDt);
}

// ---------------------------------------------------------------------------
// Capsule sweeps

namespace
{
    // The first touch of the cast that opposes the motion: a shape the
    // capsule already rests against or moves away from does not stop it.
    class SweepCallback : public btCollisionWorld::ConvexResultCallback
    {
    public:
        explicit SweepCallback(const btVector3& motion) : m_Motion(motion) {}
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
        {
            btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                                  : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // Turned against the motion, so a surface counts whichever side its normal was given
            // for.
            if (normal.dot(m_Motion) > 0.0F)
                normal = -normal;
            // Turns away surfaces the motion only slides along. The bound grows with the length of
            // the motion, so the same angle decides for short and long casts.
            if (normal.length2() < 1e-12F || normal.normalized().dot(m_Motion) > -1e-6F * m_Motion.length())
                return m_closestHitFraction;
            // Only a strictly nearer hit counts, so the shape tested first keeps a tie.
            if (r.m_hitFraction < m_closestHitFraction)
            {
                m_closestHitFraction = r.m_hitFraction;
                found = true;
                normalWorld = normal.normalized();
                pointWorld = r.m_hitPointLocal;
            }
            return m_closestHitFraction;
        }
        bool found = false;
        btVector3 normalWorld;
        btVector3 pointWorld;

    private:
        btVector3 m_Motion;
    };

    // Collects the objects whose boxes meet the searched one; exact tests follow in SweepCapsule.
    class AabbCollector : public btBroadphaseAabbCallback
    {
    public:
        bool process(const btBroadphaseProxy* proxy) override
        {
            objects.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
        std::vector<btCollisionObject*> objects;
    };
}

bool KitScene::SweepCapsule(const Vector3f& center, float radius, float height, const Vector3f& motion,
                            uint32_t groupMask, const PhysicsActor* ignore, KitSweepHit& hit) const
{
    // The negated comparisons also refuse sizes that are not numbers. A height of 0 is allowed and
    // casts a sphere.
    if (groupMask == 0 || !IsFiniteVector(center) || !IsFiniteVector(motion) || !(radius > 0.0F) || !(height >= 0.0F) ||
        !IsFiniteFloat(radius) || !IsFiniteFloat(height))
        return false;
    const btVector3 m = ToBt(motion);
    if (m.length2() <= 0.0F)
        return false;
    const_cast<KitScene*>(this)->UpdateFilters();
    // The capsule stands along the world's Y axis and does not turn during the cast.
    btCapsuleShape cast(radius, height);
    const btTransform from(btQuaternion::getIdentity(), ToBt(center));
    const btTransform to(btQuaternion::getIdentity(), ToBt(center) + m);
    btVector3 mn0, mx0, mn1, mx1;
    cast.getAabb(from, mn0, mx0);
    cast.getAabb(to, mn1, mx1);
    btVector3 mn = mn0, mx = mx0;
    // The box around both ends holds the whole path, because the motion is straight and the
    // capsule keeps its rotation.
    mn.setMin(mn1);
    mx.setMax(mx1);
    AabbCollector collector;
    m_Broadphase->aabbTest(mn, mx, collector);
    // Walk the candidates' shapes in actor order: ties go the same way every run.
    std::vector<KitActor*> actors;
    for (btCollisionObject* o : collector.objects)
    {
        // Triggers do not stop a sweep, and leaving them out also keeps an actor from being listed
        // for its trigger alone.
        if (TriggerOfObject(o))
            continue;
        KitActor* actor = ActorOfObject(o);
        if (actor != ignore)
            actors.push_back(actor);
    }
    std::sort(actors.begin(), actors.end(), [](KitActor* a, KitActor* b) { return a->GetSerial() < b->GetSerial(); });
    // Removing doubles needs equal entries side by side, which the sort by serial gives.
    actors.erase(std::unique(actors.begin(), actors.end()), actors.end());
    // Fractions run from 0 to 1. A hit has to lie below this value, so touching something exactly
    // at the end of the motion does not count.
    float best = 1.0F;
    bool found = false;
    for (KitActor* actor : actors)
        for (auto& shape : actor->GetShapes())
        {
            if (shape->IsTrigger() || !(groupMask & (1u << (shape->GetGroup() & 31))))
                continue;
            SweepCallback callback(m);
            // The callback starts from the best hit so far, so farther shapes are turned down and
            // `found` means a nearer one.
            callback.m_closestHitFraction = best;
            // Each child is tested by itself at its world pose, which names the shape directly
            // without asking the compound for an index.
            btCollisionWorld::objectQuerySingle(&cast, from, to, actor->GetObject(), shape->GetBtShape(),
                                                ToBt(shape->GetGlobalPose()), callback, 0.0F);
            if (callback.found && callback.m_closestHitFraction <= best)
            {
                // The whole record is overwritten with each nearer hit. When the result is false,
                // `hit` is left as the caller gave it.
                best = callback.m_closestHitFraction;
                found = true;
                hit.shape = shape.get();
                hit.point = FromBt(callback.pointWorld);
                hit.normal = FromBt(callback.normalWorld);
                hit.fraction = best;
            }
        }
    return found;
}

// ---------------------------------------------------------------------------

PhysicsSDK* CreatePhysicsSDK(uint32_t version, KitErrorStream* errors)
{
    // A caller built for another version of the interface gets null instead of an SDK.
    if (gFailSDKCreation || version != kPhysicsKitVersion)
        return nullptr;
    // The caller owns the result and gives it back through ReleasePhysicsSDK, which also ends the
    // scenes and skeletons in it.
    return new KitSDK(errors);
}

void ReleasePhysicsSDK(PhysicsSDK* sdk)
{
    // Null is accepted, as delete ignores it.
    delete sdk;
}

void SetPhysicsSDKCreationFails(bool fail)
{
    gFailSDKCreation = fail;
}
