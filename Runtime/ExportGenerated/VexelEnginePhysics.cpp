// Internal calls of VexelEngine.Physics and VexelEngine.Rigidbody, and the
// scripts' view of a collision report.
#include "Runtime/ExportGenerated/VexelEnginePhysics.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <limits>

namespace
{
    // Resolves the wrapper for the rigidbody calls or raises. Those calls then forward straight to
    // the body, whose own methods judge the values.
    Rigidbody& Self(MonoObject* self)
    {
        Rigidbody* body = ScriptingObjectToNative<Rigidbody>(self);
        if (body == nullptr)
            RaiseNullException();
        return *body;
    }

    // The ray's direction made unit; false when it is too short to have one.
    bool UnitDirection(const Vector3f& direction, Vector3f& unit)
    {
        // For example, (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
        const float length = Magnitude(direction);
        // Written as a negated "greater than" so that a NaN length is refused too; a plain "less
        // or equal" would let it through to the division. On failure unit is not written, so
        // callers must not use it.
        if (!(length > 0.00001F))
            return false;
        unit = direction / length;
        return true;
    }

    // Scripts pass infinity for a ray without a limit. The physics calls get the largest finite
    // float in its place; other distances are left as they are.
    float NoInfinity(float distance)
    {
        return distance == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max() : distance;
    }

    // The managed layout of one contact point.
    struct ScriptingContactPoint
    {
        // The order and types of these four fields must match the managed struct, because elements
        // are copied into the managed array as whole blocks.
        Vector3f point;
        Vector3f normal;
        MonoObject* thisCollider;
        MonoObject* otherCollider;
    };

    // Sets a managed field by name and skips a name the class lacks. For a value field, value
    // points to the data, which is copied; for a reference field it is the object pointer itself.
    // That is why callers pass &relative but hand over wrappers and arrays directly.
    void SetField(MonoObject* object, MonoClass* klass, const char* name, void* value)
    {
        if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
            mono_field_set_value(object, field, value);
    }
}

ScriptingBool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f& origin, const Vector3f& direction,
                                                            RaycastHit& hit, float distance, int layerMask)
{
    // Cleared first, so a miss or an early return leaves no stale collider in the script's struct.
    // The other fields of hit stay as they were on a miss. References in managed memory are
    // written through the collector's write barrier.
    mono_gc_wbarrier_generic_store(&hit.collider, nullptr);
    Vector3f unit;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // The direction is tested first, so a ray too short to have one misses even when physics is
    // running. Past this line both unit and manager are usable.
    if (!UnitDirection(direction, unit) || manager == nullptr)
        return false;
    // The query fills a native local, because its collider field holds an engine pointer that must
    // not appear in a managed struct.
    RaycastHit found;
    if (!manager->Raycast(Ray(origin, unit), NoInfinity(distance), found, layerMask))
        return false;
    // The engine's hit names the native collider; scripts get its wrapper.
    MonoObject* wrapper = GetOrCreateScriptingObject(found.collider);
    // The plain copy on the next line has no write barrier, so it must carry neither the engine
    // pointer nor a managed reference. The wrapper goes in afterwards through the barrier.
    found.collider = nullptr;
    hit = found;
    mono_gc_wbarrier_generic_store(&hit.collider, wrapper);
    return true;
}

ScriptingBool Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest(const Vector3f& origin, const Vector3f& direction,
                                                                float distance, int layerMask)
{
    Vector3f unit;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!UnitDirection(direction, unit) || manager == nullptr)
        return false;
    // Prepares its ray as the full raycast does but answers only yes or no, so no wrapper is
    // needed.
    return manager->RaycastTest(Ray(origin, unit), NoInfinity(distance), layerMask);
}

void Physics_CUSTOM_INTERNAL_get_gravity(Vector3f& value)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Without a physics manager the script gets a default-constructed vector instead of an
    // exception.
    value = manager ? manager->GetGravity() : Vector3f();
}

float Rigidbody_Get_Custom_PropMass(MonoObject* self) { return Self(self).GetMass(); }
ScriptingBool Rigidbody_Get_Custom_PropIsKinematic(MonoObject* self) { return Self(self).IsKinematic(); }
void Rigidbody_Set_Custom_PropIsKinematic(MonoObject* self, ScriptingBool value) { Self(self).SetIsKinematic(value != 0); }

void Rigidbody_CUSTOM_INTERNAL_CALL_AddForce(MonoObject* self, const Vector3f& force, int mode)
{
    Self(self).AddForce(force, mode);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_AddExplosionForce(MonoObject* self, float explosionForce, const Vector3f& explosionPosition,
                                                      float explosionRadius, float upwardsModifier, int mode)
{
    Self(self).AddExplosionForce(explosionForce, explosionPosition, explosionRadius, upwardsModifier, mode);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_MovePosition(MonoObject* self, const Vector3f& position)
{
    Self(self).MovePosition(position);
}

void Rigidbody_CUSTOM_INTERNAL_CALL_MoveRotation(MonoObject* self, const Quaternionf& rotation)
{
    Self(self).MoveRotation(rotation);
}

// Builds the managed collision object for one receiver of a contact report. The same record serves
// both bodies; its side field says which one is receiving, and the values are swapped or negated
// to suit. Null means no report or classes not loaded.
ScriptingObjectPtr ConvertCollisionToScripting(void* collision)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    if (collision == nullptr || classes == nullptr || classes->collision == nullptr || classes->contactPoint == nullptr)
        return nullptr;
    const ContactRecord& record = *static_cast<const ContactRecord*>(collision);
    MonoDomain* domain = mono_domain_get();
    MonoObject* result = mono_object_new(domain, classes->collision);
    // The receiver sees the other end: its body and collider, and its
    // velocity relative to the receiver's.
    const bool second = record.side == 1;
    // The sign follows the side: a recorded (0, -5, 0) is passed unchanged to the receiver on side
    // 1 and becomes (0, 5, 0) for the other one.
    Vector3f relative = second ? record.relativeVelocity : -record.relativeVelocity;
    SetField(result, classes->collision, "m_RelativeVelocity", &relative);
    // Side 1 is the B end, so that receiver is shown body A, and the other receiver is shown body
    // B. The collider below follows the same rule.
    SetField(result, classes->collision, "m_Rigidbody",
             GetOrCreateScriptingObject(second ? record.rigidbodyA : record.rigidbodyB));
    SetField(result, classes->collision, "m_Collider",
             GetOrCreateScriptingObject(second ? record.colliderA : record.colliderB));

    // Made at its final length. A report without contacts gives an empty array, not null.
    MonoArray* contacts = mono_array_new(domain, classes->contactPoint, record.contacts.size());
    for (size_t i = 0; i < record.contacts.size(); ++i)
    {
        const ContactPoint& p = record.contacts[i];
        ScriptingContactPoint element;
        element.point = p.point;
        // Recorded normals suit the A end and are turned round for B, so both receivers see a
        // normal from their own point of view.
        element.normal = second ? -p.normal : p.normal;
        // "This" is the receiver's own collider: B's on side 1, otherwise A's. The next line takes
        // the opposite one.
        element.thisCollider = GetOrCreateScriptingObject(second ? p.colliderB : p.colliderA);
        element.otherCollider = GetOrCreateScriptingObject(second ? p.colliderA : p.colliderB);
        // The slot is found with the native struct's size, which therefore has to equal the
        // managed element size, or later elements would land in the wrong place.
        void* slot = mono_array_addr_with_size(contacts, sizeof(ScriptingContactPoint), i);
        // The element holds two object references, so it is copied through the barrier with its
        // class; a plain memory copy would hide them from the collector.
        mono_gc_wbarrier_value_copy(slot, &element, 1, classes->contactPoint);
    }
    SetField(result, classes->collision, "m_Contacts", contacts);
    return result;
}

// Declared ahead because InstallPhysicsScripting needs its address, while the definition stands
// further down with the character controller calls.
void* MakeControllerColliderHit(CharacterController& controller, const ControllerHitRecord& record);

// Connects the physics code to the scripting side: the character controller gets its hit object
// maker, and script components get the collision converter. Physics events that need these objects
// depend on it having run.
void InstallPhysicsScripting()
{
    CharacterController::SetHitObjectMaker(&MakeControllerColliderHit);
    // Reads the current services, changes one entry and writes the set back, so the services
    // installed by others are kept.
    MonoBehaviourServices services = GetMonoBehaviourServices();
    services.convertCollision = &ConvertCollisionToScripting;
    SetMonoBehaviourServices(services);
}

// ---------------------------------------------------------------------------
// Colliders

namespace
{
    // One resolver for the collider and controller calls, with the type named at the call. The
    // wrapper must stand for a live object of type T, or the call raises before touching it.
    template<class T>
    T& SelfAs(MonoObject* self)
    {
        T* object = ScriptingObjectToNative<T>(self);
        if (object == nullptr)
            RaiseNullException();
        return *object;
    }
}

ScriptingBool Collider_Get_Custom_PropIsTrigger(MonoObject* self) { return SelfAs<Collider>(self).GetIsTrigger(); }
void Collider_Set_Custom_PropIsTrigger(MonoObject* self, ScriptingBool value) { SelfAs<Collider>(self).SetIsTrigger(value != 0); }

MonoObject* Collider_Get_Custom_PropAttachedRigidbody(MonoObject* self)
{
    // Goes through GetOrCreateScriptingObject, so scripts receive a managed wrapper and not the
    // engine pointer.
    return GetOrCreateScriptingObject(SelfAs<Collider>(self).GetRigidbody());
}

ScriptingBool Collider_CUSTOM_INTERNAL_CALL_Internal_Raycast(MonoObject* self, const Ray& ray, RaycastHit& hit, float distance)
{
    // Done before the collider is resolved, so hit holds no old collider even if that step raises.
    mono_gc_wbarrier_generic_store(&hit.collider, nullptr);
    Collider& collider = SelfAs<Collider>(self);
    RaycastHit found;
    // The ray is used as given; unlike the Physics raycasts, this one doesn't bring the direction
    // to unit length.
    if (!collider.Raycast(ray, NoInfinity(distance), found))
        return false;
    // The hit names the collider the call was made on.
    found.collider = nullptr;
    hit = found;
    // The caller's own wrapper is reused, so no lookup is needed. As in the Physics raycast, the
    // reference is stored after the plain copy, which would otherwise overwrite it with null.
    mono_gc_wbarrier_generic_store(&hit.collider, self);
    return true;
}

void BoxCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f& value) { value = SelfAs<BoxCollider>(self).GetCenter(); }
void BoxCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f& value) { SelfAs<BoxCollider>(self).SetCenter(value); }
void BoxCollider_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector3f& value) { value = SelfAs<BoxCollider>(self).GetSize(); }
void BoxCollider_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector3f& value) { SelfAs<BoxCollider>(self).SetSize(value); }
void SphereCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f& value) { value = SelfAs<SphereCollider>(self).GetCenter(); }
void SphereCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f& value) { SelfAs<SphereCollider>(self).SetCenter(value); }
float SphereCollider_Get_Custom_PropRadius(MonoObject* self) { return SelfAs<SphereCollider>(self).GetRadius(); }
void SphereCollider_Set_Custom_PropRadius(MonoObject* self, float value) { SelfAs<SphereCollider>(self).SetRadius(value); }

MonoObject* MeshCollider_Get_Custom_PropSharedMesh(MonoObject* self)
{
    return GetOrCreateScriptingObject(SelfAs<MeshCollider>(self).GetSharedMesh().Dereference());
}
void MeshCollider_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* value)
{
    MeshCollider& collider = SelfAs<MeshCollider>(self);
    // Like the mesh filter's sharedMesh, this stores the wrapper's ID without resolving the mesh;
    // null becomes ID 0.
    collider.SetSharedMesh(PPtr<Mesh>(value != nullptr ? GetScriptingWrapperFields(value).instanceID : 0));
}
bool MeshCollider_Get_Custom_PropConvex(MonoObject* self) { return SelfAs<MeshCollider>(self).GetConvex(); }
void MeshCollider_Set_Custom_PropConvex(MonoObject* self, bool value) { SelfAs<MeshCollider>(self).SetConvex(value); }
bool MeshCollider_Get_Custom_PropSmoothSphereCollisions(MonoObject* self)
{
    return SelfAs<MeshCollider>(self).GetSmoothSphereCollisions();
}
void MeshCollider_Set_Custom_PropSmoothSphereCollisions(MonoObject* self, bool value)
{
    SelfAs<MeshCollider>(self).SetSmoothSphereCollisions(value);
}
void CapsuleCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f& value) { value = SelfAs<CapsuleCollider>(self).GetCenter(); }
void CapsuleCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f& value) { SelfAs<CapsuleCollider>(self).SetCenter(value); }
float CapsuleCollider_Get_Custom_PropRadius(MonoObject* self) { return SelfAs<CapsuleCollider>(self).GetRadius(); }
void CapsuleCollider_Set_Custom_PropRadius(MonoObject* self, float value) { SelfAs<CapsuleCollider>(self).SetRadius(value); }
float CapsuleCollider_Get_Custom_PropHeight(MonoObject* self) { return SelfAs<CapsuleCollider>(self).GetHeight(); }
void CapsuleCollider_Set_Custom_PropHeight(MonoObject* self, float value) { SelfAs<CapsuleCollider>(self).SetHeight(value); }
int CapsuleCollider_Get_Custom_PropDirection(MonoObject* self) { return SelfAs<CapsuleCollider>(self).GetDirection(); }
// The axis goes through as a plain int, with no range check at this point.
void CapsuleCollider_Set_Custom_PropDirection(MonoObject* self, int value) { SelfAs<CapsuleCollider>(self).SetDirection(value); }

// ---------------------------------------------------------------------------
// Character controller

float CharacterController_Get_Custom_PropRadius(MonoObject* self) { return SelfAs<CharacterController>(self).GetRadius(); }
void CharacterController_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f& value) { value = SelfAs<CharacterController>(self).GetCenter(); }
void Rigidbody_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f& value) { value = SelfAs<Rigidbody>(self).GetVelocity(); }
void CharacterController_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f& value) { value = SelfAs<CharacterController>(self).GetVelocity(); }

int CharacterController_CUSTOM_INTERNAL_CALL_Move(MonoObject* self, const Vector3f& motion)
{
    // The controller's int result is returned to the script unchanged.
    return SelfAs<CharacterController>(self).Move(motion);
}

// Builds the managed hit object for a controller that ran into something. It returns null when the
// class isn't loaded, so whoever uses the maker must allow for having no object.
void* MakeControllerColliderHit(CharacterController& controller, const ControllerHitRecord& record)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    if (classes == nullptr || classes->controllerColliderHit == nullptr)
        return nullptr;
    MonoClass* klass = classes->controllerColliderHit;
    MonoObject* hit = mono_object_new(mono_domain_get(), klass);
    SetField(hit, klass, "m_Controller", GetOrCreateScriptingObject(&controller));
    SetField(hit, klass, "m_Collider", GetOrCreateScriptingObject(record.collider));
    // The record is const, while the runtime's field setter takes a non-const pointer, so the
    // values are copied to locals first. They need to live only until the field is set, since the
    // setter copies them.
    Vector3f point = record.point;
    Vector3f normal = record.normal;
    Vector3f direction = record.moveDirection;
    float length = record.moveLength;
    // Not taken from the record: hits made here carry 0 in this field.
    int push = 0;
    SetField(hit, klass, "m_Point", &point);
    SetField(hit, klass, "m_Normal", &normal);
    SetField(hit, klass, "m_MoveDirection", &direction);
    SetField(hit, klass, "m_MoveLength", &length);
    SetField(hit, klass, "m_Push", &push);
    return hit;
}
