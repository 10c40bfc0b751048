#pragma once
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/IntrusiveList.h"

class PhysicsSDK;
class PhysicsScene;
class PhysicsShape;
class Rigidbody;
class TriggerMessage;
class ContactMessage;
class BrokenJointMessage;
struct KitRaycastHit;

class Collider;

// What a ray query found. The layout is shared with the scripts' RaycastHit.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    UInt32 faceID;
    float distance;
    float u;
    float v;
    Collider* collider;

    static RaycastHit FromKitHit(const KitRaycastHit& hit);
};

// One contact point of a reported pair.
struct ContactPoint
{
    Collider* colliderA;
    Collider* colliderB;
    Vector3f point;
    Vector3f normal;
};

// One reported actor pair of one step.
struct ContactRecord
{
    int events = 0;          // 2 started, 4 ended, 8 touching
    UInt8 side = 0;          // 0 while delivered to end A, 1 to end B
    Rigidbody* rigidbodyA = nullptr;
    Rigidbody* rigidbodyB = nullptr;
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f sumNormalForce;
    Vector3f sumFrictionForce;
    Vector3f relativeVelocity; // A's minus B's
    std::vector<ContactPoint> contacts;
};

struct TriggerRecord
{
    int status = 0; // 1 entered, 2 left, 4 staying
    Collider* triggerCollider = nullptr;
    Collider* otherCollider = nullptr;
    Rigidbody* otherRigidbody = nullptr; // the body the other shape belongs to
};

struct BrokenJointRecord
{
    float impulse = 0.0F;
    int joint = 0; // instance ID
};

// The previous pose of an interpolated body; the body owns it.
struct RigidbodyInterpolationInfo
{
    IntrusiveListNode node;
    Vector3f position;
    Quaternionf rotation;
    Rigidbody* body = nullptr;
    bool stale = true;
};

// Project physics settings and the process-wide physics state: the kit, the
// simulated scene and one for inactive bodies, the report queues, the
// depth-ordered write-back lists and the interpolated bodies.
class PhysicsManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(PhysicsManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(PhysicsManager)
public:
    enum { kMaxDepth = 64 };

    PhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~PhysicsManager() override;

    // Class post-initialize and cleanup: start and stop the kit.
    static void InitializeClass();
    static void CleanupClass();
    static void InitializePhysics();
    static void CleanupPhysics();

    void WakeUp(int mode) override;
    void ResetToDefaults() override;

    void AfterUpdatePass() override;
    void BeforeFixedSteps() override;
    void FixedStep() override;
    void AfterFixedSteps() override;
    void AfterLevelLoaded() override;
    bool RaycastAny(const Ray& ray, float distance, int layerMask) override;
    void PausedFrameStep() override;

    // The ray's direction is a unit vector.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask);
    bool RaycastTest(const Ray& ray, float maxDistance, int layerMask);

    const Vector3f& GetGravity() const { return m_Gravity; }
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    const std::vector<UInt32>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    void AddBodyAtDepth(int depth, IntrusiveListNode& node);
    void SetColliderTransformMessagesEnabled(bool enabled);
    bool GetColliderTransformMessagesEnabled() const { return m_ColliderTransformMessagesEnabled; }
    void AddInterpolatedBody(RigidbodyInterpolationInfo& info) { m_InterpolatedBodies.PushBack(info.node); }

    // The report queues (the sinks append, FixedStep delivers).
    std::vector<TriggerRecord>& GetTriggerQueue() { return m_Triggers; }
    std::vector<ContactRecord>& GetContactQueue() { return m_Contacts; }
    std::vector<BrokenJointRecord>& GetJointBreakQueue() { return m_JointBreaks; }
    void InstallReportSinks();
    void RemoveReportSinks();
    void DeliverQueuedReports();

    // Settings as the data reader sets them; followed by WakeUp like a read.
    void SetGravity(const Vector3f& gravity) { m_Gravity = gravity; }
    void SetLayerCollisionMatrix(const std::vector<UInt32>& matrix) { m_LayerCollisionMatrix = matrix; }
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }

private:
    void ApplyDefaultMaterial();
    void ApplyKitSettings();
    // One list of the stored settings' defaults, for construction and reset.
    void AssignDefaultSettings();
    void ReadKitSettings();
    static void CreateScene();
    void WriteBackBodies();
    void InterpolateBodies();

    Vector3f m_Gravity;
    PPtr<Object> m_DefaultMaterial;
    // Kept here too, so a player without physics and the data builder write
    // back what they read.
    float m_BounceThreshold;
    float m_SleepVelocity;
    float m_SleepAngularVelocity;
    float m_MaxAngularVelocity;
    float m_MinPenetrationForPenalty;
    int m_SolverIterationCount;
    bool m_RaycastsHitTriggers;
    std::vector<UInt32> m_LayerCollisionMatrix;

    std::vector<TriggerRecord> m_Triggers;
    std::vector<ContactRecord> m_Contacts;
    std::vector<BrokenJointRecord> m_JointBreaks;
    TriggerMessage* m_TriggerSink = nullptr;
    ContactMessage* m_ContactSink = nullptr;
    BrokenJointMessage* m_JointSink = nullptr;
    IntrusiveList m_WriteBack[kMaxDepth];
    IntrusiveList m_InterpolatedBodies;
    std::vector<SInt32> m_ColliderClassIDs;
    bool m_ColliderTransformMessagesEnabled = true;
};

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();
// Null when the kit did not start.
PhysicsSDK* GetPhysicsSDK();
PhysicsScene* GetPhysicsScene();
PhysicsScene* GetInactivePhysicsScene();
