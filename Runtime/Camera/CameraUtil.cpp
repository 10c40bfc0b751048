/*
 * Turns camera geometry into device state: pixel viewports, frustum planes, orthographic
 * projections and the sky. A viewport rectangle is rounded first, then flipped for the screen
 * origin, then handed to the device. The sky drawing replaces device matrices while it feeds quads
 * through the dynamic vertex buffer, and relies on SavedDeviceMatrices to put them back.
 */
#include "Runtime/Camera/CameraUtil.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// int() cuts toward zero, so a negative sum is first moved down by almost one to act as a floor:
// -1.7 becomes -1.2, then about -2.2, and gives -2, not -1.
int RoundCorner(float value)
{
    const float v = value + 0.5F;
    return v >= 0 ? int(v) : int(v - 0.99999994F);
}

// 2.5 becomes 3.0 and gives 3; a sum of zero or less gives 0, so the unsigned conversion never
// sees a negative value.
int RoundSize(float value)
{
    const float v = value + 0.5F;
    return v > 0 ? int(unsigned(v)) : 0;
}
} // namespace

PixelRect RoundRectToPixels(const Rectf& r)
{
    return PixelRect{ RoundCorner(r.x), RoundCorner(r.y), RoundSize(r.width), RoundSize(r.height) };
}

// A clip-space point is inside when -w <= x <= w, and likewise for y and z, so each plane is the w
// row plus or minus one axis row. Dividing by the normal's length makes d a distance in world
// units, which Culler::Cull needs to add its layer deltas. A zero normal is left undivided.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    auto row = [&m](int i, int j) { return m.Get(i, j); };
    const float sign[6] = { 1, -1, 1, -1, 1, -1 };
    const int axis[6] = { 0, 0, 1, 1, 2, 2 };
    for (int p = 0; p < 6; ++p)
    {
        const int r = axis[p];
        Plane& out = planes[p];
        out.a = row(3, 0) + sign[p] * row(r, 0);
        out.b = row(3, 1) + sign[p] * row(r, 1);
        out.c = row(3, 2) + sign[p] * row(r, 2);
        out.d = row(3, 3) + sign[p] * row(r, 3);
        const float length = std::sqrt(out.a * out.a + out.b * out.b + out.c * out.c);
        if (length > 0)
        {
            out.a /= length;
            out.b /= length;
            out.c /= length;
            out.d /= length;
        }
    }
}

void AdjustRectForScreenOrigin(PixelRect& rect)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || RenderTexture::GetActive() != nullptr)
        return;
    if (device->UsesOpenGLTextureCoords() && !device->IsProjectionFlipped())
        return;
    RenderManager* manager = GetRenderManagerPtr();
    const int screenHeight = manager ? int(manager->GetWindowRect().height) : 0;
    // With a screen height of 600, y 100 and height 200, a is 500 and b is 300: the rectangle
    // moves to y 300 and keeps its height of 200.
    const int a = screenHeight - rect.y;
    const int b = a - rect.height;
    rect.y = std::min(a, b);
    rect.height = std::max(a, b) - std::min(a, b);
}

void SetViewportFromRect(const Rectf& rect)
{
    PixelRect p = RoundRectToPixels(rect);
    AdjustRectForScreenOrigin(p);
    GetGfxDevice().SetViewport(p.x, p.y, p.width, p.height);
}

void SavedDeviceMatrices::Save()
{
    const GfxDevice& device = GetGfxDevice();
    std::memcpy(world.GetPtr(), device.GetWorldMatrix(), sizeof(float) * 16);
    std::memcpy(view.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16);
    std::memcpy(projection.GetPtr(), device.GetProjectionMatrix(), sizeof(float) * 16);
}

void SavedDeviceMatrices::Restore() const
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);
}

void MakePixelOrthoMatrix(const Rectf& r, Matrix4x4f& out)
{
    out.SetOrtho(r.x, r.x + r.width, r.y, r.y + r.height, -1, 100);
}

void LoadPixelOrtho(const Rectf& r, bool setViewIdentity, bool)
{
    // No half-texel offset on this device: the matrix stays as made.
    Matrix4x4f projection;
    MakePixelOrthoMatrix(r, projection);
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection);
    // Without this the caller's view matrix stays in force and moves what is drawn in pixel space.
    if (setViewIdentity)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
    }
}

void LoadUnitSquareOrtho(float nearPlane, float farPlane, bool)
{
    Matrix4x4f projection;
    projection.SetOrtho(0, 1, 0, 1, nearPlane, farPlane);
    Matrix4x4f identity;
    identity.SetIdentity();
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity);
}

namespace
{
// The quads are copied byte for byte into the vertex chunk, so this layout must match the position
// and texture coordinate channels that DrawSkyQuad asks for.
struct SkyVertex
{
    float x, y, z, u, v;
};

// Faces +z, -z, +x, -x, +y, -y of the unit cube, then the one quad of a
// cube-mapped sky.
const SkyVertex kSkyboxQuads[7][4] = {
    { { -1, 1, 1, 0, 1 }, { 1, 1, 1, 1, 1 }, { 1, -1, 1, 1, 0 }, { -1, -1, 1, 0, 0 } },
    { { 1, 1, -1, 0, 1 }, { -1, 1, -1, 1, 1 }, { -1, -1, -1, 1, 0 }, { 1, -1, -1, 0, 0 } },
    { { 1, 1, 1, 0, 1 }, { 1, 1, -1, 1, 1 }, { 1, -1, -1, 1, 0 }, { 1, -1, 1, 0, 0 } },
    { { -1, 1, -1, 0, 1 }, { -1, 1, 1, 1, 1 }, { -1, -1, 1, 1, 0 }, { -1, -1, -1, 0, 0 } },
    { { -1, 1, -1, 0, 1 }, { 1, 1, -1, 1, 1 }, { 1, 1, 1, 1, 0 }, { -1, 1, 1, 0, 0 } },
    { { -1, -1, 1, 0, 1 }, { 1, -1, 1, 1, 1 }, { 1, -1, -1, 1, 0 }, { -1, -1, -1, 0, 0 } },
    { { 1, 1, -1, 0, 1 }, { -1, 1, -1, 1, 1 }, { -1, -1, -1, 1, 0 }, { 1, -1, -1, 0, 0 } },
};

// The vertices are written and released before the pass is set, because the pass returns the
// channels the draw needs. Nothing is drawn when no chunk is available or the pass gives no
// channels.
void DrawSkyQuad(Vexel::Material& material, Shader* shader, int quad, int pass)
{
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vb = nullptr;
    void* ib = nullptr;
    if (!vbo.GetChunk(kVertexChannelMaskVertex | kVertexChannelMaskTexCoord0, 4, 0, kPrimitiveQuads, &vb, &ib))
        return;
    std::memcpy(vb, kSkyboxQuads[quad], sizeof(kSkyboxQuads[quad]));
    vbo.ReleaseChunk(4, 0);
    const ChannelAssigns* channels = material.SetPassWithShader(pass, shader, 0);
    if (channels != nullptr)
        vbo.DrawChunk(*channels, 2);
}
} // namespace

void DrawSkybox(Vexel::Material* material, const Camera& camera)
{
    if (material == nullptr)
        return;
    Shader* shader = material->GetShader();
    SavedDeviceMatrices saved;
    saved.Save();

    const float n = camera.GetNear() * 0.01F;
    const float F = camera.GetFar() * 10.0F;
    Matrix4x4f projection;
    if (camera.GetOrthographic())
        projection.SetIdentity();
    else
        camera.CalculateProjectionMatrix(n, projection);
    // Depth stays just inside the far end whatever the distance.
    projection.Get(2, 2) = -0.999999F;
    projection.Get(3, 2) = -1.0F;
    // With w = -z, a point at distance d gets the depth 0.999999 - 1.999999 * n / d. For n = 0.003
    // and d = 10000 that is about 0.9999984, still short of the far end at 1.
    projection.Get(2, 3) = -1.999999F * n;

    Matrix4x4f world;
    world.SetTranslate(camera.GetPosition());
    Matrix4x4f scale;
    scale.SetScale(Vector3f(F, F, F));
    // The cube is scaled first and then moved, so it stays centred on the camera wherever that
    // goes.
    world = world * scale;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);

    Shading::IntShader* program = shader ? shader->GetShaderObject() : nullptr;
    // Only the first subshader decides; with six passes, pass i draws face i.
    const bool sixPass = program != nullptr && !program->GetSubShaders().empty() && program->GetSubShaders()[0]->GetPassCount() == 6;
    if (sixPass)
    {
        for (int face = 0; face < 6; ++face)
            DrawSkyQuad(*material, shader, face, face);
    }
    else
    {
        // The single quad is placed in camera space, F units straight ahead. With an identity view
        // the world matrix must be the scale alone, as the camera's position would shift the quad.
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(scale);
        DrawSkyQuad(*material, shader, 6, 0);
    }
    saved.Restore();
}
