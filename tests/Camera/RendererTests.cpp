/*
 * Checks how mesh renderers enter the scene, are followed and culled there, and leave it. An
 * active new renderer is queued, and ProcessSceneUpdateQueue puts it in the scene; disabling,
 * deactivating or hiding takes it out at once. A cull gives a renderer it sees a slot, which tells
 * the owning animation that it became visible, and a later visibility reset or removal takes the
 * slot back. Other tests cover the renderer's own data: lightmap index, materials, subset indices,
 * matrices, bounds and stored form. The fixture destroys objects from Make, while meshes and
 * materials are left to the test that creates them.
 */
#include "tests/Camera/RendererTestSupport.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Support/FreshProcess.h"
#include "tests/Support/TransferTestUtility.h"

#include <gtest/gtest.h>

namespace
{
// Logs the hook calls in order, so a test can compare the whole sequence. The renderer is handed
// the address of a local, so a test must unhook it before returning: TearDown destroys the
// renderer after that local is gone.
struct RecordingAnimation : Renderer::AnimationHook
{
    std::vector<std::string> calls;
    void RendererBecameVisible(Renderer&) override { calls.push_back("visible"); }
    void CheckRendererVisibleState() override { calls.push_back("check"); }
    void RendererDestroyed(Renderer&) override { calls.push_back("destroyed"); }
};
} // namespace

// The scene and its slot pool are statics. An exit that skips the shutdown
// (an X error's once did) tears them down with renderers still visible: the
// scene goes before its pool, and tells no renderer anything on its way.
TEST_F(RendererTest, AnExitWithVisibleRenderersTearsTheSceneDownBeforeItsSlotPool)
{
    // Static destruction happens when a process ends, so the body needs a process of its own.
    EXPECT_IN_FRESH_PROCESS({
        Vexel::GameObject* go = Make({ "MeshRenderer" });
        Renderer::ProcessSceneUpdateQueue();
        MeshRenderer* r = go->QueryComponent<MeshRenderer>();
        ASSERT_TRUE(r->IsInScene());
        GetScene().EnsureSlot(r->GetSceneNode(), 1);
        EXPECT_NE(nullptr, r->GetSceneNode().slot);
    });
}

TEST_F(RendererTest, EnableChurnInOneFrameQueuesOnceAndEndsInTheScene)
{
    Vexel::GameObject* go = Make({ "MeshRenderer" });
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    EXPECT_EQ(1, Renderer::GetSceneUpdateQueueLength());
    Renderer::ProcessSceneUpdateQueue();
    EXPECT_TRUE(r->IsInScene());

    // Disable and re-enable within a frame, with transform changes in between.
    r->SetEnabled(false);
    // Leaving is immediate, while entering again waits for the queue.
    EXPECT_FALSE(r->IsInScene());
    r->SetEnabled(true);
    go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1, 2, 3));
    r->SetEnabled(false);
    r->SetEnabled(true);
    go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(4, 5, 6));
    // Two enables still make one queue entry, so the renderer cannot be added to the scene twice.
    EXPECT_EQ(1, Renderer::GetSceneUpdateQueueLength());
    Renderer::ProcessSceneUpdateQueue();
    EXPECT_EQ(0, Renderer::GetSceneUpdateQueueLength());
    EXPECT_TRUE(r->IsInScene());
    EXPECT_FALSE(r->IsBoundsDirty());
    // Only the last position counts. The object has no mesh, so its box is centred on the
    // transform's position.
    EXPECT_EQ(Vector3f(4, 5, 6), r->GetSceneNode().worldAABB.m_Center);
}

TEST_F(RendererTest, TransformAndLayerChangesOutsideTheSceneWaitForTheQueue)
{
    Vexel::GameObject* go = Make({ "MeshRenderer" });
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    // Queued but not yet in the scene: changes only mark the renderer dirty.
    go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1, 0, 0));
    go->SetLayer(5);
    EXPECT_TRUE(r->IsBoundsDirty());
    EXPECT_TRUE(r->IsLayerDirty());
    Renderer::ProcessSceneUpdateQueue();
    // Processing the queue takes over the pending position and layer together with the insertion,
    // and so clears both marks.
    EXPECT_FALSE(r->IsBoundsDirty());
    EXPECT_FALSE(r->IsLayerDirty());
    EXPECT_EQ(5, r->GetSceneNode().layer);

    // In the scene: the entry follows at once.
    go->SetLayer(7);
    go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(2, 0, 0));
    EXPECT_EQ(7, r->GetSceneNode().layer);
    EXPECT_EQ(Vector3f(2, 0, 0), r->GetSceneNode().worldAABB.m_Center);
    // Neither change went through the queue, which is for renderers waiting to enter.
    EXPECT_EQ(0, Renderer::GetSceneUpdateQueueLength());
}

TEST_F(RendererTest, DeactivatedOrInvisibleRenderersLeaveTheScene)
{
    Vexel::GameObject* go = Make({ "MeshRenderer" });
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    Renderer::ProcessSceneUpdateQueue();
    ASSERT_TRUE(r->IsInScene());
    go->Deactivate(0);
    EXPECT_FALSE(r->IsInScene());
    // Deactivating must leave no queue entry behind, or the next processing would put an inactive
    // object's renderer back.
    EXPECT_FALSE(r->IsSceneUpdateQueued());
    go->Activate();
    Renderer::ProcessSceneUpdateQueue();
    EXPECT_TRUE(r->IsInScene());

    r->SetVisible(false);
    EXPECT_FALSE(r->IsInScene());
    // Enabling does not override SetVisible(false): the renderer has to be both enabled and
    // visible before the queue lets it in.
    r->SetEnabled(true);
    Renderer::ProcessSceneUpdateQueue();
    EXPECT_FALSE(r->IsInScene());
    r->SetVisible(true);
    Renderer::ProcessSceneUpdateQueue();
    EXPECT_TRUE(r->IsInScene());
}

TEST_F(RendererTest, VisibleRendererLeavingTheSceneReportsInvisibleToItsAnimation)
{
    Vexel::GameObject* go = Make({ "MeshRenderer" });
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    RecordingAnimation animation;
    r->SetOwningAnimation(&animation);
    Renderer::ProcessSceneUpdateQueue();
    // Does the part of a cull that matters here: the entry gets a slot for frame 1, and the
    // animation hears "visible".
    GetScene().EnsureSlot(r->GetSceneNode(), 1);
    EXPECT_NE(nullptr, r->GetSceneNode().slot);
    r->SetEnabled(false);
    EXPECT_EQ(nullptr, r->GetSceneNode().slot);
    // became visible; removal reports invisible (which rechecks), then the
    // disable itself rechecks.
    EXPECT_EQ((std::vector<std::string>{ "visible", "check", "check" }), animation.calls);
    r->SetOwningAnimation(nullptr);
}

// The cull sees a renderer in the scene where it is after the last of its
// moves and mesh bounds changes, and one destroyed in between is gone.
TEST_F(RendererTest, CullSeesTheLastMoveAndMeshBoundsOfTheFrame)
{
    Mesh* mesh = MakeTestMesh();
    Vexel::GameObject* go = Make({ "MeshFilter", "MeshRenderer" });
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    Transform* t = go->QueryComponent<Transform>();
    // The camera looks down -z, so z = 50 is behind it and the renderer starts out unseen.
    t->SetLocalPosition(Vector3f(0, 0, 50));
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    Renderer::ProcessSceneUpdateQueue();
    ASSERT_TRUE(r->IsInScene());

    Matrix4x4f projection;
    // A 60 degree square view from 0.3 to 20 units, which covers z from -0.3 to -20 along the
    // axis.
    projection.SetPerspective(60, 1, 0.3F, 20);
    Plane planes[6];
    ExtractProjectionPlanes(projection, planes);
    Vexel::Scene& scene = GetScene();
    std::vector<SceneSlot*> found;

    // Behind the camera, in front, behind again: not seen.
    t->SetLocalPosition(Vector3f(0, 0, -5));
    t->SetLocalPosition(Vector3f(0, 0, 40));
    scene.Cull(planes, 0xFFFFFFFFu, 1, found);
    EXPECT_TRUE(found.empty());

    // In front, then the mesh moves far to the side and back: seen.
    t->SetLocalPosition(Vector3f(0, 0, -5));
    const std::vector<Vector3f> cube(mesh->GetVertices().begin(), mesh->GetVertices().end());
    const Vector3f away[] = { { 100, 0, 0 }, { 101, 0, 0 }, { 100, 1, 0 }, { 101, 1, 0 }, { 100, 0, 1 }, { 101, 0, 1 }, { 100, 1, 1 } };
    // Again seven vertices, so the submesh indices, which run up to 6, stay valid.
    mesh->SetVertices(away, 7);
    mesh->RecalculateBounds();
    // The new vertices span 100 to 101 on x and 0 to 1 on y and z, so the mesh centre is (100.5,
    // 0.5, 0.5); the object's z of -5 turns the last 0.5 into -4.5. RecalculateBounds alone
    // brought this to the scene entry, with no call on the renderer.
    EXPECT_EQ(Vector3f(100.5F, 0.5F, -4.5F), r->GetSceneNode().worldAABB.m_Center);
    scene.Cull(planes, 0xFFFFFFFFu, 2, found);
    EXPECT_TRUE(found.empty());
    mesh->SetVertices(cube.data(), 7);
    mesh->RecalculateBounds();
    found.clear();
    scene.Cull(planes, 0xFFFFFFFFu, 3, found);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(r, found[0]->node->renderer);

    // Moved, then destroyed before anyone looked.
    Vexel::GameObject* gone = Make({ "MeshFilter", "MeshRenderer" });
    gone->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    Renderer::ProcessSceneUpdateQueue();
    gone->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1, 0, -5));
    // Taken off the fixture's list first, since TearDown would otherwise destroy the object a
    // second time. It was made last, so it is at the back.
    objects.pop_back();
    DestroyObjectImmediate(gone);
    found.clear();
    scene.Cull(planes, 0xFFFFFFFFu, 4, found);
    // The one left is the first renderer, still in front of the camera.
    EXPECT_EQ(1u, found.size());
    DestroyObjectImmediate(mesh);
}

TEST_F(RendererTest, LightmapIndexKeepsByteValuesAndRefusesTheRest)
{
    Vexel::GameObject* go = Make({ "MeshRenderer" });
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    // The index is kept in one byte, where 255 stands for no lightmap and is reported as -1.
    // Setting -1 is the quiet way to clear it; 300 and -2 also end as 255 but log an error, so 300
    // does not wrap round to 44. 254 is stored and reported as it is, yet does not count as
    // lightmapped.
    struct Row
    {
        int set;
        int stored;
        int reported;
        bool lightmapped;
        bool error;
    } rows[] = {
        { 3, 3, 3, true, false },
        { 300, 255, -1, false, true },
        { -1, 255, -1, false, false },
        { -2, 255, -1, false, true },
        { 254, 254, 254, false, false },
        { 0, 0, 0, true, false },
    };
    for (const Row& row : rows)
    {
        // A new log for each row, so the line count below belongs to that row's call alone.
        LineLog log;
        r->SetLightmapIndex(row.set);
        EXPECT_EQ(row.stored, r->GetLightmapIndexByte()) << row.set;
        EXPECT_EQ(row.reported, r->GetLightmapIndex()) << row.set;
        EXPECT_EQ(row.lightmapped, r->IsLightmapped()) << row.set;
        ASSERT_EQ(row.error ? 1u : 0u, log.Lines().size()) << row.set;
        if (row.error)
        {
            EXPECT_EQ("Lightmap index must be less than 256", log.Lines()[0].message);
        }
    }
}

TEST_F(RendererTest, MaterialCountGrowsSubsetsWithTheirOwnIndices)
{
    Vexel::GameObject* go = Make({ "MeshRenderer" });
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    EXPECT_EQ(1, r->GetMaterialCount()); // reset
    r->SetSubsetIndices({ 7 });
    r->SetMaterialCount(3);
    // Growing keeps the 7 already there and gives each added slot its own number, 1 and 2.
    EXPECT_EQ((std::vector<UInt32>{ 7, 1, 2 }), r->GetSubsetIndices());
    EXPECT_EQ(7, r->GetSubsetIndex(0));
    EXPECT_EQ(2, r->GetSubsetIndex(2));
    EXPECT_TRUE(r->GetMaterial(2).IsNull());
    // Reading past the end gives a null reference instead of failing, just as an empty slot does.
    EXPECT_TRUE(r->GetMaterial(9).IsNull());
    // The test makes no material for the IDs 42 and 43; it compares the stored ID and never needs
    // the object.
    r->SetMaterial(PPtr<Vexel::Material>(42), 1);
    EXPECT_EQ(42, r->GetMaterial(1).GetInstanceID());
    r->SetMaterial(PPtr<Vexel::Material>(43), 3); // past the list: ignored
    EXPECT_EQ(3, r->GetMaterialCount());

    // Ordinary renderers keep an empty subset list and map i to i.
    MeshRenderer* plain = Make({ "MeshRenderer" })->QueryComponent<MeshRenderer>();
    plain->SetMaterialCount(4);
    EXPECT_TRUE(plain->GetSubsetIndices().empty());
    // With no list to look in, the slot number itself is the answer. Filling the list here would
    // be wrong, since a renderer with subset indices is treated as static batched.
    EXPECT_EQ(3, plain->GetSubsetIndex(3));
}

// The pointers kept for the slots follow a slot given another material and
// a material destroyed while no slot changed.
TEST_F(RendererTest, MaterialPointersFollowTheSlotsAndTheMaterialsLives)
{
    MeshRenderer* r = Make({ "MeshRenderer" })->QueryComponent<MeshRenderer>();
    Vexel::Material* a = CreateObjectFromCode<Vexel::Material>();
    Vexel::Material* b = CreateObjectFromCode<Vexel::Material>();
    r->SetMaterialCount(3);
    r->SetMaterial(a, 0);
    r->SetMaterial(b, 1);
    // The second pass asks again with nothing changed in between, so pointers kept from the first
    // pass must give the same answers, the null ones for the empty slot and for both out-of-range
    // indices included.
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ(a, r->GetMaterialPointer(0));
        EXPECT_EQ(b, r->GetMaterialPointer(1));
        EXPECT_EQ(nullptr, r->GetMaterialPointer(2));
        EXPECT_EQ(nullptr, r->GetMaterialPointer(3));
        EXPECT_EQ(nullptr, r->GetMaterialPointer(-1));
    }
    r->SetMaterial(b, 0);
    EXPECT_EQ(b, r->GetMaterialPointer(0));
    r->SetMaterial(a, 2);
    EXPECT_EQ(a, r->GetMaterialPointer(2));
    // Shrinking must drop what slot 2 held: when the count grows back to 3 the slot is empty, and
    // the earlier pointer to a must not reappear.
    r->SetMaterialCount(1);
    EXPECT_EQ(nullptr, r->GetMaterialPointer(2));
    r->SetMaterialCount(3);
    EXPECT_EQ(nullptr, r->GetMaterialPointer(2));
    r->SetMaterial(a, 1);
    EXPECT_EQ(a, r->GetMaterialPointer(1));

    // Slot 0 now holds b and slot 1 holds a. No setter runs from here on, so the destruction
    // itself has to turn slot 0 null while slot 1 keeps its pointer.
    DestroyObjectImmediate(b);
    EXPECT_EQ(nullptr, r->GetMaterialPointer(0));
    EXPECT_EQ(a, r->GetMaterialPointer(1));
    DestroyObjectImmediate(a);
    EXPECT_EQ(nullptr, r->GetMaterialPointer(1));
}

TEST_F(RendererTest, StaticBatchedRendererWithoutRootDrawsWithTheIdentity)
{
    Vexel::GameObject* go = Make({ "MeshRenderer" });
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(5, 0, 0));
    Matrix4x4f m;
    r->GetWorldMatrix(m);
    // Column 3 holds the translation, so row 0 is the object's x.
    EXPECT_EQ(5.0F, m.Get(0, 3));

    // Subset indices make the renderer static batched. Its own position of x = 5 then no longer
    // counts, and with no batch root set the matrix is the identity.
    r->SetSubsetIndices({ 0 });
    r->GetWorldMatrix(m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Matrix4x4f::identity.GetPtr()[i], m.GetPtr()[i]);
    EXPECT_EQ(13, r->GetTransformForRendering().GetHideFlags());

    Vexel::GameObject* root = Make({ "Transform" });
    root->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 9, 0));
    r->SetStaticBatchRoot(root->QueryComponent<Transform>());
    r->GetWorldMatrix(m);
    // Once a root is set, its transform takes the identity's place: row 1 of column 3 is the
    // root's y.
    EXPECT_EQ(9.0F, m.Get(1, 3));
}

TEST_F(RendererTest, LocalBoundsOfAnInactiveRendererComeFromTheMeshFilter)
{
    Mesh* mesh = MakeTestMesh();
    Vexel::GameObject* go = Make({ "MeshFilter", "MeshRenderer" });
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    r->SetSubsetIndices({ 2 }); // the renderer alone would report submesh 2's box
    AABB box;
    ASSERT_TRUE(CalculateLocalAABB(*go, box));
    // Submesh 2 is the triangle set apart on x, so this box runs from 10 to 11 there and leaves
    // out the vertices around the origin.
    EXPECT_EQ(mesh->GetSubMesh(2).localAABB, box);

    r->SetEnabled(false);
    ASSERT_TRUE(CalculateLocalAABB(*go, box));
    // Disabled, the renderer is passed over and its subset index with it: the box is that of the
    // whole mesh, from -0.5 to 11 on x.
    EXPECT_EQ(mesh->GetBounds(), box);
    go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, 3));
    ASSERT_TRUE(CalculateWorldAABB(*go, box));
    // The transform only moves the object, so the world centre is the local one shifted by 3 on z:
    // 0.25 becomes 3.25.
    EXPECT_EQ(mesh->GetBounds().m_Center + Vector3f(0, 0, 3), box.m_Center);

    Vexel::GameObject* empty = Make({ "Transform" });
    EXPECT_FALSE(CalculateLocalAABB(*empty, box));
    // On failure the box is zeroed as well, so the caller does not go on with the result of the
    // call before.
    EXPECT_EQ(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), box);
    DestroyObjectImmediate(mesh);
}

TEST_F(RendererTest, StoredFormRoundTrips)
{
    Vexel::GameObject* go = Make({ "MeshRenderer" });
    MeshRenderer* r = go->QueryComponent<MeshRenderer>();
    r->SetCastShadows(false);
    r->SetLightmapIndex(4);
    r->SetLightmapTilingOffset(Vector4f(2, 3, 0.5F, 0.25F));
    r->SetMaterialCount(2);
    // Set after the material count, so the list is stored as given, with one index for each of the
    // two materials.
    r->SetSubsetIndices({ 3, 5 });
    TransferTest::Bytes bytes = TransferTest::WriteObject(*r);

    MeshRenderer* copy = CreateObjectFromCode<MeshRenderer>();
    ASSERT_TRUE(TransferTest::ReadObject(bytes, *copy));
    EXPECT_FALSE(copy->GetCastShadows());
    // Left untouched above, so it shows that the two shadow flags are stored apart: switching
    // casting off does not affect receiving.
    EXPECT_TRUE(copy->GetReceiveShadows());
    EXPECT_EQ(4, copy->GetLightmapIndex());
    EXPECT_EQ(Vector4f(2, 3, 0.5F, 0.25F), copy->GetLightmapTilingOffset());
    EXPECT_EQ(2, copy->GetMaterialCount());
    EXPECT_EQ((std::vector<UInt32>{ 3, 5 }), copy->GetSubsetIndices());
    // The copy belongs to no game object and is not on the fixture's list, so the test frees it.
    DestroySingleObject(copy);
}

TEST_F(RendererTest, CullingFindsVisibleRenderersAndReportsVisibilityByFrame)
{
    Mesh* mesh = MakeTestMesh();
    Vexel::GameObject* seen = Make({ "MeshFilter", "MeshRenderer" });
    seen->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    seen->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, -5));
    Vexel::GameObject* behind = Make({ "MeshFilter", "MeshRenderer" });
    behind->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    behind->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, 50));
    MeshRenderer* r = seen->QueryComponent<MeshRenderer>();
    RecordingAnimation animation;
    r->SetOwningAnimation(&animation);
    Renderer::ProcessSceneUpdateQueue();

    // Looking down -z from the origin.
    Matrix4x4f projection;
    projection.SetPerspective(60, 1, 0.3F, 20);
    Plane planes[6];
    ExtractProjectionPlanes(projection, planes);
    Vexel::Scene& scene = GetScene();

    // Frame 5: two cameras see it, one became-visible.
    scene.ResetVisibility(4);
    std::vector<SceneSlot*> first, second, none;
    scene.Cull(planes, 0xFFFFFFFFu, 5, first);
    scene.Cull(planes, 0xFFFFFFFFu, 5, second);
    // The second argument is a layer mask; with no bit set it rejects even a renderer in plain
    // view.
    scene.Cull(planes, 0, 5, none);
    ASSERT_EQ(1u, first.size());
    // Both culls return the same slot. The second finds it in place, which is why the animation
    // hears "visible" once and not once per camera.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(r, first[0]->node->renderer);
    EXPECT_EQ((std::vector<std::string>{ "visible" }), animation.calls);

    // Frame 6: not seen; its slot survives the reset for frame 6...
    scene.ResetVisibility(5);
    EXPECT_NE(nullptr, r->GetSceneNode().slot);
    // ...and goes at the start of frame 7.
    scene.ResetVisibility(6);
    // The last cull to see it was in frame 5, which is older than 6, so the slot goes and the
    // invisibility report makes the animation recheck.
    EXPECT_EQ(nullptr, r->GetSceneNode().slot);
    EXPECT_EQ((std::vector<std::string>{ "visible", "check" }), animation.calls);

    // Leaving the scene while visible: no invisibility report from the scene
    // itself, only the renderer's own.
    std::vector<SceneSlot*> again;
    scene.Cull(planes, 0xFFFFFFFFu, 7, again);
    // The cull for frame 7 made the renderer visible again and was logged; clearing leaves just
    // what the removal causes.
    animation.calls.clear();
    // Calls the scene directly, without going through SetEnabled or SetVisible, so the renderer's
    // own report stays out of the log.
    scene.RemoveRenderer(r->GetSceneNode());
    EXPECT_TRUE(animation.calls.empty());
    r->SetOwningAnimation(nullptr);
    DestroyObjectImmediate(mesh);
}
