/*
 * Allocates short-lived renderers from a shared pool and links each to its mesh's user list, so
 * that a destroyed mesh can clear the renderer's pointer to it.
 */
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Allocator/MemoryPool.h"

#include <new>

MemoryPool& GetIntermediateRendererPool()
{
    static MemoryPool pool(true, "IntermediateRenderer", int(IntermediateRenderer::kBlockSize), 65536);
    return pool;
}

IntermediateRenderer::IntermediateRenderer() : m_MeshNode(static_cast<MeshIntermediateUser*>(this))
{
}

IntermediateRenderer::~IntermediateRenderer()
{
    m_MeshNode.RemoveFromList();
}

void* IntermediateRenderer::operator new(size_t size)
{
    void* p = GetIntermediateRendererPool().Allocate(size);
    // A plain operator new must not return null, so a failed allocation has to throw.
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void IntermediateRenderer::operator delete(void* p)
{
    GetIntermediateRendererPool().Deallocate(p);
}

void IntermediateRenderer::SetMesh(Mesh* mesh)
{
    // The node must leave the old mesh's list before it joins another.
    m_MeshNode.RemoveFromList();
    m_Mesh = mesh;
    if (mesh != nullptr)
        mesh->GetIntermediateUsers().PushBack(m_MeshNode);
}

void IntermediateRenderer::OnMeshDestroyed(Mesh*)
{
    m_Mesh = nullptr;
    m_MeshNode.RemoveFromList();
}

void IntermediateRenderers::Clear(size_t start)
{
    for (size_t i = start; i < m_Renderers.size(); ++i)
        delete m_Renderers[i];
    // Only ever shrinks: resizing to a start past the end would add null entries.
    if (start < m_Renderers.size())
        m_Renderers.resize(start);
}
