/*
 * Finds the lights that reach an object and ranks them. Registered lights sit in slots with a
 * world box each; culling goes from cheap tests on settings and boxes to an exact-shape test in
 * the object's own space. Survivors are gathered with an importance in a scratch buffer, sorted,
 * and the best are copied into a compact list in the light buffer. Both buffers may move when they
 * grow, so positions are kept as byte offsets.
 */
#include "Runtime/Camera/LightManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// A later Append may move the storage, so the returned pointer holds only until then. Growing goes
// to twice the need: 60 bytes used of 64 plus 16 more makes 152. The bytes handed out are not
// cleared.
void* LightByteBuffer::Append(size_t bytes)
{
    const size_t needed = m_Size + bytes;
    if (needed > m_Bytes.size())
        m_Bytes.resize(std::max(m_Bytes.size() * 2, needed * 2));
    void* at = m_Bytes.data() + m_Size;
    m_Size = needed;
    return at;
}

// A spot gets the same cube as a point light, with its range as half side, and the cone is left to
// SpotReaches. The entry's light pointer is not touched.
void LightManager::ComputeBounds(const Light& light, LightBounds& entry)
{
    if (light.GetType() == kLightDirectional)
    {
        entry.center = Vector3f(0, 0, 0);
        entry.extents = Vector3f(1000000, 1000000, 1000000);
        return;
    }
    const float r = light.GetRange();
    entry.center = light.GetWorldPosition();
    entry.extents = Vector3f(r, r, r);
}

// Takes the first empty slot, else appends. Entries are never shifted, because lights hold their
// index: after B leaves A, B, C, a new light gets index 1 and C keeps 2.
int LightManager::Add(Light* light)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].light == nullptr)
        {
            m_Entries[i].light = light;
            ComputeBounds(*light, m_Entries[i]);
            return int(i);
        }
    LightBounds entry{};
    entry.light = light;
    ComputeBounds(*light, entry);
    m_Entries.push_back(entry);
    return int(m_Entries.size()) - 1;
}

// Empties the slot instead of erasing it. An index out of range, or a slot that now holds another
// light, is ignored.
void LightManager::Remove(Light* light, int index)
{
    if (index >= 0 && index < int(m_Entries.size()) && m_Entries[index].light == light)
        m_Entries[index].light = nullptr;
}

// Does not check who owns the slot, so the caller must pass the index that Add gave this light.
void LightManager::UpdateEntry(Light* light, int index)
{
    if (index >= 0 && index < int(m_Entries.size()) && light != nullptr)
        ComputeBounds(*light, m_Entries[index]);
}

namespace
{
// Boxes that merely touch do not overlap: half sides 1 and 10 with centres 11 apart fail. Negating
// the less-than also rejects NaN.
bool BoundsOverlap(const AABB& object, const LightManager::LightBounds& light)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(object.m_Center[i] - light.center[i]) < object.m_Extent[i] + light.extents[i]))
            return false;
    return true;
}

// Builds one matrix from object space to the spot's clip space and takes the frustum planes from
// it. The planes are then in object space, so the local box is tested without being transformed.
bool SpotReaches(const Light& light, const AABB& localBounds, const Matrix4x4f& objectMatrix)
{
    // Must stay below the smallest range IsValidForLighting accepts for spots (0.001), or the
    // divisions by near minus far break down.
    const float nearPlane = 0.0001F;
    const float farPlane = light.GetRange();
    Matrix4x4f projection;
    std::memset(projection.GetPtr(), 0, sizeof(float) * 16);
    // The same scale on both axes makes a square frustum around the round cone, so an object in a
    // corner may pass without being lit.
    projection.Get(0, 0) = light.GetSpotCotangent();
    projection.Get(1, 1) = light.GetSpotCotangent();
    projection.Get(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
    projection.Get(2, 3) = 2.0F * nearPlane * farPlane / (nearPlane - farPlane);
    projection.Get(3, 2) = -1.0F;
    // The light looks along +Z but the projection looks along -Z, so Z is mirrored in between.
    Matrix4x4f flip;
    flip.SetIdentity();
    flip.Get(2, 2) = -1.0F;
    Matrix4x4f a, b, m;
    MultiplyMatrices4x4_VFP(&light.GetWorldToLocalMatrix(), &objectMatrix, &a);
    MultiplyMatrices4x4_VFP(&flip, &a, &b);
    MultiplyMatrices4x4_VFP(&projection, &b, &m);
    Plane planes[6];
    ExtractProjectionPlanes(m, planes);
    return IntersectAABBFrustum(localBounds, planes);
}

// Brings the light into object space, where the box is axis-aligned. The matrix columns carry the
// scale once and undoing it takes a second factor, hence s twice. With uniform scale 2 and s 0.5,
// a light 4 units along x gives a dot of 8 and a local x of 2; range 10 becomes 5.
bool PointReaches(const Light& light, const AABB& localBounds, const Matrix4x4f& o, float s)
{
    const Vector3f d = light.GetWorldPosition() - Vector3f(o.Get(0, 3), o.Get(1, 3), o.Get(2, 3));
    Vector3f c;
    for (int i = 0; i < 3; ++i)
    {
        const float dot = d.x * o.Get(0, i) + d.y * o.Get(1, i) + d.z * o.Get(2, i);
        c[i] = s * (s * dot);
    }
    const float r = s * light.GetRange();
    return CalculateSqrDistance(c, localBounds) < r * r;
}
} // namespace

int LightManager::CullLightsForObject(const AABB& worldBounds, const AABB& localBounds, const Matrix4x4f& objectMatrix,
                                      float inverseScale, UInt32 layerMask, LightByteBuffer& scratch, bool lightmapped) const
{
    const size_t start = scratch.GetSize();
    int count = 0;
    for (const LightBounds& entry : m_Entries)
    {
        Light* light = entry.light;
        if (light == nullptr)
            continue;
        // Baked lights are skipped here so that their light is not added twice to lightmapped
        // objects.
        const int mode = light->GetEffectiveLightmapping();
        if (mode == 2 || (lightmapped && mode == 1))
            continue;
        if ((light->GetCullingMask() & layerMask) == 0 || !light->IsValidForLighting())
            continue;
        const int type = light->GetType();
        // Directional lights skip the geometry tests, as they reach everything.
        if (type == kLightSpot || type == kLightPoint)
        {
            if (!BoundsOverlap(worldBounds, entry))
                continue;
            if (type == kLightSpot ? !SpotReaches(*light, localBounds, objectMatrix)
                                   : !PointReaches(*light, localBounds, objectMatrix, inverseScale))
                continue;
        }
        const ColorRGBAf& color = light->GetColor();
        // The weights sum to 1, so a white light of intensity 1 scores 1 before distance and mode
        // are applied.
        float importance = (0.3F * color.r + 0.59F * color.g + 0.11F * color.b) * light->GetIntensity();
        if (type == kLightDirectional)
        {
            if (light->GetShadows().m_Type != 0)
                importance *= 16.0F;
        }
        else
        {
            // Distance is taken to the centre of the box, so a large object may rank a light near
            // its edge low.
            const Vector3f delta = worldBounds.m_Center - light->GetWorldPosition();
            importance *= light->GetAttenuationForSquaredDistance(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
        }
        const int renderMode = light->GetRenderMode();
        importance += renderMode == kLightRenderModeImportant ? 1000.0F : renderMode == kLightRenderModeNotImportant ? -1000.0F : 0.0F;
        LightImportance* pair = static_cast<LightImportance*>(scratch.Append(sizeof(LightImportance)));
        pair->light = light;
        pair->importance = importance;
        ++count;
    }
    // Taken only after the loop, because each Append may have moved the buffer.
    LightImportance* pairs = reinterpret_cast<LightImportance*>(scratch.GetData() + start);
    // Stable, so equally important lights keep their registry order and the choice does not vary
    // between calls.
    std::stable_sort(pairs, pairs + count, [](const LightImportance& a, const LightImportance& b) { return a.importance > b.importance; });
    return count;
}

// Lights and scratch must be different buffers, since resetting scratch at the end would cut off
// the new list.
size_t LightManager::GetLightsForObject(const SceneNode& node, bool lightmapped, LightByteBuffer& lights, LightByteBuffer& scratch) const
{
    const size_t scratchStart = scratch.GetSize();
    const int layer = node.renderer ? node.renderer->GetLayer() : node.layer;
    // A layer outside 0 to 31 gives an empty mask, so no light matches.
    const UInt32 layerMask = (layer >= 0 && layer < 32) ? (1u << layer) : 0u;
    int found = 0;
    // A node without a slot still gets a list, with count 0.
    if (node.slot != nullptr)
        found = CullLightsForObject(node.worldAABB, node.slot->localAABB, node.slot->worldMatrix, node.slot->inverseScale,
                                    layerMask, scratch, lightmapped);
    const int limit = std::min(gGraphicsCaps.maxLights, int(kMaxSupportedVertexLightsForObjects));
    const int count = std::max(0, std::min(found, limit));
    const size_t offset = lights.GetSize();
    // The count takes a full pointer's width so that the pointers after it stay aligned. With
    // 8-byte pointers, three lights take 32 bytes.
    uint8_t* list = static_cast<uint8_t*>(lights.Append(sizeof(void*) * size_t(count + 1)));
    *reinterpret_cast<SInt32*>(list) = count;
    Light** out = reinterpret_cast<Light**>(list + sizeof(void*));
    const LightImportance* pairs = reinterpret_cast<const LightImportance*>(scratch.GetData() + scratchStart);
    for (int i = 0; i < count; ++i)
        out[i] = pairs[i].light;
    scratch.SetSize(scratchStart);
    return offset;
}
