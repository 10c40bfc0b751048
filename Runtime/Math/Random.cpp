/*
 * Shapes the generator's uniform floats into ranges, directions, points in volumes and triangle
 * weights. RandDirection and RandRange are the building blocks of the volume functions, so a
 * change to their draws shifts every later number taken from the same Rand.
 */
#include "Runtime/Math/Random.h"

#include <cmath>
#include <cstring>

float RandRange(Rand& r, float a, float b)
{
    const float t = r.GetFloat();
    return (1.0F - t) * b + t * a;
}

Vector3f RandDirection(Rand& r)
{
    // Uniform z with a uniform angle covers the sphere evenly.
    const float z = RandRange(r, -1.0F, 1.0F);
    const float angle = RandRange(r, 0.0F, 6.2831855F);
    const float radius = std::sqrt(1.0F - z * z);
    return Vector3f(radius * std::cos(angle), radius * std::sin(angle), z);
}

Vector3f RandInBall(Rand& r)
{
    const Vector3f direction = RandDirection(r);
    // Volume grows with the cube of the radius, so the cube root keeps points from crowding at the
    // centre.
    return direction * std::pow(r.GetFloat(), 0.33333334F);
}

Vector3f RandInEllipsoid(Rand& r, const Vector3f& radii)
{
    return Scale(RandInBall(r), radii);
}

Vector3f RandInEllipsoidShell(Rand& r, const Vector3f& radii, float innerFraction)
{
    const Vector3f direction = RandDirection(r);
    // innerFraction is a share of the volume, not of the radius: 0.125 starts the shell at half
    // the radii.
    const float length = std::pow(RandRange(r, innerFraction, 1.0F), 0.33333334F);
    return Scale(direction, radii) * length;
}

Vector3f RandInBox(Rand& r, const Vector3f& halfExtents)
{
    // Separate statements fix the draw order; C++ leaves the order of constructor arguments open.
    const float x = RandRange(r, -halfExtents.x, halfExtents.x);
    const float y = RandRange(r, -halfExtents.y, halfExtents.y);
    const float z = RandRange(r, -halfExtents.z, halfExtents.z);
    return Vector3f(x, y, z);
}

Vector3f RandTriangleWeights(Rand& r)
{
    float a = r.GetFloat();
    float b = r.GetFloat();
    if (a + b > 1.0F)
    {
        // Folds the far half of the unit square back onto the triangle: (0.75, 0.5) becomes (0.25,
        // 0.5), with third weight 0.25.
        a = 1.0F - a;
        b = 1.0F - b;
    }
    return Vector3f(a, b, 1.0F - a - b);
}
