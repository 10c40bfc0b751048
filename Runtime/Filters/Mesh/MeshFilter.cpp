/*
 * Carries a mesh reference from a filter to the components beside it that draw or emit it.
 * SetSharedMesh pushes the mesh unconditionally, while waking up and the component-added message
 * go through AssignMeshToRenderers, which leaves a renderer alone if it already holds that mesh.
 * InitializeClass also fills in the callbacks through which ready-made primitives set a mesh or a
 * material. The particle emitter is reached through an installed hook, and until there is one that
 * step does nothing.
 */
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Misc/CreatePrimitive.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
    MeshFilter::MeshParticleEmitterHook gMeshParticleEmitterHook = nullptr;
}

void MeshFilter::SetMeshParticleEmitterHook(MeshParticleEmitterHook hook)
{
    gMeshParticleEmitterHook = hook;
}

void MeshFilter::PassMeshToParticleEmitter(Vexel::GameObject& go)
{
    if (gMeshParticleEmitterHook == nullptr)
        return;
    if (Vexel::Component* emitter = go.QueryComponentByClassID(ClassID_MeshParticleEmitter))
        gMeshParticleEmitterHook(*emitter, m_Mesh);
}

MeshFilter::MeshFilter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Vexel::Component(allocator, mode)
{
}

void MeshFilter::InitializeClass()
{
    // Ready-made primitives get their mesh and the default material here,
    // where the filter and the renderer are known.
    PrimitiveServices& primitives = GetPrimitiveServices();
    primitives.SetSharedMesh = [](Vexel::Component& filter, SInt32 meshInstanceID) {
        PPtr<Mesh> mesh;
        mesh.SetInstanceID(meshInstanceID);
        static_cast<MeshFilter&>(filter).SetSharedMesh(mesh);
    };
    primitives.SetMaterial = [](Vexel::Component& renderer, int slot, SInt32 materialInstanceID) {
        Renderer& r = static_cast<Renderer&>(renderer);
        // The material list has to reach the slot before it is set: slot 2 on a renderer with one
        // material grows the list to three.
        if (r.GetMaterialCount() <= slot)
            r.SetMaterialCount(slot + 1);
        PPtr<Vexel::Material> material;
        material.SetInstanceID(materialInstanceID);
        r.SetMaterial(material, slot);
    };
    MessageHandler::RegisterMessageCallback(ClassID_MeshFilter, kOnDidAddComponent,
        [](void* receiver, int, MessageData&) { static_cast<MeshFilter*>(static_cast<Object*>(receiver))->AssignMeshToRenderers(); },
        ClassID_Component);
}

void MeshFilter::WakeUp(int mode)
{
    Vexel::Component::WakeUp(mode);
    AssignMeshToRenderers();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Stored before the game object is looked up, so a filter that has none yet keeps the
    // reference, and AssignMeshToRenderers can pass it on later.
    m_Mesh = mesh;
    Vexel::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    if (MeshRenderer* renderer = go->QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(m_Mesh);
    PassMeshToParticleEmitter(*go);
}

void MeshFilter::AssignMeshToRenderers()
{
    Vexel::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    if (MeshRenderer* renderer = go->QueryComponent<MeshRenderer>())
        if (renderer->GetSharedMesh() != m_Mesh)
            renderer->SetSharedMesh(m_Mesh);
    // The comparison above covers the renderer only; the emitter is handed the mesh each time.
    PassMeshToParticleEmitter(*go);
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 0x802);
}

IMPLEMENT_CLASS_HAS_INIT(MeshFilter)
IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)
