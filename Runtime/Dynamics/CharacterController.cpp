/*
 * Drives a kit capsule controller by explicit displacements and keeps the component's transform
 * with it. CreateShape builds the controller from the stored fields, and m_Shape merely points at
 * the capsule in the controller's own actor. Move sweeps the capsule, collects hits in a shared
 * list, delivers them as messages, then records flags and velocity and moves the transform
 * silently. UpdateControllers later repeats the follow step for all live controllers with
 * notification. No controller can be made before CreateControllerManager has run.
 */
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/BaseClasses/ImmediateDestruction.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Dynamics/Kit/PhysicsKitController.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS(CharacterController)
IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

namespace
{
    PhysicsControllerManager* gManager = nullptr;
    // Holds the controllers that are live in the kit: CreateShape adds a node after a successful
    // creation and Cleanup takes it out.
    IntrusiveList gControllers;
    CharacterController::HitObjectMaker gHitObjectMaker = nullptr;

    // Hits of the move under way; the move takes them before it delivers.
    std::vector<ControllerHitRecord> gHitRecords;

    class ControllerHitReport : public KitControllerHitReport
    {
    public:
        // Runs inside the kit's sweep, so it only copies the hit and leaves the handlers to Move.
        // Objects without a receiver for the message record nothing, which spares Move the whole
        // delivery step.
        int OnShapeHit(const KitControllerShapeHit& hit) override
        {
            CharacterController* controller = static_cast<CharacterController*>(hit.controller->GetUserData());
            if (controller == nullptr || !controller->GetGameObject().WillHandleMessage(kOnControllerColliderHit))
                return kKitActionNone;
            ControllerHitRecord record;
            // Shapes carry their Collider as user data, set in FinalizeShape or in CreateShape
            // below.
            record.collider = static_cast<Collider*>(hit.shape->GetUserData());
            record.point = hit.worldPos;
            record.normal = hit.worldNormal;
            record.moveDirection = hit.dir;
            record.moveLength = hit.length;
            gHitRecords.push_back(record);
            return kKitActionNone;
        }
        int OnControllerHit(PhysicsController&, PhysicsController&) override { return kKitActionNone; }
    };
    ControllerHitReport gHitReport;
}

CharacterController::CharacterController(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Height(2.0F), m_Radius(0.3F), m_SlopeLimit(45.0F), m_StepOffset(0.3F), m_SkinWidth(0.08F),
      m_MinMoveDistance(0.0F), m_Center(0.0F, 0.0F, 0.0F), m_Velocity(0.0F, 0.0F, 0.0F), m_ListNode(this)
{
}

CharacterController::~CharacterController()
{
    // The base destructor can only reach Collider::Cleanup, which releases shapes and actors
    // rather than controllers. Cleaning up here leaves m_Shape null, so that later call does
    // nothing.
    Cleanup();
}

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    // The collider's own fields are not stored for this class.
    Vexel::Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height", 0x800);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", 0x800);
    transfer.Transfer(m_StepOffset, "m_StepOffset", 0x800);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", 0x800);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
}

void CharacterController::CreateControllerManager()
{
    // A second call keeps the existing manager. The leading :: selects the free function instead
    // of this member of the same name.
    if (gManager == nullptr)
        gManager = ::CreateControllerManager();
}

void CharacterController::ReleaseControllerManager()
{
    // The components outlive the kit: they let go of their controllers.
    while (IntrusiveListNode* n = gControllers.front())
    {
        CharacterController& c = *n->GetData<CharacterController>();
        c.m_Controller = nullptr;
        c.m_Shape = nullptr;
        // Unlinking the front node is what moves the loop on to the next controller.
        n->RemoveFromList();
    }
    ::ReleaseControllerManager(gManager);
    gManager = nullptr;
}

void CharacterController::SetHitObjectMaker(HitObjectMaker maker)
{
    gHitObjectMaker = maker;
}

void CharacterController::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Height = 2.0F;
    m_Radius = 0.3F;
    m_SlopeLimit = 45.0F;
    m_StepOffset = 0.3F;
    m_SkinWidth = 0.08F;
    m_MinMoveDistance = 0.0F;
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

void CharacterController::ResetFromContext()
{
    AABB bounds;
    Vexel::GameObject* go = GetGameObjectPtr();
    if (go && CalculateLocalAABB(*go, bounds))
    {
        // m_Center is left alone, so the sizes reach from the local origin to the upper corner of
        // the bounds. A centre of (0, 0.5, 0) with extents (0.5, 1, 0.25) gives radius 0.5 and
        // height 2 * 1.5 = 3.
        m_Radius = std::max(bounds.m_Center.x + bounds.m_Extent.x, bounds.m_Center.z + bounds.m_Extent.z);
        m_Height = 2.0F * (bounds.m_Center.y + bounds.m_Extent.y);
    }
    else
    {
        m_Radius = 0.5F;
        m_Height = 2.0F;
    }
}

void CharacterController::GetScaledRadiusAndHeight(float& radius, float& height) const
{
    Transform* transform = GetTransform();
    const Vector3f s = transform ? transform->GetWorldScaleLossy() : Vector3f(1.0F, 1.0F, 1.0F);
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    radius = std::max(r, 1e-5F);
    // The result is the length between the cap centres, not the full height. The defaults at scale
    // 1 give 2 - 0.6 = 1.4; an X scale of 2 doubles the radius to 0.6 and leaves 0.8.
    height = std::max(std::max(1e-5F, std::fabs(m_Height * s.y)) - 2.0F * r, 1e-5F);
}

Vector3f CharacterController::GetWorldCenter() const
{
    Transform* transform = GetTransform();
    return transform ? transform->TransformPoint(m_Center) : m_Center;
}

// Does not go through FinalizeShape: the capsule joins no rigidbody, so the body to ignore has no
// use here. Without a manager or a scene it returns before Cleanup and leaves the present state as
// it was.
void CharacterController::CreateShape(Rigidbody*)
{
    PhysicsScene* scene = GetPhysicsScene();
    if (gManager == nullptr || scene == nullptr)
        return;
    KitCapsuleControllerDesc desc;
    // The kit takes the cosine of the steepest slope: 45 degrees become about 0.707. Angles beyond
    // 90 degrees have a negative cosine and are held at 0.
    desc.slopeLimit = std::max(std::cos(m_SlopeLimit / 180.0F * 3.1415927F), 0.0F);
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    GetScaledRadiusAndHeight(desc.radius, desc.height);
    desc.interactionFlag = kKitInteractionUseFilter;
    desc.callback = &gHitReport;
    desc.userData = this;
    desc.position = GetWorldCenter();
    // The old controller goes before the new one is made. If creation then fails, m_Controller and
    // m_Shape are both null and the node is in no list.
    Cleanup();
    m_Controller = gManager->CreateController(*scene, desc);
    if (m_Controller == nullptr)
        return;
    m_Shape = m_Controller->GetActor()->GetShape(0);
    m_Shape->SetUserData(this);
    m_Shape->SetGroup(int(GetGameObject().GetLayer()));
    // The detection switch is not part of the description, so each rebuild has to set it again.
    m_Controller->SetCollision(m_DetectCollisions);
    gControllers.PushBack(m_ListNode);
}

// Replaces the base version because the shape belongs to the controller, which is released as a
// whole through the manager. Once the manager is gone the pointers are simply dropped.
void CharacterController::Cleanup()
{
    if (m_Controller && gManager)
        gManager->ReleaseController(*m_Controller);
    m_Controller = nullptr;
    m_Shape = nullptr;
    m_ListNode.RemoveFromList();
}

void CharacterController::WakeUp(int mode)
{
    // Building before the base call applies freshly loaded settings even when a controller exists.
    // The base then finds a shape and makes no second one, or cleans up if the collider is
    // disabled.
    if (IsActive())
        CreateShape(nullptr);
    Super::WakeUp(mode);
}

// Both sizes go together because the cylinder length depends on the scaled radius.
void CharacterController::PushSizes()
{
    if (m_Controller == nullptr)
        return;
    float radius, height;
    GetScaledRadiusAndHeight(radius, height);
    m_Controller->SetRadius(radius);
    m_Controller->SetHeight(height);
}

void CharacterController::ScaleChanged()
{
    PushSizes();
}

// Replaces the base version, which would write a pose to the actor directly; here changes go
// through the controller. UpdateControllers mutes the message that leads here while it moves the
// transforms.
void CharacterController::TransformChanged(int mask)
{
    if (m_Controller == nullptr)
        return;
    if (mask & kScaleChanged)
        PushSizes();
    if (mask & kPositionChanged)
        m_Controller->SetPosition(GetWorldCenter());
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    PushSizes();
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    PushSizes();
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Controller)
        m_Controller->SetPosition(GetWorldCenter());
}

void CharacterController::Rebuild()
{
    // Slope, step and skin reach the kit only through the creation description. A component
    // without a controller just keeps the value for its next CreateShape.
    if (m_Controller)
        CreateShape(nullptr);
}

void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    Rebuild();
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    Rebuild();
}

void CharacterController::SetSkinWidth(float width)
{
    m_SkinWidth = width;
    Rebuild();
}

void CharacterController::SetDetectCollisions(bool detect)
{
    m_DetectCollisions = detect;
    if (m_Controller)
        m_Controller->SetCollision(detect);
}

void CharacterController::FollowController(bool notify)
{
    Transform* transform = GetTransform();
    if (transform == nullptr || m_Controller == nullptr)
        return;
    // The centre may sit off the transform's origin.
    const Vector3f offset = GetWorldCenter() - transform->GetWorldPosition();
    // With the transform at the origin and m_Center (0, 1, 0), the offset is (0, 1, 0); a filtered
    // position of (3, 1, 0) then puts the transform at (3, 0, 0).
    const Vector3f position = m_Controller->GetFilteredPosition() - offset;
    if (notify)
        transform->SetWorldPosition(position);
    else
        transform->SetWorldPositionWithoutNotification(position);
}

int CharacterController::Move(const Vector3f& displacement)
{
    if (m_Controller == nullptr)
        return 0;
    // Velocity is measured from here, so it reflects the distance really covered, not the
    // displacement asked for.
    const Vector3f before = m_Controller->GetPosition();
    m_Controller->ReportSceneChanged();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const UInt32 layer = GetGameObject().GetLayer();
    // The layer's row of the collision matrix is the mask of groups to hit. Without a manager, or
    // for a layer beyond the matrix, all bits are set and no group is left out.
    const UInt32 groups = manager && layer < manager->GetLayerCollisionMatrix().size() ? manager->GetLayerCollisionMatrix()[layer]
                                                                                       : 0xffffffffu;
    uint32_t flags = 0;
    m_Controller->Move(displacement, groups, m_MinMoveDistance, flags, 1.0F);

    // The records are shared by every controller, and a handler may move
    // this or another controller, which appends while the list is walked:
    // deliver from a list of this move's own.
    std::vector<ControllerHitRecord> records;
    records.swap(gHitRecords);
    if (!records.empty())
    {
        // A handler may call Move again, so the previous block state is restored afterwards;
        // clearing it outright would lift the block of an outer move still delivering.
        const int wasBlocked = GetImmediateDestructionBlock();
        Object::SetImmediateDestructionDisabled(true);
        // The ID is kept in a local so that the checks below need not read a member of an object
        // that may be gone.
        const SInt32 selfID = GetInstanceID();
        for (const ControllerHitRecord& record : records)
        {
            // A handler may have destroyed this controller or its object.
            if (FindObjectByInstanceID(selfID) != this || GetGameObjectPtr() == nullptr)
                break;
            // Without a maker the receiver gets a pointer into this call's own vector, valid only
            // while the message is handled.
            void* parameter = gHitObjectMaker ? gHitObjectMaker(*this, record) : const_cast<ControllerHitRecord*>(&record);
            MessageData data = MessageData::Pointer(kMessageParamControllerColliderHit, parameter);
            GetGameObject().SendMessageAny(kOnControllerColliderHit, data);
        }
        SetImmediateDestructionBlock(wasBlocked);
        // If this object is gone, return before the member writes below; the flags are a local and
        // can still be given back.
        if (FindObjectByInstanceID(selfID) != this)
            return int(flags);
    }

    // Set after delivery, so a handler that calls GetCollisionFlags does not yet see this move's
    // flags.
    m_CollisionFlags = int(flags);
    // A handler may have disabled or deactivated this component, which releases the controller.
    if (m_Controller == nullptr)
        return int(flags);
    TimeManager* time = GetTimeManagerPtr();
    // A move of 0.1 with an inverse delta time of 50 gives a velocity of 5. Without a time manager
    // the plain distance is stored.
    m_Velocity = (m_Controller->GetPosition() - before) * (time ? time->GetInvDeltaTime() : 1.0F);
    // Children learn of the move in the after-update pass.
    FollowController(false);
    return int(flags);
}

void CharacterController::UpdateControllers()
{
    if (gManager == nullptr)
        return;
    MessageHandler& handler = GetMessageHandler();
    // The pass notifies the hierarchy of each new position. Were this class listening,
    // TransformChanged would write the filtered position back into the controller as its real one.
    // Other classes still get the message, and handling is switched on again after the loop.
    handler.SetMessageHandled(ClassID_CharacterController, kOnTransformChanged.messageID, false);
    gManager->UpdateControllers();
    for (IntrusiveListNode* n = gControllers.front(); n && n != gControllers.end(); n = n->GetNext())
        n->GetData<CharacterController>()->FollowController(true);
    handler.SetMessageHandled(ClassID_CharacterController, kOnTransformChanged.messageID, true);
}
