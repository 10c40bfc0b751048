#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <gtest/gtest.h>

// Renderers that live for a frame or a camera render: the lists that own
// them, their pool and the mesh they draw. The drawing kinds are not part of
// these lists; a counting kind stands in.
namespace
{
struct CountingRenderer : IntermediateRenderer
{
    static int alive;
    CountingRenderer() { ++alive; }
    ~CountingRenderer() override { --alive; }
};
int CountingRenderer::alive = 0;
} // namespace

TEST(IntermediateRenderers, AClearDeletesFromItsStartAndSkipsNullEntries)
{
    CountingRenderer::alive = 0;
    {
        IntermediateRenderers list;
        for (int i = 0; i < 4; ++i)
            list.Add(new CountingRenderer());
        list.Add(nullptr);
        EXPECT_EQ(4, CountingRenderer::alive);
        list.Clear(2);
        EXPECT_EQ(2u, list.GetCount());
        EXPECT_EQ(2, CountingRenderer::alive);
        list.Clear(5); // past the end: nothing to do
        EXPECT_EQ(2u, list.GetCount());
        list.Add(new CountingRenderer());
    }
    EXPECT_EQ(0, CountingRenderer::alive); // the list's end deletes the rest
}

TEST(IntermediateRenderers, RenderersComeFromTheirOwnPool)
{
    MemoryPool& pool = GetIntermediateRendererPool();
    EXPECT_EQ(IntermediateRenderer::kBlockSize, pool.GetBlockSize());
    CountingRenderer* renderer = new CountingRenderer();
    EXPECT_GE(pool.GetBubbleCount(), 1u);
    delete renderer;
    // Freed blocks are reused first.
    CountingRenderer* again = new CountingRenderer();
    EXPECT_EQ(static_cast<void*>(renderer), static_cast<void*>(again));
    delete again;
}

TEST(IntermediateRenderers, ADestroyedMeshIsForgottenByItsRenderers)
{
    StartEngineForComponentTests();
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    IntermediateRenderers list;
    CountingRenderer* first = new CountingRenderer();
    CountingRenderer* second = new CountingRenderer();
    first->SetMesh(mesh);
    second->SetMesh(mesh);
    list.Add(first);
    list.Add(second);
    list.Clear(1); // the second leaves the mesh's user list as it goes
    EXPECT_EQ(mesh, first->GetMesh());
    DestroySingleObject(mesh);
    EXPECT_EQ(nullptr, first->GetMesh());
    list.Clear(0); // touches no freed mesh (the sanitizer run shows it)
}

TEST(IntermediateRenderers, ThePlayerLoopClearsTheScenesListOnceAFrame)
{
    StartEngineForComponentTests();
    CountingRenderer::alive = 0;
    GetScene().GetIntermediateRenderers().Add(new CountingRenderer());
    ASSERT_NE(nullptr, GetPlayerLoopHooks().ClearIntermediateRenderers);
    GetPlayerLoopHooks().ClearIntermediateRenderers();
    EXPECT_EQ(0u, GetScene().GetIntermediateRenderers().GetCount());
    EXPECT_EQ(0, CountingRenderer::alive);
}
