/*
 * Follows a mesh from a MeshFilter to the MeshRenderer on the same game object, and then to what
 * the renderer draws. That is the shared mesh itself, a scaled copy when the transform's scale is
 * non-uniform, or nothing once the mesh is cleared or deleted. The last test covers the bounds the
 * renderer reports when its materials are mapped to chosen submeshes for static batching.
 */
#include "tests/Camera/RendererTestSupport.h"
#include "Runtime/GfxDevice/VBO.h"

#include <gtest/gtest.h>

TEST_F(RendererTest, FilterMeshReachesRenderersAddedLaterAndNullClearsBoth)
{
    Mesh* mesh = MakeTestMesh();
    Vexel::GameObject* go = Make({ "MeshFilter" });
    MeshFilter* filter = go->QueryComponent<MeshFilter>();
    filter->SetSharedMesh(mesh); // no renderer yet: only stored
    EXPECT_EQ(mesh->GetInstanceID(), filter->GetSharedMesh().GetInstanceID());

    // The filter got its mesh before this renderer existed, so the renderer has to pick it up
    // while being added.
    AddComponentByName(*go, "MeshRenderer");
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(mesh->GetInstanceID(), r->GetSharedMesh().GetInstanceID());
    EXPECT_EQ(mesh, r->GetCachedMesh());

    // Null has to clear both the renderer's stored reference and its cached pointer, otherwise it
    // would go on drawing the old mesh.
    filter->SetSharedMesh(PPtr<Mesh>());
    EXPECT_TRUE(filter->GetSharedMesh().IsNull());
    EXPECT_TRUE(r->GetSharedMesh().IsNull());
    EXPECT_EQ(nullptr, r->GetCachedMesh());
    EXPECT_EQ(nullptr, r->GetMeshUsedForRendering());
    DestroyObjectImmediate(mesh);
}

TEST_F(RendererTest, FilterAlwaysPassesItsMeshOnButWakeUpOnlyWhenItDiffers)
{
    Mesh* mesh = MakeTestMesh();
    Mesh* other = MakeTestMesh();
    Vexel::GameObject* go = Make({ "MeshFilter", "MeshRenderer" });
    MeshFilter* filter = go->QueryComponent<MeshFilter>();
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    filter->SetSharedMesh(mesh);

    // The renderer was pointed elsewhere behind the filter's back: setting the
    // same mesh again still reaches it, a wake-up restores only a difference.
    r->SetSharedMesh(other);
    // The filter already stores this mesh. Skipping the call as "no change" would leave the
    // renderer on the other one.
    filter->SetSharedMesh(mesh);
    EXPECT_EQ(mesh, r->GetCachedMesh());
    r->SetSharedMesh(other);
    filter->WakeUp(0);
    EXPECT_EQ(mesh, r->GetCachedMesh());
    DestroyObjectImmediate(mesh);
    DestroyObjectImmediate(other);
}

TEST_F(RendererTest, NonUniformScaleDrawsFromAScaledCopyWithinTolerance)
{
    Mesh* mesh = MakeTestMesh();
    Vexel::GameObject* go = Make({ "MeshFilter", "MeshRenderer" });
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    Transform* t = go->QueryComponent<Transform>();
    EXPECT_EQ(mesh, r->GetMeshUsedForRendering());

    t->SetLocalScale(Vector3f(2, 1, 1));
    Mesh* copy = r->GetMeshUsedForRendering();
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(mesh, copy);
    EXPECT_EQ(13, copy->GetHideFlags());
    // Vertex 1 has x = 0.5, doubled to 1 by the scale, while y and z keep their -0.5.
    EXPECT_EQ(Vector3f(1, -0.5F, -0.5F), copy->GetVertices()[1]);

    // The scale differs from the copy's by only a millionth, which is within the tolerance, so the
    // copy is neither replaced nor rebuilt.
    t->SetLocalScale(Vector3f(2, 1, 1.000001F));
    EXPECT_EQ(copy, r->GetMeshUsedForRendering());
    EXPECT_EQ(Vector3f(1, -0.5F, -0.5F), copy->GetVertices()[1]);

    // A modified mesh rebuilds the copy in place.
    Vector3f moved[7];
    for (int i = 0; i < 7; ++i)
        moved[i] = mesh->GetVertices()[i] + Vector3f(0, 1, 0);
    mesh->SetVertices(moved, 7);
    EXPECT_EQ(copy, r->GetMeshUsedForRendering());
    // The source y is now -0.5 + 1 = 0.5, and the y scale is 1.
    EXPECT_EQ(0.5F, copy->GetVertices()[1].y); // rebuilt with the latest scale
    // The rebuild uses the z scale 1.000001, giving about -0.5000005, so an exact comparison would
    // not do.
    EXPECT_NEAR(-0.5F, copy->GetVertices()[1].z, 1e-6);

    // The ID is kept because the copy is destroyed once the scale is uniform again. Looking it up
    // by ID shows that without touching the dead pointer.
    const int copyID = copy->GetInstanceID();
    t->SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(mesh, r->GetMeshUsedForRendering());
    EXPECT_EQ(nullptr, r->GetScaledMeshCopy());
    EXPECT_EQ(nullptr, FindObjectByInstanceID(copyID));
    DestroyObjectImmediate(mesh);
}

TEST_F(RendererTest, DeletedMeshIsNeverTouchedAgain)
{
    Mesh* mesh = MakeTestMesh();
    Vexel::GameObject* go = Make({ "MeshFilter", "MeshRenderer" });
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    // The non-uniform scale makes the renderer hold a copy besides the shared mesh, so the
    // deletion has to invalidate both.
    go->QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 3, 1));
    ASSERT_NE(nullptr, r->GetMeshUsedForRendering());
    Renderer::ProcessSceneUpdateQueue();

    // The mesh is destroyed without telling the filter or the renderer, so the renderer's cached
    // pointer has to be dropped by the deletion itself.
    DestroyObjectImmediate(mesh);
    EXPECT_EQ(nullptr, r->GetCachedMesh());
    EXPECT_EQ(nullptr, r->GetMeshUsedForRendering());
    ChannelAssigns channels;
    r->Render(0, channels); // draws nothing, needs no device
    AABB box;
    r->GetLocalAABB(box);
    EXPECT_EQ(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), box);
    // Reassigning the dead reference resolves to nothing as well.
    r->WakeUp(0);
    EXPECT_EQ(nullptr, r->GetCachedMesh());
}

TEST_F(RendererTest, StaticBatchBoundsUniteTheMappedSubmeshesAndSkipMissingOnes)
{
    Mesh* mesh = MakeTestMesh();
    Vexel::GameObject* go = Make({ "MeshFilter", "MeshRenderer" });
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    // The key stays 0 until subset indices are set. After that it is the mesh's instance ID.
    EXPECT_EQ(0, r->GetStaticBatchKey());

    AABB box;
    r->SetMaterialCount(1);
    // The single material is mapped to submesh 2, so the bounds must be that submesh's box and not
    // the whole mesh's.
    r->SetSubsetIndices({ 2 });
    r->GetLocalAABB(box);
    EXPECT_EQ(mesh->GetSubMesh(2).localAABB, box);
    EXPECT_EQ(mesh->GetInstanceID(), r->GetStaticBatchKey());

    r->SetMaterialCount(3);
    r->SetSubsetIndices({ 0, 2, 9 }); // 9 lies past the three submeshes
    r->GetLocalAABB(box);
    BoundsMinMax expected;
    expected.EncapsulateAABB(mesh->GetSubMesh(0).localAABB);
    expected.EncapsulateAABB(mesh->GetSubMesh(2).localAABB);
    EXPECT_EQ(expected.ToAABB(), box);

    // With no index left to unite, the result is a zero box at the origin. The variable still
    // holds the previous union, so this also shows that it is overwritten.
    r->SetSubsetIndices({ 9, 12, 40 });
    r->GetLocalAABB(box);
    EXPECT_EQ(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), box);
    DestroyObjectImmediate(mesh);
}
