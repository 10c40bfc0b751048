// Sounds in the coded forms the audio kit decodes, made at build time from
// sound recipes: an Ogg Vorbis stream of one recipe (encoded with the
// Vorbis encoder library) and a four-channel tracker module that plays
// another recipe as its one instrument, with the first recipe as plain WAV
// beside them, for the decoded stream to be held against. The same bytes
// every build.
//
//   make-sound-fixtures <Tone.json> <Pluck.json> <out.ogg> <out.wav> <out.mod>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "Tools/DataBuilder/SoundRecipe.h"

namespace
{
    bool Synthesize(const char* path, SoundSamples& out)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> errors;
        if (!in.good() && !in.eof())
            errors.push_back(std::string(path) + ": cannot read");
        else
            SynthesizeSoundRecipe(text, path, out, errors);
        for (const std::string& e : errors)
            fprintf(stderr, "%s\n", e.c_str());
        return errors.empty() && !out.samples.empty();
    }

    bool Write(const char* path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bool(out);
    }

    // Mono Ogg Vorbis at the recipe's rate, one logical stream of a fixed
    // serial number.
    std::vector<uint8_t> EncodeVorbis(const SoundSamples& sound)
    {
        std::vector<uint8_t> bytes;
        auto put = [&bytes](const ogg_page& page) {
            bytes.insert(bytes.end(), page.header, page.header + page.header_len);
            bytes.insert(bytes.end(), page.body, page.body + page.body_len);
        };
        vorbis_info info;
        vorbis_info_init(&info);
        if (vorbis_encode_init_vbr(&info, 1, sound.rate, 0.4F) != 0)
            return {};
        vorbis_comment comment;
        vorbis_comment_init(&comment);
        vorbis_dsp_state dsp;
        vorbis_block block;
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        ogg_stream_state stream;
        ogg_stream_init(&stream, 1);
        ogg_packet header, commentHeader, codeHeader;
        vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &commentHeader);
        ogg_stream_packetin(&stream, &codeHeader);
        ogg_page page;
        while (ogg_stream_flush(&stream, &page) != 0)
            put(page);

        auto drain = [&] {
            while (vorbis_analysis_blockout(&dsp, &block) == 1)
            {
                vorbis_analysis(&block, nullptr);
                vorbis_bitrate_addblock(&block);
                ogg_packet packet;
                while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
                {
                    ogg_stream_packetin(&stream, &packet);
                    while (ogg_stream_pageout(&stream, &page) != 0)
                        put(page);
                }
            }
        };
        const size_t chunk = 1024;
        for (size_t at = 0; at < sound.samples.size(); at += chunk)
        {
            const size_t n = std::min(chunk, sound.samples.size() - at);
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (size_t i = 0; i < n; ++i)
                buffer[0][i] = float(sound.samples[at + i]) / 32768.0F;
            vorbis_analysis_wrote(&dsp, int(n));
            drain();
        }
        vorbis_analysis_wrote(&dsp, 0);  // the end: the last granule position says the exact length
        drain();
        while (ogg_stream_flush(&stream, &page) != 0)
            put(page);
        ogg_stream_clear(&stream);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        return bytes;
    }

    void PutText(std::vector<uint8_t>& b, const char* text, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            b.push_back(i < std::strlen(text) ? uint8_t(text[i]) : 0);
    }
    void Put16BE(std::vector<uint8_t>& b, unsigned v)
    {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    }

    // A four-channel module of one pattern: the sample (8-bit, played at
    // its recipe's rate on the note of period 428) starts on row 0 and
    // again on row 4 an octave up, and the pattern breaks after row 7, so
    // the song lasts 8 rows at the default speed (6 ticks of 20 ms).
    std::vector<uint8_t> WriteModule(const SoundSamples& sound)
    {
        std::vector<uint8_t> b;
        PutText(b, "vexel test", 20);
        const size_t frames = std::min<size_t>(sound.samples.size() & ~size_t(1), 2 * 65535);
        for (int s = 0; s < 31; ++s)
        {
            PutText(b, s == 0 ? "pluck" : "", 22);
            Put16BE(b, s == 0 ? unsigned(frames / 2) : 0);  // in words
            b.push_back(0);                                 // finetune
            b.push_back(s == 0 ? 64 : 0);                   // volume
            Put16BE(b, 0);                                  // loop start
            Put16BE(b, 1);                                  // no loop
        }
        b.push_back(1);    // song length in positions
        b.push_back(127);
        b.push_back(0);    // position 0 plays pattern 0
        b.insert(b.end(), 127, 0);
        PutText(b, "M.K.", 4);
        auto cell = [&b](int sample, unsigned period, int effect, int param) {
            b.push_back(uint8_t((sample & 0xF0) | ((period >> 8) & 0x0F)));
            b.push_back(uint8_t(period & 0xFF));
            b.push_back(uint8_t(((sample & 0x0F) << 4) | (effect & 0x0F)));
            b.push_back(uint8_t(param));
        };
        for (int row = 0; row < 64; ++row)
            for (int channel = 0; channel < 4; ++channel)
            {
                if (channel == 0 && row == 0)
                    cell(1, 428, 0, 0);
                else if (channel == 0 && row == 4)
                    cell(1, 214, 0, 0);
                else if (channel == 1 && row == 7)
                    cell(0, 0, 0xD, 0);  // pattern break: the song ends
                else
                    cell(0, 0, 0, 0);
            }
        for (size_t i = 0; i < frames; ++i)
            b.push_back(uint8_t(int8_t(sound.samples[i] / 256)));
        return b;
    }
}

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        fprintf(stderr, "usage: make-sound-fixtures <vorbis recipe> <module recipe> <out.ogg> <out.wav> <out.mod>\n");
        return 2;
    }
    SoundSamples tone, pluck;
    if (!Synthesize(argv[1], tone) || !Synthesize(argv[2], pluck))
        return 1;
    const std::vector<uint8_t> vorbis = EncodeVorbis(tone);
    if (vorbis.empty() || !Write(argv[3], vorbis) || !Write(argv[4], WriteWaveFile(tone)) || !Write(argv[5], WriteModule(pluck)))
    {
        fprintf(stderr, "make-sound-fixtures: cannot write the sounds\n");
        return 1;
    }
    return 0;
}
