#pragma once
#include "Runtime/Math/Vector3.h"

// A half line: an origin and a direction, which callers keep at unit length.
// Laid out as the scripts' Ray (origin, then direction).
class Ray
{
public:
    Vector3f m_Origin;
    Vector3f m_Direction;

    Ray() {}
    Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(direction) {}

    const Vector3f& GetOrigin() const { return m_Origin; }
    const Vector3f& GetDirection() const { return m_Direction; }
    void SetOrigin(const Vector3f& origin) { m_Origin = origin; }
    void SetDirection(const Vector3f& direction) { m_Direction = direction; }
    Vector3f GetPoint(float distance) const { return m_Origin + m_Direction * distance; }
};
