/*
 * Turns an emitter's particles into textured quads each time the renderer is drawn, and works out
 * a bounding box for them. Render takes a chunk of the device's dynamic buffer, lets WriteQuads
 * fill it with view-space vertices, and draws it under an identity view matrix. The particles stay
 * with the emitter, and the sorted mode reorders the emitter's own array. Animated textures go by
 * a tile table that BuildUVFrames makes from m_UVAnimation, so a changed grid shows only after
 * that call, which WakeUp makes.
 */
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <vector>

IMPLEMENT_CLASS(ParticleRenderer)
IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

namespace
{
    // Render hands the raw chunk to WriteQuads as an array of this struct, so it must stay
    // unpadded and in step with kParticleChannels: 12 bytes of position, 12 of normal, 4 of color
    // and 8 of texture coordinates.
    static_assert(sizeof(ParticleVertex) == 36, "the quad vertex is 36 bytes");

    const unsigned kParticleChannels = kVertexChannelMaskVertex | kVertexChannelMaskNormal | kVertexChannelMaskColor | kVertexChannelMaskTexCoord0;
    // A grid of more tiles than this is refused (a stored "x Tile" x
    // "y Tile" could otherwise overflow and allocate without bound).
    const long long kMaxUVFrames = 65536;

    // View depths of the sort, shared by every particle renderer and kept
    // between draws.
    std::vector<float> gSortDepths;

    // Sorts by ascending depth, stepping back after a swap and forward otherwise: {-2, -5, -3}
    // becomes {-5, -2, -3}, then {-5, -3, -2}. Depth is negative in front of the camera, so the
    // farthest particle comes first. An array already in order costs a single pass, and the order
    // is left in the emitter's array for the next draw to start from. A count of 0 or 1 does
    // nothing.
    void GnomeSort(ParticleArray& particles, float* depth, size_t count)
    {
        size_t i = 0;
        while (i + 1 < count)
        {
            if (depth[i] > depth[i + 1])
            {
                std::swap(depth[i], depth[i + 1]);
                std::swap(particles[i], particles[i + 1]);
                // After a swap at 0 no earlier pair can be out of order, and stepping back would
                // wrap the unsigned index.
                i = i == 0 ? 1 : i - 1;
            }
            else
                ++i;
        }
    }

    inline void Put(ParticleVertex* v, const Vector3f& p, const ColorRGBA32& c, float u, float t)
    {
        v->position = p;
        v->normal = Vector3f(0, 0, 1);
        v->color = c;
        v->u = u;
        v->v = t;
    }
}

ParticleRenderer::ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode, kRendererParticle)
    , m_StretchParticles(kCameraFacing)
    , m_LengthScale(2.0F)
    , m_VelocityScale(0.0F)
    , m_MaxParticleSize(0.25F)
    , m_CameraVelocityScale(0.0F)
    , m_UVFrameCount(0)
    , m_UVFrames(nullptr)
{
    // Nothing to show until the emitter has particles.
    m_IsVisible = false;
}

ParticleRenderer::~ParticleRenderer()
{
    delete[] m_UVFrames;
}

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", 0x800);
    transfer.Transfer(m_LengthScale, "m_LengthScale", 0x800);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.TransferWithTypeString(m_UVAnimation, "UV Animation", "UVAnimation");
}

// Repeats the constructor's values, so change the two together. The tile table is not touched
// here; it follows m_UVAnimation at the next BuildUVFrames.
void ParticleRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_StretchParticles = kCameraFacing;
    m_LengthScale = 2.0F;
    m_VelocityScale = 0.0F;
    m_MaxParticleSize = 0.25F;
    m_UVAnimation = UVAnimation();
    m_CameraVelocityScale = 0.0F;
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxParticleSize = std::max(m_MaxParticleSize, 0.0F);
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    m_UVAnimation.cycles = std::max(m_UVAnimation.cycles, 0.0F);
}

void ParticleRenderer::WakeUp(int mode)
{
    Super::WakeUp(mode);
    BuildUVFrames();
}

// Fills the table row by row from the top of the texture, with v counted from the bottom. In a 4 x
// 2 grid a tile is 0.25 x 0.5, and tile 5 falls in row 1 at x = 0.25, y = 0. WriteQuads goes by
// the table's count, not by the grid, and a count of 0 makes it use the whole texture.
void ParticleRenderer::BuildUVFrames()
{
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    long long n = (long long)m_UVAnimation.xTile * (long long)m_UVAnimation.yTile;
    if (n > kMaxUVFrames)
    {
        ErrorStringObject("Particle renderer: a UV animation grid of " + std::to_string(m_UVAnimation.xTile) + " x "
                              + std::to_string(m_UVAnimation.yTile) + " tiles is more than 65536; using 1 x 1",
                          this);
        m_UVAnimation.xTile = m_UVAnimation.yTile = 1;
        n = 1;
    }
    delete[] m_UVFrames;
    // Cleared before the early return and the allocation, so the pointer and count are not left
    // describing the freed table.
    m_UVFrames = nullptr;
    m_UVFrameCount = 0;
    if (n == 1)
        return;
    const int x = m_UVAnimation.xTile;
    const float width = 1.0F / float(x);
    const float height = 1.0F / float(m_UVAnimation.yTile);
    m_UVFrames = new Rectf[size_t(n)];
    m_UVFrameCount = int(n);
    for (int i = 0; i < m_UVFrameCount; ++i)
    {
        const int row = i / x;
        m_UVFrames[i] = Rectf(float(i - row * x) * width, 1.0F - height - float(row) * height, width, height);
    }
}

ParticleEmitter* ParticleRenderer::GetEmitter()
{
    Vexel::GameObject* go = GetGameObjectPtr();
    return go ? go->QueryComponent<ParticleEmitter>() : nullptr;
}

// Without an emitter this returns false with a point at the origin and leaves worldSpace as the
// caller set it.
bool ParticleRenderer::GetParticleSpaceBounds(AABB& out, bool& worldSpace)
{
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr)
    {
        out = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return false;
    }
    const ParticleFrameInfo& info = emitter->GetFrameInfo();
    worldSpace = info.worldSpace;
    BoundsMinMax bounds = info.bounds;
    if (m_StretchParticles == kVelocityStretch)
    {
        for (const Particle& p : emitter->GetParticles())
        {
            const float speed2 = SqrMagnitude(p.velocity);
            if (speed2 <= 1e-5F)
                continue;
            const float k = m_VelocityScale + (1.0F / std::sqrt(speed2)) * m_LengthScale * p.size;
            bounds.Encapsulate(p.position - p.velocity * k);
        }
    }
    // Nothing seen yet: a point at the origin rather than an infinite box.
    if (!(bounds.m_Min.x <= bounds.m_Max.x))
        bounds = BoundsMinMax(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // A square quad can turn to any angle about its center, so each side grows by half the
    // diagonal of the largest one: size 2 gives about 1.414.
    const float pad = info.drawSizeMax * 0.70710677F;
    const Vector3f widen(pad, pad, pad);
    bounds.m_Min = bounds.m_Min - widen;
    bounds.m_Max = bounds.m_Max + widen;
    out = bounds.ToAABB();
    return true;
}

// A box already in world space is returned as it is. Otherwise only position and rotation are
// applied, because particle space carries no scale.
void ParticleRenderer::GetWorldAABB(AABB& out)
{
    bool worldSpace = true;
    if (!GetParticleSpaceBounds(out, worldSpace) || worldSpace)
        return;
    Transform& t = GetTransformForRendering();
    TransformAABBByPositionRotation(out, t.GetWorldPosition(), t.GetWorldRotation(), out);
}

void ParticleRenderer::GetLocalAABB(AABB& out)
{
    bool worldSpace = true;
    if (!GetParticleSpaceBounds(out, worldSpace) || !worldSpace)
        return;
    Transform& t = GetTransformForRendering();
    InverseTransformAABBByPositionRotation(out, t.GetWorldPosition(), t.GetWorldRotation(), out);
}

// Particles move without the transform changing, so the bounds are marked dirty on every update
// that finds some.
void ParticleRenderer::UpdateSceneEntry()
{
    if (ParticleEmitter* emitter = GetEmitter())
    {
        m_IsVisible = !emitter->GetParticles().empty();
        if (m_IsVisible)
            m_BoundsDirty = true;
    }
    else
        SetSceneUpdateQueued(false);
    Renderer::UpdateSceneEntry();
}

void ParticleRenderer::Render(int, const ChannelAssigns& channels)
{
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr || emitter->GetParticles().empty())
        return;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr || m_StretchParticles < kCameraFacing || m_StretchParticles > kFlatVertical)
        return;
    const size_t count = emitter->GetParticles().size();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vb = nullptr;
    void* ib = nullptr;
    if (!vbo.GetChunk(kParticleChannels, int(count * 4), 0, kPrimitiveQuads, &vb, &ib))
        return;
    // A copy, because the device's view matrix is replaced below and has to be put back after the
    // draw.
    const Matrix4x4f saved(device.GetViewMatrix());
    const int quads = WriteQuads(*camera, saved, static_cast<ParticleVertex*>(vb));
    vbo.ReleaseChunk(quads * 4, 0);
    // The vertices are already in view space.
    device.SetViewMatrix(Matrix4x4f::identity);
    vbo.DrawChunk(channels, quads * 2);
    device.SetViewMatrix(saved);
}

int ParticleRenderer::WriteQuads(Camera& camera, const Matrix4x4f& view, ParticleVertex* out)
{
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr || emitter->GetParticles().empty())
        return 0;
    int mode = m_StretchParticles;
    if (mode < kCameraFacing || mode > kFlatVertical)
        return 0;
    ParticleArray& particles = emitter->GetParticles();
    const ParticleFrameInfo& info = emitter->GetFrameInfo();
    const size_t count = particles.size();
    Transform* cameraTransform = camera.GetGameObject().QueryComponent<Transform>();

    Vector3f U(1, 0, 0), V(0, 0, 1);
    if (mode == kFlatVertical)
    {
        const Vector3f forward = cameraTransform ? RotateVectorByQuat(cameraTransform->GetWorldRotation(), Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
        V = Vector3f(0, 1, 0);
        // Level and at right angles to the view direction, so the upright quad turns about the y
        // axis toward the camera: forward (0, 0, 1) gives U = (1, 0, 0).
        U = NormalizeSafe(Cross(V, forward));
    }

    Matrix4x4f M;
    Vector3f cameraVelocity = camera.GetVelocity();
    if (info.worldSpace)
        M = view;
    else
    {
        Transform& t = GetTransformForRendering();
        M = view * t.GetLocalToWorldMatrixNoScale();
        // The stretch modes subtract this from particle velocities, which are local here, so both
        // must be in one space.
        cameraVelocity = t.InverseTransformDirection(cameraVelocity);
    }

    // No particle is drawn wider than m_MaxParticleSize of the view at its
    // own depth.
    const Rectf rect = camera.GetPixelRect();
    const float far = camera.GetFar();
    const Vector3f left = camera.ScreenToWorldPoint(Vector3f(rect.x, rect.y, far));
    const Vector3f right = camera.ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, far));
    // The world width of the view at the far plane. In perspective the limit shrinks in proportion
    // to depth, and z is negative in front of the camera, hence the minus sign in B: with w =
    // 1000, far = 1000 and a maximum of 0.25, a particle at z = -10 is drawn at most 2.5 wide. An
    // orthographic view has one limit for all depths.
    const float w = Magnitude(right - left);
    float A, B;
    if (camera.GetOrthographic())
    {
        A = w * m_MaxParticleSize;
        B = 0.0F;
    }
    else
    {
        A = 0.0F;
        B = -(w * m_MaxParticleSize) / far;
    }
    auto drawn = [A, B](float size, float z) { return std::min(size, A + B * z); };

    if (mode == kSortedCameraFacing)
    {
        if (gSortDepths.size() < count)
            gSortDepths.assign(count, 0.0F);
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f& p = particles[i].position;
            // The third row of M without its translation M[14], which would shift all depths
            // equally and leave the order unchanged.
            gSortDepths[i] = M[2] * p.x + M[6] * p.y + M[10] * p.z;
        }
        GnomeSort(particles, gSortDepths.data(), count);
    }

    const int totalFrames = int(float(m_UVFrameCount) * m_UVAnimation.cycles);

    if (mode == kSortedCameraFacing)
        mode = kCameraFacing;
    // U and V already hold the right axes, so both flat modes can share one case.
    if (mode == kFlatVertical)
        mode = kFlatHorizontal;
    bool rotated = false;

    for (size_t i = 0; i < count; ++i, out += 4)
    {
        const Particle& p = particles[i];
        // Stays set for the rest of the loop. A later camera-facing particle with rotation 0 still
        // gets its plain corners, since the sine is 0 and the cosine 1.
        if (p.rotation != 0.0F && (mode == kCameraFacing || mode == kFlatHorizontal))
            rotated = true;

        float u0 = 0.0F, v0 = 0.0F, u1 = 1.0F, v1 = 1.0F;
        if (m_UVFrameCount > 0)
        {
            float t = p.energy / p.startEnergy;
            t = t < 0.0F ? 0.0F : (t > 1.0F ? 1.0F : t);
            const float frame = float(totalFrames) * (1.0F - t);
            // The used share of the life picks the step: with 8 tiles, 2 cycles and a quarter of
            // the energy left, 16 * 0.75 = 12, and 12 % 8 is tile 4. The remainder also brings the
            // final step, 16, back to tile 0 instead of past the table. If energy and startEnergy
            // are both 0, frame is NaN, fails the comparison and takes tile 0.
            const unsigned tile = (frame > 0.0F ? unsigned(frame) : 0U) % unsigned(m_UVFrameCount);
            const Rectf& r = m_UVFrames[tile];
            u0 = r.x;
            v0 = r.y;
            u1 = r.x + r.width;
            v1 = r.y + r.height;
        }

        Vector3f k1, k2, k3, k4;
        switch (mode)
        {
        case kCameraFacing:
        {
            const Vector3f c = M.MultiplyPoint3(p.position);
            const float h = drawn(p.size, c.z) * 0.5F;
            if (!rotated)
            {
                k1 = Vector3f(c.x - h, c.y + h, c.z);
                k2 = Vector3f(c.x + h, c.y + h, c.z);
                k3 = Vector3f(c.x + h, c.y - h, c.z);
                k4 = Vector3f(c.x - h, c.y - h, c.z);
            }
            else
            {
                const float sn = std::sin(p.rotation);
                const float cs = std::cos(p.rotation);
                // A positive angle turns the quad clockwise in view space: after a quarter turn
                // the corner (-h, h) lands at (h, h).
                auto corner = [&](float dx, float dy) { return Vector3f(c.x + (dx * cs + dy * sn), c.y + (-dx * sn + dy * cs), c.z); };
                k1 = corner(-h, h);
                k2 = corner(h, h);
                k3 = corner(h, -h);
                k4 = corner(-h, -h);
            }
            break;
        }
        case kFlatHorizontal:
        {
            const Vector3f c = M.MultiplyPoint3(p.position);
            Vector3f u = U, v = V;
            float h;
            if (!rotated)
                h = drawn(p.size, c.z - 0.70710677F * p.size) * 0.5F;
            else
            {
                h = drawn(p.size, c.z) * 0.5F;
                const float sn = std::sin(p.rotation);
                const float cs = std::cos(p.rotation);
                u = U * cs + V * sn;
                v = V * cs - U * sn;
            }
            const Vector3f hu = u * h, hv = v * h;
            k1 = M.MultiplyPoint3(p.position - hu + hv);
            k2 = M.MultiplyPoint3(p.position + hu + hv);
            k3 = M.MultiplyPoint3(p.position + hu - hv);
            k4 = M.MultiplyPoint3(p.position - hu - hv);
            break;
        }
        case kScreenStretch:
        case kVelocityStretch:
        {
            const Vector3f vel = p.velocity - cameraVelocity * m_CameraVelocityScale;
            const float speed2 = SqrMagnitude(vel);
            // Multiplied by vel, this gives a streak of speed * m_VelocityScale + m_LengthScale *
            // size. Speed 4, size 0.5 and scales of 0.1 and 2 give L = 0.35 and a length of 1.4. A
            // nearly still particle gets 0, which avoids dividing by its speed.
            const float L = speed2 > 1e-5F ? m_VelocityScale + (1.0F / std::sqrt(speed2)) * m_LengthScale * p.size : 0.0F;
            const Vector3f H = M.MultiplyPoint3(p.position);
            const Vector3f T = M.MultiplyPoint3(mode == kScreenStretch ? p.position + vel * L : p.position - vel * L);
            const float half = drawn(p.size, T.z) * 0.5F;
            float px, py;
            if (mode == kScreenStretch)
            {
                float dx = T.x - H.x, dy = T.y - H.y;
                // A streak along the view direction has no direction in x and y, so one is chosen
                // to keep the division finite.
                if (dx * dx + dy * dy < 1e-5F)
                    dx = 1.0F, dy = 0.0F;
                const float q = half / std::sqrt(dx * dx + dy * dy);
                px = -dy * q;
                py = dx * q;
            }
            else
            {
                const Vector3f D = H - T;
                // These are the x and y of H cross D, at right angles to both the streak and the
                // line from the eye, so the width turns toward the camera. A streak pointing
                // straight at the eye gives 0, and the quad collapses to no width.
                px = H.y * D.z - H.z * D.y;
                py = H.z * D.x - H.x * D.z;
                const float len = std::sqrt(px * px + py * py);
                const float s = len > 0.0F ? half / len : 0.0F;
                px *= s;
                py *= s;
            }
            k1 = Vector3f(H.x + px, H.y + py, H.z);
            k2 = Vector3f(T.x + px, T.y + py, T.z);
            k3 = Vector3f(T.x - px, T.y - py, T.z);
            k4 = Vector3f(H.x - px, H.y - py, H.z);
            break;
        }
        }
        // u runs from k1 to k2, and v from k4 up to k1. In the stretch modes this puts the u0 edge
        // of the tile at the particle and the u1 edge at the other end of the streak.
        Put(out + 0, k1, p.color, u0, v1);
        Put(out + 1, k2, p.color, u1, v1);
        Put(out + 2, k3, p.color, u1, v0);
        Put(out + 3, k4, p.color, u0, v0);
    }
    return int(count);
}
