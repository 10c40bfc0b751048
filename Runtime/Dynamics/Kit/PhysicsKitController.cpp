/*
 * Moves upright capsule characters through a physics scene by sweeping them instead of simulating
 * them. A manager owns the controllers, and each controller owns one kinematic actor with a
 * capsule shape. A move is tried as an upward, a sideways and a downward pass on a scratch
 * position; the outcome is then stored in the controller and its touches go to the callback. After
 * a move the actor still stands at its old place until the manager's update hands it the stored
 * position, so that update belongs between the moves and the simulation step.
 */
#include "Runtime/Dynamics/Kit/PhysicsKitController.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Our own sweep-and-slide mover over the kit's capsule sweeps: the rigid-body
// library's character controller lays its capsule on its side and steps in
// ways the game does not expect.

namespace
{
    // Sweeps stop this far short of the touch, so the next sweep does not
    // start inside what was touched.
    const float kContactBackoff = 1e-3F;
    const int kSlideIterations = 4;


    // The slope limit is a cosine, hence its range of 0 to 1. Y is the one up axis accepted
    // because the mover treats y as height throughout.
    bool IsValid(const KitCapsuleControllerDesc& d)
    {
        return IsFinite(d.position) && IsFinite(d.radius) && IsFinite(d.height) && IsFinite(d.slopeLimit) &&
               IsFinite(d.skinWidth) && IsFinite(d.stepOffset) && d.radius > 0.0F && d.height > 0.0F &&
               d.skinWidth >= 0.0F && d.stepOffset >= 0.0F && d.slopeLimit >= 0.0F && d.slopeLimit <= 1.0F &&
               d.upDirection == 1;
    }
}

class KitControllerManager;

class KitController : public PhysicsController
{
public:
    KitController(KitControllerManager& manager, PhysicsScene& scene, const KitCapsuleControllerDesc& desc,
                  PhysicsActor& actor, PhysicsShape& shape)
        : m_Manager(manager), m_Scene(scene), m_Desc(desc), m_Actor(actor), m_Shape(shape), m_Position(desc.position)
    {
    }
    // The actor is handed back to the scene here, so the scene has to outlive the controller.
    ~KitController() override { m_Scene.ReleaseActor(m_Actor); }

    void Move(const Vector3f& displacement, uint32_t activeGroups, float minDistance, uint32_t& collisionFlags,
              float sharpness) override;
    const Vector3f& GetPosition() const override { return m_Position; }
    // Nothing is swept on the way, and unlike Move this places the actor at once instead of
    // leaving it to PushToActor.
    bool SetPosition(const Vector3f& position) override
    {
        if (!IsFinite(position))
            return false;
        m_Position = position;
        m_Actor.SetGlobalPosition(position);
        return true;
    }
    const Vector3f& GetFilteredPosition() const override { return m_Position; }
    PhysicsActor* GetActor() const override { return &m_Actor; }
    float GetRadius() const override { return m_Desc.radius; }
    float GetHeight() const override { return m_Desc.height; }
    // The stored radius feeds the next sweep and the shape's radius is what the rest of the scene
    // meets, so the two change together.
    bool SetRadius(float radius) override
    {
        if (!IsFinite(radius) || !(radius > 0.0F))
            return false;
        m_Desc.radius = radius;
        m_Shape.SetRadius(radius);
        return true;
    }
    // The centre stays put, so growing the height from 1 to 2 extends the capsule by 0.5 at both
    // the top and the bottom.
    bool SetHeight(float height) override
    {
        if (!IsFinite(height) || !(height > 0.0F))
            return false;
        m_Desc.height = height;
        m_Shape.SetHeight(height);
        return true;
    }
    void SetCollision(bool enabled) override { m_Collision = enabled; }
    void* GetUserData() const override { return m_Desc.userData; }
    void SetUserData(void* data) override { m_Desc.userData = data; }
    void ReportSceneChanged() override {}

    void PushToActor() { m_Actor.MoveGlobalPosition(m_Position); }

private:
    struct Hit
    {
        PhysicsShape* shape;
        Vector3f point;
        Vector3f normal;
    };
    // Outcome of a trial move. Nothing in it reaches the controller until Move commits it, which
    // lets Move discard one attempt and make another.
    struct Attempt
    {
        Vector3f position;
        uint32_t flags = 0;
        std::vector<Hit> hits;
        bool grounded = false;
        Vector3f groundNormal;
    };
    // Moves the capsule along the motion; on a touch it slides along the
    // surface (within the horizontal plane when told to) up to a few times.
    // Returns whether anything was touched; the last touch's normal goes out.
    bool Slide(Vector3f& position, const Vector3f& motion, bool horizontal, int iterations, uint32_t groups,
               Attempt& attempt, Vector3f* lastNormal);
    Attempt Try(const Vector3f& displacement, float stepUp, uint32_t groups);
    Vector3f SurfaceNormal(const Hit& hit, const Vector3f& center) const;

    KitControllerManager& m_Manager;
    PhysicsScene& m_Scene;
    // A copy that the setters keep current for radius, height and user data; its position stays at
    // the creation value, while m_Position is the live one.
    KitCapsuleControllerDesc m_Desc;
    PhysicsActor& m_Actor;
    PhysicsShape& m_Shape;
    Vector3f m_Position;
    bool m_Collision = true;
};

class KitControllerManager : public PhysicsControllerManager
{
public:
    ~KitControllerManager() override { m_Controllers.clear(); }

    PhysicsController* CreateController(PhysicsScene& scene, const KitCapsuleControllerDesc& desc) override
    {
        if (!IsValid(desc))
            return nullptr;
        KitBodyDesc body;
        body.flags = kKitBodyKinematic | kKitBodyDisableGravity;
        KitActorDesc actorDesc;
        actorDesc.body = &body;
        actorDesc.globalPose.position = desc.position;
        PhysicsActor* actor = scene.CreateActor(actorDesc);
        if (actor == nullptr)
            return nullptr;
        KitShapeDesc shapeDesc;
        shapeDesc.type = kKitCapsuleShape;
        // The shape gets the bare radius. The skin is added in Slide alone, so the sweeps keep
        // that much distance around the body others meet.
        shapeDesc.radius = desc.radius;
        shapeDesc.height = desc.height;
        PhysicsShape* shape = actor->CreateShape(shapeDesc);
        if (shape == nullptr)
        {
            scene.ReleaseActor(*actor);
            return nullptr;
        }
        // Each controller is its own allocation, so the returned pointer stays valid when the
        // vector grows. The manager keeps ownership.
        m_Controllers.push_back(std::make_unique<KitController>(*this, scene, desc, *actor, *shape));
        return m_Controllers.back().get();
    }

    void ReleaseController(PhysicsController& controller) override
    {
        for (auto it = m_Controllers.begin(); it != m_Controllers.end(); ++it)
            if (it->get() == &controller)
            {
                // Erasing destroys the controller, which releases its actor, and it invalidates
                // the iterator, hence the immediate return.
                m_Controllers.erase(it);
                return;
            }
    }

    int GetNbControllers() const override { return int(m_Controllers.size()); }

    void UpdateControllers() override
    {
        for (auto& c : m_Controllers)
            c->PushToActor();
    }

    KitController* ControllerOfActor(const PhysicsActor& actor) const
    {
        for (auto& c : m_Controllers)
            if (c->GetActor() == &actor)
                return c.get();
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<KitController>> m_Controllers;
};

bool KitController::Slide(Vector3f& position, const Vector3f& motion, bool horizontal, int iterations, uint32_t groups,
                          Attempt& attempt, Vector3f* lastNormal)
{
    // The skin is a shell the capsule keeps around itself.
    const float radius = m_Desc.radius + m_Desc.skinWidth;
    Vector3f remaining = motion;
    bool touched = false;
    for (int i = 0; i < iterations; ++i)
    {
        const float length = Magnitude(remaining);
        if (length < 1e-6F)
            break;
        // A little further than asked: a surface the capsule ends up just
        // short of still counts as touched.
        const float reach = length + 2.0F * kContactBackoff;
        KitSweepHit hit;
        if (!m_Scene.SweepCapsule(position, radius, m_Desc.height, remaining * (reach / length), groups, &m_Actor, hit))
        {
            position += remaining;
            break;
        }
        // The fraction is measured along reach, not length. A motion of 1 has a reach of 1.002, so
        // a hit at 501/1002 lies at 0.501 and, less the backoff of 0.001, gives a travel of 0.5.
        // The clamp keeps a touch at the very start from pushing the capsule backwards, and one in
        // the extra stretch from carrying it past the request.
        const float travel = std::clamp(hit.fraction * reach - kContactBackoff, 0.0F, length);
        position += remaining * (travel / length);
        touched = true;
        attempt.hits.push_back(Hit{hit.shape, hit.point, hit.normal});
        if (lastNormal)
            *lastNormal = hit.normal;
        Vector3f n = hit.normal;
        // Flattening makes a slope act as a wall: (0.6, 0.8, 0) ends up as (1, 0, 0) once
        // normalised, so this pass gains no height.
        if (horizontal)
            n.y = 0.0F;
        const float nLength = Magnitude(n);
        // A level floor or ceiling met sideways leaves no direction to slide in, so the rest of
        // the motion is dropped.
        if (nLength < 1e-5F)
            break;
        n /= nLength;
        // The untravelled part loses its component into the surface. With (0.5, 0, 0.5) left and a
        // normal of (-1, 0, 0), (0, 0, 0.5) remains.
        const Vector3f left = remaining * (1.0F - travel / length);
        remaining = left - n * Dot(left, n);
        if (horizontal)
            remaining.y = 0.0F;
        // Never slide back against the requested motion.
        if (Dot(remaining, motion) <= 0.0F)
            break;
    }
    return touched;
}

Vector3f KitController::SurfaceNormal(const Hit& hit, const Vector3f& center) const
{
    // A capsule resting on an edge touches it with a tilted normal; the
    // face just inside the edge, towards the capsule, says what it stands on.
    Vector3f inward(center.x - hit.point.x, 0.0F, center.z - hit.point.z);
    const float length = Magnitude(inward);
    if (length > 1e-5F)
        inward = inward * (std::min(0.01F, length) / length);
    const Vector3f origin = hit.point + inward + Vector3f(0.0F, 0.05F, 0.0F);
    KitRaycastHit ray;
    // The ray runs from 0.05 above the touch to 0.05 below it and tests the touched shape alone.
    // Its normal counts when it is more upright: a ledge touched at y 0.8 with a flat top yields y
    // 1, while a miss keeps the sweep's normal.
    if (hit.shape && hit.shape->Raycast(origin, Vector3f(0.0F, -1.0F, 0.0F), 0.1F, ray) && ray.normal.y > hit.normal.y)
        return ray.normal;
    return hit.normal;
}

// Starts from m_Position without changing it, so it can be run twice with different steps. Lifting
// first is what carries the capsule over a low obstacle; the downward pass then sets it on what
// lies below.
KitController::Attempt KitController::Try(const Vector3f& displacement, float stepUp, uint32_t groups)
{
    Attempt attempt;
    Vector3f position = m_Position;
    const float rise = std::max(displacement.y, 0.0F);
    const float fall = std::max(-displacement.y, 0.0F);
    const Vector3f side(displacement.x, 0.0F, displacement.z);

    // The requested rise is used up before the step. With a rise of 0.2, a step of 0.5 and a
    // ceiling met after 0.6, lifted becomes 0.4, and that is all the downward pass takes back.
    float lifted = 0.0F;
    if (rise + stepUp > 0.0F)
    {
        const float before = position.y;
        if (Slide(position, Vector3f(0.0F, rise + stepUp, 0.0F), false, 1, groups, attempt, nullptr))
            attempt.flags |= kKitControllerCollisionUp;
        // What was climbed of the step offset comes down again.
        lifted = std::clamp(position.y - before - rise, 0.0F, stepUp);
    }
    if (Magnitude(side) > 0.0F && Slide(position, side, true, kSlideIterations, groups, attempt, nullptr))
        attempt.flags |= kKitControllerCollisionSides;
    if (lifted + fall > 0.0F)
    {
        Vector3f normal;
        // Earlier passes may already have added hits, so this is the index the downward pass's
        // single hit will get.
        const size_t first = attempt.hits.size();
        if (Slide(position, Vector3f(0.0F, -(lifted + fall), 0.0F), false, 1, groups, attempt, &normal))
        {
            attempt.flags |= kKitControllerCollisionDown;
            attempt.grounded = true;
            attempt.groundNormal = SurfaceNormal(attempt.hits[first], position);
        }
    }
    attempt.position = position;
    return attempt;
}

void KitController::Move(const Vector3f& displacement, uint32_t activeGroups, float minDistance, uint32_t& collisionFlags,
                         float)
{
    collisionFlags = 0;
    if (!IsFinite(displacement) || Magnitude(displacement) < minDistance)
        return;
    if (!m_Collision)
    {
        m_Position += displacement;
        return;
    }
    const bool walking = displacement.x != 0.0F || displacement.z != 0.0F;
    // The step is lifted for sideways motion only. If a level move then ends 0.3 higher on ground
    // whose normal has y 0.5, below the default limit of 0.707, the second try replaces position,
    // flags and hits alike, so the abandoned step is not reported.
    Attempt attempt = Try(displacement, walking ? m_Desc.stepOffset : 0.0F, activeGroups);
    // A step that ends on ground too steep to walk is not taken: the
    // capsule only walks where it would have gone without the step.
    if (walking && m_Desc.stepOffset > 0.0F && attempt.grounded && attempt.groundNormal.y < m_Desc.slopeLimit &&
        attempt.position.y > m_Position.y + std::max(displacement.y, 0.0F) + 1e-4F)
        attempt = Try(displacement, 0.0F, activeGroups);
    // Stored before the callbacks run, so a callback that asks for the position sees the end of
    // the move.
    m_Position = attempt.position;
    collisionFlags = attempt.flags;
    if (m_Desc.callback == nullptr)
        return;
    const float length = Magnitude(displacement);
    // A zero displacement gets this far when minDistance is 0, hence the guard on the division.
    const Vector3f dir = length > 0.0F ? displacement / length : Vector3f();
    // There is one report per touch, in the order up, sideways, down, so a shape met in two passes
    // is reported twice.
    for (const Hit& h : attempt.hits)
    {
        if (h.shape == nullptr)
            continue;
        if (KitController* other = m_Manager.ControllerOfActor(h.shape->GetActor()))
        {
            m_Desc.callback->OnControllerHit(*this, *other);
            continue;
        }
        KitControllerShapeHit hit;
        hit.controller = this;
        hit.shape = h.shape;
        hit.worldPos = h.point;
        hit.worldNormal = h.normal;
        hit.dir = dir;
        hit.length = length;
        m_Desc.callback->OnShapeHit(hit);
    }
}

PhysicsControllerManager* CreateControllerManager()
{
    return new KitControllerManager();
}

void ReleaseControllerManager(PhysicsControllerManager* manager)
{
    // Null is accepted, since deleting it does nothing.
    delete manager;
}
