/*
 * Builds complete audio images in memory for tests to open. MakeWav writes a 44-byte RIFF header
 * with the little-endian Put helpers, then the samples frame by frame with channels interleaved,
 * and MakeLevelWav calls it for one mono channel. MakeMp3 encodes a mono sine at 64 kbit/s into a
 * buffer sized from the frame count.
 */
#pragma once
// Sound images the audio tests make for themselves: PCM WAV from a sample
// function, MPEG through the MP3 encoder library.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>
#include <lame/lame.h>

namespace audiotest
{
inline void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// 16-bit PCM; sample(frame, channel) in -1..1.
inline std::vector<uint8_t> MakeWav(int frames, int channels, int rate, const std::function<float(int, int)>& sample)
{
    std::vector<uint8_t> b;
    uint32_t data = uint32_t(frames * channels * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The size leaves out the 8 bytes of tag and size field: 100 mono frames hold 200 bytes of
    // data and give 236.
    Put32(b, 36 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, uint16_t(channels));
    Put32(b, uint32_t(rate));
    Put32(b, uint32_t(rate * channels * 2));
    Put16(b, uint16_t(channels * 2));
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, data);
    // Clamping before the scale makes a loud sample saturate at 32767 instead of wrapping in
    // int16_t; 0.5 becomes 16384.
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            Put16(b, uint16_t(int16_t(std::lround(std::fmax(-1.0F, std::fmin(1.0F, sample(f, c))) * 32767.0F))));
    return b;
}

// A constant level: the mixer's output is the level times the gains.
inline std::vector<uint8_t> MakeLevelWav(int frames, float level = 0.5F, int rate = 44100)
{
    return MakeWav(frames, 1, rate, [level](int, int) { return level; });
}

inline std::vector<uint8_t> MakeMp3(int frames, int rate = 44100)
{
    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, 1);
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 64);
    lame_set_bWriteVbrTag(lame, 0);
    lame_init_params(lame);
    std::vector<short> pcm(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        pcm[size_t(i)] = short(8000.0 * std::sin(i * 0.05));
    // LAME's worst case is 1.25 bytes a sample plus 7200, and the flush may need 7200 more.
    std::vector<uint8_t> out(size_t(frames) * 5 / 4 + 7200 + 7200);
    int n = lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, out.data(), int(out.size()));
    n += lame_encode_flush(lame, out.data() + n, int(out.size()) - n);
    lame_close(lame);
    out.resize(size_t(n));
    return out;
}
} // namespace audiotest
