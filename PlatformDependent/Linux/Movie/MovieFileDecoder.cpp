#include "PlatformDependent/Linux/Movie/MovieFileDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <strings.h>
#include <system_error>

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
    // The sound a network movie must have decoded past the time asked for,
    // or its clock holds: the audio kit takes its stream a block or two
    // ahead, and a stream that runs dry falls behind the pictures for good.
    const double kSoundNeeded = 0.25;
    // A block of sound whose stamp is this close to where it would follow
    // the last one is placed right after it: stamps are rounded (to the
    // millisecond in some containers), and moving sound by less than this
    // would only click.
    const double kAudioPlacementSlack = 0.01;
    // Sound read this far behind the latest packet read is taken to be
    // missing (a late start, a hole) and is placed as silence: containers
    // interleave their streams far more tightly, and a stream that waited
    // for the block after a long hole would fall behind the pictures by it.
    const double kAudioInterleave = 0.25;
    // Pictures due this far behind the clock are passed over to the last
    // key picture due: a movie too big to decode at its own rate drops
    // pictures rather than hold up every frame a little more than the last.
    const double kCatchUpAfter = 0.5;
    // What a network movie's reading thread buffers ahead of the decoder.
    const size_t kMaxBufferedBytes = 16 * 1024 * 1024;
    const size_t kMaxBufferedPackets = 4096;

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

    // FFmpeg gives up a chain of redirects with a bare input/output error;
    // the requests its HTTP side logs (at the debug level, which nothing
    // prints) are counted on the opening thread to say what happened.
    const int kMaxRedirects = 8;
    thread_local int tRequests = 0;
    // Likewise its TLS side refuses a certificate, and its protocol list a
    // redirect to a file or another protocol, with a bare error code: the
    // first error it logs on the opening thread says which.
    thread_local std::string tFirstError;
    thread_local std::string tLocation;
    void CountRequests(void*, int level, const char* format, va_list arguments)
    {
        if (format == nullptr)
            return;
        if (level == AV_LOG_DEBUG && strncmp(format, "request: ", 9) == 0)
            ++tRequests;
        // Where the server sends the movie on to, as its header lines come.
        if (strncmp(format, "header='", 8) == 0)
        {
            char text[512];
            va_list copy;
            va_copy(copy, arguments);
            vsnprintf(text, sizeof text, format, copy);
            va_end(copy);
            if (strncasecmp(text, "header='Location:", 17) == 0)
            {
                std::string location = text + 17;
                location.erase(0, location.find_first_not_of(' '));
                location.erase(location.find_last_not_of("'\r\n") + 1);
                tLocation = location;
            }
        }
        if (level <= AV_LOG_ERROR && tFirstError.empty())
        {
            char text[512];
            va_list copy;
            va_copy(copy, arguments);
            vsnprintf(text, sizeof text, format, copy);
            va_end(copy);
            tFirstError = text;
            while (!tFirstError.empty() && (tFirstError.back() == '\n' || tFirstError.back() == '.'))
                tFirstError.pop_back();
        }
    }

    // What a failed network opening logged, in the player's words; empty
    // when it said nothing that explains the failure.
    std::string NetworkOpeningReason()
    {
        const std::string& said = tFirstError;
        if (said.compare(0, 10, "Protocol '") == 0 && said.find("not on whitelist") != std::string::npos)
        {
            const std::string protocol = said.substr(10, said.find('\'', 10) - 10);
            return "the server sent it on to a " + protocol + ": address, which a network movie may not follow";
        }
        if (said.find("ertificate") != std::string::npos)
            return "the server's certificate was refused (" + said + ")";
        // A redirect out of HTTP fails with a bare "Invalid argument".
        const size_t colon = tLocation.find(':');
        const std::string scheme = colon == std::string::npos ? std::string() : tLocation.substr(0, colon);
        if (!scheme.empty() && scheme.find('/') == std::string::npos && strcasecmp(scheme.c_str(), "http") != 0 &&
            strcasecmp(scheme.c_str(), "https") != 0)
            return "the server sent it on to a " + scheme + ": address, which a network movie may not follow";
        return std::string();
    }

    std::mutex gAuthoritiesLock;
    std::string gAuthorities;
    // Debian's bundle of the system's certificate authorities.
    const char* const kSystemAuthorities = "/etc/ssl/certs/ca-certificates.crt";

    std::string Seconds(double seconds)
    {
        char text[32];
        snprintf(text, sizeof text, "%.1f", seconds);
        return text;
    }

    // Why a network input's reads ended before its end: the connection lost
    // short of the length the server announced, or failed; empty when the
    // transport delivered all it announced.
    std::string TransportEndError(AVIOContext* pb, int read)
    {
        const int64_t size = pb ? avio_size(pb) : -1;
        const int64_t at = pb ? avio_tell(pb) : -1;
        if (pb && (pb->eof_reached || pb->error < 0) && size > 0 && at >= 0 && at < size)
            return "the connection was lost after " + std::to_string(at) + " of " + std::to_string(size) + " bytes";
        // All the server announced came: what failed after it (a read past
        // the end a demuxer tried) is no fault of the connection.
        if (size > 0 && at >= size)
            return std::string();
        if (pb && pb->error < 0 && pb->error != AVERROR_EOF && pb->error != AVERROR_EXIT)
            return "the connection failed (" + Describe(pb->error) + ")";
        if (read < 0 && read != AVERROR_EOF && read != AVERROR_EXIT)
            return "its data could not be read (" + Describe(read) + ")";
        return std::string();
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

// A network movie's input. The opening thread reads it until the first
// picture; then a thread of its own reads and demuxes it into `packets`
// (bounded) for the decoder to take. The decoder may close while that thread
// waits for the network: the thread then frees the input when its wait ends.
struct MovieNetworkInput
{
    AVFormatContext* format = nullptr;
    int videoStream = -1;
    int audioStream = -1;

    std::mutex lock;
    std::condition_variable wake;
    std::deque<AVPacket*> packets;
    size_t bytes = 0;
    bool ended = false;
    bool closing = false;
    // Why the input ended before its end; empty when it ended whole.
    std::string error;
    // The caller gave the input up: its end is nobody's fault.
    bool givenUp = false;

    // The caller's give-up question, never asked once the decoder closed
    // (its data may be gone by then).
    std::mutex callLock;
    bool released = false;
    int (*interrupt)(void*) = nullptr;
    void (*received)(void*, int64_t) = nullptr;
    void* interruptData = nullptr;

    // Only on the thread that reads the input.
    int64_t bytesRead = 0;

    ~MovieNetworkInput()
    {
        for (AVPacket* packet : packets)
            av_packet_free(&packet);
        avformat_close_input(&format);
    }

    // FFmpeg asks this at every wait of the input's reads, on the thread
    // that reads it.
    static int Interrupt(void* opaque)
    {
        MovieNetworkInput* input = static_cast<MovieNetworkInput*>(opaque);
        if (input->format && input->format->pb)
            input->bytesRead = std::max(input->bytesRead, int64_t(input->format->pb->bytes_read));
        std::lock_guard<std::mutex> guard(input->callLock);
        if (input->released)
            return 1;
        if (input->received)
            input->received(input->interruptData, input->bytesRead);
        const int stop = input->interrupt ? input->interrupt(input->interruptData) : 0;
        if (stop)
            input->givenUp = true;
        return stop;
    }

    // A read that ended: whole, or cut short (the connection lost, an error
    // from the server's side, fewer bytes than the server announced).
    std::string EndError(int read)
    {
        {
            std::lock_guard<std::mutex> guard(callLock);
            if (givenUp || released)
                return std::string();
        }
        return TransportEndError(format ? format->pb : nullptr, read);
    }

    static void Read(std::shared_ptr<MovieNetworkInput> input)
    {
        for (;;)
        {
            {
                std::unique_lock<std::mutex> guard(input->lock);
                input->wake.wait(guard, [&] {
                    return input->closing || (input->bytes < kMaxBufferedBytes && input->packets.size() < kMaxBufferedPackets);
                });
                if (input->closing)
                    return;
            }
            AVPacket* packet = av_packet_alloc();
            const int read = packet ? av_read_frame(input->format, packet) : AVERROR(ENOMEM);
            std::lock_guard<std::mutex> guard(input->lock);
            if (read < 0)
            {
                // The end, or input that cannot be read further: the
                // decoder plays what came, and a cut says why.
                av_packet_free(&packet);
                input->error = input->EndError(read);
                input->ended = true;
                input->wake.notify_all();
                return;
            }
            if (packet->stream_index != input->videoStream && packet->stream_index != input->audioStream)
            {
                av_packet_free(&packet);
                continue;
            }
            input->bytes += size_t(packet->size);
            input->packets.push_back(packet);
        }
    }
};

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

void SetMovieCertificateAuthorities(const std::string& file)
{
    std::lock_guard<std::mutex> guard(gAuthoritiesLock);
    gAuthorities = file;
}

int MovieFileRead(void* opaque, uint8_t* buffer, int size)
{
    MovieFileDecoder* decoder = static_cast<MovieFileDecoder*>(opaque);
    for (;;)
    {
        // A pipe waits for its writer (one may never come) a tenth of a
        // second at a time, asking whether to give up: a read of FFmpeg's
        // own would block the movie's thread for good.
        if (decoder->m_FileIsPipe)
        {
            if (decoder->m_Received)
                decoder->m_Received(decoder->m_GiveUpData, decoder->m_FileBytesRead);
            if (decoder->m_GiveUp && decoder->m_GiveUp(decoder->m_GiveUpData))
                return AVERROR_EXIT;
            pollfd ready = {decoder->m_File, POLLIN, 0};
            const int polled = poll(&ready, 1, 100);
            if (polled < 0 && errno != EINTR)
                return AVERROR(errno);
            // Neither data nor a writer that came and went: still waiting.
            if (polled <= 0)
                continue;
        }
        const ssize_t n = read(decoder->m_File, buffer, size_t(size));
        if (n > 0)
        {
            decoder->m_FileBytesRead += n;
            if (decoder->m_Received)
                decoder->m_Received(decoder->m_GiveUpData, decoder->m_FileBytesRead);
            return int(n);
        }
        if (n == 0)
        {
            decoder->m_FileEnded = true;
            return AVERROR_EOF;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return AVERROR(errno);
    }
}

int64_t MovieFileSeek(void* opaque, int64_t offset, int whence)
{
    MovieFileDecoder* decoder = static_cast<MovieFileDecoder*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
    {
        struct stat info;
        return fstat(decoder->m_File, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return AVERROR(EINVAL);
    const off_t at = lseek(decoder->m_File, off_t(offset), whence);
    if (at < 0)
        return AVERROR(errno);
    decoder->m_FileEnded = false;
    return int64_t(at);
}

bool MovieFileDecoder::OpenFile(const std::string& path, std::string& error)
{
    // Without waiting: a pipe nobody writes opens at once (its reads wait
    // above, where a give-up ends them).
    m_File = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_File < 0)
    {
        error = Describe(AVERROR(errno));
        return false;
    }
    struct stat info;
    if (fstat(m_File, &info) == 0)
    {
        m_FileIsPipe = !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode) && !S_ISDIR(info.st_mode);
        if (S_ISREG(info.st_mode))
            m_FileSize = int64_t(info.st_size);
    }
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
    m_IO = buffer ? avio_alloc_context(buffer, kIOBufferSize, 0, this, MovieFileRead, nullptr,
                                       m_FileIsPipe ? nullptr : MovieFileSeek)
                  : nullptr;
    if (buffer && !m_IO)
        av_free(buffer);
    m_Format = m_IO ? avformat_alloc_context() : nullptr;
    if (m_Format == nullptr)
    {
        error = "out of memory";
        return false;
    }
    m_Format->pb = m_IO;
    return true;
}

MovieFileDecoder::MovieFileDecoder()
{
    av_log_set_level(AV_LOG_QUIET);
    av_log_set_callback(&CountRequests);
}

MovieFileDecoder::~MovieFileDecoder()
{
    Close();
}

void MovieFileDecoder::Close()
{
    if (m_Input)
    {
        if (!m_Reading)
            m_Input->format = nullptr; // still the decoder's, freed below
        {
            std::lock_guard<std::mutex> guard(m_Input->callLock);
            m_Input->released = true;
        }
        {
            std::lock_guard<std::mutex> guard(m_Input->lock);
            m_Input->closing = true;
        }
        m_Input->wake.notify_all();
        // The reading thread holds the input until its current wait ends
        // (FFmpeg looks at the give-up flag ten times a second): closing
        // never waits for it.
        m_Input.reset();
    }
    for (AVPacket* packet : m_VideoPackets)
        av_packet_free(&packet);
    m_VideoPackets.clear();
    av_frame_free(&m_Next);
    av_frame_free(&m_Shown);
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
    if (m_File >= 0)
        close(m_File);
    m_File = -1;
}

bool MovieFileDecoder::Open(const std::string& location, std::string& error, int (*interrupt)(void*),
                            void (*received)(void*, int64_t), void* interruptData)
{
    std::string url = location;
    AVDictionary* options = nullptr;
    m_GiveUp = interrupt;
    m_GiveUpData = interruptData;
    m_Network = StartsWith(location, "http://") || StartsWith(location, "https://");
    if (m_Network)
    {
        av_dict_set(&options, "protocol_whitelist", "http,https,tcp,tls", 0);
        // FFmpeg's TLS side takes any certificate unless told to check it.
        av_dict_set(&options, "tls_verify", "1", 0);
        std::string authorities;
        {
            std::lock_guard<std::mutex> guard(gAuthoritiesLock);
            authorities = gAuthorities;
        }
        if (authorities.empty() && access(kSystemAuthorities, R_OK) == 0)
            authorities = kSystemAuthorities;
        if (!authorities.empty())
            av_dict_set(&options, "ca_file", authorities.c_str(), 0);
        m_Input = std::make_shared<MovieNetworkInput>();
        m_Input->interrupt = interrupt;
        m_Input->received = received;
        m_Input->interruptData = interruptData;
    }
    else
    {
        // Only files otherwise: a path is never taken for another protocol.
        if (StartsWith(location, "file://"))
            url = location.substr(7);
        m_Received = received;
        // The name only hints at the format: the reader is ours.
        if (!OpenFile(url, error))
        {
            error = "The movie " + location + " could not be opened: " + error;
            return false;
        }
        av_dict_set(&options, "protocol_whitelist", "file", 0);
    }
    if (m_Format == nullptr)
        m_Format = avformat_alloc_context();
    if (m_Format == nullptr)
    {
        av_dict_free(&options);
        error = "The movie " + location + " could not be opened: out of memory";
        return false;
    }
    // Every wait of FFmpeg's (connecting, an answer, the next bytes) asks
    // this, so the caller can end one that would never end.
    if (m_Input)
    {
        m_Input->format = m_Format;
        m_Format->interrupt_callback.callback = &MovieNetworkInput::Interrupt;
        m_Format->interrupt_callback.opaque = m_Input.get();
    }
    else
    {
        m_Format->interrupt_callback.callback = interrupt;
        m_Format->interrupt_callback.opaque = interruptData;
    }
    tRequests = 0;
    tFirstError.clear();
    tLocation.clear();
    const int opened = avformat_open_input(&m_Format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (m_Input)
        m_Input->format = m_Format; // a failed open freed it
    if (opened < 0)
    {
        const bool looped = m_Network && opened == AVERROR(EIO) && tRequests > kMaxRedirects;
        const std::string said = m_Network ? NetworkOpeningReason() : std::string();
        if (looped || !said.empty())
            error = "The movie " + location + " could not be opened: " + (looped ? "too many redirects" : said);
        else
            error = OpeningError(location, "The movie " + location + " could not be opened: " + Describe(opened));
        return false;
    }
    return Start(location, error) && (!m_Input || StartReading(error));
}

bool MovieFileDecoder::StartReading(std::string& error)
{
    // From here on the input is the reading thread's: the decoder keeps only
    // what it copied from it.
    m_Input->videoStream = m_VideoStream;
    m_Input->audioStream = m_AudioStream;
    try
    {
        std::thread(&MovieNetworkInput::Read, m_Input).detach();
    }
    catch (const std::system_error& refused)
    {
        // Not played, as a movie that cannot be opened: the player reads the
        // refusal and says it, and the game goes on.
        m_StartError = refused.code().value();
        error = "the thread that reads the movie";
        return false;
    }
    m_Format = nullptr;
    m_Reading = true;
    return true;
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
    const bool found = avformat_find_stream_info(m_Format, nullptr) >= 0;
    NoteDeclaredLength();
    if (!found)
    {
        error = OpeningError(name, "The movie " + name + " is damaged: its streams cannot be read");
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
    if (m_Width <= 0 || m_Height <= 0)
    {
        error = "The movie " + name + " is damaged: its pictures are " + std::to_string(m_Width) + " x " +
                std::to_string(m_Height);
        return false;
    }
    if (m_Width > kMaxMovieSide || m_Height > kMaxMovieSide)
    {
        error = "The movie " + name + " cannot be played: its pictures are " + std::to_string(m_Width) + " x " +
                std::to_string(m_Height) + ", larger than the " + std::to_string(kMaxMovieSide) + " x " +
                std::to_string(kMaxMovieSide) + " a movie may have";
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
        m_AudioTimeBase = av_q2d(m_Format->streams[m_AudioStream]->time_base);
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
    m_Shown = av_frame_alloc();
    m_AudioFrame = av_frame_alloc();
    m_AudioOut = av_frame_alloc();
    m_Packet = av_packet_alloc();
    m_Picture.assign(size_t(m_Width) * size_t(m_Height) * 4, 0);
    DecodeUntil(0.0);
    if (m_PictureNumber == 0)
    {
        error = OpeningError(name, "The movie " + name + " is damaged: no picture in it can be decoded");
        return false;
    }
    return true;
}

void MovieFileDecoder::NoteDeclaredLength()
{
    // Only a length the container states: one FFmpeg estimated from the
    // bit rate and the size proves nothing about the data's end.
    if (m_Format == nullptr || m_Format->duration <= 0 || m_Format->duration == AV_NOPTS_VALUE ||
        m_Format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return;
    const double start = m_Format->start_time != AV_NOPTS_VALUE ? double(m_Format->start_time) / AV_TIME_BASE : 0.0;
    m_DeclaredStart = start;
    m_DeclaredLength = double(m_Format->duration) / AV_TIME_BASE;
}

std::string MovieFileDecoder::ShortOfDeclaredLength() const
{
    if (m_DeclaredLength <= 0.0)
        return std::string();
    // Stamps are rounded, and the last picture's duration is a guess.
    const double slack = std::max(0.1, 2.0 * m_FrameDuration);
    const double reached = m_Reached ? m_ReachedEnd - m_DeclaredStart : 0.0;
    if (reached >= m_DeclaredLength - slack)
        return std::string();
    return "its data ends at " + Seconds(std::max(0.0, reached)) + " s of the " + Seconds(m_DeclaredLength) +
           " s it declares";
}

std::string MovieFileDecoder::EndReason(int read)
{
    if (read == AVERROR_EXIT || (m_GiveUp && m_GiveUp(m_GiveUpData)))
        return std::string();
    if (m_File >= 0)
    {
        struct stat info;
        if (m_FileSize >= 0 && fstat(m_File, &info) == 0 && int64_t(info.st_size) < m_FileSize)
            return "the file was cut to " + std::to_string(info.st_size) + " of its " + std::to_string(m_FileSize) +
                   " bytes while it played";
        // The demuxer's own complaint at a cut is judged by the length below.
        if (read < 0 && read != AVERROR_EOF && read != AVERROR_INVALIDDATA)
            return "its data could not be read (" + Describe(read) + ")";
    }
    else if (m_Network && m_Format)
    {
        const std::string transport = TransportEndError(m_Format->pb, read);
        if (!transport.empty())
            return transport;
    }
    return ShortOfDeclaredLength();
}

std::string MovieFileDecoder::OpeningError(const std::string& name, const std::string& fallback)
{
    // Input that ran out before a picture could be shown is said as what it
    // is (cut, lost, short), not as damage.
    std::string reason;
    if (m_InputEnded)
        reason = m_ReadError;
    else if (m_File >= 0 ? m_FileEnded : (m_Format && m_Format->pb && (m_Format->pb->eof_reached || m_Format->pb->error < 0)))
        reason = EndReason(AVERROR_EOF);
    if (!reason.empty())
        return "The movie " + name + " could not be opened: " + reason;
    std::string cannotSeek;
    return CannotSeek(name, cannotSeek) ? cannotSeek : fallback;
}

void MovieFileDecoder::EndOfInput()
{
    // The end, or input that cannot be read further: either way the
    // decoders give what they still hold.
    m_InputEnded = true;
    if (m_Audio)
        DecodeAudio(nullptr);
    std::lock_guard<std::mutex> lock(m_AudioLock);
    m_SoundEnded = true;
}

bool MovieFileDecoder::ReadPacket()
{
    if (m_Reading)
    {
        AVPacket* packet = nullptr;
        bool ended = false;
        {
            std::lock_guard<std::mutex> guard(m_Input->lock);
            if (!m_Input->packets.empty())
            {
                packet = m_Input->packets.front();
                m_Input->packets.pop_front();
                m_Input->bytes -= size_t(packet->size);
            }
            ended = m_Input->ended;
            if (ended && packet == nullptr)
                m_ReadError = m_Input->error;
        }
        if (packet == nullptr)
        {
            if (!ended)
                return false;
            // The transport delivered all the server announced: the
            // container still says whether that was the whole movie.
            if (m_ReadError.empty() && !(m_GiveUp && m_GiveUp(m_GiveUpData)))
                m_ReadError = ShortOfDeclaredLength();
            EndOfInput();
            return true;
        }
        m_Input->wake.notify_all();
        av_packet_move_ref(m_Packet, packet);
        av_packet_free(&packet);
    }
    else
    {
        const int read = av_read_frame(m_Format, m_Packet);
        if (read < 0)
        {
            m_ReadError = EndReason(read);
            EndOfInput();
            return true;
        }
    }
    const bool video = m_Packet->stream_index == m_VideoStream;
    if (!video && m_Packet->stream_index != m_AudioStream)
    {
        av_packet_unref(m_Packet);
        return true;
    }
    const int64_t stamp = m_Packet->pts != AV_NOPTS_VALUE ? m_Packet->pts : m_Packet->dts;
    if (stamp != AV_NOPTS_VALUE)
    {
        const double base = video ? m_TimeBase : m_AudioTimeBase;
        const double duration = m_Packet->duration > 0 ? double(m_Packet->duration) * base : video ? m_FrameDuration : 0.0;
        const double end = double(stamp) * base + duration;
        m_ReachedEnd = m_Reached ? std::max(m_ReachedEnd, end) : end;
        m_Reached = true;
    }
    if (m_HaveOrigin && stamp != AV_NOPTS_VALUE)
        m_ReadTime = std::max(m_ReadTime, double(stamp) * (video ? m_TimeBase : m_AudioTimeBase) - m_Origin);
    if (video)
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
    else
        DecodeAudio(m_Packet);
    av_packet_unref(m_Packet);
    return true;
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
        if (!ReadPacket())
            break;
    if (!m_HaveOrigin || m_InputEnded)
        return;
    // The sound the stream reached without a block of it: silence, placed
    // now by the time the other stream's packets have reached, not when the
    // block after the gap comes (the audio kit's stream would wait for it).
    const double missingTo = m_ReadTime - kAudioInterleave;
    if (missingTo <= SoundLength())
        return;
    // What the resampler holds comes before the gap.
    if (m_ResamplerHolds)
        DrainResampler();
    std::lock_guard<std::mutex> lock(m_AudioLock);
    const double placed = double(m_AudioFramesDecoded) / kMovieAudioRate;
    if (missingTo <= placed)
        return;
    const size_t limit = kMaxQueuedAudioFrames * kMovieAudioChannels;
    const size_t room = limit > m_AudioQueue.size() ? (limit - m_AudioQueue.size()) / kMovieAudioChannels : 0;
    const size_t silence = std::min(room, size_t(std::llround((missingTo - placed) * kMovieAudioRate)));
    m_AudioQueue.insert(m_AudioQueue.end(), silence * kMovieAudioChannels, int16_t(0));
    m_AudioFramesDecoded += silence;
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
        // The resampler holds some of the input before this frame: what it
        // gives now starts that much before the frame's own time.
        const int64_t stamp = m_AudioFrame->best_effort_timestamp;
        // After a hole, what it holds belongs before the hole: given out
        // now, it would sound again where the sound resumes.
        if (stamp != AV_NOPTS_VALUE && m_AudioFrame->sample_rate > 0)
        {
            const double from = double(stamp) * m_AudioTimeBase;
            if (m_HaveAudioInputEnd && from > m_AudioInputEnd + kAudioPlacementSlack)
                DrainResampler();
            m_AudioInputEnd = from + double(m_AudioFrame->nb_samples) / m_AudioFrame->sample_rate;
            m_HaveAudioInputEnd = true;
        }
        const double time = stamp == AV_NOPTS_VALUE ? std::numeric_limits<double>::quiet_NaN()
                                                    : double(stamp) * m_AudioTimeBase -
                                                          double(swr_get_delay(m_Resample, kMovieAudioRate)) / kMovieAudioRate;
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
        {
            m_ResamplerHolds = true;
            QueueConvertedAudio(time);
        }
        av_frame_unref(m_AudioFrame);
    }
    // The resampler's last samples, held for the input that never came.
    if (packet == nullptr)
        DrainResampler();
}

void MovieFileDecoder::DrainResampler()
{
    m_ResamplerHolds = false;
    av_frame_unref(m_AudioOut);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&m_AudioOut->ch_layout, &stereo);
    m_AudioOut->format = AV_SAMPLE_FMT_S16;
    m_AudioOut->sample_rate = kMovieAudioRate;
    m_AudioOut->nb_samples = 4096;
    if (av_frame_get_buffer(m_AudioOut, 0) == 0 && swr_convert_frame(m_Resample, m_AudioOut, nullptr) == 0)
        QueueConvertedAudio(std::numeric_limits<double>::quiet_NaN());
    av_frame_unref(m_AudioOut);
    // Drained, it starts afresh: sound after a hole must not ring with what
    // came before it.
    swr_close(m_Resample);
    if (swr_init(m_Resample) < 0)
        ++m_Damaged;
}

void MovieFileDecoder::QueueConvertedAudio(double time)
{
    if (m_AudioOut->nb_samples <= 0)
        return;
    const int16_t* samples = reinterpret_cast<const int16_t*>(m_AudioOut->data[0]);
    const size_t frames = size_t(m_AudioOut->nb_samples);
    if (m_HaveOrigin)
    {
        PlaceAudio(samples, frames, time);
        return;
    }
    // Before the first picture the clock has no origin yet: the sound waits
    // for it (as much as the queue would hold, the latest kept).
    m_EarlySound.push_back({time, std::vector<int16_t>(samples, samples + frames * kMovieAudioChannels)});
    m_EarlySoundFrames += frames;
    while (m_EarlySoundFrames > kMaxQueuedAudioFrames && m_EarlySound.size() > 1)
    {
        m_EarlySoundFrames -= m_EarlySound.front().samples.size() / kMovieAudioChannels;
        m_EarlySound.erase(m_EarlySound.begin());
    }
}

void MovieFileDecoder::PlaceAudio(const int16_t* samples, size_t frames, double time)
{
    std::lock_guard<std::mutex> lock(m_AudioLock);
    const size_t limit = kMaxQueuedAudioFrames * kMovieAudioChannels;
    size_t skip = 0;
    if (std::isfinite(time))
    {
        // Where the block belongs on the pictures' clock, against where it
        // would go: a hole (or a late start) is filled with silence, sound
        // already placed there (an overlap, or sound before the first
        // picture) is dropped.
        const double at = (time - m_Origin) * kMovieAudioRate;
        const double next = double(m_AudioFramesDecoded);
        const double slack = kAudioPlacementSlack * kMovieAudioRate;
        if (at > next + slack)
        {
            // Never more silence than the queue holds: a damaged stamp
            // cannot make it allocate without end.
            const size_t room = limit > m_AudioQueue.size() ? (limit - m_AudioQueue.size()) / kMovieAudioChannels : 0;
            const size_t silence = size_t(std::llround(std::min(at - next, double(room))));
            m_AudioQueue.insert(m_AudioQueue.end(), silence * kMovieAudioChannels, int16_t(0));
            m_AudioFramesDecoded += silence;
        }
        else if (at < next - slack)
            skip = size_t(std::llround(std::min(next - at, double(frames))));
    }
    m_AudioQueue.insert(m_AudioQueue.end(), samples + skip * kMovieAudioChannels, samples + frames * kMovieAudioChannels);
    m_AudioFramesDecoded += frames - skip;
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
                for (const EarlySound& early : m_EarlySound)
                    PlaceAudio(early.samples.data(), early.samples.size() / kMovieAudioChannels, early.time);
                m_EarlySound.clear();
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
            {
                if (!ReadPacket())
                {
                    m_Short = true;
                    return false;
                }
            }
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
        {
            if (!ReadPacket())
            {
                m_Short = true;
                return false;
            }
        }
        else
        {
            m_VideoFlushed = true;
            avcodec_send_packet(m_Video, nullptr);
        }
    }
    return false;
}

void MovieFileDecoder::TakeNext()
{
    av_frame_unref(m_Shown);
    av_frame_move_ref(m_Shown, m_Next);
    m_ShownPending = true;
    m_HaveNext = false;
    m_PictureTime = m_NextTime;
    ++m_PictureNumber;
}

void MovieFileDecoder::ConvertShown()
{
    m_ShownPending = false;
    m_Scale = sws_getCachedContext(m_Scale, m_Shown->width, m_Shown->height, AVPixelFormat(m_Shown->format), m_Width,
                                   m_Height, AV_PIX_FMT_RGBA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr,
                                   nullptr);
    if (m_Scale)
    {
        uint8_t* planes[4] = {m_Picture.data(), nullptr, nullptr, nullptr};
        int strides[4] = {m_Width * 4, 0, 0, 0};
        sws_scale(m_Scale, m_Shown->data, m_Shown->linesize, 0, m_Shown->height, planes, strides);
        ++m_Converted;
    }
    else
        ++m_Damaged;
    av_frame_unref(m_Shown);
}

void MovieFileDecoder::CatchUp(double time)
{
    auto packetTime = [this](const AVPacket* packet) {
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        return stamp == AV_NOPTS_VALUE ? std::numeric_limits<double>::quiet_NaN() : double(stamp) * m_TimeBase - m_Origin;
    };
    // The packets up to the first one past the time (as far as the input
    // has them), then the last key picture among those due.
    while (!m_InputEnded && m_VideoPackets.size() < kMaxVideoPacketsAhead &&
           (m_VideoPackets.empty() || !(packetTime(m_VideoPackets.back()) > time)))
        if (!ReadPacket())
            break;
    size_t key = m_VideoPackets.size();
    for (size_t i = 0; i < m_VideoPackets.size(); ++i)
    {
        const double at = packetTime(m_VideoPackets[i]);
        if (at > time)
            break;
        if ((m_VideoPackets[i]->flags & AV_PKT_FLAG_KEY) && at > m_PictureTime)
            key = i;
    }
    if (key == m_VideoPackets.size())
        return;
    // What the decoder holds and the packets before the key go unseen; the
    // pictures passed over still count, so a number keeps meaning the same
    // picture of the movie.
    int passed = int(key) + (m_HaveNext ? 1 : 0);
    for (size_t i = 0; i < key; ++i)
    {
        AVPacket* packet = m_VideoPackets.front();
        m_VideoPackets.pop_front();
        av_packet_free(&packet);
    }
    av_frame_unref(m_Next);
    m_HaveNext = false;
    avcodec_flush_buffers(m_Video);
    m_Skipped += passed;
    m_PictureNumber += passed;
}

bool MovieFileDecoder::DecodeUntil(double time)
{
    if (m_Video == nullptr)
        return true;
    m_Short = false;
    if (m_PictureNumber > 0 && !m_VideoEnded && time - (m_HaveNext ? m_NextTime : m_PictureTime) > kCatchUpAfter)
        CatchUp(time);
    // Only the last picture due is shown: the ones before it are decoded
    // (the next depends on them) but never converted. A movie given up
    // stops between pictures: the rest of a long step is nobody's.
    for (;;)
    {
        if (m_GiveUp && m_GiveUp(m_GiveUpData))
            return false;
        if (!m_HaveNext && !DecodeNextPicture())
            break;
        if (m_PictureNumber > 0 && m_NextTime > time)
            break;
        TakeNext();
    }
    if (m_ShownPending)
        ConvertShown();
    ReadAhead(time);
    // Sound is decoded as its packets are read: whatever was read by now is
    // in the queue.
    if (m_Reading && m_Audio && !m_InputEnded && m_ReadTime < time + kSoundNeeded)
        m_Short = true;
    return !m_Short;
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
