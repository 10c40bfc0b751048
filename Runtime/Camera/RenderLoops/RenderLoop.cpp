/*
 * Draws a camera's visible objects in two sorted runs, opaque then transparent, with the skybox
 * hook between them. RenderCameraScene picks a loop for the current nesting depth, and
 * RunRenderLoop prepares it, fills its two object lists and calls Perform on each. Perform chooses
 * subshaders and lights, turns accepted passes into sortable items, and RenderSorted walks these,
 * setting up state where it differs and passing draws to the batcher. Items and records refer to
 * objects by index, so the lists must not change during Perform.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include <algorithm>
#include <memory>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
RenderLoopSkyboxHook gSkyboxHook = nullptr;

Shading::IntShader* ShaderObject(Shader* shader)
{
    return shader ? shader->GetShaderObject() : nullptr;
}

bool IsLightmapped(const LightmapSettings* settings, const BaseRenderer& renderer)
{
    return settings != nullptr && settings->GetLightmapDataForIndex(renderer.GetLightmapIndexByte()).first != 0;
}

UInt32 PassRequiredOptions(const Shading::Pass& pass)
{
    return pass.NeedsSoftVegetation() ? 1u : 0u;
}
} // namespace

void SetRenderLoopSkyboxHook(RenderLoopSkyboxHook hook)
{
    gSkyboxHook = hook;
}

// A pass needs all its required option bits enabled: required 1 with enabled 0 is rejected, and
// required 0 passes this test whatever is enabled. For a lightmapped object rgbm then chooses
// between the two lightmap modes, so exactly one of them is accepted. Light modes not listed are
// skipped by this loop.
bool ShouldRenderPass(UInt32 enabledOptions, UInt32 requiredOptions, int lightMode, bool lightmapped, bool rgbm)
{
    if ((requiredOptions & enabledOptions) != requiredOptions)
        return false;
    switch (lightMode)
    {
    case Shading::kLightModeAlways:
        return true;
    case Shading::kLightModeVertex:
        return !lightmapped;
    case Shading::kLightModeVertexLM:
        return lightmapped && !rgbm;
    case Shading::kLightModeVertexLMRGBM:
        return lightmapped && rgbm;
    default:
        return false;
    }
}

namespace
{
// Steps shared by both orders once queue and distance have had their say:
// static batch key, material slot, material, pass, then the object's index.
int CompareByState(const RenderObjectEntry& a, const RenderObjectEntry& b)
{
    if (a.staticBatchKey != b.staticBatchKey)
        return a.staticBatchKey < b.staticBatchKey ? -1 : 1;
    // Only objects outside static batches are grouped by material slot; inside a batch the
    // material decides straight away.
    if (a.staticBatchKey == 0 && a.materialIndex != b.materialIndex)
        return a.materialIndex < b.materialIndex ? -1 : 1;
    if (a.material != b.material)
    {
        // Instance IDs are compared instead of addresses, so the order does not depend on where
        // materials happen to be allocated. A missing material counts as ID 0.
        const int ia = a.material ? a.material->GetInstanceID() : 0;
        const int ib = b.material ? b.material->GetInstanceID() : 0;
        if (ia != ib)
            return ia < ib ? -1 : 1;
    }
    return 0;
}
} // namespace

// Within a queue, the first passes of all objects come before any later pass, and state comes
// before distance to keep equal state together. Distances are negative and nearer objects have the
// larger value, so ties in state draw front to back: -9 before -25.
bool CompareOpaqueItems(const std::vector<RenderObjectEntry>& objects, const RenderPassItem& a, const RenderPassItem& b)
{
    const RenderObjectEntry& A = objects[a.objectIndex];
    const RenderObjectEntry& B = objects[b.objectIndex];
    if (A.queue != B.queue)
        return A.queue < B.queue;
    const bool firstA = (a.flags & kPassItemFirstPass) != 0, firstB = (b.flags & kPassItemFirstPass) != 0;
    if (firstA != firstB)
        return firstA;
    if (const int c = CompareByState(A, B))
        return c < 0;
    const UInt32 passA = a.flags & kPassItemPassMask, passB = b.flags & kPassItemPassMask;
    if (passA != passB)
        return passA < passB;
    if (A.sortDistance != B.sortDistance)
        return A.sortDistance > B.sortDistance;
    // std::sort does not keep equal items in order, so the index settles the remaining ties and
    // gives the same result each frame.
    return a.objectIndex < b.objectIndex;
}

// Distance comes directly after the queue here, because blending needs far objects drawn first:
// -25 before -9. State and pass order only matter between objects at the same distance, so the
// passes of an object normally stay together.
bool CompareTransparentItems(const std::vector<RenderObjectEntry>& objects, const RenderPassItem& a, const RenderPassItem& b)
{
    const RenderObjectEntry& A = objects[a.objectIndex];
    const RenderObjectEntry& B = objects[b.objectIndex];
    if (A.queue != B.queue)
        return A.queue < B.queue;
    if (A.sortDistance != B.sortDistance)
        return A.sortDistance < B.sortDistance;
    const bool firstA = (a.flags & kPassItemFirstPass) != 0, firstB = (b.flags & kPassItemFirstPass) != 0;
    if (firstA != firstB)
        return firstA;
    if (const int c = CompareByState(A, B))
        return c < 0;
    const UInt32 passA = a.flags & kPassItemPassMask, passB = b.flags & kPassItemPassMask;
    if (passA != passB)
        return passA < passB;
    return a.objectIndex < b.objectIndex;
}

// Decides whether the next item can reuse the device state already set up. Lights are compared
// entry by entry since each object has a list of its own, and the same lights in another order
// count as different. A key without a light list matches nothing but itself.
bool SameRenderState(const RenderStateKey& a, const RenderStateKey& b)
{
    if (&a == &b)
        return true;
    if (a.transformType != b.transformType || a.material != b.material || a.shader != b.shader)
        return false;
    if (a.lights == nullptr || b.lights == nullptr || a.lights->count != b.lights->count)
        return false;
    for (int i = 0; i < a.lights->count; ++i)
        if (a.lights->GetLights()[i] != b.lights->GetLights()[i])
            return false;
    return a.subShaderIndex == b.subShaderIndex && a.passIndex == b.passIndex && a.lightmapIndex == b.lightmapIndex &&
           a.lightmapTilingOffset.x == b.lightmapTilingOffset.x && a.lightmapTilingOffset.y == b.lightmapTilingOffset.y &&
           a.lightmapTilingOffset.z == b.lightmapTilingOffset.z && a.lightmapTilingOffset.w == b.lightmapTilingOffset.w;
}

// ---------------------------------------------------------------------------

VertexLitRenderLoop::VertexLitRenderLoop(RenderLoop& context)
    : m_Context(context)
    , m_Objects(nullptr)
    , m_LightBuffer(8192)
    , m_ScratchBuffer(8192)
{
    m_Records.reserve(256);
}

void VertexLitRenderLoop::Perform(std::vector<RenderObjectEntry>& objects, bool opaque)
{
    // Perform runs once for each object list with the same buffers, so everything left from the
    // previous run is dropped first, including the light lists that records point into by offset.
    GetGfxDevice().InvalidateTextureCombinersCache();
    m_Objects = &objects;
    m_Records.clear();
    m_PassItems.clear();
    m_LightBuffer.Clear();
    m_ScratchBuffer.Clear();

    const UInt32 options = GetSoftVegetationOption();
    const bool rgbm = gGraphicsCaps.maxTexUnits >= 3 && gGraphicsCaps.hasRGBMLightmaps;
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    RenderSettings* settings = GetRenderSettingsPtr();

    for (size_t n = 0; n < objects.size(); ++n)
    {
        RenderObjectEntry& o = objects[n];
        // Added before any check can skip the object, so that m_Records keeps the same indices as
        // objects. A skipped object keeps subshader -1 and gets no pass items, so RenderSorted
        // never reads its record.
        m_Records.push_back(RenderObjectRecord{ 0, -1 });
        Shading::IntShader* shader = ShaderObject(o.shader);
        if (shader == nullptr || o.slot == nullptr || o.slot->node == nullptr || o.slot->node->renderer == nullptr)
            continue;
        const bool lightmapped = IsLightmapped(lightmaps, *o.slot->node->renderer);
        const int ss = shader->GetPathSubShader(lightmapped ? 1 : 0);
        if (ss < 0 || ss >= int(shader->GetSubShaders().size()))
            continue;
        RenderObjectRecord& record = m_Records.back();
        record.subShaderIndex = ss;
        if (settings)
            record.lightListOffset = int(settings->GetLightManager().GetLightsForObject(*o.slot->node, lightmapped, m_LightBuffer, m_ScratchBuffer));
        else
        {
            // Without render settings the object still needs a readable list, so one with a count
            // of 0 is appended and its offset recorded.
            record.lightListOffset = int(m_LightBuffer.GetSize());
            SInt32* empty = static_cast<SInt32*>(m_LightBuffer.Append(sizeof(void*)));
            *empty = 0;
        }

        const Shading::SubShader& sub = *shader->GetSubShaders()[ss];
        // Counts only as far as 2, which is enough to tell one pass from several. This has to be
        // known before the first item is stored, because every item of the object carries the
        // multi-pass flag.
        int accepted = 0;
        for (int k = 0; k < sub.GetPassCount() && accepted < 2; ++k)
        {
            const Shading::Pass& pass = *sub.GetPass(k);
            if (ShouldRenderPass(options, PassRequiredOptions(pass), pass.GetLightMode(), lightmapped, rgbm))
                ++accepted;
        }
        const bool multi = accepted == 2;
        bool first = true;
        for (int k = 0; k < sub.GetPassCount(); ++k)
        {
            const Shading::Pass& pass = *sub.GetPass(k);
            if (!ShouldRenderPass(options, PassRequiredOptions(pass), pass.GetLightMode(), lightmapped, rgbm))
                continue;
            // The pass index shares its word with the flags, so it has to fit in
            // kPassItemPassMask. With passes 0 and 2 accepted, the items hold 0 with the
            // first-pass flag and 2 without it, both marked multi-pass.
            UInt32 flags = UInt32(k) & kPassItemPassMask;
            if (first)
                flags |= kPassItemFirstPass;
            if (multi)
                flags |= kPassItemMultiPass;
            first = false;
            m_PassItems.push_back(RenderPassItem{ int(n), flags });
        }
    }

    if (opaque)
        std::sort(m_PassItems.begin(), m_PassItems.end(),
                  [&objects](const RenderPassItem& a, const RenderPassItem& b) { return CompareOpaqueItems(objects, a, b); });
    else
        std::sort(m_PassItems.begin(), m_PassItems.end(),
                  [&objects](const RenderPassItem& a, const RenderPassItem& b) { return CompareTransparentItems(objects, a, b); });
    RenderSorted();
}

void VertexLitRenderLoop::RenderSorted()
{
    GfxDevice& device = GetGfxDevice();
    std::vector<RenderObjectEntry>& objects = *m_Objects;
    const int queueStart = m_Context.queueStart;
    const int queueEnd = m_Context.queueEnd;
    RenderManager* manager = GetRenderManagerPtr();
    // An empty map stands in when there is no manager, so the loops over renderables need no null
    // check.
    static const std::multimap<int, Renderable*> kNoRenderables;
    const std::multimap<int, Renderable*>& renderables = manager ? manager->GetRenderables() : kNoRenderables;
    // Renderables below queueStart belong to an earlier run. This iterator only moves forward, so
    // each remaining one is drawn at most once.
    std::multimap<int, Renderable*>::const_iterator nextRenderable = renderables.lower_bound(queueStart);
    RenderSettings* settings = GetRenderSettingsPtr();
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();

    int currentQueue = queueStart;
    device.SetViewMatrix(m_Context.viewMatrix);
    RenderStateKey previous;
    int streak = 0;
    const ChannelAssigns* channels = nullptr;
    Matrix4x4f identity;
    identity.SetIdentity();
    SetInsideRenderLoop(true);

    for (const RenderPassItem& item : m_PassItems)
    {
        RenderObjectEntry& o = objects[item.objectIndex];
        const RenderObjectRecord& record = m_Records[item.objectIndex];
        if (o.queue > currentQueue)
        {
            // Objects still waiting in the batcher belong to a lower queue and must reach the
            // screen before the renderables do.
            m_Batcher.Flush();
            SetInsideRenderLoop(false);
            // Draws the renderables up to and including the queue of the coming object. If the
            // last object was in queue 10 and this one is in 20, renderables at 15 and 20 are
            // drawn now and one at 21 waits.
            while (nextRenderable != renderables.end() && nextRenderable->first <= o.queue && nextRenderable->first < queueEnd)
            {
                nextRenderable->second->RenderRenderable();
                ++nextRenderable;
            }
            SetInsideRenderLoop(true);
            streak = 0;
            currentQueue = o.queue;
        }

        SceneSlot& slot = *o.slot;
        BaseRenderer* renderer = slot.node->renderer;
        const int passIndex = int(item.flags & kPassItemPassMask);
        RenderStateKey key;
        key.transformType = slot.transformType;
        key.material = o.material;
        key.shader = o.shader;
        key.subShaderIndex = record.subShaderIndex;
        key.passIndex = passIndex;
        // Points into m_LightBuffer. The pointer, also kept in previous, stays usable because
        // nothing is appended to the buffer while the items are drawn.
        key.lights = GetObjectLightList(m_LightBuffer, size_t(record.lightListOffset));
        key.lightmapIndex = renderer->GetLightmapIndexByte();
        // Members of a static batch all get the neutral tiling, so the differing tilings of their
        // renderers do not split the batch.
        key.lightmapTilingOffset = o.staticBatchKey != 0 ? Vector4f(1, 1, 0, 0) : renderer->GetLightmapTilingOffset();

        if (key.lightmapIndex != previous.lightmapIndex)
            device.InvalidateTextureCombinersCache();
        // Outside static batches each item of a multi-pass object starts afresh, even with an
        // unchanged key. The flush comes before any new state is set, since the waiting draws rely
        // on the old one.
        if ((o.staticBatchKey == 0 && (item.flags & kPassItemMultiPass)) || !SameRenderState(key, previous))
        {
            m_Batcher.Flush();
            previous = key;
            streak = 0;
        }
        else
            ++streak;

        device.SetWorldMatrix(identity);
        if (settings)
            settings->ApplyAmbient();

        bool setUp = streak == 0;
        if (renderer->ApplyCustomProperties(o.materialIndex))
        {
            m_Batcher.Flush();
            // Custom properties apply to this renderer alone. Collected objects always have a
            // material, so a null one here makes the next item differ and set up its state again.
            previous.material = nullptr;
            streak = 0;
            setUp = true;
        }
        if (setUp)
        {
            SetupObjectLightmap(lightmaps, UInt8(key.lightmapIndex), key.lightmapTilingOffset, true);
            SetupVertexLights(key.lights->count, key.lights->GetLights());
            // The result is kept across items: those with the same state reuse it, and if the pass
            // yields no channels they are skipped along with this one.
            channels = o.material->SetPassWithShader(passIndex, o.shader, record.subShaderIndex);
        }
        if (channels)
            m_Batcher.Add(renderer, o.subsetIndex, channels, slot.worldMatrix, slot.transformType);
    }

    // The last batch has no following state change to flush it, so it is drawn here, while the
    // render loop is still marked as active.
    m_Batcher.Flush();
    SetInsideRenderLoop(false);
    device.SetViewMatrix(m_Context.viewMatrix);
    // Draws what lies beyond the queue of the last object, or the whole range when there were no
    // items.
    while (nextRenderable != renderables.end() && nextRenderable->first < queueEnd)
    {
        nextRenderable->second->RenderRenderable();
        ++nextRenderable;
    }
}

// ---------------------------------------------------------------------------

void RenderLoop::Prepare()
{
    // The camera must be assigned before this runs. The values read here are what
    // CollectRenderObjects uses for its distances, and clearing the lists keeps objects of an
    // earlier frame out.
    viewMatrix = camera->GetWorldToCameraMatrix();
    cameraPosition = camera->GetPosition();
    orthographic = camera->GetOrthographic();
    opaqueObjects.clear();
    transparentObjects.clear();
}

RenderLoop* CreateRenderLoop(Camera& camera)
{
    return new RenderLoop(&camera);
}

void DeleteRenderLoop(RenderLoop* loop)
{
    delete loop;
}

void CollectRenderObjects(RenderLoop& loop, const Camera::CullResults& results)
{
    for (SceneSlot* slot : results)
    {
        if (slot == nullptr || slot->node == nullptr || slot->node->renderer == nullptr)
            continue;
        BaseRenderer& renderer = *slot->node->renderer;
        const Vector3f center = slot->node->worldAABB.m_Center;
        float distance;
        // Orthographic cameras sort by depth along the view axis, the third row of the view matrix
        // applied to the centre. Perspective ones use the negated squared distance, which needs no
        // square root: 3 units away gives -9 and 5 gives -25. Both comparators depend on nearer
        // objects having larger values.
        if (loop.orthographic)
        {
            const Matrix4x4f& v = loop.viewMatrix;
            distance = v.Get(2, 0) * center.x + v.Get(2, 1) * center.y + v.Get(2, 2) * center.z + v.Get(2, 3);
        }
        else
        {
            const Vector3f d = center - loop.cameraPosition;
            distance = -(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        const intptr_t key = renderer.GetStaticBatchKey();
        // Each material slot becomes an entry of its own, so one renderer can appear in both
        // lists. An empty slot uses the default material and is dropped if there is none, which is
        // why RenderSorted can use the material unchecked. The shader may still be null; Perform
        // skips such entries.
        for (int i = 0; i < renderer.GetMaterialCount(); ++i)
        {
            Vexel::Material* material = renderer.GetMaterial(i).Dereference();
            if (material == nullptr)
                material = Vexel::Material::GetDefaultMaterial();
            if (material == nullptr)
                continue;
            Shader* shader = material->GetShader();
            const int queue = material->GetActualRenderQueue();
            const RenderObjectEntry entry{ material, queue, renderer.GetSubsetIndex(i), i, key, distance, slot, shader };
            (queue <= kGeometryQueueIndexMax ? loop.opaqueObjects : loop.transparentObjects).push_back(entry);
        }
    }
}

void RunRenderLoop(Camera& camera, RenderLoop& loop, int renderingPath, const Camera::CullResults& results)
{
    // Forward and pre-pass map to the vertex-lit loop: it is the only one here.
    (void)renderingPath;
    loop.camera = &camera;
    loop.Prepare();
    CollectRenderObjects(loop, results);

    loop.queueStart = kQueueIndexMin;
    // The end is exclusive, so the + 1 keeps renderables at kGeometryQueueIndexMax in the opaque
    // run, matching the <= in CollectRenderObjects. The transparent run starts at the same value,
    // leaving no gap or overlap.
    loop.queueEnd = kGeometryQueueIndexMax + 1;
    loop.vertexLit.Perform(loop.opaqueObjects, true);
    // The sky is drawn after the opaque objects and before the transparent ones, which need it
    // behind them to blend with.
    if (gSkyboxHook)
        gSkyboxHook(camera);
    loop.queueStart = kGeometryQueueIndexMax + 1;
    loop.queueEnd = kQueueIndexMax;
    loop.vertexLit.Perform(loop.transparentObjects, false);
}

void CleanupRenderLoop(RenderLoop& loop)
{
    (void)loop;
    Shading::Pass::ReleaseGrabTextures();
}

namespace
{
// One loop per nesting level: a camera may render another camera from its
// callbacks, and each keeps its buffers between frames.
std::vector<std::unique_ptr<RenderLoop>>& LoopStack()
{
    static std::vector<std::unique_ptr<RenderLoop>> loops;
    return loops;
}
int gLoopDepth = 0;

void RenderCameraScene(Camera& camera, const Camera::CullResults& results)
{
    std::vector<std::unique_ptr<RenderLoop>>& loops = LoopStack();
    if (int(loops.size()) <= gLoopDepth)
        loops.emplace_back(CreateRenderLoop(camera));
    // Refers to the heap object, not to the vector's element, so it stays valid when a nested
    // camera adds another loop and the vector reallocates.
    RenderLoop& loop = *loops[gLoopDepth];
    // Raised before rendering so that a camera rendered from within this one takes the next loop
    // and leaves these lists alone. The first camera uses loop 0 and one nested in it loop 1;
    // afterwards both are kept for reuse by whichever camera comes next.
    ++gLoopDepth;
    RunRenderLoop(camera, loop, camera.GetRenderingPath(), results);
    CleanupRenderLoop(loop);
    --gLoopDepth;
}
} // namespace

void InstallRenderLoop()
{
    SetCameraRenderLoopHook(RenderCameraScene);
    SetCameraReplacementHook(&RenderWithShaderReplacement);
    // Until this is set RunRenderLoop goes from the opaque run straight to the transparent one.
    SetRenderLoopSkyboxHook(&Camera::RenderSkybox);
}
