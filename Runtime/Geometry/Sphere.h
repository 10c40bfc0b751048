/*
 * Pairs a centre with a radius, which is 0 by default.
 */
#pragma once
#include "Runtime/Math/Vector3.h"

class Sphere
{
public:
    Vector3f m_Center;
    float m_Radius;

    Sphere() : m_Radius(0.0F) {}
    Sphere(const Vector3f& center, float radius) : m_Center(center), m_Radius(radius) {}
};
