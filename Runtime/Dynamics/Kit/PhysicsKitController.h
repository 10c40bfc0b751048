#pragma once
#include "Runtime/Dynamics/Kit/PhysicsKit.h"

// Capsule character controllers: a capsule moved by explicit displacements
// that slides along what it meets, climbs steps up to its step offset and
// slopes up to its slope limit, and reports the shapes it touched. Each
// controller carries its capsule in a kinematic actor of its own, which
// bodies and ray queries see. The capsule stands along the Y axis.

class PhysicsController;

// Collision flags of a move.
enum KitControllerFlags
{
    kKitControllerCollisionSides = 1,
    kKitControllerCollisionUp = 2,
    kKitControllerCollisionDown = 4,
};

enum KitControllerAction
{
    kKitActionNone = 0,
};

enum KitClimbingMode
{
    kKitClimbEasy = 0,
    kKitClimbConstrained = 1,
};

enum KitControllerInteraction
{
    kKitInteractionInclude = 0,
    kKitInteractionExclude = 1,
    kKitInteractionUseFilter = 2,
};

struct KitControllerShapeHit
{
    PhysicsController* controller = nullptr;
    PhysicsShape* shape = nullptr;
    Vector3f worldPos;
    Vector3f worldNormal;
    Vector3f dir;       // of the whole move, unit length
    float length = 0.0F; // of the whole move
};

class KitControllerHitReport
{
public:
    virtual ~KitControllerHitReport() {}
    virtual int OnShapeHit(const KitControllerShapeHit& hit) = 0;
    virtual int OnControllerHit(PhysicsController& controller, PhysicsController& other) = 0;
};

struct KitCapsuleControllerDesc
{
    Vector3f position; // the capsule's centre
    float radius = 0.5F;
    float height = 1.0F;       // between the two cap centres
    float slopeLimit = 0.707F; // cosine of the steepest walkable slope; 0 walks any
    float skinWidth = 0.1F;
    float stepOffset = 0.5F;
    int upDirection = 1; // Y
    KitClimbingMode climbingMode = kKitClimbConstrained;
    KitControllerInteraction interactionFlag = kKitInteractionInclude;
    KitControllerHitReport* callback = nullptr;
    void* userData = nullptr;
};

class PhysicsController
{
public:
    virtual ~PhysicsController() {}
    // Moves by the displacement against the solid shapes of the admitted
    // layers (activeGroups bit n admits layer n). A move shorter than
    // minDistance, or one that is not finite, does nothing and reports 0.
    virtual void Move(const Vector3f& displacement, uint32_t activeGroups, float minDistance, uint32_t& collisionFlags,
                      float sharpness = 1.0F) = 0;
    virtual const Vector3f& GetPosition() const = 0;
    // Teleports; false for a position that is not finite.
    virtual bool SetPosition(const Vector3f& position) = 0;
    virtual const Vector3f& GetFilteredPosition() const = 0;
    virtual PhysicsActor* GetActor() const = 0;
    virtual float GetRadius() const = 0;
    virtual float GetHeight() const = 0;
    virtual bool SetRadius(float radius) = 0;
    virtual bool SetHeight(float height) = 0;
    virtual void SetCollision(bool enabled) = 0;
    virtual void* GetUserData() const = 0;
    virtual void SetUserData(void* data) = 0;
    // Movement caches are dropped (this mover keeps none).
    virtual void ReportSceneChanged() = 0;
};

class PhysicsControllerManager
{
public:
    virtual ~PhysicsControllerManager() {}
    // Null for a descriptor the kit refuses (sizes not positive, a negative
    // skin width or step offset, values that are not finite).
    virtual PhysicsController* CreateController(PhysicsScene& scene, const KitCapsuleControllerDesc& desc) = 0;
    virtual void ReleaseController(PhysicsController& controller) = 0;
    virtual int GetNbControllers() const = 0;
    // Hands every controller's position to its actor as the kinematic
    // target of the next simulation step.
    virtual void UpdateControllers() = 0;
};

// Releasing the manager releases its controllers; release it before the
// scenes its controllers live in.
PhysicsControllerManager* CreateControllerManager();
void ReleaseControllerManager(PhysicsControllerManager* manager);
