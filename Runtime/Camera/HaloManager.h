#pragma once
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

// One glowing disc around a point, facing the camera.
struct HaloRecord
{
    Vector3f position; // world space
    ColorRGBA32 color;
    float size;        // radius, world units
    int handle;        // > 0
    UInt32 layerMask;  // the bit of the source's layer
};

// One corner of the halo strip, in view space.
struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};

// The level's halos (of lights): drawn by every camera at render queue
// 3000 as one triangle strip of 21 vertices a halo.
class HaloManager : public LevelGameManager, public Renderable
{
    REGISTER_DERIVED_CLASS(HaloManager, LevelGameManager)
public:
    HaloManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~HaloManager() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void WakeUp(int mode) override;

    // 1 without records, else the last record's handle + 1.
    int AddHalo();
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layerMask);
    void DeleteHalo(int handle);
    const std::vector<HaloRecord>& GetHalos() const { return m_Halos; }

    // The current camera's halos.
    void RenderRenderable() override;
    // The strip of the first kMaxHalos records the camera (view matrix and
    // culling mask) sees, 21 vertices each into out; the count written.
    int WriteHalos(const Matrix4x4f& view, UInt32 cullingMask, HaloVertex* out) const;

    enum { kMaxHalos = 3120, kVerticesPerHalo = 21 };

private:
    std::vector<HaloRecord> m_Halos;
};

// The current level's manager; null without one.
HaloManager* GetHaloManagerPtr();
