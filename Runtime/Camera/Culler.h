#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct SceneSlot;

// The culling of one camera: asks the culling scene for the renderers that
// pass the frustum, the layer mask, the per-layer far distances and the
// occlusion data, and fills the camera's cull results with their slots.
// Every culler is listed in a process-wide registry so that all results can
// be dropped before slots are released.
class Culler
{
public:
    typedef std::vector<SceneSlot*> Results;

    explicit Culler(Results& output);
    ~Culler();
    Culler(const Culler&) = delete;
    Culler& operator=(const Culler&) = delete;

    // layerFarDeltas: per layer, added to the far plane's distance term.
    void Cull(const Vector3f& position, const Matrix4x4f& worldToClip, uint32_t cullingMask, const float layerFarDeltas[32], bool useOcclusion, int stamp);
    bool IsCulling() const { return m_Culling; }
    // Drops the results (they name slots that are about to go).
    void Flush();
    // Every culler's results, then every slot of the scene.
    static void FlushAll();
    static int GetCullerCount();

private:
    Results* m_Output;
    std::vector<SceneSlot*>* m_WillRender;
    bool m_Culling;
};

// The nesting of camera culls and renders in progress; results may not be
// flushed while it is not 0.
void SetRenderingScope(bool enter);
int GetRenderingScope();

// Installs the culling scene's player-loop and level-loading stages.
void InstallCullingHooks();
