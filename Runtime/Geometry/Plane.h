#pragma once
#include "Runtime/Math/Vector3.h"

// a x + b y + c z + d = 0; a point lies in front when the sum is >= 0.
// A frustum is six planes whose normals point inwards.
class Plane
{
public:
    float a, b, c, d;

    Plane() : a(0.0F), b(0.0F), c(0.0F), d(0.0F) {}
    Plane(float inA, float inB, float inC, float inD) : a(inA), b(inB), c(inC), d(inD) {}
    Plane(const Vector3f& normal, float distance) : a(normal.x), b(normal.y), c(normal.z), d(distance) {}

    Vector3f GetNormal() const { return Vector3f(a, b, c); }
    float GetDistanceToPoint(const Vector3f& p) const { return a * p.x + b * p.y + c * p.z + d; }
};
