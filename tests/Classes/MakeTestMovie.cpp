// Makes the movies the movie tests play. Written bit-exact: the same file
// every build.
//   make_test_movie OUTPUT [SECONDS] [beeps [late|hole|early|late=FROM|hole=FROM-TO] | bars WIDTHxHEIGHT]
// Bars: 64 x 48 pictures (or the size given) at 24 a second, four upright
// colour bars (red, green, blue, yellow) with a white square a quarter of
// the width wide that steps right every half second over the middle third
// of the height, and a 440 Hz tone at 22050 samples a second, so the player
// must resample it.
// Beeps: 25 pictures a second and sound at 48000 samples a second: a quiet
// 200 Hz hum throughout, and from 0.5 s on, every second, a loud 1 kHz beep
// of 0.1 s; the pictures during which a beep sounds are white, the others
// dark grey. Their sound and pictures keep those times in the file whatever
// is left out: "late" has no sound before 0.3 s, "hole" none from 1.8 s to
// 2.2 s, and "early" no pictures before 0.2 s (its sound starts first);
// "late=FROM" has no sound before FROM seconds, "hole=FROM-TO" none between.
// An OUTPUT ending in ".mp4" gets pictures only, noise that hardly
// compresses (so the file is far larger than any read buffer), with the
// index written after them at the file's end.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    int kWidth = 64, kHeight = 48;
    int kRate = 24, kToneRate = 22050;
    bool gBeeps = false;
    bool gNoise = false;
    const double kBeepLength = 0.1;
    // Sound left out from..to seconds, and the first picture's time.
    double gSilentFrom = 0.0, gSilentTo = 0.0;
    double gFirstPicture = 0.0;

    bool BeepAt(double time)
    {
        return time >= 0.5 && std::fmod(time - 0.5, 1.0) < kBeepLength;
    }

    // Some of a beep sounds while the picture of that frame is up.
    bool BeepDuring(int frame)
    {
        const double from = double(frame) / kRate, to = double(frame + 1) / kRate;
        for (double beep = 0.5; beep < to; beep += 1.0)
            if (from < beep + kBeepLength && to > beep)
                return true;
        return false;
    }

    double Sample(int index)
    {
        const double t = double(index) / kToneRate;
        if (!gBeeps)
            return 16000.0 * std::sin(2.0 * M_PI * 440.0 * t);
        return 3000.0 * std::sin(2.0 * M_PI * 200.0 * t) + (BeepAt(t) ? 16000.0 * std::sin(2.0 * M_PI * 1000.0 * t) : 0.0);
    }

    void Fail(const char* what)
    {
        fprintf(stderr, "make_test_movie: %s\n", what);
        exit(1);
    }

    void Draw(std::vector<uint8_t>& rgb, int frame)
    {
        if (gNoise)
        {
            uint32_t state = 2463534242u + uint32_t(frame) * 2654435761u;
            for (uint8_t& v : rgb)
            {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                v = uint8_t(state >> 24);
            }
            return;
        }
        if (gBeeps)
        {
            std::fill(rgb.begin(), rgb.end(), uint8_t(BeepDuring(frame) ? 255 : 40));
            return;
        }
        static const uint8_t kBars[4][3] = {{220, 30, 30}, {30, 200, 40}, {30, 50, 220}, {230, 220, 30}};
        const int bar = kWidth / 4;
        const int squareX = bar * ((frame / (kRate / 2)) % 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
                const bool square = x >= squareX && x < squareX + bar && y >= kHeight / 3 && y < 2 * kHeight / 3;
                for (int c = 0; c < 3; ++c)
                    p[c] = square ? 255 : kBars[std::min(3, x / bar)][c];
            }
    }

    void Write(AVFormatContext* out, AVCodecContext* codec, AVStream* stream, AVFrame* frame)
    {
        if (avcodec_send_frame(codec, frame) < 0)
            Fail("the encoder refused a frame");
        AVPacket* packet = av_packet_alloc();
        while (avcodec_receive_packet(codec, packet) == 0)
        {
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(out, packet) < 0)
                Fail("cannot write a packet");
        }
        av_packet_free(&packet);
    }
}

int main(int argc, char** argv)
{
    const char* kUsage = "usage: make_test_movie OUTPUT [SECONDS] [beeps [late|hole|early|late=FROM|hole=FROM-TO] | bars WxH]";
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))
    {
        printf("%s\nWrites a test movie of SECONDS (1.5) seconds to OUTPUT.\n", kUsage);
        return 0;
    }
    // A name that looks like an option was a mistyped one: no movie is
    // written under it.
    if (argc < 2 || argv[1][0] == '-')
        Fail(kUsage);
    const double seconds = argc > 2 ? atof(argv[2]) : 1.5;
    gBeeps = argc > 3 && std::string(argv[3]) == "beeps";
    if (gBeeps)
    {
        kRate = 25;
        kToneRate = 48000;
    }
    if (argc > 4 && std::string(argv[3]) == "bars" && (sscanf(argv[4], "%dx%d", &kWidth, &kHeight) != 2 || kWidth < 8 ||
                                                        kHeight < 8 || kWidth % 2 || kHeight % 2))
        Fail("the size is WIDTHxHEIGHT, even and at least 8 x 8");
    const std::string variant = gBeeps && argc > 4 ? argv[4] : "";
    if (variant == "late")
        gSilentTo = 0.3;
    else if (variant == "hole")
    {
        gSilentFrom = 1.8;
        gSilentTo = 2.2;
    }
    else if (variant == "early")
        gFirstPicture = 0.2;
    else if (variant.compare(0, 5, "late=") == 0)
        gSilentTo = atof(variant.c_str() + 5);
    else if (variant.compare(0, 5, "hole=") == 0 && variant.find('-', 5) != std::string::npos)
    {
        gSilentFrom = atof(variant.c_str() + 5);
        gSilentTo = atof(variant.c_str() + variant.find('-', 5) + 1);
    }
    else if (!variant.empty())
        Fail("the variant is late, hole, early, late=FROM or hole=FROM-TO");
    const int frames = int(std::lround(seconds * kRate));
    const std::string name = argv[1];
    const bool indexAtEnd = name.size() > 4 && name.compare(name.size() - 4, 4, ".mp4") == 0;
    gNoise = indexAtEnd;

    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, indexAtEnd ? "mp4" : "matroska", argv[1]) < 0)
        Fail("no muxer for the output");
    out->flags |= AVFMT_FLAG_BITEXACT;

    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!videoCodec || !audioCodec)
        Fail("no MPEG-4 or PCM encoder");
    AVStream* videoStream = avformat_new_stream(out, nullptr);
    AVStream* audioStream = indexAtEnd ? nullptr : avformat_new_stream(out, nullptr);
    AVCodecContext* video = avcodec_alloc_context3(videoCodec);
    video->width = kWidth;
    video->height = kHeight;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = AVRational{1, kRate};
    video->framerate = AVRational{kRate, 1};
    video->gop_size = kRate / 2;
    video->max_b_frames = 0;
    video->thread_count = 1;
    video->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
    video->global_quality = FF_QP2LAMBDA * 2;
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(video, videoCodec, nullptr) < 0)
        Fail("cannot open the MPEG-4 encoder");
    avcodec_parameters_from_context(videoStream->codecpar, video);
    videoStream->time_base = video->time_base;

    AVCodecContext* audio = avcodec_alloc_context3(audioCodec);
    audio->sample_fmt = AV_SAMPLE_FMT_S16;
    audio->sample_rate = kToneRate;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    av_channel_layout_copy(&audio->ch_layout, &mono);
    audio->time_base = AVRational{1, kToneRate};
    audio->flags |= AV_CODEC_FLAG_BITEXACT;
    if (avcodec_open2(audio, audioCodec, nullptr) < 0)
        Fail("cannot open the PCM encoder");
    if (audioStream)
    {
        avcodec_parameters_from_context(audioStream->codecpar, audio);
        audioStream->time_base = audio->time_base;
    }

    if (avio_open(&out->pb, argv[1], AVIO_FLAG_WRITE) < 0)
        Fail("cannot create the output file");
    if (avformat_write_header(out, nullptr) < 0)
        Fail("cannot write the header");

    SwsContext* toYuv = sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGB24, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                       SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = kWidth;
    picture->height = kHeight;
    av_frame_get_buffer(picture, 0);

    // Sound in tenths of a second, interleaved with the pictures in time.
    const int samplesPerChunk = kToneRate / 10;
    const int totalSamples = audioStream ? int(std::lround(seconds * kToneRate)) : 0;
    int samplesWritten = 0;
    AVFrame* sound = av_frame_alloc();
    for (int f = int(std::lround(gFirstPicture * kRate)); f < frames; ++f)
    {
        while (samplesWritten < totalSamples && double(samplesWritten) / kToneRate <= double(f) / kRate)
        {
            av_frame_unref(sound);
            sound->format = AV_SAMPLE_FMT_S16;
            sound->sample_rate = kToneRate;
            av_channel_layout_copy(&sound->ch_layout, &mono);
            sound->nb_samples = std::min(samplesPerChunk, totalSamples - samplesWritten);
            av_frame_get_buffer(sound, 0);
            int16_t* samples = reinterpret_cast<int16_t*>(sound->data[0]);
            for (int i = 0; i < sound->nb_samples; ++i)
                samples[i] = int16_t(std::lround(Sample(samplesWritten + i)));
            sound->pts = samplesWritten;
            const double chunkTime = double(samplesWritten) / kToneRate;
            samplesWritten += sound->nb_samples;
            if (chunkTime + 1e-9 < gSilentFrom || chunkTime + 1e-9 >= gSilentTo)
                Write(out, audio, audioStream, sound);
        }
        Draw(rgb, f);
        av_frame_make_writable(picture);
        const uint8_t* planes[1] = {rgb.data()};
        const int strides[1] = {kWidth * 3};
        sws_scale(toYuv, planes, strides, 0, kHeight, picture->data, picture->linesize);
        picture->pts = f;
        picture->quality = video->global_quality;
        Write(out, video, videoStream, picture);
    }
    Write(out, video, videoStream, nullptr);
    if (audioStream)
        Write(out, audio, audioStream, nullptr);
    av_write_trailer(out);
    avio_closep(&out->pb);
    av_frame_free(&picture);
    av_frame_free(&sound);
    sws_freeContext(toYuv);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_free_context(out);
    return 0;
}
