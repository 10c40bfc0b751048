// Image files from untrusted bytes through both decoders.
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareFuzzTarget(true);
    Texture2D* texture = CreateTexture2DObject(4);
    LoadPNGIntoTexture(*texture, data, size);
    LoadJPEGIntoTexture(*texture, data, size);
    DestroySingleObject(texture);
    return 0;
}
