/*
 * Fills a camera's result list with the scene slots that pass culling, then tells the renderers
 * concerned that they are about to be drawn. Cullers enter a shared registry on construction, so
 * FlushAll can empty their lists before the scene releases the slots those lists point to. A
 * shared counter marks culls and renders in progress, during which flushing reports an error.
 */
#include "Runtime/Camera/Culler.h"
#include <algorithm>
#include <set>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int gRenderingScope = 0;

std::set<Culler*>& Registry()
{
    static std::set<Culler*> registry;
    return registry;
}

const char* kFlushWhileRendering = "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";

void ResetVisibility(int stamp)
{
    GetScene().ResetVisibility(stamp);
}
} // namespace

void SetRenderingScope(bool enter)
{
    // A counter, not a flag, since scopes nest; each enter needs its matching leave or later
    // flushes report errors.
    gRenderingScope += enter ? 1 : -1;
}

int GetRenderingScope()
{
    return gRenderingScope;
}

// The list is kept by pointer and must outlive the culler, whose destructor still clears it.
Culler::Culler(Results& output)
    : m_Output(&output)
    , m_WillRender(nullptr)
    , m_Culling(false)
{
    Registry().insert(this);
}

Culler::~Culler()
{
    Flush();
    Registry().erase(this);
}

int Culler::GetCullerCount()
{
    return int(Registry().size());
}

void Culler::Cull(const Vector3f& position, const Matrix4x4f& worldToClip, uint32_t cullingMask, const float layerFarDeltas[32], bool useOcclusion, int stamp)
{
    // The check comes before the scope is entered, so the early return leaves the counter
    // balanced.
    if (m_Culling)
    {
        ErrorString("Recursive culling with the same camera is not possible");
        return;
    }
    SetRenderingScope(true);
    m_Culling = true;
    std::vector<SceneSlot*> willRender;
    m_WillRender = &willRender;
    if (cullingMask != 0)
    {
        Plane planes[6];
        ExtractProjectionPlanes(worldToClip, planes);
        // The far plane faces inward, so a negative delta brings it closer: a d of 1000 with a
        // delta of -900 gives 100.
        float layerFar[32];
        for (int i = 0; i < 32; ++i)
            layerFar[i] = planes[5].d + layerFarDeltas[i];
        GetScene().Cull(position, planes, cullingMask, layerFar, useOcclusion, stamp, *m_Output, willRender);
    }
    // Scripts may change the scene from "OnWillRenderObject": send after the
    // walk, pass over a renderer an earlier one removed, and keep no result
    // whose renderer left.
    if (!willRender.empty())
    {
        ObjectWalkScope scope;
        for (SceneSlot* slot : willRender)
            if (Vexel::Scene::IsLive(slot))
                if (Renderer* r = dynamic_cast<Renderer*>(slot->node->renderer))
                    r->SendMessage(kOnWillRenderObject);
        m_Output->erase(std::remove_if(m_Output->begin(), m_Output->end(), [](SceneSlot* slot) { return !Vexel::Scene::IsLive(slot); }),
                        m_Output->end());
    }
    m_WillRender = nullptr;
    m_Culling = false;
    SetRenderingScope(false);
}

void Culler::Flush()
{
    if (gRenderingScope != 0 && !m_Output->empty())
        ErrorString(kFlushWhileRendering);
    // The error only reports; the list is emptied all the same.
    m_Output->clear();
}

void Culler::FlushAll()
{
    if (gRenderingScope != 0)
        ErrorString(kFlushWhileRendering);
    // Results go first, since they hold plain pointers to the slots released next.
    for (Culler* culler : Registry())
        culler->Flush();
    GetScene().ReleaseAllSlots();
}

void InstallCullingHooks()
{
    GetPlayerLoopHooks().NotifyInvisible = &ResetVisibility;
    LevelLoadingHooks& level = GetLevelLoadingHooks();
    level.FlushCuller = &Culler::FlushAll;
}
