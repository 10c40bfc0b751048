#include "Runtime/Camera/CameraUtil.h"
#include <cmath>

namespace
{
int RoundCorner(float value)
{
    const float v = value + 0.5F;
    return v >= 0 ? int(v) : int(v - 0.99999994F);
}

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
