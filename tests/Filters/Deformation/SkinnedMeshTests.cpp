/*
 * Pins down how a skinned mesh renderer computes its vertices, its bounds and its place in the
 * list of renderers waiting to be skinned. Geometry tests pose a small two-bone bar or a larger
 * random mesh, cause a skin through Render, a bounds query or FrameSkinningPass, and read back the
 * buffer, the skin count or the log. The fixture gives each test a new device, call record and
 * log. Expected positions are worked out by hand for the bar and by a plain reference loop,
 * compared byte for byte, for the random mesh.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/VertexKernels.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Threads/JobScheduler.h"
#include "tests/Filters/Deformation/SkinningTestSupport.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "tests/GfxDevice/GLRecorder.h"
#include "tests/Support/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

inline namespace skinned_mesh_tests
{
// Every test runs on a device over the recording GL table (no context): the
// renderer's buffer lives in client memory, so skins are plain bytes.
struct SkinnedMeshTest : ::testing::Test
{
    GLRecorder gl;
    std::unique_ptr<GfxDevice> device;
    std::unique_ptr<LineLog> log;

    void SetUp() override
    {
        StartEngineForComponentTests();
        // Global state that outlives a test, so it is put back to defaults before the new device
        // is made. Two texture units match the two texture targets that Channels() can bind.
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.maxTexUnits = 2;
        device.reset(new GfxDevice());
        SetGfxDevice(device.get());
        log.reset(new LineLog());
        Renderer::ProcessSceneUpdateQueue();
    }
    void TearDown() override
    {
        // The queue is run while the device is still installed. The global pointer is then cleared
        // before the device is deleted, so it is never left pointing at a dead object.
        Renderer::ProcessSceneUpdateQueue();
        log.reset();
        SetGfxDevice(nullptr);
        device.reset();
    }
    int CountLogged(const std::string& text) const
    {
        int n = 0;
        for (const LoggedLine& l : log->Lines())
            n += l.message.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

ChannelAssigns Channels(unsigned mask)
{
    // Bits outside these five channels are ignored. Tangents travel in the target after the first
    // texture coordinates.
    ChannelAssigns c;
    if (mask & kVertexChannelMaskVertex) c.Bind(kVertexChannelVertex, kVertexTargetPosition);
    if (mask & kVertexChannelMaskNormal) c.Bind(kVertexChannelNormal, kVertexTargetNormal);
    if (mask & kVertexChannelMaskColor) c.Bind(kVertexChannelColor, kVertexTargetColor);
    if (mask & kVertexChannelMaskTexCoord0) c.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);
    if (mask & kVertexChannelMaskTangent) c.Bind(kVertexChannelTangent, kVertexTargetTexCoord0 + 1);
    return c;
}

// Positions of the renderer's buffer.
std::vector<Vector3f> SkinnedPositions(SkinnedMeshRenderer& r)
{
    VertexStreamData streams;
    // The mapped pointer holds only until the unmap below, so the positions are copied out first.
    const int stride = r.GetVBO()->MapVertexStreamsForRead(streams);
    std::vector<Vector3f> out;
    const unsigned char* p = static_cast<const unsigned char*>(streams.channel[kVertexChannelVertex]);
    for (int i = 0; i < streams.vertexCount; ++i)
    {
        Vector3f v;
        // Twelve bytes are the three floats, but the step is the full stride: with position,
        // normal and uv stored it is 32, and vertex 2 is read at byte 64.
        std::memcpy(&v, p + size_t(i) * stride, 12);
        out.push_back(v);
    }
    r.GetVBO()->UnmapVertexStreamsForRead();
    return out;
}

void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5F);
    EXPECT_NEAR(a.y, b.y, 1e-5F);
    EXPECT_NEAR(a.z, b.z, 1e-5F);
}

Quaternionf AroundZ(float degrees)
{
    // A quaternion holds half the angle, hence 360 and not 180: 90 degrees give h = 0.785.
    const float h = degrees * 3.14159265358979F / 360.0F;
    return Quaternionf(0, 0, std::sin(h), std::cos(h));
}
} // namespace

TEST_F(SkinnedMeshTest, BentBarSkinsToTheBlendOfItsBonesAndBoundsFollow)
{
    TwoBoneBar bar;
    SkinnedMeshRenderer& r = *bar.renderer;
    bar.Bone(1).SetLocalRotation(AroundZ(90));
    r.SetAABBDirty(true);
    r.Render(0, Channels(kVertexChannelMaskVertex | kVertexChannelMaskNormal));

    const std::vector<Vector3f> p = SkinnedPositions(r);
    // Vertex 4 starts at (2, -0.5). Its bind pose takes it to (1, -0.5), the quarter turn to (0.5,
    // 1) and the bone's place at x = 1 to (1.5, 1). Vertex 2 averages (1, -0.5) from bone 0 and
    // (1.5, 0) from bone 1.
    ASSERT_EQ(p.size(), 6U);
    ExpectNear(p[0], Vector3f(0, -0.5F, 0));               // bone 0 only
    ExpectNear(p[2], Vector3f(1.25F, -0.25F, 0));          // half and half
    ExpectNear(p[4], Vector3f(1.5F, 1, 0));                // bone 1 turned about x = 1
    ExpectNear(p[5], Vector3f(0.5F, 1, 0));
    // Bounds of the skinned positions, in the renderer's local space.
    AABB box;
    r.GetLocalAABB(box);
    ExpectNear(box.GetMin(), Vector3f(0, -0.5F, 0));
    ExpectNear(box.GetMax(), Vector3f(1.5F, 1, 0));
}

TEST_F(SkinnedMeshTest, SkinListMembershipFollowsDirtyBoundsOffscreenAndVisibility)
{
    TwoBoneBar bar(/*persistent*/ true);
    SkinnedMeshRenderer& r = *bar.renderer;
    // A loaded renderer with dirty bounds waits in the list for its first skin.
    EXPECT_TRUE(r.IsAABBDirty());
    EXPECT_TRUE(r.IsInSkinList());
    FrameSkinningPass(nullptr);
    EXPECT_FALSE(r.IsAABBDirty());
    EXPECT_FALSE(r.IsInSkinList());

    struct Row
    {
        bool offscreen, visible, inList, pending;
    };
    // Pending: set by becoming visible (invisibility does not undo it), never
    // while updating offscreen, cleared by the next skin.
    const Row rows[] = {{false, true, true, true}, {false, false, false, true}, {true, true, true, false}, {true, false, true, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "offscreen " << row.offscreen << " visible " << row.visible);
        // Clears the pending flag the previous row may have left, so the rows start alike. Passing
        // the current mask asks for no new channels.
        r.SkinImmediately(r.GetLayoutMask());
        EXPECT_FALSE(r.IsPendingVisible());
        r.SetUpdateWhenOffscreen(row.offscreen);
        r.UpdateSkinListMembership(true);
        r.RendererBecameVisible();
        // Invisible rows become visible first. With offscreen updates off, the renderer then
        // leaves the list but stays pending; with them on, it stays in the list and was never
        // pending.
        if (!row.visible)
            r.RendererBecameInvisible();
        EXPECT_EQ(r.IsInSkinList(), row.inList);
        EXPECT_EQ(r.IsPendingVisible(), row.pending);
    }
    // Disabled or deactivated renderers leave the list.
    r.SetUpdateWhenOffscreen(true);
    // The last row left the renderer invisible, so the offscreen flag alone keeps it in the list
    // until its object is deactivated.
    r.UpdateSkinListMembership(true);
    EXPECT_TRUE(r.IsInSkinList());
    bar.root->Deactivate(0);
    EXPECT_FALSE(r.IsInSkinList());
}

TEST_F(SkinnedMeshTest, BecomingVisibleAfterThePassSkinsOnceInRender)
{
    TwoBoneBar bar;
    SkinnedMeshRenderer& r = *bar.renderer;
    const ChannelAssigns ch = Channels(kVertexChannelMaskVertex);
    r.Render(0, ch);
    // Taken after the first draw, which has to fill the buffer. Later counts show only what the
    // visibility change adds.
    const int before = r.GetSkinCount();
    r.Render(0, ch);
    EXPECT_EQ(r.GetSkinCount(), before) << "nothing new: no skin";
    r.RendererBecameVisible();
    r.Render(0, ch);
    EXPECT_EQ(r.GetSkinCount(), before + 1);
    r.Render(0, ch);
    EXPECT_EQ(r.GetSkinCount(), before + 1);
}

TEST_F(SkinnedMeshTest, LayoutOnlyGrowsAndKeepsTangentsOut)
{
    TwoBoneBar bar(false, /*withTangents*/ true);
    SkinnedMeshRenderer& r = *bar.renderer;
    r.Render(0, Channels(kVertexChannelMaskVertex | kVertexChannelMaskNormal));
    const unsigned first = r.GetLayoutMask();
    EXPECT_EQ(first & kVertexChannelMaskNormal, unsigned(kVertexChannelMaskNormal));
    // Asking for fewer channels must not drop the normals. If it did, two passes with different
    // needs would change the layout back and forth and skin at each draw.
    r.Render(0, Channels(kVertexChannelMaskVertex));
    EXPECT_EQ(r.GetLayoutMask(), first);
    // A pass that reads tangents: the buffer stores none, so neither does the
    // skin (source and destination keep one stride; nothing runs past the
    // buffer), and the layout settles instead of skinning every draw.
    r.Render(0, Channels(kVertexChannelMaskVertex | kVertexChannelMaskTexCoord0 | kVertexChannelMaskTangent));
    EXPECT_EQ(r.GetLayoutMask() & kVertexChannelMaskTangent, 0U);
    EXPECT_EQ(r.GetLayoutMask() & first, first);
    // Position 12, normal 12 and uv 8 bytes. The normals remain from the first draw although this
    // pass does not ask for them; a stored tangent of four floats would make it 48.
    EXPECT_EQ(r.GetVBO()->GetStride(), 12 + 12 + 8);
    const int skins = r.GetSkinCount();
    r.Render(0, Channels(kVertexChannelMaskVertex | kVertexChannelMaskTexCoord0 | kVertexChannelMaskTangent));
    EXPECT_EQ(r.GetSkinCount(), skins);
}

TEST_F(SkinnedMeshTest, QualityZeroFollowsTheBlendWeightsOfTheQualityLevel)
{
    TwoBoneBar bar;
    SkinnedMeshRenderer& r = *bar.renderer;
    r.SetQuality(0);
    QualitySettings* quality = static_cast<QualitySettings*>(Object::CreateObjectFromClassID(ClassID_QualitySettings, 0, nullptr, kCreateLocked));
    Object* previous = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
    // Quality 0 is resolved through the manager in the context, so the test installs settings of
    // its own and keeps the old manager to put back at the end.
    SetManagerInContext(ManagerContext::kQualitySettings, quality);
    quality->GetLevel(quality->GetCurrentIndex()).blendWeights = 4;
    EXPECT_EQ(r.GetBonesPerVertex(), 4);
    quality->GetLevel(quality->GetCurrentIndex()).blendWeights = 1;
    EXPECT_EQ(r.GetBonesPerVertex(), 1);
    // One bone: the middle column follows bone 0 alone.
    bar.Bone(1).SetLocalRotation(AroundZ(90));
    r.Render(0, Channels(kVertexChannelMaskVertex));
    // Makes the next draw skin again. With one bone, vertex 2 takes bone 0 at full weight in spite
    // of its stored 0.5 and stays at (1, -0.5); with two bones it would be at (1.25, -0.25).
    r.RendererBecameVisible();
    r.Render(0, Channels(kVertexChannelMaskVertex));
    ExpectNear(SkinnedPositions(r)[2], Vector3f(1, -0.5F, 0));
    // The renderer's own 2 wins over the level, which still says 1.
    r.SetQuality(2);
    EXPECT_EQ(r.GetBonesPerVertex(), 2);
    // Put back before the settings are destroyed, so the context never points at a dead object.
    SetManagerInContext(ManagerContext::kQualitySettings, previous);
    DestroySingleObject(quality);
}

TEST_F(SkinnedMeshTest, DeletedMeshDrawsAndSkinsNothing)
{
    TwoBoneBar bar;
    SkinnedMeshRenderer& r = *bar.renderer;
    r.Render(0, Channels(kVertexChannelMaskVertex));
    const int skins = r.GetSkinCount();
    DestroySingleObject(bar.mesh);
    // The bar's destructor destroys the mesh unless this is null, so leaving it set would destroy
    // the mesh twice.
    bar.mesh = nullptr;
    EXPECT_EQ(r.GetCachedMesh(), nullptr);
    // Drops the calls of the first draw, so a glDraw found below can only come from after the mesh
    // was deleted.
    gl.Clear();
    r.RendererBecameVisible();
    r.Render(0, Channels(kVertexChannelMaskVertex));
    EXPECT_EQ(r.GetSkinCount(), skins);
    for (const std::string& call : gl.calls)
        EXPECT_EQ(call.find("glDraw"), std::string::npos) << call;
    EXPECT_TRUE(log->Lines().empty());
}

TEST_F(SkinnedMeshTest, MeshWithoutInfluencesIsReportedByRenderOnly)
{
    TwoBoneBar bar;
    // Vertices, bind poses and bones stay valid; only the weights are gone. The bounds query then
    // answers with a zero box and logs nothing, while the draw logs the message once.
    bar.mesh->GetBoneWeightsForWriting().clear();
    SkinnedMeshRenderer& r = *bar.renderer;
    r.SetAABBDirty(true);
    AABB box;
    r.GetLocalAABB(box);
    EXPECT_EQ(box, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    EXPECT_TRUE(log->Lines().empty());
    r.Render(0, Channels(kVertexChannelMaskVertex));
    EXPECT_EQ(CountLogged("SkinnedMeshRenderer requires a mesh with skinning information."), 1);
}

TEST_F(SkinnedMeshTest, BindPoseMismatchIsReportedOnEveryAttemptAndZeroesTheBounds)
{
    TwoBoneBar bar;
    SkinnedMeshRenderer& r = *bar.renderer;
    // A box that is not zero, so the check at the end shows that the failed skin overwrote it.
    r.SetStoredAABB(AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
    // One bone against the mesh's two bind poses. Both passes try and fail, and the draw makes the
    // third attempt, hence three messages.
    r.SetBones({PPtr<Transform>(&bar.Bone(0))});
    r.SetUpdateWhenOffscreen(true);
    r.UpdateSkinListMembership(true);
    FrameSkinningPass(nullptr);
    FrameSkinningPass(nullptr);
    // A draw that needs a channel the buffer lacks skins on the spot.
    r.Render(0, Channels(kVertexChannelMaskVertex | kVertexChannelMaskNormal));
    EXPECT_EQ(CountLogged("Number of bind poses doesn't match number of bones in skinned mesh."), 3);
    EXPECT_EQ(r.GetStoredAABB(), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

TEST_F(SkinnedMeshTest, MissingBoneIsIdentityAndNoResolvableBoneGivesAZeroBox)
{
    TwoBoneBar bar;
    SkinnedMeshRenderer& r = *bar.renderer;
    // This object is no longer in the bone list set next. Had it still been used, vertex 4 would
    // land at x = 2 - 1 + 5 = 6 and not at 1.
    bar.Bone(1).SetLocalPosition(Vector3f(5, 0, 0));
    r.SetBones({PPtr<Transform>(&bar.Bone(0)), PPtr<Transform>(987654)});
    r.SetAABBDirty(true);
    AABB box;
    r.GetLocalAABB(box);
    // Bone 1 is the identity: the right column is moved by its bind pose only.
    ExpectNear(SkinnedPositions(r)[4], Vector3f(1, -0.5F, 0));

    // Two entries still match the two bind poses in number, so the zero box comes from neither of
    // them resolving. The empty list further down is the other way to have no bone.
    r.SetBones({PPtr<Transform>(987654), PPtr<Transform>(987655)});
    r.SetAABBDirty(true);
    r.GetLocalAABB(box);
    EXPECT_EQ(box, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    r.SetBones({});
    r.SetAABBDirty(true);
    r.GetLocalAABB(box);
    EXPECT_EQ(box, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

TEST_F(SkinnedMeshTest, UnsoundInputIsRefusedAtPrepareWithAZeroBox)
{
    struct Case
    {
        const char* what;
        int quality;
        int badIndex; // stored in vertex 4's first bone slot; 0 keeps it
        Vector3f rootScale;
        const char* message;
    };
    // With two bones the valid indices are 0 and 1, so 2 is the first one past the end. Indices
    // have to be checked before the skin runs, because they select the bone matrices.
    const Case cases[] = {
        {"index past the bones", 2, 2, Vector3f(1, 1, 1), "out of range"},
        {"negative index", 2, -1, Vector3f(1, 1, 1), "out of range"},
        {"three bones per vertex", 3, 0, Vector3f(1, 1, 1), "Bones per vertex"},
        {"zero-scale transform", 2, 0, Vector3f(0, 1, 1), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        log->Clear();
        TwoBoneBar bar;
        SkinnedMeshRenderer& r = *bar.renderer;
        if (c.badIndex != 0)
            bar.mesh->GetBoneWeightsForWriting()[4].boneIndex[0] = c.badIndex;
        r.SetQuality(c.quality);
        bar.Root().SetLocalScale(c.rootScale);
        r.SetStoredAABB(AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
        r.SetAABBDirty(true);
        AABB box;
        r.GetLocalAABB(box);
        EXPECT_EQ(box, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
        // A zero scale has no inverse; dividing by it would show up here as infinity or NaN.
        EXPECT_TRUE(std::isfinite(box.m_Extent.x));
        if (c.message)
        {
            EXPECT_EQ(CountLogged(c.message), 1);
        }
    }
}

TEST_F(SkinnedMeshTest, NeverDrawnRendererSkinsPositionsOnlyForItsBounds)
{
    // Persistent, so the renderer waits in the list with dirty bounds. Nothing has drawn it, so
    // its layout mask is still 0 and the pass only computes positions for the box.
    TwoBoneBar bar(/*persistent*/ true);
    SkinnedMeshRenderer& r = *bar.renderer;
    bar.Bone(1).SetLocalRotation(AroundZ(90));
    gl.Clear();
    FrameSkinningPass(nullptr);
    EXPECT_EQ(r.GetLayoutMask(), 0U);
    EXPECT_EQ(r.GetSkinCount(), 1);
    // Local bounds of the bent bar.
    ExpectNear(r.GetStoredAABB().GetMin(), Vector3f(0, -0.5F, 0));
    ExpectNear(r.GetStoredAABB().GetMax(), Vector3f(1.5F, 1, 0));
    EXPECT_TRUE(gl.calls.empty()) << "the buffer was not touched";
}

TEST_F(SkinnedMeshTest, PathTableChoosesKernelsOnlyForTheirRecords)
{
    AABB bounds;
    struct Row
    {
        int bones;
        bool normals, tangents;
        int copySize;
        bool withBounds;
        SkinKernel want;
    };
    // copySize counts the bytes carried over unchanged: 8 for a uv pair, 12 with a colour, 16 for
    // the kernels that copy four ints. The near misses matter: the first row has a kernel, while
    // the same row with 12 bytes or with bounds has none and falls back to the general loop.
    const Row rows[] = {
        {1, true, false, 8, false, s_SkinVertices_VFP},
        {1, true, false, 12, false, nullptr}, // + colour: general loop
        {1, true, true, 8, false, s_SkinVertices_Tangents_VFP},
        {2, true, false, 16, false, s_SkinVertices2Bones_Copy4Ints_VFP},
        {4, true, true, 16, false, s_SkinVertices4Bones_Tangents_Copy4Ints_VFP},
        {4, false, false, 8, false, s_SkinVertices4Bones_NoNormals_VFP},
        {2, false, false, 16, false, s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP},
        {1, false, true, 8, false, nullptr},  // tangents without normals
        {1, false, false, 0, false, nullptr},
        {1, true, false, 8, true, nullptr},   // bounds wanted
        {3, true, false, 8, false, nullptr},
    };
    for (const Row& row : rows)
    {
        SkinJob job;
        job.bonesPerVertex = row.bones;
        job.hasNormals = row.normals;
        job.hasTangents = row.tangents;
        job.copySize = row.copySize;
        job.boundsOutput = row.withBounds ? &bounds : nullptr;
        EXPECT_EQ(GetSkinKernelForJob(job), row.want) << row.bones << row.normals << row.tangents << row.copySize << row.withBounds;
    }
}

inline namespace skinned_mesh_tests
{
// A strip of n vertices with random 4-bone influences over three bones, its
// renderer drawn once with position, normal and uv, the bones posed.
struct ManyVertexSkin
{
    Mesh* mesh;
    Vexel::GameObject* root;
    Vexel::GameObject* bones[3];
    SkinnedMeshRenderer* renderer;

    // The seed fixes the data of a run. Reference() reads everything back from the mesh and the
    // bones, so it does not depend on the order in which the numbers are drawn.
    ManyVertexSkin(int n, int quality, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(-1.0F, 1.0F);
        std::uniform_int_distribution<int> pick(0, 2);
        mesh = CreateObjectFromCode<Mesh>();
        std::vector<Vector3f> v(n), nr(n);
        std::vector<Vector2f> uv(n);
        std::vector<BoneInfluence> w(n);
        for (int i = 0; i < n; ++i)
        {
            v[i] = Vector3f(d(rng), d(rng), d(rng));
            nr[i] = Vector3f(d(rng), d(rng), d(rng));
            uv[i] = Vector2f(d(rng), d(rng));
            for (int k = 0; k < 4; ++k)
            {
                // Maps [-1, 1] to [0, 1]. The four weights are not scaled to add up to 1, so a
                // four-bone path that normalised them would differ from Reference().
                w[i].weight[k] = 0.5F + 0.5F * d(rng);
                w[i].boneIndex[k] = pick(rng);
            }
        }
        mesh->SetVertices(v.data(), n);
        mesh->SetNormals(nr.data(), n);
        mesh->SetUv(uv.data(), n);
        std::vector<UInt32> idx(n);
        for (int i = 0; i < n; ++i)
            idx[i] = UInt32(i);
        mesh->SetTriangles(idx.data(), n, 0, true);
        mesh->SetBoneWeights(w.data(), n);
        Matrix4x4f bind[3];
        std::vector<PPtr<Transform>> bonePtrs;
        for (int b = 0; b < 3; ++b)
        {
            // The fixed w of 1 keeps the quaternion's length at 1 or more, so normalising it never
            // divides by zero.
            bind[b].SetTRS(Vector3f(d(rng), d(rng), d(rng)), QuaternionNormalize(Quaternionf(d(rng), d(rng), d(rng), 1)), Vector3f(1, 1, 1));
            bones[b] = MakeObject("Bone", {"Transform"});
            // Neither the random normals nor these unevenly scaled bones give unit lengths, so a
            // path that normalised the skinned normals would be noticed.
            bones[b]->QueryComponent<Transform>()->SetLocalTRS(Vector3f(d(rng), d(rng), d(rng)),
                QuaternionNormalize(Quaternionf(d(rng), d(rng), d(rng), 1)), Vector3f(1.5F, 1, 0.5F));
            bonePtrs.push_back(PPtr<Transform>(bones[b]->QueryComponent<Transform>()));
        }
        mesh->SetBindposes(bind, 3);
        mesh->RecalculateBounds();
        root = MakeObject("Skin", {"Transform", "SkinnedMeshRenderer"});
        root->QueryComponent<Transform>()->SetLocalTRS(Vector3f(0.5F, 0, 0), AroundZ(30), Vector3f(1, 1, 1));
        renderer = root->QueryComponent<SkinnedMeshRenderer>();
        renderer->SetBones(bonePtrs);
        renderer->SetQuality(quality);
        renderer->SetSharedMesh(mesh);
        // Settles the layout at position, normal and uv, 32 bytes a vertex, which is the record
        // Reference() writes.
        renderer->Render(0, Channels(kVertexChannelMaskVertex | kVertexChannelMaskNormal | kVertexChannelMaskTexCoord0));
        renderer->SetUpdateWhenOffscreen(false);
        renderer->RendererBecameVisible(); // in the skin list, no bounds wanted
    }
    ~ManyVertexSkin()
    {
        // The renderer goes first, while the bones and the mesh it refers to still exist.
        DestroyObjectImmediate(root);
        for (Vexel::GameObject* b : bones)
            DestroyObjectImmediate(b);
        DestroySingleObject(mesh);
    }
    std::vector<unsigned char> Bytes()
    {
        VertexStreamData s;
        renderer->GetVBO()->MapVertexStreamsForRead(s);
        // The position channel is taken as the start of the buffer, so the copy covers whole
        // records. It has to be made before the unmap.
        const unsigned char* p = static_cast<const unsigned char*>(s.channel[kVertexChannelVertex]);
        std::vector<unsigned char> out(p, p + renderer->GetVBO()->GetVertexDataSize());
        renderer->GetVBO()->UnmapVertexStreamsForRead();
        return out;
    }
    // Plain per-vertex skin of the mesh, the arithmetic written out.
    std::vector<unsigned char> Reference(int bonesPerVertex)
    {
        // The skin ends in the renderer's space with its scale left out. Each final matrix is root
        // inverse * bone world * bind pose, so the bind pose acts on the vertex first.
        const Matrix4x4f rootM = root->QueryComponent<Transform>()->GetWorldToLocalMatrixNoScale();
        Matrix4x4f finals[3];
        for (int b = 0; b < 3; ++b)
        {
            Matrix4x4f world, tmp;
            bones[b]->QueryComponent<Transform>()->GetLocalToWorldMatrix(world);
            MultiplyMatrices4x4_VFP(&rootM, &world, &tmp);
            MultiplyMatrices4x4_VFP(&tmp, &mesh->GetBindposes()[b], &finals[b]);
        }
        std::vector<unsigned char> out;
        for (int i = 0; i < mesh->GetVertexCount(); ++i)
        {
            const BoneInfluence& bi = mesh->GetBoneWeights()[i];
            float m[16];
            // Blends the matrices first and transforms once. The result is compared byte for byte,
            // so regrouping this arithmetic can change the last bits and break the comparison.
            for (int e = 0; e < 16; ++e)
            {
                if (bonesPerVertex == 1)
                    m[e] = finals[bi.boneIndex[0]].m_Data[e];
                else if (bonesPerVertex == 2)
                {
                    // Two of the four weights rarely add up to 1, so they are scaled: 0.2 and 0.6
                    // become 0.25 and 0.75.
                    const float s = bi.weight[0] + bi.weight[1];
                    m[e] = bi.weight[0] / s * finals[bi.boneIndex[0]].m_Data[e] + bi.weight[1] / s * finals[bi.boneIndex[1]].m_Data[e];
                }
                else
                    m[e] = bi.weight[0] * finals[bi.boneIndex[0]].m_Data[e] + bi.weight[1] * finals[bi.boneIndex[1]].m_Data[e] +
                           bi.weight[2] * finals[bi.boneIndex[2]].m_Data[e] + bi.weight[3] * finals[bi.boneIndex[3]].m_Data[e];
            }
            const Vector3f& p = mesh->GetVertices()[i];
            const Vector3f& n = mesh->GetNormals()[i];
            float rec[8];
            for (int r = 0; r < 3; ++r)
            {
                // Columns are stored one after another, so m[12 + r] is the translation. Normals
                // leave it out, as directions do not move.
                rec[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
                rec[3 + r] = m[r] * n.x + m[4 + r] * n.y + m[8 + r] * n.z;
            }
            rec[6] = mesh->GetUv()[i].x;
            rec[7] = mesh->GetUv()[i].y;
            const unsigned char* b = reinterpret_cast<const unsigned char*>(rec);
            out.insert(out.end(), b, b + sizeof(rec));
        }
        return out;
    }
};
} // namespace

TEST_F(SkinnedMeshTest, WorkersGiveTheSameBytesAsTheCallingThreadAndTheReference)
{
    for (int bones : {1, 2, 4})
    {
        SCOPED_TRACE(testing::Message() << bones << " bones per vertex");
        ManyVertexSkin skin(2000, bones, 40 + bones);
        // Zero workers here against three below: this pass gives the bytes the threaded one must
        // repeat exactly.
        JobScheduler none(0, 4, -1);
        FrameSkinningPass(&none);
        const std::vector<unsigned char> inline0 = skin.Bytes();

        // A second renderer so that the workers have more than one job.
        ManyVertexSkin other(700, bones, 90 + bones);
        JobScheduler workers(3, 4, -1);
        FrameSkinningPass(&workers);
        EXPECT_EQ(skin.Bytes(), inline0);
        EXPECT_EQ(skin.Bytes(), skin.Reference(bones));
        EXPECT_EQ(other.Bytes(), other.Reference(bones));
    }
}

TEST_F(SkinnedMeshTest, BoundsPathAndKernelPathWriteTheSameVertices)
{
    ManyVertexSkin skin(300, 4, 77);
    // Wanted bounds rule out a kernel, so the first pass takes the general loop. It leaves the
    // bounds clean, which lets the second pass use the kernel. A renderer can change path between
    // frames, and its mesh would jitter if the two disagreed.
    skin.renderer->SetAABBDirty(true);
    FrameSkinningPass(nullptr); // general loop with bounds
    const std::vector<unsigned char> withBounds = skin.Bytes();
    FrameSkinningPass(nullptr); // kernel
    EXPECT_EQ(skin.Bytes(), withBounds);
    EXPECT_EQ(withBounds, skin.Reference(4));
}

TEST_F(SkinnedMeshTest, PlayerLoopHookRunsTheFramePass)
{
    // The cast picks the overload without arguments; the other tests call the one that takes a
    // scheduler.
    EXPECT_EQ(GetPlayerLoopHooks().UpdateAllSkinnedMeshes, static_cast<void (*)()>(&FrameSkinningPass));
}

TEST_F(SkinnedMeshTest, StoredFormFollowsTheRendererFieldsAndReadsBack)
{
    TwoBoneBar bar;
    SkinnedMeshRenderer& r = *bar.renderer;
    r.SetQuality(4);
    r.SetUpdateWhenOffscreen(true);
    // With no bones the tail has a fixed layout; each bone reference would push the bounds and the
    // dirty flag further back.
    r.SetBones({});
    r.SetSharedMesh(nullptr);
    r.SetStoredAABB(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    r.SetAABBDirty(false);
    const TransferTest::Bytes bytes = TransferTest::WriteObject(r);
    // After the renderer's own fields (as a mesh renderer writes them):
    // quality, flag + 3 padding bytes, mesh (file, path), bone count, six
    // floats of bounds, the dirty flag.
    Vexel::GameObject* plain = MakeObject("Plain", {"Transform", "MeshRenderer"});
    const size_t tail = TransferTest::WriteObject(*plain->QueryComponent<MeshRenderer>()).size();
    DestroyObjectImmediate(plain);
    // 4 + 4 + 8 + 4 + 24 + 1 = 45 bytes, which puts the bone count at 16, the bounds at 20 and the
    // dirty flag at 44.
    ASSERT_GE(bytes.size(), tail + 45);
    std::int32_t quality, count;
    float box[6];
    std::memcpy(&quality, &bytes[tail], 4);
    std::memcpy(&count, &bytes[tail + 16], 4);
    std::memcpy(box, &bytes[tail + 20], 24);
    EXPECT_EQ(quality, 4);
    EXPECT_EQ(bytes[tail + 4], 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(box[0], 1.0F);
    EXPECT_EQ(box[5], 6.0F);
    EXPECT_EQ(bytes[tail + 44], 0);

    // Read into a new object, so no value can be left over from the renderer that was written.
    SkinnedMeshRenderer* copy = static_cast<SkinnedMeshRenderer*>(Object::CreateObjectFromClassID(ClassID_SkinnedMeshRenderer, 0, nullptr, kCreateLocked));
    ASSERT_TRUE(TransferTest::ReadObject(bytes, *copy));
    EXPECT_EQ(copy->GetQuality(), 4);
    EXPECT_TRUE(copy->GetUpdateWhenOffscreen());
    EXPECT_EQ(copy->GetStoredAABB(), r.GetStoredAABB());
    EXPECT_FALSE(copy->IsAABBDirty());
    DestroySingleObject(copy);
}
