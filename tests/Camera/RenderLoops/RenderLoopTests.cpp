/*
 * Tests the vertex-lit render loop with fake renderers that write their name to a shared list, so
 * the order of draws can be compared as strings. A test builds materials from small shader texts,
 * adds renderers, and calls Collect to split their material slots into an opaque and a transparent
 * list; Opaque or Transparent then performs one list, leaving pass items whose flags can be read
 * too. Device state is checked through recorded GL calls. The pass filter and the two sort
 * comparisons are also tested on their own with tables, and shader replacement is called directly,
 * without the fixture's loop.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/GfxDevice/DeviceFixture.h"
#include "tests/Support/EngineClasses.h"

#include <gtest/gtest.h>
#include <memory>

using Vexel::Material;

inline namespace render_loop_tests
{
// One list for the whole program, built on first use. SetUp empties it, and a test that checks
// draws twice has to clear it in between.
std::vector<std::string>& Draws()
{
    static std::vector<std::string> draws;
    return draws;
}

// A renderer that writes "name" (and ":subset" past subset 0) for each draw.
class FakeRenderer : public BaseRenderer
{
public:
    explicit FakeRenderer(std::string n, Vector3f center = Vector3f(0, 0, 0))
        : BaseRenderer(kRendererMesh), name(std::move(n))
    {
        // Slot and scene node point at each other and at this object, so a FakeRenderer must not
        // be copied or moved; the fixture therefore holds them through unique_ptr.
        slot.worldMatrix.SetIdentity();
        slot.node = &m_SceneNode;
        m_SceneNode.slot = &slot;
        m_SceneNode.renderer = this;
        // A unit box around the centre. The matrices below stay identity, so the box alone places
        // the object for distance sorting.
        m_SceneNode.worldAABB = AABB(center, Vector3f(0.5F, 0.5F, 0.5F));
    }
    void Render(int subset, const ChannelAssigns&) override { Draws().push_back(subset ? name + ":" + std::to_string(subset) : name); }
    // Own property values: the device state the pass set is gone.
    bool ApplyCustomProperties(int) override
    {
        if (customProperties)
            GetGfxDevice().InvalidateState();
        return customProperties;
    }
    void GetWorldPositionAndRotation(Vector3f& p, Quaternionf& r) override { p = Vector3f(0, 0, 0); r = Quaternionf(0, 0, 0, 1); }
    void GetWorldMatrices(Matrix4x4f& w, Matrix4x4f& i) override { w.SetIdentity(); i.SetIdentity(); }
    void GetWorldMatrix(Matrix4x4f& out) override { out.SetIdentity(); }
    void GetWorldAABB(AABB& out) override { out = m_SceneNode.worldAABB; }
    void GetLocalAABB(AABB& out) override { out = m_SceneNode.worldAABB; }
    void UpdateTransformInfo(SceneSlot&, int) override {}
    int GetLayer() override { return 0; }
    int GetMaterialCount() const override { return int(materials.size()); }
    PPtr<Material> GetMaterial(int i) const override { return materials[i]; }
    void SetLightmap(UInt8 index) { m_LightmapIndex = index; }

    std::string name;
    std::vector<PPtr<Material>> materials;
    SceneSlot slot;
    bool customProperties = false;
};

class Renderable3000 : public Renderable
{
public:
    void RenderRenderable() override { Draws().push_back("renderable"); }
};

const char kPlain[] = "Shader \"T/Plain\" { SubShader { Pass { Color (1,1,1,1) } } }";
const char kTwoPass[] = "Shader \"T/Two\" { SubShader { Pass { Color (1,0,0,1) } Pass { Color (0,1,0,1) } } }";
const char kVegetation[] =
    "Shader \"T/Veg\" { SubShader { Pass { Tags { \"RequireOptions\" = \"SoftVegetation\" } Color (1,1,1,1) } Pass { Color (1,1,1,1) } } }";
const char kLightmapped[] =
    "Shader \"T/LM\" { SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } Lighting On } "
    "Pass { Tags { \"LightMode\" = \"VertexLM\" } Color (1,1,1,1) } } }";
const char kGrab[] = "Shader \"T/Grab\" { SubShader { GrabPass { } } }";

class RenderLoopTest : public DeviceTest
{
protected:
    // Engine classes are registered before objects are created, and the render manager is in its
    // context before the loop exists. The loop gets no camera, so the view matrix and the position
    // that distances are measured from are filled in by hand.
    void SetUp() override
    {
        DeviceTest::SetUp();
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.npotSupport = 2;
        RegisterEngineClassesOnce();
        ScriptMapper::InitializeClass();
        Shading::InitShading();
        manager = CreateObjectFromCode<RenderManager>();
        SetManagerInContext(ManagerContext::kRenderManager, manager);
        loop.reset(new RenderLoop(nullptr));
        loop->viewMatrix.SetIdentity();
        loop->cameraPosition = Vector3f(0, 0, 0);
        Draws().clear();
    }
    // The loop goes first, then the contexts are emptied, so that neither still refers to the
    // manager or the lightmap settings when those are destroyed.
    void TearDown() override
    {
        loop.reset();
        SetManagerInContext(ManagerContext::kRenderManager, nullptr);
        SetManagerInContext(ManagerContext::kLightmapSettings, nullptr);
        for (Object* o : made)
            DestroySingleObject(o);
        DestroySingleObject(manager);
        DeviceTest::TearDown();
    }

    // A queue of -1 keeps the shader's own queue; 0 or more overrides it. Shader and material both
    // go into made, and each call builds a new shader, so two materials never share one.
    Material* MakeMaterial(const char* shaderText, int queue = -1)
    {
        Shader* shader = CreateObjectFromCode<Shader>();
        made.push_back(shader);
        shader->SetScript(shaderText);
        Material* m = Material::CreateMaterial(*shader, 0);
        made.push_back(m);
        if (queue >= 0)
            m->SetCustomRenderQueue(queue);
        return m;
    }
    // The place of a material in the list becomes its slot and the subset passed to Render. The
    // returned reference stays good while more renderers are added, because the vector holds
    // pointers, but not after renderers.clear().
    FakeRenderer& Add(const char* name, std::initializer_list<Material*> materials, Vector3f center = Vector3f(0, 0, 0))
    {
        renderers.emplace_back(new FakeRenderer(name, center));
        for (Material* m : materials)
            renderers.back()->materials.push_back(PPtr<Material>(m));
        return *renderers.back();
    }
    // Results are in the order of the Add calls, which is the order ties fall back on. Both lists
    // are emptied first, so it can run again after the renderers change.
    void Collect()
    {
        Camera::CullResults results;
        for (auto& r : renderers)
            results.push_back(&r->slot);
        loop->opaqueObjects.clear();
        loop->transparentObjects.clear();
        CollectRenderObjects(*loop, results);
    }
    void Opaque()
    {
        // The range includes its start and excludes its end: 0 to 2500 here, 2501 to 4999 in
        // Transparent. It decides which of the manager's renderables are drawn; objects come from
        // the list passed in, so one at queue 40000 is still drawn by Transparent.
        loop->queueStart = 0;
        loop->queueEnd = 2501;
        loop->vertexLit.Perform(loop->opaqueObjects, true);
    }
    void Transparent()
    {
        loop->queueStart = 2501;
        loop->queueEnd = 5000;
        loop->vertexLit.Perform(loop->transparentObjects, false);
    }
    std::vector<UInt32> ItemFlags() const
    {
        std::vector<UInt32> flags;
        for (const RenderPassItem& item : loop->vertexLit.GetPassItems())
            flags.push_back(item.flags);
        return flags;
    }

    RenderManager* manager = nullptr;
    std::unique_ptr<RenderLoop> loop;
    std::vector<std::unique_ptr<FakeRenderer>> renderers;
    std::vector<Object*> made;
};
} // namespace

TEST(RenderLoopPasses, ShouldRenderPassByLightModeAndOptions)
{
    // Modes 2 and 3 share the lightmapped objects between them by rgbm: with it false only mode 2
    // runs, with it true only mode 3, so no object gets both.
    struct Row
    {
        UInt32 enabled, required;
        int mode;
        bool lightmapped, rgbm, expected;
    } rows[] = {
        { 0, 0, 0, false, false, true },  // always
        { 0, 0, 0, true, false, true },
        { 0, 0, 1, false, false, true },  // vertex: only unlightmapped
        { 0, 0, 1, true, false, false },
        { 0, 0, 2, true, false, true },   // vertex lightmapped, not RGBM
        { 0, 0, 2, false, false, false },
        { 0, 0, 2, true, true, false },
        { 0, 0, 3, true, true, true },    // RGBM only where the device has it
        { 0, 0, 3, true, false, false },
        { 0, 0, 4, false, false, false }, // forward passes never run here
        { 0, 1, 0, false, false, false }, // soft vegetation required but off
        { 1, 1, 0, false, false, true },
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.expected, ShouldRenderPass(r.enabled, r.required, r.mode, r.lightmapped, r.rgbm))
            << r.enabled << r.required << r.mode << r.lightmapped << r.rgbm;
}

// Each row is about one sort key, and in several of them a later key favours the other entry, so a
// comparison that takes keys in the wrong order fails. In the queue row, a wins with 2000 against
// 2450 although b has the lower material ID and the first-pass flag.
TEST_F(RenderLoopTest, BothSortOrdersAsPairs)
{
    Material* lowID = MakeMaterial(kPlain);
    Material* highID = MakeMaterial(kPlain);
    if (highID->GetInstanceID() < lowID->GetInstanceID())
        std::swap(lowID, highID);
    auto O = [&](int queue, intptr_t key, int materialIndex, Material* m, float distance) {
        return RenderObjectEntry{ m, queue, 0, materialIndex, key, distance, nullptr, nullptr };
    };
    const UInt32 first = kPassItemFirstPass;
    struct Row
    {
        const char* what;
        RenderObjectEntry a, b;
        UInt32 flagsA, flagsB;
        bool opaqueAFirst, transparentAFirst;
    } rows[] = {
        { "queue", O(2000, 0, 0, highID, -1), O(2450, 0, 0, lowID, -1), 0, first, true, true },
        { "first pass", O(2000, 0, 0, highID, -1), O(2000, 0, 0, lowID, -1), first, 0, true, true },
        { "static key", O(2000, 8, 0, highID, -1), O(2000, 16, 0, lowID, -1), 0, 0, true, true },
        { "material slot", O(2000, 0, 0, highID, -1), O(2000, 0, 1, lowID, -1), 0, 0, true, true },
        { "material", O(2000, 0, 0, lowID, -1), O(2000, 0, 0, highID, -1), 0, 0, true, true },
        { "pass", O(2000, 0, 0, lowID, -1), O(2000, 0, 0, lowID, -1), 0, 1, true, true },
        // Opaque: nearer first; transparent: farther first, before the state.
        { "distance", O(2000, 0, 0, lowID, -1), O(2000, 0, 0, lowID, -4), 0, 0, true, false },
        { "distance beats state", O(3000, 0, 1, lowID, -100), O(3000, 0, 0, lowID, -25), 0, 0, false, true },
        { "object index", O(2000, 0, 0, lowID, -1), O(2000, 0, 0, lowID, -1), 0, 0, true, true },
    };
    for (const Row& row : rows)
    {
        const std::vector<RenderObjectEntry> objects{ row.a, row.b };
        // Items refer to entries by index, 0 for a and 1 for b, and each pair is compared both
        // ways round. Distances are negative, so -25 is nearer than -100: in the row named
        // distance beats state, transparent order puts the farther a first, although b has the
        // lower material slot and comes first in opaque order.
        const RenderPassItem a{ 0, row.flagsA }, b{ 1, row.flagsB };
        EXPECT_EQ(row.opaqueAFirst, CompareOpaqueItems(objects, a, b)) << row.what;
        EXPECT_EQ(!row.opaqueAFirst, CompareOpaqueItems(objects, b, a)) << row.what;
        EXPECT_EQ(row.transparentAFirst, CompareTransparentItems(objects, a, b)) << row.what;
        EXPECT_EQ(!row.transparentAFirst, CompareTransparentItems(objects, b, a)) << row.what;
    }
}

TEST_F(RenderLoopTest, QueuesSplitTheGroupsAndStayWhole)
{
    FakeRenderer& r = Add("r", { MakeMaterial(kPlain, 2500), MakeMaterial(kPlain, 2501), MakeMaterial(kPlain, 40000) });
    Collect();
    ASSERT_EQ(1u, loop->opaqueObjects.size());
    EXPECT_EQ(2500, loop->opaqueObjects[0].queue);
    ASSERT_EQ(2u, loop->transparentObjects.size());
    EXPECT_EQ(2501, loop->transparentObjects[0].queue);
    // Above 32767 the queue keeps its value and its place after lower queues.
    EXPECT_EQ(40000, loop->transparentObjects[1].queue);
    EXPECT_EQ(&r.slot, loop->transparentObjects[1].slot);
    Transparent();
    EXPECT_EQ((std::vector<std::string>{ "r:1", "r:2" }), Draws());
}

TEST_F(RenderLoopTest, MultiPassObjectsAndSkippedPasses)
{
    Material* two = MakeMaterial(kTwoPass);
    Add("a", { two });
    Collect();
    Opaque();
    EXPECT_EQ((std::vector<UInt32>{ kPassItemFirstPass | kPassItemMultiPass | 0, kPassItemMultiPass | 1 }), ItemFlags());
    EXPECT_EQ((std::vector<std::string>{ "a", "a" }), Draws());

    // A pass that needs soft vegetation is skipped while the quality level has it off.
    renderers.clear();
    // Clearing the renderers freed the slots that the loop's lists point at, so Collect has to run
    // before the next draw.
    Add("v", { MakeMaterial(kVegetation) });
    Collect();
    Opaque();
    // Pass 1 is the first that runs, so it carries the first-pass flag, and with one pass left
    // there is no multi-pass flag.
    EXPECT_EQ((std::vector<UInt32>{ kPassItemFirstPass | 1 }), ItemFlags());
}

TEST_F(RenderLoopTest, LightmappedObjectsTakeTheLightmappedPasses)
{
    LightmapSettings* settings = CreateObjectFromCode<LightmapSettings>();
    made.push_back(settings);
    Texture2D* lightmap = CreateObjectFromCode<Texture2D>();
    made.push_back(lightmap);
    LightmapData data;
    data.m_Lightmap = lightmap;
    settings->SetLightmaps({ data });
    SetManagerInContext(ManagerContext::kLightmapSettings, settings);

    Material* m = MakeMaterial(kLightmapped);
    Add("baked", { m }).SetLightmap(0);
    Add("plain", { m }, Vector3f(0, 0, 5));
    Add("missing", { m }, Vector3f(0, 0, 9)).SetLightmap(7); // past the list: not lightmapped
    Collect();
    Opaque();
    // Index and pass are compared after sorting, because the order of the items is not what this
    // test is about. The baked object, index 0, takes pass 1; the other two take pass 0.
    std::vector<std::pair<int, UInt32>> items;
    for (const RenderPassItem& item : loop->vertexLit.GetPassItems())
        items.emplace_back(item.objectIndex, item.flags & kPassItemPassMask);
    // Pass 0 is "VERTEX", pass 1 "VERTEXLM".
    std::sort(items.begin(), items.end());
    EXPECT_EQ((std::vector<std::pair<int, UInt32>>{ { 0, 1 }, { 1, 0 }, { 2, 0 } }), items);
}

TEST_F(RenderLoopTest, NearestFirstThenCullOrder)
{
    Material* m = MakeMaterial(kPlain);
    Add("far", { m }, Vector3f(0, 0, 10));
    Add("near", { m }, Vector3f(0, 0, 2));
    Add("tie1", { m }, Vector3f(0, 0, 5));
    // Also 5 units away, though its z is 0: the distance is measured from the camera position, not
    // along the view direction. The tie is then settled by the order of adding.
    Add("tie2", { m }, Vector3f(0, 5, 0));
    Collect();
    Opaque();
    EXPECT_EQ((std::vector<std::string>{ "near", "tie1", "tie2", "far" }), Draws());

    renderers.clear();
    Draws().clear();
    Material* glass = MakeMaterial(kPlain, 3000);
    Add("five", { glass }, Vector3f(0, 0, 5));
    Add("ten", { glass }, Vector3f(0, 0, 10));
    Collect();
    Transparent();
    EXPECT_EQ((std::vector<std::string>{ "ten", "five" }), Draws());
}

TEST_F(RenderLoopTest, RenderablesDrawAtTheirQueue)
{
    Renderable3000 renderable;
    manager->AddRenderable(3000, &renderable);
    Add("q3000", { MakeMaterial(kPlain, 3000) });
    Add("q4000", { MakeMaterial(kPlain, 4000) });
    Add("opaque", { MakeMaterial(kPlain) });
    Collect();
    Opaque();
    EXPECT_EQ((std::vector<std::string>{ "opaque" }), Draws());
    Draws().clear();
    Transparent();
    EXPECT_EQ((std::vector<std::string>{ "renderable", "q3000", "q4000" }), Draws());

    // With no transparent objects it still draws, at the end of the group.
    renderers.clear();
    Draws().clear();
    Collect();
    Transparent();
    EXPECT_EQ((std::vector<std::string>{ "renderable" }), Draws());
    // The renderable is a local and the manager lives on until TearDown, so it must be taken out
    // here.
    manager->RemoveRenderable(&renderable);
}

TEST_F(RenderLoopTest, FailedSetUpSkipsItemsThatShareItsState)
{
    // The pass of this shader is expected not to set up here. grab2 has the same material and pass
    // as grab1, so it is skipped without a draw, while plain, with a different state, is still
    // drawn.
    Material* grab = MakeMaterial(kGrab);
    Material* plain = MakeMaterial(kPlain);
    Add("grab1", { grab }, Vector3f(0, 0, 1));
    Add("grab2", { grab }, Vector3f(0, 0, 2));
    Add("plain", { plain }, Vector3f(0, 0, 3));
    Collect();
    Opaque();
    EXPECT_EQ((std::vector<std::string>{ "plain" }), Draws());
}

TEST_F(RenderLoopTest, SharedStateSetsThePassUpOnce)
{
    Material* m = MakeMaterial("Shader \"T/Tinted\" { SubShader { Pass { Color (0.25,0.5,0.75,1) } } }");
    Add("a", { m }, Vector3f(0, 0, 1));
    Add("b", { m }, Vector3f(0, 0, 2));
    Add("c", { m }, Vector3f(0, 0, 3));
    Collect();
    // Invalidating makes the first set-up send its colour for certain; the recorder is cleared
    // after that, so only calls from the draws are counted.
    device->InvalidateState();
    gl.Clear();
    Opaque();
    EXPECT_EQ((std::vector<std::string>{ "a", "b", "c" }), Draws());
    EXPECT_EQ(1u, gl.Count("glColor4f"));

    // A renderer with its own property values sets the pass up again.
    renderers[1]->customProperties = true;
    device->InvalidateState();
    gl.Clear();
    Draws().clear();
    Opaque();
    // ApplyCustomProperties of b drops the device state in the middle of the run, so the colour
    // has to be sent one more time, but not once for each object.
    EXPECT_EQ(2u, gl.Count("glColor4f"));
}

TEST_F(RenderLoopTest, ReplacementShaderPicksSubshadersByTag)
{
    Camera* camera = CreateObjectFromCode<Camera>();
    made.push_back(camera);
    manager->SetCurrentCamera(camera); // at the origin, looking along +z
    Shader* replacement = CreateObjectFromCode<Shader>();
    made.push_back(replacement);
    replacement->SetScript("Shader \"T/Replace\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Color (1,1,1,1) } } "
                           "SubShader { Tags { \"RenderType\" = \"Glass\" } Pass { Color (1,1,1,1) } Pass { Color (0,0,0,1) } } }");
    ASSERT_EQ(2u, replacement->GetShaderObject()->GetSubShaders().size());
    Material* opaque = MakeMaterial("Shader \"T/O\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Color (1,1,1,1) } } }");
    Material* glass = MakeMaterial("Shader \"T/G\" { SubShader { Tags { \"RenderType\" = \"Glass\" } Pass { Color (1,1,1,1) } } }");
    Material* untagged = MakeMaterial(kPlain);
    Add("a", { glass }, Vector3f(0, 0, 1));
    Add("b", { opaque }, Vector3f(0, 0, 5));
    Add("c", { opaque }, Vector3f(0, 0, 2));
    Add("d", { untagged }, Vector3f(0, 0, 3));
    Camera::CullResults results;
    for (auto& r : renderers)
        results.push_back(&r->slot);

    // By subshader, then nearest first; without the tag a material slot is left out.
    RenderWithShaderReplacement(results, replacement, "RenderType");
    // c at 2 and b at 5 use subshader 0, then a uses subshader 1 and is drawn once for each of its
    // two passes. d has no RenderType tag and is missing.
    EXPECT_EQ((std::vector<std::string>{ "c", "b", "a", "a" }), Draws());

    // Without a tag everything draws with the first subshader, nearest first.
    Draws().clear();
    RenderWithShaderReplacement(results, replacement, "");
    EXPECT_EQ((std::vector<std::string>{ "a", "c", "d", "b" }), Draws());
    // The camera is in made, so the manager must let go of it before TearDown destroys it.
    manager->SetCurrentCamera(nullptr);
}
