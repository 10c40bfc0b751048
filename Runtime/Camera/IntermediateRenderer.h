#pragma once
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <cstddef>
#include <vector>

class MemoryPool;

// A renderer that lives for one frame (in the scene's list) or one camera
// render (in that camera's list), made from the "IntermediateRenderer" pool.
// The drawing kinds derive from it; a mesh-drawing one keeps its mesh here,
// entered in the mesh's user list, and forgets it when the mesh dies.
class IntermediateRenderer : public MeshIntermediateUser
{
public:
    // The pool's block: every kind must fit in it.
    static constexpr size_t kBlockSize = 256;

    IntermediateRenderer();
    ~IntermediateRenderer() override;
    IntermediateRenderer(const IntermediateRenderer&) = delete;
    IntermediateRenderer& operator=(const IntermediateRenderer&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* p);

    void SetMesh(Mesh* mesh);
    Mesh* GetMesh() const { return m_Mesh; }
    void OnMeshDestroyed(Mesh* mesh) override;

private:
    Mesh* m_Mesh = nullptr;
    IntrusiveListNode m_MeshNode;
};

// The "IntermediateRenderer" pool (blocks of kBlockSize, 65536-byte bubbles).
MemoryPool& GetIntermediateRendererPool();

// Owns its renderers: a clear deletes them.
class IntermediateRenderers
{
public:
    IntermediateRenderers() = default;
    ~IntermediateRenderers() { Clear(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    void Add(IntermediateRenderer* renderer) { m_Renderers.push_back(renderer); }
    // Deletes every renderer from start on (null entries skipped) and
    // shrinks the list to start.
    void Clear(size_t start);
    size_t GetCount() const { return m_Renderers.size(); }
    IntermediateRenderer* Get(size_t index) const { return m_Renderers[index]; }

private:
    std::vector<IntermediateRenderer*> m_Renderers;
};
