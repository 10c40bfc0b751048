/*
 * Builds a game object from a row of a fixed table, which gives its name, collider class and
 * built-in mesh. The components are added first, then the mesh goes into the filter, the collider
 * is reset, and the material is set in slot 0. Mesh and material are set through the function
 * pointers of GetPrimitiveServices, which start out null; a null one skips its step.
 */
#include "Runtime/Misc/CreatePrimitive.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"

namespace
{
struct Primitive
{
    const char* name;
    const char* collider;
    const char* mesh;
};

// The cylinder has a capsule collider, as the capsule has.
const Primitive kPrimitives[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx"},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"},
    {"Cube", "BoxCollider", "Cube.fbx"},
    {"Plane", "MeshCollider", "New-Plane.fbx"},
};
} // namespace

PrimitiveServices& GetPrimitiveServices()
{
    static PrimitiveServices services = {};
    return services;
}

Vexel::GameObject* CreatePrimitive(int type)
{
    if (type < 0 || type >= int(sizeof(kPrimitives) / sizeof(kPrimitives[0])))
        return nullptr;
    // The type is the row number, so reordering the table changes what each type makes: 3 is the
    // Cube row.
    const Primitive& primitive = kPrimitives[type];
    Vexel::GameObject* gameObject = CreateGameObject(primitive.name, "MeshFilter", primitive.collider, "MeshRenderer", nullptr);
    PrimitiveServices& services = GetPrimitiveServices();

    if (Vexel::Component* filter = gameObject->QueryComponentByClassID(ClassID_MeshFilter))
    {
        Object* mesh = GetBuiltinMesh(primitive.mesh);
        if (services.SetSharedMesh)
            services.SetSharedMesh(*filter, mesh ? mesh->GetInstanceID() : 0);
    }
    // The collider takes its size from the mesh that is now set.
    if (Vexel::Component* collider = gameObject->QueryComponentByClassID(ClassID_Collider))
        ResetObject(*collider);
    if (Vexel::Component* renderer = gameObject->QueryComponentByClassID(ClassID_Renderer))
    {
        Object* material = GetBuiltinMaterial("Default-Diffuse.mat");
        if (services.SetMaterial)
            services.SetMaterial(*renderer, 0, material ? material->GetInstanceID() : 0);
    }
    return gameObject;
}
