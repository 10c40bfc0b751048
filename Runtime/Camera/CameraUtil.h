#pragma once
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class Camera;
namespace Vexel { class Material; }

// Whole pixels of a rectangle.
struct PixelRect
{
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// The corner rounds to the nearest pixel (halves up), the size truncates
// after adding a half; a negative size gives 0.
PixelRect RoundRectToPixels(const Rectf& r);

// Flips a rectangle to a top-left screen origin where the device needs it;
// on this device rectangles reach the viewport unchanged.
void AdjustRectForScreenOrigin(PixelRect& rect);
void SetViewportFromRect(const Rectf& rect);

// Left, right, bottom, top, near, far, normalized, inward-facing.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane planes[6]);

// The device's world, view and projection matrices, for drawing code that
// changes them and must put them back.
struct SavedDeviceMatrices
{
    Matrix4x4f world, view, projection;
    void Save();
    void Restore() const;
};

// Pixel space of r (y up), near -1, far 100.
void MakePixelOrthoMatrix(const Rectf& r, Matrix4x4f& out);
void LoadPixelOrtho(const Rectf& r, bool setViewIdentity, bool halfTexelOffset);
void LoadUnitSquareOrtho(float nearPlane, float farPlane, bool noOffset);

// The camera's sky behind everything drawn so far: six faces for a six-pass
// shader, else one cube-mapped quad. Device matrices are kept.
void DrawSkybox(Vexel::Material* material, const Camera& camera);
