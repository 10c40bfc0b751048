#pragma once
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

class Rectf
{
public:
    float x, y, width, height;

    Rectf() : x(0.0F), y(0.0F), width(0.0F), height(0.0F) {}
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    void Set(float inX, float inY, float inWidth, float inHeight) { x = inX; y = inY; width = inWidth; height = inHeight; }
    void Reset() { x = y = width = height = 0.0F; }

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    float GetCenterX() const { return x + width * 0.5F; }
    float GetCenterY() const { return y + height * 0.5F; }

    // Left and bottom edges are inside, right and top edges outside; every
    // comparison with NaN fails, so a NaN point is never contained.
    bool Contains(float px, float py) const
    {
        return px >= x && px < x + width && py >= y && py < y + height;
    }

    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const Rectf& r) const { return !(*this == r); }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

template<class TransferFunction>
inline void Rectf::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(width, "width");
    transfer.Transfer(height, "height");
}

// Replaces a by the overlap of a and b; no overlap leaves a zero width or height.
inline void IntersectRect(Rectf& a, const Rectf& b)
{
    float x0 = a.x > b.x ? a.x : b.x;
    float y0 = a.y > b.y ? a.y : b.y;
    float x1 = a.GetXMax() < b.GetXMax() ? a.GetXMax() : b.GetXMax();
    float y1 = a.GetYMax() < b.GetYMax() ? a.GetYMax() : b.GetYMax();
    a.x = x0;
    a.y = y0;
    a.width = x1 - x0 > 0.0F ? x1 - x0 : 0.0F;
    a.height = y1 - y0 > 0.0F ? y1 - y0 : 0.0F;
}
