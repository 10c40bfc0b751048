#pragma once
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

// Whole pixels of a rectangle.
struct PixelRect
{
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// The corner rounds to the nearest pixel (halves up), the size truncates
// after adding a half; a negative size gives 0.
PixelRect RoundRectToPixels(const Rectf& r);

// Left, right, bottom, top, near, far, normalized, inward-facing.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane planes[6]);
