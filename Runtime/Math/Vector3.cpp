/*
 * Builds perpendicular and orthonormal vectors, with fixed fallbacks for degenerate input.
 */
#include "Runtime/Math/Vector3.h"

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    const float kHalfSqrt2 = 0.70710677F;
    // Picks a pair of components whose squares sum to at least about 0.5 for a unit n, so the root
    // is never near zero.
    if (Abs(n.z) > kHalfSqrt2)
    {
        float k = 1.0F / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0F, -n.z * k, n.y * k);
    }
    float k = 1.0F / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0F);
}

void OrthoNormalize(Vector3f* inU, Vector3f* inV)
{
    Vector3f& a = *inU;
    Vector3f& b = *inV;
    float len = Magnitude(a);
    if (len > kEpsilon)
        a /= len;
    else
        a.Set(1.0F, 0.0F, 0.0F);

    // Needs a at unit length already; otherwise the projection is scaled wrongly.
    b -= a * Dot(a, b);
    len = Magnitude(b);
    if (len < kEpsilon)
        b = OrthoNormalVectorFast(a);
    else
        b /= len;
}
