#pragma once
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/IntrusiveList.h"

class PhysicsController;
class PhysicsControllerManager;
class CharacterController;

// One shape hit of a move, kept until the move delivers it.
struct ControllerHitRecord
{
    Collider* collider = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0.0F;
};

// Moves a capsule through the world by explicit displacements rather than
// forces: it slides along walls, climbs steps and slopes up to its limits,
// reports what it touched (OnControllerColliderHit) and drags its transform
// along. The capsule lives in the kit controller's own kinematic actor.
class CharacterController : public Collider
{
    REGISTER_DERIVED_CLASS(CharacterController, Collider)
    DECLARE_OBJECT_SERIALIZE(CharacterController)
public:
    CharacterController(BaseAllocator* allocator, ObjectCreationMode mode);
    ~CharacterController() override;

    // The process-wide controller manager: made at physics start-up,
    // released before the scenes at shutdown.
    static void CreateControllerManager();
    static void ReleaseControllerManager();
    // The after-update pass: every controller's transform follows its
    // filtered position, telling the rest of the hierarchy.
    static void UpdateControllers();
    // Makes the scripts' hit object for a record; null makes none. Without
    // it, native receivers get the record itself.
    typedef void* (*HitObjectMaker)(CharacterController& controller, const ControllerHitRecord& record);
    static void SetHitObjectMaker(HitObjectMaker maker);

    void WakeUp(int mode) override;
    void ResetToDefaults() override;
    // Sizes from the renderer's or mesh's local bounds.
    void ResetFromContext() override;
    void CreateShape(Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int mask) override;

    // Collision flags: 1 sides, 2 above, 4 below.
    int Move(const Vector3f& displacement);
    const Vector3f& GetVelocity() const { return m_Velocity; }
    int GetCollisionFlags() const { return m_CollisionFlags; }

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    const Vector3f& GetCenter() const { return m_Center; }
    float GetSlopeLimit() const { return m_SlopeLimit; }
    float GetStepOffset() const { return m_StepOffset; }
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    void SetHeight(float height);
    void SetRadius(float radius);
    void SetCenter(const Vector3f& center);
    void SetSlopeLimit(float degrees);
    void SetStepOffset(float offset);
    void SetSkinWidth(float width);
    void SetMinMoveDistance(float distance) { m_MinMoveDistance = distance; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }

    void GetScaledRadiusAndHeight(float& radius, float& height) const;
    Vector3f GetWorldCenter() const;
    PhysicsController* GetController() const { return m_Controller; }

private:
    // Recreates the kit controller after a change of its fixed settings.
    void Rebuild();
    void PushSizes();
    void FollowController(bool notify);

    float m_Height;
    float m_Radius;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_SkinWidth;
    float m_MinMoveDistance;
    Vector3f m_Center;

    PhysicsController* m_Controller = nullptr;
    bool m_DetectCollisions = true;
    Vector3f m_Velocity;
    int m_CollisionFlags = 0;
    IntrusiveListNode m_ListNode;
};
