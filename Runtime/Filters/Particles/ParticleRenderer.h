#pragma once
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class Camera;
class ParticleEmitter;

// One corner of a particle quad, in view space.
struct ParticleVertex
{
    Vector3f position;
    Vector3f normal; // always (0, 0, 1)
    ColorRGBA32 color;
    float u, v;
};

// How each particle's quad is laid out.
enum ParticleRenderMode
{
    kCameraFacing = 0,
    kScreenStretch = 1,
    kSortedCameraFacing = 2,
    kVelocityStretch = 3,
    kFlatHorizontal = 4,
    kFlatVertical = 5,
};

// A texture grid whose tiles a particle runs through over its life.
struct UVAnimation
{
    int xTile = 1;
    int yTile = 1;
    float cycles = 1.0F;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile", 0x800);
        transfer.Transfer(yTile, "y Tile", 0x800);
        transfer.Transfer(cycles, "cycles", 0x800);
    }
};

// Draws the particles of its game object's emitter as one quad each, built
// on the processor in view space and sent as one chunk of the device's
// dynamic buffer. Visible exactly while the emitter has particles.
class ParticleRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(ParticleRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE(ParticleRenderer)
public:
    ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    ~ParticleRenderer() override;

    void WakeUp(int mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void GetWorldAABB(AABB& out) override;
    void GetLocalAABB(AABB& out) override;
    void UpdateSceneEntry() override;

    // The quads of the emitter's particles as the camera with this view
    // matrix sees them, four corners each into out (room for four a
    // particle); sorts the particles in the sorted mode. The count of quads.
    int WriteQuads(Camera& camera, const Matrix4x4f& view, ParticleVertex* out);

    // The tile table from the grid ("x Tile" x "y Tile"); none for 1 x 1.
    void BuildUVFrames();
    int GetUVFrameCount() const { return m_UVFrameCount; }
    const Rectf& GetUVFrame(int i) const { return m_UVFrames[i]; }

    int m_StretchParticles;
    float m_LengthScale;
    float m_VelocityScale;
    float m_MaxParticleSize; // fraction of the viewport width
    UVAnimation m_UVAnimation;
    float m_CameraVelocityScale;

private:
    ParticleEmitter* GetEmitter();
    // The particles' box in particle space, widened to hold every quad.
    bool GetParticleSpaceBounds(AABB& out, bool& worldSpace);

    int m_UVFrameCount;
    Rectf* m_UVFrames;
};
