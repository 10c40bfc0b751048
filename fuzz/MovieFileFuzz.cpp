// Movie files as the player's decoder takes them: demuxed, every picture
// decoded and converted and the sound resampled, in steps of a quarter
// second as the player's clock would ask, up to a bounded time.
#include <cstdint>
#include <string>
#include <vector>
#include "PlatformDependent/Linux/Movie/MovieFileDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The image lives in its own block, so reads past it are caught.
    std::vector<uint8_t> image(data, data + size);
    MovieFileDecoder decoder;
    std::string error;
    if (!decoder.OpenMemory(image.data(), image.size(), error))
        return 0;
    static int16_t sound[2 * 4096];
    for (double time = 0.0; time < 10.0 && !decoder.Ended(time); time += 0.25)
    {
        decoder.DecodeUntil(time);
        while (decoder.TakeAudio(sound, 4096) > 0)
        {
        }
    }
    return 0;
}
