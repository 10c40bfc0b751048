// Sound images as a clip hands them to the audio kit: sniffed, decoded whole,
// kept compressed and streamed from memory, each played and mixed a little;
// and streamed through file callbacks while the bytes arrive (a download).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include "Runtime/Audio/Kit/AudioKit.h"

namespace
{
// The image as it arrives: the first `arrived` bytes of `size`.
struct Arriving
{
    const uint8_t* bytes = nullptr;
    unsigned size = 0;
    unsigned arrived = 0;
    unsigned position = 0;
};
int Open(const char* name, int, unsigned* size, void** handle, void** user)
{
    Arriving* a = reinterpret_cast<Arriving*>(const_cast<char*>(name));
    if (a->arrived == 0)
        return kAudioErrNotReady;
    a->position = 0;
    *size = a->size;
    *handle = a;
    *user = a;
    return kAudioOK;
}
int Close(void*, void*) { return kAudioOK; }
int Read(void* handle, void* buffer, unsigned bytes, unsigned* got, void*)
{
    Arriving* a = static_cast<Arriving*>(handle);
    if (a->arrived < a->position)
        return kAudioErrNotReady;
    unsigned n = std::min(bytes, a->arrived - a->position);
    std::memcpy(buffer, a->bytes + a->position, n);
    a->position += n;
    *got = n;
    return n < bytes ? kAudioErrFileEOF : kAudioOK;
}
int Seek(void*, unsigned, void*) { return kAudioErrFileCouldNotSeek; }
} // namespace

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
    // Half the image at the start, the rest while it plays.
    Arriving arriving;
    arriving.bytes = image.data();
    arriving.size = unsigned(image.size());
    arriving.arrived = arriving.size / 2;
    AudioKitCreateInfo info;
    info.fileOpen = &Open;
    info.fileClose = &Close;
    info.fileRead = &Read;
    info.fileSeek = &Seek;
    AudioKitSound* sound = nullptr;
    if (system->CreateSound(reinterpret_cast<const char*>(&arriving), kAudioCreateStream | kAudio2D, &info, &sound) == kAudioOK)
    {
        AudioChannel channel = 0;
        if (system->PlaySound(sound, false, &channel) == kAudioOK)
        {
            system->RenderLoopback(out.data(), 4096);
            arriving.arrived = arriving.size;
            system->RenderLoopback(out.data(), 4096);
        }
        sound->Release();
    }
    return 0;
}
