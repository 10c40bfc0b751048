#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The physics kit: SDK, scenes, actors and primitive shapes, ray queries and
// report sinks. The engine's physics code talks only to these classes; they
// are the one place that knows the simulation library underneath. Everything
// runs on the calling (main) thread: simulate() does the work and every
// report reaches its sink inside fetchResults().

class PhysicsScene;
class PhysicsActor;
class PhysicsShape;
class PhysicsMesh;
class PhysicsCCDSkeleton;

struct KitPose
{
    Vector3f position;
    Quaternionf rotation;

    KitPose() {}
    KitPose(const Vector3f& p, const Quaternionf& r) : position(p), rotation(r) {}
};

struct KitBounds
{
    Vector3f min;
    Vector3f max;
};

// Numbered SDK parameters.
enum KitParameter
{
    kKitSkinWidth = 1,
    kKitDefaultSleepLinearVelocitySquared = 2,
    kKitDefaultSleepAngularVelocitySquared = 3,
    kKitBounceThreshold = 4,
    kKitMaxAngularVelocity = 7,
    kKitContinuousCollision = 8,
    kKitCCDEpsilon = 73,
    kKitImprovedSpringSolver = 98,
    kKitParameterCount = 99,
};

// Body flags.
enum KitBodyFlags
{
    kKitBodyDisableGravity = 1,
    kKitBodyFrozenPositionX = 2,
    kKitBodyFrozenPositionY = 4,
    kKitBodyFrozenPositionZ = 8,
    kKitBodyFrozenRotationX = 16,
    kKitBodyFrozenRotationY = 32,
    kKitBodyFrozenRotationZ = 64,
    kKitBodyKinematic = 128,
    kKitBodyFrozenMask = 0x7E,
};

// Shape flags.
enum KitShapeFlags
{
    kKitShapeTriggerOnEnter = 1,
    kKitShapeTriggerOnLeave = 2,
    kKitShapeTriggerOnStay = 4,
    kKitShapeTrigger = 7,
    kKitShapeDisableRaycasting = 64,
    kKitShapeDynamicDynamicCCD = 0x2000,
};

// Contact events per actor pair; also the pair flags that ask for them.
enum KitContactEvents
{
    kKitContactStart = 2,
    kKitContactEnd = 4,
    kKitContactTouch = 8,
};

// Trigger statuses.
enum KitTriggerStatus
{
    kKitTriggerEnter = 1,
    kKitTriggerLeave = 2,
    kKitTriggerStay = 4,
};

// Shape-pair flags of a contact report: the shape was released.
enum KitShapePairFlags
{
    kKitFirstShapeDeleted = 8,
    kKitSecondShapeDeleted = 16,
};

enum KitForceMode
{
    kKitForce = 0,
    kKitImpulse = 1,
    kKitVelocityChange = 2,
    kKitSmoothImpulse = 3,
    kKitSmoothVelocityChange = 4,
    kKitAcceleration = 5,
};

enum KitShapeType
{
    kKitBoxShape,
    kKitSphereShape,
    kKitCapsuleShape, // along the local y axis
    kKitConvexMeshShape,
    kKitTriangleMeshShape,
};

// Mesh-shape flags.
enum KitMeshShapeFlags
{
    kKitMeshSmoothSphereCollisions = 1,
};

// Error codes handed to the error stream.
enum KitErrorCode
{
    kKitInvalidParameter = 1,
    kKitInvalidOperation = 2,
    kKitDebugWarning = 206,
};

// Where the kit reports its errors, assertions and prints.
class KitErrorStream
{
public:
    virtual ~KitErrorStream() {}
    virtual void ReportError(int code, const char* message, const char* file, int line) = 0;
    // Returns whether the kit should go on (the engine always says yes).
    virtual bool ReportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void Print(const char* message) = 0;
};

struct KitShapeDesc
{
    KitShapeType type = kKitBoxShape;
    Vector3f boxHalfExtents = Vector3f(0.5F, 0.5F, 0.5F);
    float radius = 0.5F;
    float height = 1.0F; // capsule: distance between the two hemisphere centres
    KitPose localPose;
    int group = 0; // the layer, 0..31
    uint32_t flags = 0;
    int materialIndex = 0;
    void* userData = nullptr;
    PhysicsMesh* mesh = nullptr; // convex or triangle mesh shapes; stays the caller's
    uint32_t meshFlags = 0;
    PhysicsCCDSkeleton* ccdSkeleton = nullptr; // stays the caller's; a body with one sweeps
};

// What a dynamic actor's body starts with, and what it saves.
struct KitBodyDesc
{
    float mass = 1.0F;
    Vector3f massSpaceInertia = Vector3f(1.0F, 1.0F, 1.0F);
    KitPose massLocalPose;
    Vector3f linearVelocity;
    Vector3f angularVelocity;
    float linearDamping = 0.0F;
    float angularDamping = 0.05F;
    uint32_t flags = 0;
    int solverIterationCount = 4;
    float sleepLinearVelocity = -1.0F;  // negative: the SDK default
    float sleepAngularVelocity = -1.0F;
    bool sleeping = false;
};

struct KitActorDesc
{
    const KitBodyDesc* body = nullptr; // null: a static actor
    KitPose globalPose;
    void* userData = nullptr;
    int group = 0; // the contact-report group, 0..2 used
};

struct KitMaterialDesc
{
    float dynamicFriction = 0.5F;
    float staticFriction = 0.5F;
    float restitution = 0.0F;
};

struct KitRaycastHit
{
    PhysicsShape* shape = nullptr;
    Vector3f point;
    Vector3f normal;
    uint32_t faceID = 0;
    float distance = 0.0F;
    float u = 0.0F;
    float v = 0.0F;
};

// One reported actor pair.
struct KitContactPoint
{
    Vector3f point;
    Vector3f normal;
};
struct KitContactShapePair
{
    PhysicsShape* shapes[2] = {nullptr, nullptr}; // null when released (see flags)
    uint32_t flags = 0;                            // kKitFirstShapeDeleted, kKitSecondShapeDeleted
    std::vector<KitContactPoint> points;
};
struct KitContactPair
{
    PhysicsActor* actors[2] = {nullptr, nullptr};
    uint32_t events = 0;
    Vector3f sumNormalForce;
    Vector3f sumFrictionForce;
    std::vector<KitContactShapePair> shapePairs;
};

class KitContactReport
{
public:
    virtual ~KitContactReport() {}
    virtual void OnContactNotify(const KitContactPair& pair, uint32_t events) = 0;
};

class KitTriggerReport
{
public:
    virtual ~KitTriggerReport() {}
    virtual void OnTrigger(PhysicsShape& triggerShape, PhysicsShape& otherShape, int status) = 0;
};

// Sleep and joint-break notifications; joints arrive with the joint code.
class KitUserNotify
{
public:
    virtual ~KitUserNotify() {}
    virtual bool OnJointBreak(float breakingImpulse, void* joint) = 0;
    virtual void OnWake(PhysicsActor** actors, int count) {}
    virtual void OnSleep(PhysicsActor** actors, int count) {}
};

// The kit's byte stream: cooking stores into one, mesh creation reads one.
// A read that would pass the end copies nothing (typed reads give 0) and
// says so.
class KitStream
{
public:
    virtual ~KitStream() {}
    virtual uint8_t ReadByte() = 0;
    virtual uint16_t ReadWord() = 0;
    virtual uint32_t ReadDword() = 0;
    virtual float ReadFloat() = 0;
    virtual double ReadDouble() = 0;
    virtual bool ReadBuffer(void* dest, size_t size) = 0;
    // Bytes a read can still take.
    virtual size_t GetBytesLeft() const = 0;
    virtual void StoreByte(uint8_t value) = 0;
    virtual void StoreWord(uint16_t value) = 0;
    virtual void StoreDword(uint32_t value) = 0;
    virtual void StoreFloat(float value) = 0;
    virtual void StoreDouble(double value) = 0;
    virtual void StoreBuffer(const void* src, size_t size) = 0;
};

enum KitMeshDescFlags
{
    kKitMeshFlipNormals = 1,
    kKitMeshComputeConvex = 4,
};

// Points and triangles to cook; the caller's, read during the cook only.
struct KitMeshDesc
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 12;
    uint32_t triangleStrideBytes = 12;
    const void* points = nullptr;    // 3 floats each
    const void* triangles = nullptr; // 3 uint32 each
    uint32_t flags = 0;
};

// Cooking runs on any thread (the loading thread cooks stored meshes) and
// needs no SDK. False, with nothing usable in the stream, when the data
// cannot make a mesh.
bool CookTriangleMesh(const KitMeshDesc& desc, KitStream& stream);
bool CookConvexMesh(const KitMeshDesc& desc, KitStream& stream);

// A cooked mesh: points and triangles (for a convex mesh, its hull's). Any
// number of shapes may use it; released while shapes still use it, it goes
// when the last of them does.
class PhysicsMesh
{
public:
    virtual ~PhysicsMesh() {}
    virtual bool IsConvex() const = 0;
    virtual int GetNbVertices() const = 0;
    virtual const Vector3f* GetVertices() const = 0;
    virtual int GetNbTriangles() const = 0;
    virtual const uint32_t* GetTriangles() const = 0;
};

// A closed triangle mesh inside a shape that stands for it in continuous
// collision detection.
class PhysicsCCDSkeleton
{
public:
    virtual ~PhysicsCCDSkeleton() {}
    virtual int GetNbVertices() const = 0;
    virtual const Vector3f* GetVertices() const = 0;
    virtual int GetNbTriangles() const = 0;
    virtual const uint32_t* GetTriangles() const = 0;
};

class PhysicsShape
{
public:
    virtual ~PhysicsShape() {}
    virtual KitShapeType GetType() const = 0;
    virtual PhysicsActor& GetActor() const = 0;
    virtual void* GetUserData() const = 0;
    virtual void SetUserData(void* data) = 0;
    virtual int GetGroup() const = 0;
    virtual void SetGroup(int group) = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual void SetFlag(uint32_t flag, bool value) = 0;
    virtual bool GetFlag(uint32_t flag) const { return (GetFlags() & flag) != 0; }
    virtual KitPose GetLocalPose() const = 0;
    virtual void SetLocalPose(const KitPose& pose) = 0;
    virtual KitPose GetGlobalPose() const = 0;
    virtual int GetMaterial() const = 0;
    virtual void SetMaterial(int index) = 0;
    virtual KitBounds GetWorldBounds() const = 0;
    // This shape only; the direction is a unit vector.
    virtual bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, KitRaycastHit& hit) const = 0;

    virtual Vector3f GetBoxDimensions() const = 0; // half extents
    virtual void SetBoxDimensions(const Vector3f& halfExtents) = 0;
    virtual float GetRadius() const = 0;
    virtual void SetRadius(float radius) = 0;
    virtual float GetHeight() const = 0;
    virtual void SetHeight(float height) = 0;

    // Mesh shapes; null and 0 for the others.
    virtual PhysicsMesh* GetMesh() const = 0;
    virtual uint32_t GetMeshFlags() const = 0;
    virtual void SetMeshFlags(uint32_t flags) = 0;
    virtual PhysicsCCDSkeleton* GetCCDSkeleton() const = 0;
};

class PhysicsActor
{
public:
    virtual ~PhysicsActor() {}
    virtual PhysicsScene& GetScene() const = 0;
    virtual void* GetUserData() const = 0;
    virtual void SetUserData(void* data) = 0;
    virtual bool IsDynamic() const = 0;

    virtual KitPose GetGlobalPose() const = 0;
    virtual void SetGlobalPose(const KitPose& pose) = 0;
    virtual void SetGlobalPosition(const Vector3f& position) = 0;
    virtual void SetGlobalOrientation(const Quaternionf& rotation) = 0;
    // Kinematic target for the next simulate().
    virtual void MoveGlobalPose(const KitPose& pose) = 0;
    virtual void MoveGlobalPosition(const Vector3f& position) = 0;
    virtual void MoveGlobalOrientation(const Quaternionf& rotation) = 0;

    virtual PhysicsShape* CreateShape(const KitShapeDesc& desc) = 0;
    virtual void ReleaseShape(PhysicsShape& shape) = 0;
    virtual int GetNbShapes() const = 0;
    virtual PhysicsShape* GetShape(int index) const = 0;

    virtual int GetGroup() const = 0;
    virtual void SetGroup(int group) = 0;

    // Body operations; a static actor ignores them and reads zero.
    virtual float GetMass() const = 0;
    virtual void SetMass(float mass) = 0;
    virtual Vector3f GetMassSpaceInertiaTensor() const = 0;
    virtual void SetMassSpaceInertiaTensor(const Vector3f& inertia) = 0;
    virtual KitPose GetCMassLocalPose() const = 0;
    virtual void SetCMassOffsetLocalPose(const KitPose& pose) = 0;
    virtual Vector3f GetCMassGlobalPosition() const = 0;
    // Spreads totalMass over the non-trigger shapes by volume (density is
    // used only when totalMass is 0) and sets centre of mass and inertia.
    virtual bool UpdateMassFromShapes(float density, float totalMass) = 0;
    virtual float GetLinearDamping() const = 0;
    virtual void SetLinearDamping(float damping) = 0;
    virtual float GetAngularDamping() const = 0;
    virtual void SetAngularDamping(float damping) = 0;
    virtual Vector3f GetLinearVelocity() const = 0;
    virtual void SetLinearVelocity(const Vector3f& v) = 0;
    virtual Vector3f GetAngularVelocity() const = 0;
    virtual void SetAngularVelocity(const Vector3f& w) = 0;
    virtual Vector3f GetPointVelocity(const Vector3f& worldPoint) const = 0;
    virtual void AddForce(const Vector3f& force, KitForceMode mode) = 0;
    virtual void AddLocalForce(const Vector3f& force, KitForceMode mode) = 0;
    virtual void AddTorque(const Vector3f& torque, KitForceMode mode) = 0;
    virtual void AddLocalTorque(const Vector3f& torque, KitForceMode mode) = 0;
    virtual void AddForceAtPos(const Vector3f& force, const Vector3f& worldPoint, KitForceMode mode) = 0;
    virtual bool IsSleeping() const = 0;
    virtual void WakeUp(float wakeCounter) = 0;
    virtual void PutToSleep() = 0;
    virtual uint32_t GetBodyFlags() const = 0;
    virtual void RaiseBodyFlag(uint32_t flags) = 0;
    virtual void ClearBodyFlag(uint32_t flags) = 0;
    virtual bool ReadBodyFlag(uint32_t flag) const { return (GetBodyFlags() & flag) != 0; }
    virtual int GetSolverIterationCount() const = 0;
    virtual void SetSolverIterationCount(int count) = 0;
    // False for a static actor.
    virtual bool SaveBodyToDesc(KitBodyDesc& desc) const = 0;
    // Radius of the sphere swept between steps, from the shapes' CCD
    // skeletons; 0 without continuous collision detection.
    virtual float GetCCDRadius() const = 0;
};

// A revolute joint: the two actors (null: the world) turn about one shared
// axis. Frames are in each actor's own frame (the world's for a null one).
struct KitJointLimit
{
    float value = 0.0F;       // radians
    float restitution = 0.0F;
    float hardness = 0.0F;
};
struct KitJointMotor
{
    float velTarget = 0.0F; // radians per second
    float maxForce = 0.0F;
    bool freeSpin = false;  // only drives, never brakes
};
struct KitSpringDesc
{
    float spring = 0.0F;
    float damper = 0.0F;
    float targetValue = 0.0F; // radians
};
enum KitRevoluteFlags
{
    kKitRevoluteLimitEnabled = 1,
    kKitRevoluteMotorEnabled = 2,
    kKitRevoluteSpringEnabled = 4,
};
struct KitRevoluteJointDesc
{
    PhysicsActor* actors[2] = {nullptr, nullptr};
    Vector3f localAnchor[2];
    Vector3f localAxis[2] = {Vector3f(1.0F, 0.0F, 0.0F), Vector3f(1.0F, 0.0F, 0.0F)};
    Vector3f localNormal[2] = {Vector3f(0.0F, 1.0F, 0.0F), Vector3f(0.0F, 1.0F, 0.0F)};
    float maxForce = 3.4028235e38F;  // the joint breaks above these
    float maxTorque = 3.4028235e38F;
    void* userData = nullptr;
    KitJointLimit limitLow;
    KitJointLimit limitHigh;
    KitJointMotor motor;
    KitSpringDesc spring;
    uint32_t flags = 0; // KitRevoluteFlags
};
enum KitJointState
{
    kKitJointSimulating,
    kKitJointBroken, // broken, or an actor of it was released
};

class PhysicsRevoluteJoint
{
public:
    virtual ~PhysicsRevoluteJoint() {}
    virtual PhysicsScene& GetScene() const = 0;
    virtual void* GetUserData() const = 0;
    virtual void SetUserData(void* data) = 0;
    virtual KitJointState GetState() const = 0;
    virtual void SaveToDesc(KitRevoluteJointDesc& desc) const = 0;
    // Keeps the joint's actors; false (nothing changed) for an invalid one.
    virtual bool LoadFromDesc(const KitRevoluteJointDesc& desc) = 0;
    // The angle of the second frame about the axis against the first, and
    // its rate.
    virtual float GetAngle() const = 0;
    virtual float GetVelocity() const = 0;
};

// What a swept capsule met first.
struct KitSweepHit
{
    PhysicsShape* shape = nullptr;
    Vector3f point;
    Vector3f normal;   // against the motion, unit length
    float fraction = 1.0F; // of the motion travelled before the touch
};

class PhysicsScene
{
public:
    virtual ~PhysicsScene() {}
    virtual void SetGravity(const Vector3f& gravity) = 0;
    virtual Vector3f GetGravity() const = 0;

    // Null, with an error reported, when the descriptor is not valid.
    virtual PhysicsActor* CreateActor(const KitActorDesc& desc) = 0;
    virtual void ReleaseActor(PhysicsActor& actor) = 0;
    virtual int GetNbActors() const = 0;
    virtual int GetNbStaticShapes() const = 0;
    virtual int GetNbJoints() const = 0;

    // Material 0 is the default; others are made on demand.
    virtual int CreateMaterial(const KitMaterialDesc& desc) = 0;
    virtual void LoadMaterial(int index, const KitMaterialDesc& desc) = 0;
    virtual KitMaterialDesc SaveMaterial(int index) const = 0;

    // Layers (shape groups, 0..31) that may touch; symmetric.
    virtual void SetGroupCollisionFlag(int group1, int group2, bool enable) = 0;
    virtual bool GetGroupCollisionFlag(int group1, int group2) const = 0;
    // Contact events wanted for a pair of actor groups; symmetric.
    virtual void SetActorGroupPairFlags(int group1, int group2, uint32_t flags) = 0;
    virtual uint32_t GetActorGroupPairFlags(int group1, int group2) const = 0;
    // Kept for callers that read them back; simulate(dt) always advances
    // by exactly dt.
    virtual void SetTiming(float maxTimestep, int maxIterations) = 0;

    virtual void SetContactReport(KitContactReport* report) = 0;
    virtual KitContactReport* GetContactReport() const = 0;
    virtual void SetTriggerReport(KitTriggerReport* report) = 0;
    virtual KitTriggerReport* GetTriggerReport() const = 0;
    virtual void SetUserNotify(KitUserNotify* notify) = 0;
    virtual KitUserNotify* GetUserNotify() const = 0;

    // The direction is a unit vector; groupMask bit n admits layer n.
    virtual PhysicsShape* RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, uint32_t groupMask,
                                              float maxDistance, KitRaycastHit& hit) const = 0;
    virtual bool RaycastAnyShape(const Vector3f& origin, const Vector3f& direction, uint32_t groupMask,
                                 float maxDistance) const = 0;

    // Advances by exactly dt; 0 only finds the current contacts and overlaps.
    virtual void Simulate(float dt) = 0;
    virtual void FlushStream() = 0;
    // Delivers the reports of the last simulate() to the sinks.
    virtual void FetchResults() = 0;
    virtual void FlushCaches() = 0;

    // Null, with an error reported, for an invalid descriptor (two null or
    // equal actors, a static actor, non-finite frames).
    virtual PhysicsRevoluteJoint* CreateRevoluteJoint(const KitRevoluteJointDesc& desc) = 0;
    virtual void ReleaseJoint(PhysicsRevoluteJoint& joint) = 0;

    // Casts a capsule along the Y axis (centre, radius, distance between the
    // cap centres) over the motion against the solid shapes of the admitted
    // layers (groupMask bit n admits layer n), ignoring one actor; triggers
    // are never met. False when nothing is in the way.
    virtual bool SweepCapsule(const Vector3f& center, float radius, float height, const Vector3f& motion,
                              uint32_t groupMask, const PhysicsActor* ignore, KitSweepHit& hit) const = 0;
};

class PhysicsSDK
{
public:
    virtual ~PhysicsSDK() {}
    virtual void SetParameter(int parameter, float value) = 0;
    virtual float GetParameter(int parameter) const = 0;
    virtual PhysicsScene* CreateScene() = 0;
    virtual void ReleaseScene(PhysicsScene& scene) = 0;

    // Null, with an error reported, when the stream holds no cooked mesh of
    // that kind or its counts do not fit its bytes.
    virtual PhysicsMesh* CreateTriangleMesh(KitStream& stream) = 0;
    virtual PhysicsMesh* CreateConvexMesh(KitStream& stream) = 0;
    virtual void ReleaseTriangleMesh(PhysicsMesh& mesh) = 0;
    virtual void ReleaseConvexMesh(PhysicsMesh& mesh) = 0;
    // Points are 12 bytes, triangles 3 indices.
    virtual PhysicsCCDSkeleton* CreateCCDSkeleton(const Vector3f* points, int pointCount, const uint32_t* triangles,
                                                  int triangleCount) = 0;
    virtual void ReleaseCCDSkeleton(PhysicsCCDSkeleton& skeleton) = 0;
    // Live meshes and skeletons, released or not yet.
    virtual int GetNbMeshes() const = 0;
    virtual int GetNbCCDSkeletons() const = 0;
};

// Version word the engine asks for.
const uint32_t kPhysicsKitVersion = 0x02080300;

// Null when the kit cannot start (wrong version, or a test asked it to fail).
PhysicsSDK* CreatePhysicsSDK(uint32_t version, KitErrorStream* errors);
void ReleasePhysicsSDK(PhysicsSDK* sdk);
// Tests: make the next CreatePhysicsSDK calls fail.
void SetPhysicsSDKCreationFails(bool fail);
