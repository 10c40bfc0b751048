// Sound images as a clip hands them to the audio kit: sniffed, decoded whole,
// kept compressed and streamed from memory, each played and mixed a little.
#include <cstdint>
#include <cstdio>
#include <vector>
#include "Runtime/Audio/Kit/AudioKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AudioKitSystem* system = [] {
        AudioKitSystem* s = nullptr;
        AudioKitSystem::Create(&s);
        s->SetOutput(kAudioOutputNoSound);
        s->Init(8, 0, nullptr);
        return s;
    }();
    if (size == 0)
        return 0;
    // The image lives in its own block, so reads past it are caught.
    std::vector<uint8_t> image(data, data + size);
    static const unsigned kModes[] = {kAudioSoftware | kAudioOpenMemory | kAudioAccurateTime,
                                      kAudioSoftware | kAudioOpenMemory | kAudioCreateCompressed,
                                      kAudioSoftware | kAudioOpenMemory | kAudioCreateStream | kAudioLoopNormal};
    static std::vector<float> out(2 * 4096);
    for (unsigned mode : kModes)
    {
        AudioKitCreateInfo info;
        info.length = unsigned(image.size());
        AudioKitSound* sound = nullptr;
        if (system->CreateSound(reinterpret_cast<const char*>(image.data()), mode, &info, &sound) != kAudioOK)
            continue;
        AudioChannel channel = 0;
        if (system->PlaySound(sound, false, &channel) == kAudioOK)
        {
            system->RenderLoopback(out.data(), 4096);
            system->ChannelSetPosition(channel, 1, kAudioTimeMS);
            system->RenderLoopback(out.data(), 512);
        }
        sound->Release();
    }
    return 0;
}
