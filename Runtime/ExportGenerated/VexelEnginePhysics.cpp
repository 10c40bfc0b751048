// Internal calls of VexelEngine.Physics and VexelEngine.Rigidbody, and the
// scripts' view of a collision report.
#include "Runtime/ExportGenerated/VexelEnginePhysics.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <limits>

namespace
{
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
        const float length = Magnitude(direction);
        if (!(length > 0.00001F))
            return false;
        unit = direction / length;
        return true;
    }

    float NoInfinity(float distance)
    {
        return distance == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max() : distance;
    }

    // The managed layout of one contact point.
    struct ScriptingContactPoint
    {
        Vector3f point;
        Vector3f normal;
        MonoObject* thisCollider;
        MonoObject* otherCollider;
    };

    void SetField(MonoObject* object, MonoClass* klass, const char* name, void* value)
    {
        if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
            mono_field_set_value(object, field, value);
    }
}

ScriptingBool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f& origin, const Vector3f& direction,
                                                            RaycastHit& hit, float distance, int layerMask)
{
    mono_gc_wbarrier_generic_store(&hit.collider, nullptr);
    Vector3f unit;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!UnitDirection(direction, unit) || manager == nullptr)
        return false;
    RaycastHit found;
    if (!manager->Raycast(Ray(origin, unit), NoInfinity(distance), found, layerMask))
        return false;
    // The engine's hit names the native collider; scripts get its wrapper.
    MonoObject* wrapper = GetOrCreateScriptingObject(found.collider);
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
    return manager->RaycastTest(Ray(origin, unit), NoInfinity(distance), layerMask);
}

void Physics_CUSTOM_INTERNAL_get_gravity(Vector3f& value)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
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
    Vector3f relative = second ? record.relativeVelocity : -record.relativeVelocity;
    SetField(result, classes->collision, "m_RelativeVelocity", &relative);
    SetField(result, classes->collision, "m_Rigidbody",
             GetOrCreateScriptingObject(second ? record.rigidbodyA : record.rigidbodyB));
    SetField(result, classes->collision, "m_Collider",
             GetOrCreateScriptingObject(second ? record.colliderA : record.colliderB));

    MonoArray* contacts = mono_array_new(domain, classes->contactPoint, record.contacts.size());
    for (size_t i = 0; i < record.contacts.size(); ++i)
    {
        const ContactPoint& p = record.contacts[i];
        ScriptingContactPoint element;
        element.point = p.point;
        element.normal = second ? -p.normal : p.normal;
        element.thisCollider = GetOrCreateScriptingObject(second ? p.colliderB : p.colliderA);
        element.otherCollider = GetOrCreateScriptingObject(second ? p.colliderA : p.colliderB);
        void* slot = mono_array_addr_with_size(contacts, sizeof(ScriptingContactPoint), i);
        mono_gc_wbarrier_value_copy(slot, &element, 1, classes->contactPoint);
    }
    SetField(result, classes->collision, "m_Contacts", contacts);
    return result;
}

void InstallPhysicsScripting()
{
    MonoBehaviourServices services = GetMonoBehaviourServices();
    services.convertCollision = &ConvertCollisionToScripting;
    SetMonoBehaviourServices(services);
}
