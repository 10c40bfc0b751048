/*
 * Drives the physics kit: it creates the SDK and two scenes held in file-level globals, pushes the
 * settings into them and runs the simulation. FixedStep notes the start poses of interpolated
 * bodies, simulates, copies the results to the transforms and then sends the trigger, contact and
 * joint messages that the report sinks queued meanwhile. AfterFixedSteps puts drawn poses on the
 * transforms, and BeforeFixedSteps puts the simulated ones back. InitializePhysics has to run
 * before a manager is constructed for the constructor to install that manager's sinks.
 */
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/Kit/PhysicsKit.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    const float kDefaultBounceThreshold = 2.0F;
    const float kDefaultSleepVelocity = 0.15F;
    const float kDefaultSleepAngularVelocity = 0.14F;
    const float kDefaultMaxAngularVelocity = 7.0F;
    const float kDefaultSkinWidth = 0.01F;
    const int kDefaultSolverIterations = 6;
    const int kLayerCount = 32;
    const int kShownSetting = 0x800;

    // AfterLevelLoaded can replace gScene, so a pointer from GetPhysicsScene must not be kept
    // across a level load; gInactiveScene is made once and lasts until CleanupPhysics.
    PhysicsSDK* gSDK = nullptr;
    PhysicsScene* gScene = nullptr;
    PhysicsScene* gInactiveScene = nullptr;

    class ErrorStream : public KitErrorStream
    {
    public:
        void ReportError(int code, const char* message, const char* file, int line) override
        {
            if (code == kKitDebugWarning)
                return;
            LogStringWithLocation(message, 0, file, line, kError);
        }
        bool ReportAssertViolation(const char* message, const char* file, int line) override
        {
            LogStringWithLocation(message, 0, file, line, kAssert);
            return true;
        }
        void Print(const char* message) override { LogStringWithLocation(message, 0, "", 0, kLog); }
    };
    ErrorStream gErrorStream;

    Transform* TransformOf(Rigidbody& body)
    {
        Vexel::GameObject* go = body.GetGameObjectPtr();
        return go ? go->QueryComponent<Transform>() : nullptr;
    }
}

// The report sinks only append; the manager delivers after the write-back.
class TriggerMessage : public KitTriggerReport
{
public:
    explicit TriggerMessage(std::vector<TriggerRecord>& queue) : m_Queue(queue) {}
    void OnTrigger(PhysicsShape& triggerShape, PhysicsShape& otherShape, int status) override
    {
        TriggerRecord record;
        record.status = status;
        // User data is a void pointer, so these casts hold only while shapes store exactly a
        // Collider* and actors a Rigidbody*, not a pointer to another class of the hierarchy.
        record.triggerCollider = static_cast<Collider*>(triggerShape.GetUserData());
        record.otherCollider = static_cast<Collider*>(otherShape.GetUserData());
        record.otherRigidbody = static_cast<Rigidbody*>(otherShape.GetActor().GetUserData());
        m_Queue.push_back(record);
    }

private:
    std::vector<TriggerRecord>& m_Queue;
};

class ContactMessage : public KitContactReport
{
public:
    explicit ContactMessage(std::vector<ContactRecord>& queue) : m_Queue(queue) {}
    void OnContactNotify(const KitContactPair& pair, uint32_t events) override
    {
        m_Queue.emplace_back();
        ContactRecord& record = m_Queue.back();
        record.events = int(events);
        PhysicsActor* a = pair.actors[0];
        PhysicsActor* b = pair.actors[1];
        record.rigidbodyA = static_cast<Rigidbody*>(a->GetUserData());
        record.rigidbodyB = static_cast<Rigidbody*>(b->GetUserData());
        record.colliderA = a->GetNbShapes() > 0 ? static_cast<Collider*>(a->GetShape(0)->GetUserData()) : nullptr;
        record.colliderB = b->GetNbShapes() > 0 ? static_cast<Collider*>(b->GetShape(0)->GetUserData()) : nullptr;
        record.sumNormalForce = pair.sumNormalForce;
        record.sumFrictionForce = pair.sumFrictionForce;
        // Actors that are not dynamic count as still: A falling at (0, -3, 0) onto a static B
        // gives a relative velocity of (0, -3, 0).
        const Vector3f va = a->IsDynamic() ? a->GetLinearVelocity() : Vector3f();
        const Vector3f vb = b->IsDynamic() ? b->GetLinearVelocity() : Vector3f();
        record.relativeVelocity = va - vb;
        for (const KitContactShapePair& sp : pair.shapePairs)
        {
            // A shape deleted since the contact must not be asked for its user data; its contact
            // points are still kept, with a null collider.
            Collider* ca = (sp.flags & kKitFirstShapeDeleted) || !sp.shapes[0] ? nullptr
                                                                               : static_cast<Collider*>(sp.shapes[0]->GetUserData());
            Collider* cb = (sp.flags & kKitSecondShapeDeleted) || !sp.shapes[1] ? nullptr
                                                                                : static_cast<Collider*>(sp.shapes[1]->GetUserData());
            for (const KitContactPoint& p : sp.points)
                record.contacts.push_back(ContactPoint{ca, cb, p.point, p.normal});
        }
    }

private:
    std::vector<ContactRecord>& m_Queue;
};

class BrokenJointMessage : public KitUserNotify
{
public:
    explicit BrokenJointMessage(std::vector<BrokenJointRecord>& queue) : m_Queue(queue) {}
    bool OnJointBreak(float impulse, void* joint) override
    {
        Object* component = static_cast<Object*>(joint);
        // The kit releases the joint after this: the component lets go first.
        if (Vexel::Joint* owner = dynamic_vexel_cast<Vexel::Joint>(component))
            owner->ForgetKitJoint();
        // The instance ID is kept instead of the pointer, since the component may be destroyed
        // before its record is delivered.
        m_Queue.push_back(BrokenJointRecord{impulse, component ? component->GetInstanceID() : 0});
        return true;
    }

private:
    std::vector<BrokenJointRecord>& m_Queue;
};

IMPLEMENT_CLASS_HAS_INIT(PhysicsManager)
IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

RaycastHit RaycastHit::FromKitHit(const KitRaycastHit& hit)
{
    RaycastHit out;
    out.point = hit.point;
    out.normal = hit.normal;
    out.faceID = hit.faceID;
    out.distance = hit.distance;
    out.u = hit.u;
    out.v = hit.v;
    out.collider = hit.shape ? static_cast<Collider*>(hit.shape->GetUserData()) : nullptr;
    return out;
}

// Null before InitializePhysics, after CleanupPhysics and when the kit failed to load, so callers
// test it.
PhysicsSDK* GetPhysicsSDK()
{
    return gSDK;
}

PhysicsScene* GetPhysicsScene()
{
    return gScene;
}

PhysicsScene* GetInactivePhysicsScene()
{
    return gInactiveScene;
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetManagerPtrFromContext(ManagerContext::kPhysicsManager));
}

PhysicsManager& GetPhysicsManager()
{
    return *GetPhysicsManagerPtr();
}

void PhysicsManager::InitializeClass()
{
    InitializePhysics();
}

void PhysicsManager::CleanupClass()
{
    CleanupPhysics();
}

void PhysicsManager::InitializePhysics()
{
    if (gSDK != nullptr)
        return;
    gSDK = CreatePhysicsSDK(kPhysicsKitVersion, &gErrorStream);
    if (gSDK == nullptr)
    {
        ErrorString("Couldn't load physics");
        return;
    }
    // Must follow the SDK's creation, as InitializeMeshCooking fails without one. A failure is
    // logged and the scenes are still made.
    if (!InitializeMeshCooking())
        ErrorString("Couldn't load physics ");
    gSDK->SetParameter(kKitImprovedSpringSolver, 0.0F);
    CreateScene();
    CharacterController::CreateControllerManager();
}

void PhysicsManager::CleanupPhysics()
{
    if (gSDK == nullptr)
        return;
    // Teardown runs backwards from creation: the sinks leave the scene, then the controllers, both
    // scenes and last the SDK go. The globals are cleared so that later callers of GetPhysicsSDK
    // see null.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveReportSinks();
    // Controllers live in the scene: they go first.
    CharacterController::ReleaseControllerManager();
    gSDK->ReleaseScene(*gScene);
    gSDK->ReleaseScene(*gInactiveScene);
    gScene = gInactiveScene = nullptr;
    ReleasePhysicsSDK(gSDK);
    gSDK = nullptr;
}

void PhysicsManager::CreateScene()
{
    // AfterLevelLoaded calls this again for a new main scene; the test keeps the inactive one.
    if (gInactiveScene == nullptr)
        gInactiveScene = gSDK->CreateScene();
    gScene = gSDK->CreateScene();
    gScene->SetGravity(Vector3f(0.0F, -9.81F, 0.0F));
    gScene->SetTiming(1.0F, 8);
    // A body's actor group says which collision messages its game object
    // handles: none, enter and exit, or also stay.
    const uint32_t wanted[3] = {0, kKitContactStart | kKitContactEnd,
                                kKitContactStart | kKitContactEnd | kKitContactTouch};
    // A pair reports what either side wants: groups 0 and 2 give start, end and touch, while 0 and
    // 0 give nothing. Both (i, j) and (j, i) are set, with the same value.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            gScene->SetActorGroupPairFlags(i, j, wanted[i] | wanted[j]);
}

PhysicsManager::PhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
{
    AssignDefaultSettings();
    Object::FindAllDerivedClasses(ClassID_Collider, m_ColliderClassIDs, true);
    if (gSDK == nullptr)
        return;
    gSDK->SetParameter(kKitSkinWidth, kDefaultSkinWidth);
    ApplyDefaultMaterial();
    InstallReportSinks();
}

// Sets the fields only; ResetToDefaults then pushes them with ApplyKitSettings. All 32 matrix rows
// start as 0xffffffff, one set bit for each layer, so every pair of layers collides.
void PhysicsManager::AssignDefaultSettings()
{
    m_Gravity = Vector3f(0.0F, -9.81F, 0.0F);
    m_BounceThreshold = kDefaultBounceThreshold;
    m_SleepVelocity = kDefaultSleepVelocity;
    m_SleepAngularVelocity = kDefaultSleepAngularVelocity;
    m_MaxAngularVelocity = kDefaultMaxAngularVelocity;
    m_MinPenetrationForPenalty = kDefaultSkinWidth;
    m_SolverIterationCount = kDefaultSolverIterations;
    m_RaycastsHitTriggers = true;
    m_LayerCollisionMatrix.assign(kLayerCount, 0xffffffffu);
}

PhysicsManager::~PhysicsManager()
{
    RemoveReportSinks();
    for (IntrusiveList& list : m_WriteBack)
        list.Clear();
    m_InterpolatedBodies.Clear();
}

void PhysicsManager::InstallReportSinks()
{
    if (gScene == nullptr)
        return;
    // Frees the sinks of an earlier call, which would leak once the pointers are overwritten.
    RemoveReportSinks();
    m_TriggerSink = new TriggerMessage(m_Triggers);
    m_ContactSink = new ContactMessage(m_Contacts);
    m_JointSink = new BrokenJointMessage(m_JointBreaks);
    gScene->SetTriggerReport(m_TriggerSink);
    gScene->SetContactReport(m_ContactSink);
    gScene->SetUserNotify(m_JointSink);
}

void PhysicsManager::RemoveReportSinks()
{
    // Another manager object (a copy being read or written) may have put its
    // own sinks on the scene since: only ours come off.
    if (gScene != nullptr)
    {
        if (gScene->GetTriggerReport() == m_TriggerSink)
            gScene->SetTriggerReport(nullptr);
        if (gScene->GetContactReport() == m_ContactSink)
            gScene->SetContactReport(nullptr);
        if (gScene->GetUserNotify() == m_JointSink)
            gScene->SetUserNotify(nullptr);
    }
    delete m_TriggerSink;
    delete m_ContactSink;
    delete m_JointSink;
    m_TriggerSink = nullptr;
    m_ContactSink = nullptr;
    m_JointSink = nullptr;
}

void PhysicsManager::ReadKitSettings()
{
    if (gSDK == nullptr)
        return;
    // Values the kit still holds as pushed are written as read, so a file
    // comes back byte for byte; others are derived from the kit.
    const float bounce = gSDK->GetParameter(kKitBounceThreshold);
    // The kit holds the threshold negated: 2.0 is pushed as -2.0, which equals -m_BounceThreshold
    // here and leaves the field alone.
    if (bounce != -m_BounceThreshold)
        m_BounceThreshold = -bounce;
    // The kit holds the square: 0.15 is pushed as about 0.0225, and its root could come back as a
    // float slightly off 0.15. So the root is taken only when the kit's value differs from the
    // square of the field.
    const float sleep = gSDK->GetParameter(kKitDefaultSleepLinearVelocitySquared);
    if (sleep != m_SleepVelocity * m_SleepVelocity)
        m_SleepVelocity = std::sqrt(sleep);
    const float sleepAngular = gSDK->GetParameter(kKitDefaultSleepAngularVelocitySquared);
    if (sleepAngular != m_SleepAngularVelocity * m_SleepAngularVelocity)
        m_SleepAngularVelocity = std::sqrt(sleepAngular);
    m_MaxAngularVelocity = gSDK->GetParameter(kKitMaxAngularVelocity);
    m_MinPenetrationForPenalty = gSDK->GetParameter(kKitSkinWidth);
}

void PhysicsManager::ApplyKitSettings()
{
    if (gSDK == nullptr)
        return;
    // Each conversion here must match its inverse in ReadKitSettings, or settings would change
    // each time they are written.
    gSDK->SetParameter(kKitBounceThreshold, -m_BounceThreshold);
    gSDK->SetParameter(kKitDefaultSleepLinearVelocitySquared, m_SleepVelocity * m_SleepVelocity);
    gSDK->SetParameter(kKitDefaultSleepAngularVelocitySquared, m_SleepAngularVelocity * m_SleepAngularVelocity);
    gSDK->SetParameter(kKitMaxAngularVelocity, m_MaxAngularVelocity);
    gSDK->SetParameter(kKitSkinWidth, m_MinPenetrationForPenalty);
}

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", kShownSetting);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kShownSetting);
    // The kit's values win on writing: the fields are refreshed just before they go out, and
    // pushed to the kit right after they are read.
    if (transfer.IsWriting())
        ReadKitSettings();
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
    transfer.Transfer(m_SleepVelocity, "m_SleepVelocity");
    transfer.Transfer(m_SleepAngularVelocity, "m_SleepAngularVelocity");
    transfer.Transfer(m_MaxAngularVelocity, "m_MaxAngularVelocity");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    if (transfer.IsReading())
        ApplyKitSettings();
    transfer.Transfer(m_SolverIterationCount, "m_SolverIterationCount");
    // 0 becomes 1 and 250 becomes 100. Without the kit the value stays as read.
    if (transfer.IsReading() && gSDK != nullptr)
        m_SolverIterationCount = std::clamp(m_SolverIterationCount, 1, 100);
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", 1);
    if (transfer.IsReading() && m_LayerCollisionMatrix.size() != size_t(kLayerCount))
    {
        // Rows are read by layer: a short matrix would be read past its end.
        ErrorString("The layer collision matrix has " + std::to_string(m_LayerCollisionMatrix.size()) +
                    " rows instead of 32; missing layers collide with every layer.");
        // Existing rows stay: 8 rows read give 24 new ones with all bits set, while more than 32
        // rows are cut to 32.
        m_LayerCollisionMatrix.resize(kLayerCount, 0xffffffffu);
    }
}

void PhysicsManager::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_DefaultMaterial = PPtr<Object>();
    AssignDefaultSettings();
    // Without this push, ReadKitSettings would bring the old kit values back into the fields at
    // the next write. Gravity and the layer matrix wait for WakeUp.
    ApplyKitSettings();
}

void PhysicsManager::WakeUp(int mode)
{
    Super::WakeUp(mode);
    if (gScene == nullptr)
        return;
    gScene->SetGravity(m_Gravity);
    // Only the half with j >= i is read, so the lower layer's row decides: layers 3 and 5 use bit
    // 5 of row 3, and bit 3 of row 5 has no effect.
    for (int i = 0; i < kLayerCount; ++i)
        for (int j = i; j < kLayerCount; ++j)
            gScene->SetGroupCollisionFlag(i, j, (m_LayerCollisionMatrix[size_t(i)] >> j) & 1u);
    if (GetPhysicsManagerPtr() == this)
    {
        ApplyDefaultMaterial();
        // The contact sink stands for all three, as they are installed and removed together. The
        // null test covers a scene and a manager that both have no sink, where the first
        // comparison finds them equal.
        if (gScene->GetContactReport() != m_ContactSink || m_ContactSink == nullptr)
            InstallReportSinks();
    }
}

void PhysicsManager::ApplyDefaultMaterial()
{
    if (gScene == nullptr)
        return;
    // No physic-material asset class exists here: the reference never
    // resolves and material 0 always gets these values.
    KitMaterialDesc material;
    material.dynamicFriction = 0.6F;
    material.staticFriction = 0.6F;
    material.restitution = 0.0F;
    gScene->LoadMaterial(0, material);
}

void PhysicsManager::AddBodyAtDepth(int depth, IntrusiveListNode& node)
{
    // The last list takes its own depth and everything deeper, so parent-first order is lost
    // inside it, and each body that lands there gives the error. The clamp also puts a negative
    // depth in the first list.
    if (depth > kMaxDepth - 2)
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
    m_WriteBack[std::clamp(depth, 0, kMaxDepth - 1)].PushBack(node);
}

void PhysicsManager::SetColliderTransformMessagesEnabled(bool enabled)
{
    // Handling is switched per class, so it holds for every collider at once, not just those of
    // the bodies being moved. A call with false needs a later call with true, or colliders would
    // miss moves made by game code.
    MessageHandler& handler = GetMessageHandler();
    for (SInt32 classID : m_ColliderClassIDs)
        handler.SetMessageHandled(classID, kOnTransformChanged.messageID, enabled);
    m_ColliderTransformMessagesEnabled = enabled;
}

void PhysicsManager::AfterUpdatePass()
{
    CharacterController::UpdateControllers();
}

void PhysicsManager::FixedStep()
{
    if (gScene == nullptr)
        return;
    // Poses are taken before simulating: AfterFixedSteps blends from here to the pose after the
    // step. Clearing stale lets it draw the body.
    for (IntrusiveListNode* n = m_InterpolatedBodies.front(); n && n != m_InterpolatedBodies.end(); n = n->GetNext())
    {
        RigidbodyInterpolationInfo& info = *n->GetData<RigidbodyInterpolationInfo>();
        info.stale = false;
        if (info.body->GetInterpolation() == kInterpolate && info.body->GetActor())
        {
            const KitPose pose = info.body->GetActor()->GetGlobalPose();
            info.position = pose.position;
            info.rotation = pose.rotation;
        }
    }
    gInactiveScene->FlushCaches();
    TimeManager* time = GetTimeManagerPtr();
    gScene->Simulate(time ? time->GetFixedDeltaTime() : 0.02F);
    gScene->FlushStream();
    // The step's results are complete only after this call, so the write-back must not move above
    // it.
    gScene->FetchResults();
    // The transforms are about to take poses that came from the kit, so colliders need not hear of
    // the move.
    SetColliderTransformMessagesEnabled(false);
    WriteBackBodies();
    SetColliderTransformMessagesEnabled(true);
    // Comes after the messages are on again, so a handler that moves a transform still reaches its
    // colliders.
    DeliverQueuedReports();
}

void PhysicsManager::WriteBackBodies()
{
    // Parents before children: a child body is placed after its parent moved.
    for (IntrusiveList& list : m_WriteBack)
        for (IntrusiveListNode* n = list.front(); n && n != list.end();)
        {
            // Taken before the transform is set, so the walk goes on even if the body leaves this
            // list meanwhile.
            IntrusiveListNode* next = n->GetNext();
            Rigidbody& body = *n->GetData<Rigidbody>();
            PhysicsActor* actor = body.GetActor();
            if (actor && !actor->IsSleeping() && !body.IsMovedByTransform())
                if (Transform* transform = TransformOf(body))
                {
                    const KitPose pose = actor->GetGlobalPose();
                    transform->SetWorldPositionAndRotation(pose.position, pose.rotation);
                }
            n = next;
        }
}

void PhysicsManager::PausedFrameStep()
{
    if (gScene == nullptr)
        return;
    // A step of zero length. Nothing is written back, and reports the sinks queue here wait for
    // the next FixedStep.
    gScene->Simulate(0.0F);
    gScene->FlushStream();
    gScene->FetchResults();
}

void PhysicsManager::BeforeFixedSteps()
{
    if (gScene == nullptr)
        return;
    // FixedUpdate code sees the simulated pose, not the drawn one.
    for (IntrusiveListNode* n = m_InterpolatedBodies.front(); n && n != m_InterpolatedBodies.end(); n = n->GetNext())
    {
        Rigidbody& body = *n->GetData<RigidbodyInterpolationInfo>()->body;
        PhysicsActor* actor = body.GetActor();
        if (actor == nullptr || actor->IsSleeping())
            continue;
        if (Transform* transform = TransformOf(body))
        {
            const KitPose pose = actor->GetGlobalPose();
            transform->SetWorldPositionAndRotationWithoutNotification(pose.position, pose.rotation);
        }
    }
}

void PhysicsManager::AfterFixedSteps()
{
    if (gScene == nullptr)
        return;
    TimeManager* time = GetTimeManagerPtr();
    // Tested before the messages are switched off: returning after that would leave them off.
    if (time == nullptr)
        return;
    SetColliderTransformMessagesEnabled(false);
    // The difference of the two clocks in double precision: converted to
    // float first, both lose the fraction after a few hours of play.
    const float a = float(time->GetDynamicTimeState().m_CurFrameTime - time->GetFixedTime());
    const float step = time->GetFixedDeltaTime();
    // With a step of 0.02 and 0.015 seconds since the last fixed step, t is 0.75. A step of zero
    // gives 1, the latest simulated pose.
    const float t = step > 0.0F ? std::clamp(a / step, 0.0F, 1.0F) : 1.0F;
    for (IntrusiveListNode* n = m_InterpolatedBodies.front(); n && n != m_InterpolatedBodies.end(); n = n->GetNext())
    {
        RigidbodyInterpolationInfo& info = *n->GetData<RigidbodyInterpolationInfo>();
        Rigidbody& body = *info.body;
        PhysicsActor* actor = body.GetActor();
        if (info.stale || actor == nullptr || actor->IsSleeping())
            continue;
        const KitPose pose = actor->GetGlobalPose();
        Vector3f position;
        Quaternionf rotation;
        if (body.GetInterpolation() == kInterpolate)
        {
            // Blends the last two simulated poses, so the drawn body trails the simulation by up
            // to one step.
            position = Lerp(info.position, pose.position, t);
            rotation = Slerp(info.rotation, pose.rotation, t);
        }
        else if (body.GetInterpolation() == kExtrapolate)
        {
            // Uses a, not the clamped t: at 4 units a second and a = 0.015 the body is drawn 0.06
            // units ahead.
            position = pose.position + actor->GetLinearVelocity() * a;
            const Vector3f w = actor->GetAngularVelocity();
            const float speed = Magnitude(w);
            // Dividing by speed needs it well above zero, so a body that hardly turns keeps its
            // rotation. At 2 radians a second, a = 0.015 turns it by 0.03 radians.
            rotation = speed > 1e-5F ? AxisAngleToQuaternion(w / speed, speed * a) * pose.rotation : pose.rotation;
        }
        else
            continue;
        if (Transform* transform = TransformOf(body))
            transform->SetWorldPositionAndRotation(position, rotation);
    }
    SetColliderTransformMessagesEnabled(true);
}

void PhysicsManager::AfterLevelLoaded()
{
    if (gScene == nullptr)
        return;
    // Objects kept across the load still live in the scene: leave it alone.
    if (gScene->GetNbActors() != 0 || gScene->GetNbStaticShapes() != 0 || gScene->GetNbJoints() != 0)
        return;
    RemoveReportSinks();
    gSDK->ReleaseScene(*gScene);
    gScene = nullptr;
    CreateScene();
    InstallReportSinks();
    // The fresh scene has only the values from CreateScene; WakeUp brings back gravity, the layer
    // flags and the default material.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->WakeUp(0);
    BuildSettings* build = GetBuildSettingsPtr();
    if (build != nullptr && build->GetIntVersion() >= GetNumericVersion("2.7a1"))
    {
        gSDK->SetParameter(kKitContinuousCollision, 1.0F);
        gSDK->SetParameter(kKitCCDEpsilon, 0.01F);
    }
}

bool PhysicsManager::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask)
{
    if (gScene == nullptr)
        return false;
    // Infinity is accepted as a request for no limit; the kit gets the largest finite float
    // instead.
    if (maxDistance == std::numeric_limits<float>::infinity())
        maxDistance = std::numeric_limits<float>::max();
    KitRaycastHit kitHit;
    // On a miss hit keeps its old contents, so callers must test the result before using it.
    if (gScene->RaycastClosestShape(ray.GetOrigin(), ray.GetDirection(), UInt32(layerMask), maxDistance, kitHit) == nullptr)
        return false;
    hit = RaycastHit::FromKitHit(kitHit);
    return true;
}

bool PhysicsManager::RaycastTest(const Ray& ray, float maxDistance, int layerMask)
{
    if (gScene == nullptr)
        return false;
    if (maxDistance == std::numeric_limits<float>::infinity())
        maxDistance = std::numeric_limits<float>::max();
    return gScene->RaycastAnyShape(ray.GetOrigin(), ray.GetDirection(), UInt32(layerMask), maxDistance);
}

bool PhysicsManager::RaycastAny(const Ray& ray, float distance, int layerMask)
{
    return RaycastTest(ray, distance, layerMask);
}

void PhysicsManager::DeliverQueuedReports()
{
    // Records hold component pointers: nothing may be destroyed at once
    // until every record is delivered.
    Object::SetImmediateDestructionDisabled(true);
    for (size_t i = 0; i < m_Triggers.size(); ++i)
    {
        // Copied, so the record in use stays intact if a handler makes the queue grow.
        const TriggerRecord record = m_Triggers[i];
        const MessageIdentifier& message = record.status == kKitTriggerEnter   ? kOnTriggerEnter
                                           : record.status == kKitTriggerLeave ? kOnTriggerExit
                                                                               : kOnTriggerStay;
        if (record.triggerCollider)
        {
            // The two sides are told of each other: the trigger gets the other collider, and the
            // other side gets the trigger.
            MessageData data = MessageData::Pointer(ClassID_Collider, record.otherCollider);
            record.triggerCollider->SendMessageAny(message, data);
        }
        Vexel::Component* other = record.otherRigidbody ? static_cast<Vexel::Component*>(record.otherRigidbody)
                                                        : record.otherCollider;
        if (other)
        {
            MessageData data = MessageData::Pointer(ClassID_Collider, record.triggerCollider);
            other->SendMessageAny(message, data);
        }
    }
    m_Triggers.clear();

    struct Event
    {
        int flag;
        const MessageIdentifier* message;
    };
    // One record can hold several flags, and they go out in this order: start and touch together
    // send Enter to both sides, then Stay to both sides.
    const Event events[] = {{kKitContactStart, &kOnCollisionEnter},
                            {kKitContactEnd, &kOnCollisionExit},
                            {kKitContactTouch, &kOnCollisionStay}};
    for (size_t i = 0; i < m_Contacts.size(); ++i)
    {
        ContactRecord& record = m_Contacts[i];
        for (const Event& e : events)
        {
            if (!(record.events & e.flag))
                continue;
            // Both receivers get the same record, so side is set before each send: 0 while A
            // handles it, 1 while B does. The pointer is good only during the message, as
            // m_Contacts is cleared after the loop.
            record.side = 0;
            Vexel::Component* a = record.rigidbodyA ? static_cast<Vexel::Component*>(record.rigidbodyA) : record.colliderA;
            if (a)
            {
                MessageData data = MessageData::Pointer(kMessageParamCollision, &record);
                a->SendMessageAny(*e.message, data);
            }
            record.side = 1;
            Vexel::Component* b = record.rigidbodyB ? static_cast<Vexel::Component*>(record.rigidbodyB) : record.colliderB;
            if (b)
            {
                MessageData data = MessageData::Pointer(kMessageParamCollision, &record);
                b->SendMessageAny(*e.message, data);
            }
        }
    }
    m_Contacts.clear();

    for (const BrokenJointRecord& record : m_JointBreaks)
    {
        // Null if the joint is already gone. An inactive game object gets no message, but its
        // joint is still destroyed below.
        Object* joint = FindObjectByInstanceID(record.joint);
        Vexel::Component* component = dynamic_vexel_cast<Vexel::Component>(joint);
        if (component && component->GetGameObjectPtr() && component->GetGameObjectPtr()->IsActiveInWorld())
        {
            MessageData data = MessageData::Float(record.impulse);
            component->GetGameObjectPtr()->SendMessageAny(kOnJointBreak, data);
        }
        // The handler may have destroyed it already: look it up again.
        component = dynamic_vexel_cast<Vexel::Component>(FindObjectByInstanceID(record.joint));
        if (component && component->GetGameObjectPtr())
        {
            // Destruction is let through for this one call. By now the trigger and contact records
            // are cleared and joint records hold only IDs, so no pending record can be left with a
            // dead pointer.
            Object::SetImmediateDestructionDisabled(false);
            DestroyObjectImmediate(component);
            Object::SetImmediateDestructionDisabled(true);
        }
    }
    m_JointBreaks.clear();
    // An early return added above would leave immediate destruction disabled.
    Object::SetImmediateDestructionDisabled(false);
}
