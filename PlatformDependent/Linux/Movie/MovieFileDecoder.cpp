#include "PlatformDependent/Linux/Movie/MovieFileDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Larger pictures are refused at the door: a damaged header must not
    // make the player allocate gigabytes.
    const int kMaxMovieSide = 4096;
    // Sound queued beyond this (a stream with sound far ahead of its
    // pictures) is dropped, so memory stays bounded.
    const size_t kMaxQueuedAudioFrames = size_t(kMovieAudioRate) * 10;
    const int kIOBufferSize = 32 * 1024;
    // How far ahead of the pictures asked for the sound is decoded: more
    // than the audio kit queues and more than a slow frame, so its stream
    // never runs dry and falls behind the pictures.
    const double kAudioLead = 0.5;
    // Packets read ahead for the sound are bounded whatever their stamps say.
    const size_t kMaxVideoPacketsAhead = 1024;

    std::string Describe(int code)
    {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        return text;
    }

    // A layout that only counts its channels, as some containers give it,
    // becomes the usual one for that count: the resampler keeps the usual
    // one, and a frame that differs from it would reset the resampler
    // (dropping the samples it holds) at every packet.
    void UsualLayout(AVChannelLayout& layout)
    {
        if (layout.order != AV_CHANNEL_ORDER_UNSPEC)
            return;
        const int channels = layout.nb_channels;
        av_channel_layout_uninit(&layout);
        av_channel_layout_default(&layout, channels);
    }

    bool StartsWith(const std::string& text, const char* prefix)
    {
        return text.compare(0, strlen(prefix), prefix) == 0;
    }

    AVCodecContext* OpenDecoder(AVStream* stream)
    {
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (codec == nullptr)
            return nullptr;
        AVCodecContext* context = avcodec_alloc_context3(codec);
        if (context == nullptr)
            return nullptr;
        // One thread: pictures come out in the calls that ask for them, and
        // the same input decodes the same way every run.
        context->thread_count = 1;
        context->flags |= AV_CODEC_FLAG_BITEXACT;
        if (avcodec_parameters_to_context(context, stream->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0)
        {
            avcodec_free_context(&context);
            return nullptr;
        }
        return context;
    }
}

int MovieMemoryRead(void* opaque, uint8_t* buffer, int size)
{
    MovieFileDecoder* decoder = static_cast<MovieFileDecoder*>(opaque);
    const size_t left = decoder->m_Size - decoder->m_Position;
    if (left == 0)
        return AVERROR_EOF;
    const size_t n = std::min(left, size_t(size));
    memcpy(buffer, decoder->m_Data + decoder->m_Position, n);
    decoder->m_Position += n;
    return int(n);
}

int64_t MovieMemorySeek(void* opaque, int64_t offset, int whence)
{
    MovieFileDecoder* decoder = static_cast<MovieFileDecoder*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return int64_t(decoder->m_Size);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = int64_t(decoder->m_Position);
    else if (whence == SEEK_END)
        base = int64_t(decoder->m_Size);
    else if (whence != SEEK_SET)
        return -1;
    if (offset > int64_t(decoder->m_Size) || offset < -int64_t(decoder->m_Size))
        return -1;
    const int64_t position = base + offset;
    if (position < 0 || position > int64_t(decoder->m_Size))
        return -1;
    decoder->m_Position = size_t(position);
    return position;
}

MovieFileDecoder::MovieFileDecoder()
{
    av_log_set_level(AV_LOG_QUIET);
}

MovieFileDecoder::~MovieFileDecoder()
{
    Close();
}

void MovieFileDecoder::Close()
{
    for (AVPacket* packet : m_VideoPackets)
        av_packet_free(&packet);
    m_VideoPackets.clear();
    av_frame_free(&m_Next);
    av_frame_free(&m_AudioFrame);
    av_frame_free(&m_AudioOut);
    av_packet_free(&m_Packet);
    avcodec_free_context(&m_Video);
    avcodec_free_context(&m_Audio);
    sws_freeContext(m_Scale);
    m_Scale = nullptr;
    swr_free(&m_Resample);
    avformat_close_input(&m_Format);
    if (m_IO)
    {
        av_freep(&m_IO->buffer);
        avio_context_free(&m_IO);
    }
}

bool MovieFileDecoder::Open(const std::string& location, std::string& error, int (*interrupt)(void*), void* interruptData)
{
    std::string url = location;
    AVDictionary* options = nullptr;
    m_Network = StartsWith(location, "http://") || StartsWith(location, "https://");
    if (m_Network)
        av_dict_set(&options, "protocol_whitelist", "http,https,tcp,tls", 0);
    else
    {
        // Only files otherwise: a path is never taken for another protocol.
        if (StartsWith(location, "file://"))
            url = location.substr(7);
        url = "file:" + url;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
    }
    m_Format = avformat_alloc_context();
    if (m_Format == nullptr)
    {
        av_dict_free(&options);
        error = "The movie " + location + " could not be opened: out of memory";
        return false;
    }
    // Every wait of FFmpeg's (connecting, an answer, the next bytes) asks
    // this, so the caller can end one that would never end.
    m_Format->interrupt_callback.callback = interrupt;
    m_Format->interrupt_callback.opaque = interruptData;
    const int opened = avformat_open_input(&m_Format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
    {
        error = "The movie " + location + " could not be opened: " + Describe(opened);
        return false;
    }
    return Start(location, error);
}

bool MovieFileDecoder::OpenMemory(const uint8_t* data, size_t size, std::string& error)
{
    m_Data = data;
    m_Size = size;
    m_Position = 0;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
    m_IO = buffer ? avio_alloc_context(buffer, kIOBufferSize, 0, this, MovieMemoryRead, nullptr, MovieMemorySeek) : nullptr;
    m_Format = avformat_alloc_context();
    if (buffer && !m_IO)
        av_free(buffer);
    if (m_IO == nullptr || m_Format == nullptr)
    {
        error = "The movie could not be opened: out of memory";
        return false;
    }
    m_Format->pb = m_IO;
    const int opened = avformat_open_input(&m_Format, nullptr, nullptr, nullptr);
    if (opened < 0)
    {
        // A failed open frees the context it was given.
        error = "The movie could not be opened: " + Describe(opened);
        return false;
    }
    return Start("in memory", error);
}

bool MovieFileDecoder::CannotSeek(const std::string& name, std::string& error) const
{
    // A server without byte ranges can only send the file from its start:
    // a movie that must be read out of order (its index after its pictures)
    // looks damaged through it, although it is whole.
    if (!m_Network || m_Format == nullptr || m_Format->pb == nullptr || (m_Format->pb->seekable & AVIO_SEEKABLE_NORMAL))
        return false;
    error = "The movie " + name +
            " cannot be played: the server cannot seek in it (it sends no parts of files), and this movie must be read "
            "out of order, as when its index is at its end";
    return true;
}

bool MovieFileDecoder::Start(const std::string& name, std::string& error)
{
    if (avformat_find_stream_info(m_Format, nullptr) < 0)
    {
        if (!CannotSeek(name, error))
            error = "The movie " + name + " is damaged: its streams cannot be read";
        return false;
    }
    m_VideoStream = av_find_best_stream(m_Format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_VideoStream < 0)
    {
        if (!CannotSeek(name, error))
            error = "The movie " + name + " has no pictures to show";
        return false;
    }
    AVStream* video = m_Format->streams[m_VideoStream];
    m_Video = OpenDecoder(video);
    if (m_Video == nullptr)
    {
        error = "The movie " + name + " cannot be decoded: no decoder for its pictures";
        return false;
    }
    m_Width = m_Video->width;
    m_Height = m_Video->height;
    if ((m_Width <= 0 || m_Height <= 0) && CannotSeek(name, error))
        return false;
    if (m_Width <= 0 || m_Height <= 0 || m_Width > kMaxMovieSide || m_Height > kMaxMovieSide)
    {
        error = "The movie " + name + " is damaged: its pictures are " + std::to_string(m_Width) + " x " +
                std::to_string(m_Height);
        return false;
    }
    m_TimeBase = av_q2d(video->time_base);
    const AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    if (rate.num > 0 && rate.den > 0 && av_q2d(rate) > 1.0 && av_q2d(rate) < 1000.0)
        m_FrameDuration = 1.0 / av_q2d(rate);

    if (m_Format->duration > 0 && m_Format->duration != AV_NOPTS_VALUE)
        m_Length = double(m_Format->duration) / AV_TIME_BASE;
    else if (video->duration > 0 && video->duration != AV_NOPTS_VALUE)
        m_Length = double(video->duration) * m_TimeBase;

    m_AudioStream = av_find_best_stream(m_Format, AVMEDIA_TYPE_AUDIO, -1, m_VideoStream, nullptr, 0);
    if (m_AudioStream >= 0)
    {
        // A movie whose sound cannot be decoded still shows its pictures.
        m_Audio = OpenDecoder(m_Format->streams[m_AudioStream]);
        if (m_Audio)
        {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            UsualLayout(m_Audio->ch_layout);
            if (swr_alloc_set_opts2(&m_Resample, &stereo, AV_SAMPLE_FMT_S16, kMovieAudioRate, &m_Audio->ch_layout,
                                    m_Audio->sample_fmt, m_Audio->sample_rate, 0, nullptr) < 0 ||
                swr_init(m_Resample) < 0)
            {
                swr_free(&m_Resample);
                avcodec_free_context(&m_Audio);
            }
        }
    }
    if (m_Audio == nullptr)
        m_AudioStream = -1;

    m_Next = av_frame_alloc();
    m_AudioFrame = av_frame_alloc();
    m_AudioOut = av_frame_alloc();
    m_Packet = av_packet_alloc();
    m_Picture.assign(size_t(m_Width) * size_t(m_Height) * 4, 0);
    DecodeUntil(0.0);
    if (m_PictureNumber == 0)
    {
        if (!CannotSeek(name, error))
            error = "The movie " + name + " is damaged: no picture in it can be decoded";
        return false;
    }
    return true;
}

void MovieFileDecoder::ReadPacket()
{
    const int read = av_read_frame(m_Format, m_Packet);
    if (read < 0)
    {
        // The end, or input that cannot be read further: either way the
        // decoders give what they still hold.
        m_InputEnded = true;
        if (m_Audio)
            DecodeAudio(nullptr);
        std::lock_guard<std::mutex> lock(m_AudioLock);
        m_SoundEnded = true;
        return;
    }
    const AVStream* stream = m_Format->streams[m_Packet->stream_index];
    const int64_t stamp = m_Packet->pts != AV_NOPTS_VALUE ? m_Packet->pts : m_Packet->dts;
    if (m_HaveOrigin && stamp != AV_NOPTS_VALUE)
        m_ReadTime = std::max(m_ReadTime, double(stamp) * av_q2d(stream->time_base) - m_Origin);
    if (m_Packet->stream_index == m_VideoStream)
    {
        // Decoded when its picture is asked for.
        AVPacket* queued = av_packet_alloc();
        if (queued)
        {
            av_packet_move_ref(queued, m_Packet);
            m_VideoPackets.push_back(queued);
        }
        else
            ++m_Damaged;
    }
    else if (m_Packet->stream_index == m_AudioStream)
        DecodeAudio(m_Packet);
    av_packet_unref(m_Packet);
}

void MovieFileDecoder::SendQueuedVideo()
{
    AVPacket* packet = m_VideoPackets.front();
    m_VideoPackets.pop_front();
    SendVideo(packet);
    av_packet_free(&packet);
}

void MovieFileDecoder::SendVideo(AVPacket* packet)
{
    const int sent = avcodec_send_packet(m_Video, packet);
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
        ++m_Damaged;
}

void MovieFileDecoder::ReadAhead(double time)
{
    if (m_Audio == nullptr)
        return;
    while (!m_InputEnded && m_ReadTime < time + kAudioLead && m_VideoPackets.size() < kMaxVideoPacketsAhead)
        ReadPacket();
}

void MovieFileDecoder::DecodeAudio(AVPacket* packet)
{
    if (avcodec_send_packet(m_Audio, packet) < 0 && packet)
    {
        ++m_Damaged;
        return;
    }
    while (avcodec_receive_frame(m_Audio, m_AudioFrame) == 0)
    {
        av_frame_unref(m_AudioOut);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&m_AudioOut->ch_layout, &stereo);
        m_AudioOut->format = AV_SAMPLE_FMT_S16;
        m_AudioOut->sample_rate = kMovieAudioRate;
        UsualLayout(m_AudioFrame->ch_layout);
        int converted = swr_convert_frame(m_Resample, m_AudioOut, m_AudioFrame);
        if (converted == AVERROR_INPUT_CHANGED || converted == AVERROR_OUTPUT_CHANGED)
        {
            // The stream changed its rate or layout: the resampler follows.
            av_frame_unref(m_AudioOut);
            av_channel_layout_copy(&m_AudioOut->ch_layout, &stereo);
            m_AudioOut->format = AV_SAMPLE_FMT_S16;
            m_AudioOut->sample_rate = kMovieAudioRate;
            converted = swr_config_frame(m_Resample, m_AudioOut, m_AudioFrame) < 0
                            ? -1
                            : swr_convert_frame(m_Resample, m_AudioOut, m_AudioFrame);
        }
        if (converted < 0)
            ++m_Damaged;
        else
            QueueConvertedAudio();
        av_frame_unref(m_AudioFrame);
    }
    if (packet == nullptr)
    {
        // The resampler's last samples, held for the input that never came.
        av_frame_unref(m_AudioOut);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&m_AudioOut->ch_layout, &stereo);
        m_AudioOut->format = AV_SAMPLE_FMT_S16;
        m_AudioOut->sample_rate = kMovieAudioRate;
        m_AudioOut->nb_samples = 4096;
        if (av_frame_get_buffer(m_AudioOut, 0) == 0 && swr_convert_frame(m_Resample, m_AudioOut, nullptr) == 0)
            QueueConvertedAudio();
        av_frame_unref(m_AudioOut);
    }
}

void MovieFileDecoder::QueueConvertedAudio()
{
    if (m_AudioOut->nb_samples <= 0)
        return;
    const int16_t* samples = reinterpret_cast<const int16_t*>(m_AudioOut->data[0]);
    std::lock_guard<std::mutex> lock(m_AudioLock);
    m_AudioQueue.insert(m_AudioQueue.end(), samples, samples + size_t(m_AudioOut->nb_samples) * kMovieAudioChannels);
    m_AudioFramesDecoded += size_t(m_AudioOut->nb_samples);
    const size_t limit = kMaxQueuedAudioFrames * kMovieAudioChannels;
    if (m_AudioQueue.size() > limit)
        m_AudioQueue.erase(m_AudioQueue.begin(), m_AudioQueue.begin() + (m_AudioQueue.size() - limit));
}

bool MovieFileDecoder::DecodeNextPicture()
{
    while (!m_VideoEnded)
    {
        const int received = avcodec_receive_frame(m_Video, m_Next);
        if (received == 0)
        {
            if (m_Next->width <= 0 || m_Next->height <= 0 || m_Next->format < 0)
            {
                ++m_Damaged;
                av_frame_unref(m_Next);
                continue;
            }
            const int64_t stamp = m_Next->best_effort_timestamp;
            double time = stamp == AV_NOPTS_VALUE ? m_NextTime + m_FrameDuration : double(stamp) * m_TimeBase;
            if (!m_HaveOrigin)
            {
                m_HaveOrigin = true;
                m_Origin = time;
            }
            time -= m_Origin;
            // Damaged stamps must not run the clock backwards.
            if (m_PictureNumber > 0 && !(time > m_PictureTime))
                time = m_PictureTime + m_FrameDuration;
            m_NextTime = time;
            m_HaveNext = true;
            return true;
        }
        if (received == AVERROR(EAGAIN))
        {
            if (!m_VideoPackets.empty())
                SendQueuedVideo();
            else if (!m_InputEnded)
                ReadPacket();
            else if (!m_VideoFlushed)
            {
                m_VideoFlushed = true;
                avcodec_send_packet(m_Video, nullptr);
            }
            else
            {
                m_VideoEnded = true;
                break;
            }
            continue;
        }
        if (received == AVERROR_EOF)
        {
            m_VideoEnded = true;
            break;
        }
        // A picture the decoder gave up on: the next packet may be whole.
        ++m_Damaged;
        if (m_VideoFlushed)
            m_VideoEnded = true;
        else if (!m_VideoPackets.empty())
            SendQueuedVideo();
        else if (!m_InputEnded)
            ReadPacket();
        else
        {
            m_VideoFlushed = true;
            avcodec_send_packet(m_Video, nullptr);
        }
    }
    return false;
}

void MovieFileDecoder::ConvertNext()
{
    m_Scale = sws_getCachedContext(m_Scale, m_Next->width, m_Next->height, AVPixelFormat(m_Next->format), m_Width, m_Height,
                                   AV_PIX_FMT_RGBA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (m_Scale)
    {
        uint8_t* planes[4] = {m_Picture.data(), nullptr, nullptr, nullptr};
        int strides[4] = {m_Width * 4, 0, 0, 0};
        sws_scale(m_Scale, m_Next->data, m_Next->linesize, 0, m_Next->height, planes, strides);
    }
    else
        ++m_Damaged;
    av_frame_unref(m_Next);
    m_HaveNext = false;
    m_PictureTime = m_NextTime;
    ++m_PictureNumber;
}

void MovieFileDecoder::DecodeUntil(double time)
{
    if (m_Video == nullptr)
        return;
    for (;;)
    {
        if (!m_HaveNext && !DecodeNextPicture())
            break;
        if (m_PictureNumber > 0 && m_NextTime > time)
            break;
        ConvertNext();
    }
    ReadAhead(time);
}

bool MovieFileDecoder::Ended(double time) const
{
    return m_VideoEnded && !m_HaveNext && time >= m_PictureTime + m_FrameDuration;
}

size_t MovieFileDecoder::TakeAudio(int16_t* out, size_t frames)
{
    std::lock_guard<std::mutex> lock(m_AudioLock);
    const size_t n = std::min(frames, m_AudioQueue.size() / kMovieAudioChannels);
    std::copy(m_AudioQueue.begin(), m_AudioQueue.begin() + n * kMovieAudioChannels, out);
    m_AudioQueue.erase(m_AudioQueue.begin(), m_AudioQueue.begin() + n * kMovieAudioChannels);
    return n;
}

size_t MovieFileDecoder::QueuedAudioFrames() const
{
    std::lock_guard<std::mutex> lock(m_AudioLock);
    return m_AudioQueue.size() / kMovieAudioChannels;
}

bool MovieFileDecoder::SoundEnded() const
{
    std::lock_guard<std::mutex> lock(m_AudioLock);
    return m_SoundEnded;
}

double MovieFileDecoder::SoundLength() const
{
    std::lock_guard<std::mutex> lock(m_AudioLock);
    return double(m_AudioFramesDecoded) / kMovieAudioRate;
}
