/*
 * Builds and tears down the kit shape of a mesh collider, and gives meshes the cooker through
 * which they make and release kit meshes. CreateShape is the full build: it runs Cleanup, picks
 * the mesh's shared kit mesh or a private one, joins the mesh's user list and hands over to
 * FinalizeMeshShape. RecreateShape keeps the kit mesh and replaces only the shape over it. The
 * setters, WakeUp and ScaleChanged decide when a build is due. m_SharedKitMesh says who owns the
 * kit mesh and must keep its value until the old shape is gone.
 */
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
    // The meshes' cooking seam filled by the kit: cooking needs no SDK,
    // making and releasing kit meshes do.
    class KitMeshCooker : public PhysicsMeshCooker
    {
    public:
        bool CookTriangleMesh(const PhysicsMeshDesc& desc, MemoryStream& stream) override
        {
            // The leading :: picks the free function; without it the name would find this method,
            // which would call itself forever.
            return ::CookTriangleMesh(desc, stream);
        }
        bool CookConvexMesh(const PhysicsMeshDesc& desc, MemoryStream& stream) override
        {
            return ::CookConvexMesh(desc, stream);
        }
        PhysicsMesh* CreateTriangleMesh(MemoryStream& stream) override
        {
            PhysicsSDK* sdk = GetPhysicsSDK();
            return sdk ? sdk->CreateTriangleMesh(stream) : nullptr;
        }
        PhysicsMesh* CreateConvexMesh(MemoryStream& stream) override
        {
            PhysicsSDK* sdk = GetPhysicsSDK();
            return sdk ? sdk->CreateConvexMesh(stream) : nullptr;
        }
        void ReleaseTriangleMesh(PhysicsMesh* mesh) override
        {
            if (PhysicsSDK* sdk = GetPhysicsSDK(); sdk && mesh)
                sdk->ReleaseTriangleMesh(*mesh);
        }
        void ReleaseConvexMesh(PhysicsMesh* mesh) override
        {
            if (PhysicsSDK* sdk = GetPhysicsSDK(); sdk && mesh)
                sdk->ReleaseConvexMesh(*mesh);
        }
    };

    KitMeshCooker gKitMeshCooker;
}

bool InitializeMeshCooking()
{
    if (GetPhysicsSDK() == nullptr)
        return false;
    SetPhysicsMeshCooker(&gKitMeshCooker);
    return true;
}

IMPLEMENT_CLASS_HAS_INIT(MeshCollider)
IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

void MeshCollider::InitializeClass()
{
    // The receiver arrives as an Object pointer in a void*, so the cast goes back through Object
    // before it goes down to MeshCollider.
    MessageHandler::RegisterMessageCallback(
        ClassID_MeshCollider, kOnDidModifyMeshDelete,
        [](void* receiver, int, MessageData&) {
            static_cast<MeshCollider*>(static_cast<Object*>(receiver))->MeshDeleted();
        },
        0);
}

MeshCollider::MeshCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_SmoothSphereCollisions(false), m_Convex(false),
      m_MeshNode(static_cast<Object*>(this))
{
}

MeshCollider::~MeshCollider()
{
    // The base destructor would only run the base cleanup.
    Cleanup();
}

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}

void MeshCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    // The flags first: a shape built below must match them.
    m_SmoothSphereCollisions = false;
    m_Convex = false;
    Vexel::GameObject* go = GetGameObjectPtr();
    if (m_Mesh.GetInstanceID() != 0 || go == nullptr)
        return;
    if (MeshFilter* filter = go->QueryComponent<MeshFilter>())
    {
        m_Mesh = filter->GetSharedMesh();
        if (IsActive() && GetEnabled())
            CreateShape(nullptr);
    }
}

void MeshCollider::WakeUp(int mode)
{
    if (m_Shape)
    {
        // Transfer sets the flags without touching the shape, so the shape's own kind and flag are
        // compared with them. With m_Convex now true over a triangle kit mesh, IsConvex() is false
        // and the shape is built again.
        PhysicsMesh* kitMesh = m_Shape->GetMesh();
        const bool smooth = (m_Shape->GetMeshFlags() & kKitMeshSmoothSphereCollisions) != 0;
        if ((kitMesh && kitMesh->IsConvex() != m_Convex) || smooth != m_SmoothSphereCollisions)
            CreateShape(nullptr);
    }
    // Passing m_Mesh to itself leaves only the instance ID test in SetSharedMesh, which returns
    // early when the last build used this same mesh.
    SetSharedMesh(m_Mesh);
    Super::WakeUp(mode);
}

void MeshCollider::CreateShape(Rigidbody* ignore)
{
    // Runs before m_SharedKitMesh is overwritten below, as the release of the old kit mesh depends
    // on the old value.
    Cleanup();
    Mesh* mesh = m_Mesh;
    // Set before the checks that can end without a shape, so a mesh with no usable triangles is
    // not tried again at each WakeUp.
    m_MeshInstanceID = mesh ? mesh->GetInstanceID() : 0;
    if (mesh == nullptr)
        return;
    if (mesh->GetCollisionTriangles().size() <= 2 || mesh->GetVertexCount() == 0)
        return;

    Matrix4x4f scale;
    Transform* transform = GetTransform();
    int scaleClass = kNoScale;
    if (transform)
        scaleClass = transform->GetScaleMatrixIfScaled(scale);
    else
        scale.SetIdentity();
    PhysicsMesh* kitMesh = nullptr;
    // Without a transform scaleClass stays kNoScale, so only a dirty mesh then leads to a private
    // kit mesh.
    if ((scaleClass & (kUniformScale | kNonUniformScale)) || mesh->IsCollisionMeshDirty())
    {
        kitMesh = mesh->CreatePhysicsMesh(m_Convex, scale, scaleClass);
        m_SharedKitMesh = false;
    }
    else
    {
        kitMesh = m_Convex ? mesh->GetSharedConvexMesh() : mesh->GetSharedTriangleMesh();
        m_SharedKitMesh = true;
    }
    if (kitMesh == nullptr)
        return;
    mesh->GetObjectUsers().PushBack(m_MeshNode);
    FinalizeMeshShape(*kitMesh, ignore);
    // A private kit mesh has no owner but the shape, so it is released at once if no shape came of
    // it.
    if (m_Shape == nullptr)
        ReleasePrivateKitMesh(kitMesh);
}

void MeshCollider::FinalizeMeshShape(PhysicsMesh& kitMesh, Rigidbody* ignore)
{
    KitShapeDesc desc;
    // The kind comes from the kit mesh and not from m_Convex, so the description matches the data
    // even when RecreateShape reuses an older kit mesh.
    desc.type = kitMesh.IsConvex() ? kKitConvexMeshShape : kKitTriangleMeshShape;
    desc.mesh = &kitMesh;
    desc.meshFlags = m_SmoothSphereCollisions ? kKitMeshSmoothSphereCollisions : 0;
    FinalizeShape(desc, ignore);
}

void MeshCollider::ReleasePrivateKitMesh(PhysicsMesh* kitMesh)
{
    if (kitMesh == nullptr || m_SharedKitMesh)
        return;
    if (PhysicsSDK* sdk = GetPhysicsSDK())
    {
        if (kitMesh->IsConvex())
            sdk->ReleaseConvexMesh(*kitMesh);
        else
            sdk->ReleaseTriangleMesh(*kitMesh);
    }
}

void MeshCollider::ScaleChanged()
{
    if (IsActive() && GetEnabled())
        CreateShape(nullptr);
}

void MeshCollider::Cleanup()
{
    // Unlinking comes before the early return: a build can end without a shape and still leave the
    // node on the mesh's list.
    m_MeshNode.RemoveFromList();
    m_MeshInstanceID = 0;
    if (m_Shape == nullptr)
        return;
    // Fetched first, because the base cleanup takes the shape away, and released last, because the
    // shape uses it until then.
    PhysicsMesh* kitMesh = m_Shape->GetMesh();
    Collider::Cleanup();
    ReleasePrivateKitMesh(kitMesh);
}

void MeshCollider::RecreateShape()
{
    PhysicsMesh* kitMesh = m_Shape ? m_Shape->GetMesh() : nullptr;
    if (kitMesh == nullptr)
    {
        CreateShape(nullptr);
        return;
    }
    // The kit mesh outlives its shape: a private one is released only here
    // or by Cleanup.
    Collider::Cleanup();
    FinalizeMeshShape(*kitMesh, nullptr);
    if (m_Shape == nullptr)
    {
        ReleasePrivateKitMesh(kitMesh);
        m_MeshNode.RemoveFromList();
        m_MeshInstanceID = 0;
    }
}

void MeshCollider::MeshDeleted()
{
    Cleanup();
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    if (mesh == m_Mesh && mesh.GetInstanceID() == m_MeshInstanceID)
        return;
    m_Mesh = mesh;
    // A disabled collider has no shape, whatever its mesh.
    if (IsActive() && GetEnabled())
        CreateShape(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    if (m_Shape)
        CreateShape(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (m_Shape)
        CreateShape(nullptr);
}
