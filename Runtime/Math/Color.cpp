#include "Runtime/Math/Color.h"

static inline uint8_t FloatToByteRounded(float c)
{
    // Written so that NaN ends up at 0, like a value below the range.
    if (!(c > 0.0F))
        return 0;
    if (c > 1.0F)
        c = 1.0F;
    return uint8_t(0.5F + c * 255.0F);
}

ColorRGBA32 ColorRGBA32::FromColorRGBAf(const ColorRGBAf& c)
{
    return ColorRGBA32(FloatToByteRounded(c.r), FloatToByteRounded(c.g), FloatToByteRounded(c.b), FloatToByteRounded(c.a));
}
