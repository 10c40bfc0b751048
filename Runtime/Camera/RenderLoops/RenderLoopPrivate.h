#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Shader;
struct SceneSlot;
namespace Vexel
{
class Material;
}

// Render queues up to this one draw in the opaque group.
enum { kQueueIndexMin = 0, kGeometryQueueIndexMax = 2500, kQueueIndexMax = 5000 };

// Item flags: the low byte is the pass index within the subshader.
enum
{
    kPassItemPassMask = 0xFF,
    kPassItemFirstPass = 1 << 16,
    kPassItemMultiPass = 1 << 17,
};

// One (visible renderer, material slot).
struct RenderObjectEntry
{
    Vexel::Material* material;
    // An int, not a 16-bit value: a queue above 32767 must stay in its group.
    int queue;
    int subsetIndex;
    int materialIndex;
    intptr_t staticBatchKey;
    float sortDistance;
    SceneSlot* slot;
    Shader* shader;
};

struct RenderPassItem
{
    int objectIndex;
    UInt32 flags;
};

struct RenderObjectRecord
{
    int lightListOffset;
    int subShaderIndex;
};

// What the last pass set-up was made for.
struct RenderStateKey
{
    int transformType = -1;
    Vexel::Material* material = nullptr;
    Shader* shader = nullptr;
    int subShaderIndex = -1;
    int passIndex = -1;
    const ObjectLightList* lights = nullptr;
    int lightmapIndex = -1;
    Vector4f lightmapTilingOffset = Vector4f(0, 0, 0, 0);
};
bool SameRenderState(const RenderStateKey& a, const RenderStateKey& b);

// Light modes "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM" in the pass's options word.
bool ShouldRenderPass(UInt32 enabledOptions, UInt32 requiredOptions, int lightMode, bool lightmapped, bool rgbm);
// True when item a draws first.
bool CompareOpaqueItems(const std::vector<RenderObjectEntry>& objects, const RenderPassItem& a, const RenderPassItem& b);
bool CompareTransparentItems(const std::vector<RenderObjectEntry>& objects, const RenderPassItem& a, const RenderPassItem& b);

struct RenderLoop;

// Sorting and drawing of one group of render objects.
class VertexLitRenderLoop
{
public:
    explicit VertexLitRenderLoop(RenderLoop& context);

    void Perform(std::vector<RenderObjectEntry>& objects, bool opaque);

    // Kept for inspection: the last group's items in draw order.
    const std::vector<RenderPassItem>& GetPassItems() const { return m_PassItems; }
    const std::vector<RenderObjectRecord>& GetRecords() const { return m_Records; }
    const LightByteBuffer& GetLightBuffer() const { return m_LightBuffer; }

private:
    void RenderSorted();

    RenderLoop& m_Context;
    std::vector<RenderObjectEntry>* m_Objects;
    std::vector<RenderObjectRecord> m_Records;
    LightByteBuffer m_LightBuffer;
    LightByteBuffer m_ScratchBuffer;
    std::vector<RenderPassItem> m_PassItems;
    BatchRenderer m_Batcher;
};

struct RenderLoop
{
    explicit RenderLoop(Camera* c) : camera(c), vertexLit(*this) {}

    // Camera values, objects emptied.
    void Prepare();

    Camera* camera;
    Matrix4x4f viewMatrix;
    Vector3f cameraPosition;
    bool orthographic = false;
    int queueStart = kQueueIndexMin;
    int queueEnd = kGeometryQueueIndexMax + 1;
    std::vector<RenderObjectEntry> opaqueObjects;
    std::vector<RenderObjectEntry> transparentObjects;
    VertexLitRenderLoop vertexLit;
};

// One render object per (slot, material slot) of the cull results, into the
// opaque or transparent array by queue; uses the loop's camera values.
void CollectRenderObjects(RenderLoop& loop, const Camera::CullResults& results);
