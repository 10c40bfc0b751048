#include "PlatformDependent/Linux/VideoPlayback.h"
#include "PlatformDependent/Linux/Movie/MovieDecoder.h"
#include "PlatformDependent/Linux/Movie/MovieScreen.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKit.h"
#include "Runtime/Utilities/File.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{
    double gNetworkTimeout = kMovieNetworkTimeout;
    bool gOpensWaitedFor = false;
    // How long a frame waits for a local movie's opening when opens are
    // waited for: a file that never opens (a pipe without a writer, a
    // stalled mount) still cannot hold the game.
    const double kLongestOpenWait = 1.0;

    bool SystemNameResolver(const std::string& host, std::string& error)
    {
        addrinfo hints = {};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
        if (result != 0)
        {
            error = result == EAI_SYSTEM ? strerror(errno) : gai_strerror(result);
            return false;
        }
        freeaddrinfo(found);
        return true;
    }
    std::atomic<MovieNameResolver> gNameResolver{&SystemNameResolver};

    bool StartsWith(const std::string& text, const char* prefix)
    {
        return text.compare(0, strlen(prefix), prefix) == 0;
    }

    bool IsNetworkLocation(const std::string& location)
    {
        return StartsWith(location, "http://") || StartsWith(location, "https://");
    }

    // The host of an http(s) URL: "http://user@host:port/path" gives
    // "host", "http://[::1]:80/" gives "::1".
    std::string HostOf(const std::string& url)
    {
        const size_t start = url.find("://");
        if (start == std::string::npos)
            return std::string();
        std::string authority = url.substr(start + 3, url.find_first_of("/?#", start + 3) - (start + 3));
        const size_t at = authority.rfind('@');
        if (at != std::string::npos)
            authority.erase(0, at + 1);
        if (!authority.empty() && authority[0] == '[')
            return authority.substr(1, authority.find(']') - 1);
        return authority.substr(0, authority.find(':'));
    }

    std::string TimeoutText()
    {
        char text[32];
        snprintf(text, sizeof text, "%g", gNetworkTimeout);
        return text;
    }

    // What FFmpeg asks at every wait of a network movie, on the thread that
    // waits: a give-up flag the main thread sets (stop, quit, a time-out on
    // the engine's clock); and the bytes received so far, which the main
    // thread watches for time without data.
    struct NetworkWait
    {
        std::atomic<bool> abort{false};
        std::atomic<int64_t> received{0};

        static int Interrupt(void* data)
        {
            return static_cast<NetworkWait*>(data)->abort.load() ? 1 : 0;
        }
        static void Received(void* data, int64_t bytes)
        {
            static_cast<NetworkWait*>(data)->received = bytes;
        }
    };
    // A movie's opening, on a thread of its own: the name looked up, the
    // connection, the answer, the file read as far as its first picture.
    // Any of them may never end (a resolver that never answers, a pipe
    // without a writer): the movie gives the opening up without waiting for
    // it, and the thread finishes alone with its own reference to this.
    struct MovieOpening
    {
        NetworkWait wait;
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        std::string error;
        // After the wait it asks: closed first.
        std::unique_ptr<MovieDecoder> decoder;

        bool Done()
        {
            std::lock_guard<std::mutex> guard(lock);
            return done;
        }

        static void Run(std::shared_ptr<MovieOpening> opening, std::string location, bool network, MovieNameResolver resolve)
        {
            auto decoder = std::make_unique<MovieDecoder>();
            std::string error;
            bool opened = false;
            const std::string host = network ? HostOf(location) : std::string();
            std::string reason;
            if (!host.empty() && !resolve(host, reason))
                error = "The movie " + location + " could not be opened: the name " + host + " was not found (" + reason + ")";
            else if (!opening->wait.abort.load())
                opened = decoder->Open(location, error, &NetworkWait::Interrupt, network ? &NetworkWait::Received : nullptr,
                                       &opening->wait);
            std::lock_guard<std::mutex> guard(opening->lock);
            if (opened)
                opening->decoder = std::move(decoder);
            opening->error = error;
            opening->done = true;
            opening->finished.notify_all();
        }
    };

    // A movie decoded here and shown over the game. Its clock is the time the
    // host's run loop hands Update (the engine's clock), moved on only while
    // playing, so a fixed-step run shows the same pictures every time. The
    // sound follows the same clock: its stream starts at the update that
    // starts the clock, holds the decoded sound only (it waits rather than
    // fill with silence), and the movie ends when both its pictures and its
    // sound have run out. A network movie's data comes on a thread of its
    // own: while what the clock needs has not come, the clock holds (the
    // last picture stays, the sound pauses with it) and the frame goes on.
    // Every movie opens on a thread of its own (MovieOpening): nothing on
    // the main thread ever waits for it, beyond the bounded wait of a run
    // whose opens are waited for.
    class DecodedMovie : public MoviePlayer
    {
    public:
        DecodedMovie(const MovieOptions& options, MoviePlayerEvents& events) : m_Options(options), m_Events(events)
        {
            for (int i = 0; i < 4; ++i)
                m_Screen.backgroundColor[i] = options.backgroundColor[i];
            m_Screen.scalingMode = options.scalingMode;
            m_Screen.controls = MovieControlsFor(options.controlMode, options.presented);
            m_Screen.stopPressed = &DecodedMovie::StopMarkPressed;
            m_Screen.stopPressedData = this;
            m_Location = ResolveMovieLocation(options.url);
        }
        ~DecodedMovie() override
        {
            // Quitting (or a context gone) gives an opening up at once; its
            // thread finishes alone.
            GiveUpOpening();
            StopSound();
            if (m_OnScreen)
                SetMovieScreenContent(nullptr);
            // Before the opening goes: the module's reading thread asks its
            // wait until the decoder is closed.
            m_Decoder.reset();
            m_Opening.reset();
        }

        void Play() override
        {
            m_WantPlay = true;
            if (!m_Decoder || m_Finished)
                return;
            m_Playing = true;
            m_HasLastTime = false;
            m_OnScreen = true;
            SetMovieScreenContent(&m_Screen);
        }
        void Pause() override
        {
            m_WantPlay = false;
            m_Playing = false;
            if (m_Channel)
                if (AudioKitSystem* system = GetAudioSystem())
                    system->ChannelSetPaused(m_Channel, true);
        }
        void Stop() override
        {
            m_StopRequested = true;
            m_Playing = false;
            if (m_Opening)
                m_Opening->wait.abort = true;
        }

        void Update(double now) override
        {
            // One event per step: the receiver may delete this player on any of them.
            if (!m_Preloaded)
            {
                m_Preloaded = true;
                Preload(now);
                // A local movie whose opening is waited for is ready at once.
                if (!m_Network && gOpensWaitedFor)
                    WaitForOpening();
                PollOpening(now);
                return;
            }
            if (m_Finished)
                return;
            if (m_Opening && !m_OpenDelivered)
            {
                PollOpening(now);
                return;
            }
            if (m_StopRequested || m_Failed)
            {
                Finish(std::string());
                return;
            }
            if (m_ExitRequested)
            {
                // The stop mark ends the movie as the done button does.
                m_ExitRequested = false;
                if (m_Options.presented)
                {
                    m_Finished = true;
                    m_Events.MovieDidExitFullscreen();
                }
                else
                    Finish(std::string());
                return;
            }
            if (m_Playing)
            {
                AudioKitSystem* system = GetAudioSystem();
                const bool starting = !m_HasLastTime;
                const double elapsed = m_HasLastTime && now > m_LastTime ? now - m_LastTime : 0.0;
                m_LastTime = now;
                m_HasLastTime = true;
                const double wanted = m_MovieTime + elapsed;
                // Short of data, the clock holds where it was: the sound,
                // paused for exactly the held steps, stays in step with it.
                const bool waiting = !m_Decoder->DecodeUntil(wanted);
                if (!waiting)
                    m_MovieTime = wanted;
                if (m_Network)
                {
                    // Only time without a byte counts: a slow server that
                    // keeps sending keeps the movie. (A step that moved no
                    // time proves nothing either way.)
                    if (DataCame() || (!waiting && elapsed > 0.0))
                        m_Silence = 0.0;
                    else if (waiting)
                        m_Silence += elapsed;
                    if (m_Silence >= gNetworkTimeout)
                    {
                        Finish("The movie " + m_Options.url + " stopped: no data came within " + TimeoutText() + " s");
                        return;
                    }
                }
                m_Screen.picture = m_Decoder->Picture();
                m_Screen.pictureNumber = m_Decoder->PictureNumber();
                if (m_Length > 0.0)
                    m_Screen.progress = float(std::min(1.0, m_MovieTime / m_Length));
                if (system)
                {
                    // The mix is brought up to now before the sound starts
                    // (or resumes): its first sample is then heard at this
                    // update's time, the movie clock's start.
                    if (starting)
                    {
                        system->Update();
                        StartSound();
                    }
                    if (m_Channel && (starting || waiting != m_SoundHeld))
                        system->ChannelSetPaused(m_Channel, waiting);
                    m_SoundHeld = waiting;
                    system->Update();
                }
                // A movie whose data was cut short plays what came, then
                // says so.
                if (m_Decoder->Ended(m_MovieTime) && SoundPlayed())
                {
                    const std::string cut = m_Network ? m_Decoder->ReadError() : std::string();
                    Finish(cut.empty() ? std::string() : "The movie " + m_Options.url + " stopped: " + cut);
                }
            }
        }

    private:
        // Delivers the opening's end, or ends the movie when it was stopped
        // or timed out while opening: at once, the opening left to finish.
        void PollOpening(double now)
        {
            if (!m_Opening->Done())
            {
                // Only time without a byte counts, as while it plays.
                if (DataCame())
                    m_OpenStart = now;
                if (m_StopRequested)
                {
                    GiveUpOpening();
                    Finish(std::string());
                }
                else if (m_Network && now - m_OpenStart >= gNetworkTimeout)
                {
                    GiveUpOpening();
                    Opened(nullptr, "The movie " + m_Options.url + " could not be opened: " +
                                        (m_Received > 0 ? "no data came within " : "no answer within ") + TimeoutText() + " s");
                }
                return;
            }
            m_OpenDelivered = true;
            std::unique_ptr<MovieDecoder> decoder;
            std::string error;
            {
                std::lock_guard<std::mutex> guard(m_Opening->lock);
                decoder = std::move(m_Opening->decoder);
                error = m_Opening->error;
            }
            if (m_StopRequested)
            {
                Finish(std::string());
                return;
            }
            Opened(std::move(decoder), error);
        }

        void WaitForOpening()
        {
            std::unique_lock<std::mutex> guard(m_Opening->lock);
            m_Opening->finished.wait_for(guard, std::chrono::duration<double>(kLongestOpenWait),
                                         [this] { return m_Opening->done; });
        }

        void GiveUpOpening()
        {
            if (!m_Opening || m_OpenDelivered)
                return;
            m_Opening->wait.abort = true;
            m_Opening.reset();
        }

        static std::string ResolveMovieLocation(const std::string& url)
        {
            // Names relative to the data folder, which the player keeps as
            // its current folder (the process's own never changes).
            if (url.empty() || IsNetworkLocation(url) || StartsWith(url, "file://") || IsAbsoluteFilePath(url))
                return url;
            return PathToAbsolutePath(url);
        }

        // Network bytes came since the last call.
        bool DataCame()
        {
            if (!m_Opening)
                return false;
            const int64_t received = m_Opening->wait.received.load();
            if (received == m_Received)
                return false;
            m_Received = received;
            return true;
        }

        static void StopMarkPressed(void* data)
        {
            static_cast<DecodedMovie*>(data)->m_ExitRequested = true;
        }

        void Preload(double now)
        {
            // A name may never resolve, a server may accept and never
            // answer, a file may never open: the wait goes to a thread of
            // its own, which the time-out, a stop or quitting give up; the
            // game's frames go on meanwhile.
            m_Network = IsNetworkLocation(m_Location);
            m_OpenStart = now;
            m_Opening = std::make_shared<MovieOpening>();
            try
            {
                std::thread(&MovieOpening::Run, m_Opening, m_Location, m_Network, gNameResolver.load()).detach();
            }
            catch (const std::system_error&)
            {
                std::lock_guard<std::mutex> guard(m_Opening->lock);
                m_Opening->error = "The movie " + m_Location + " cannot be played: no thread to open it on";
                m_Opening->done = true;
            }
        }

        void Opened(std::unique_ptr<MovieDecoder> decoder, const std::string& error)
        {
            if (!decoder)
            {
                m_Failed = true;
                // The presented player has no preload event: its finish says why.
                if (m_Options.presented)
                    Finish(error);
                else
                    m_Events.MoviePreloadDidFinish(error);
                return;
            }
            m_Decoder = std::move(decoder);
            m_Length = m_Decoder->Length();
            m_Screen.width = m_Decoder->Width();
            m_Screen.height = m_Decoder->Height();
            m_Screen.picture = m_Decoder->Picture();
            m_Screen.pictureNumber = m_Decoder->PictureNumber();
            // The presented player plays once loaded; the driven one waits
            // for its context to hear the preload (a play asked for while
            // the network was still answering counts).
            if (m_Options.presented || m_WantPlay)
                Play();
            else
                m_Events.MoviePreloadDidFinish(std::string());
        }

        void Finish(const std::string& error)
        {
            m_Finished = true;
            m_Playing = false;
            StopSound();
            if (m_OnScreen)
            {
                m_OnScreen = false;
                SetMovieScreenContent(nullptr);
            }
            m_Events.MoviePlayBackDidFinish(error);
        }

        // The sound on the movie's clock has reached the end of what the
        // file holds (at once for a movie without sound or audio).
        bool SoundPlayed() const
        {
            if (m_Sound == nullptr)
                return true;
            return m_Decoder->SoundEnded() && m_MovieTime >= m_Decoder->SoundLength();
        }

        // The sound goes through the audio kit as a stream the decoder feeds,
        // a whole block at a time: while the decoder has less, the stream
        // waits; only the end of the sound is padded with silence.
        static int FeedSound(AudioKitSound* sound, void* data, unsigned bytes)
        {
            void* user = nullptr;
            sound->GetUserData(&user);
            DecodedMovie* movie = static_cast<DecodedMovie*>(user);
            int16_t* out = static_cast<int16_t*>(data);
            const size_t frames = bytes / (sizeof(int16_t) * kMovieAudioChannels);
            if (movie == nullptr || !movie->m_Decoder)
                return kAudioErrNotReady;
            MovieDecoder& decoder = *movie->m_Decoder;
            const bool ended = decoder.SoundEnded();
            if (decoder.QueuedAudioFrames() < frames && !ended)
                return kAudioErrNotReady;
            const size_t got = decoder.TakeAudio(out, frames);
            if (got == 0)
                return kAudioErrNotReady;
            memset(out + got * kMovieAudioChannels, 0, (frames - got) * sizeof(int16_t) * kMovieAudioChannels);
            return kAudioOK;
        }
        void StartSound()
        {
            if (m_Sound)
            {
                if (m_Channel)
                    if (AudioKitSystem* system = GetAudioSystem())
                        system->ChannelSetPaused(m_Channel, false);
                return;
            }
            if (!m_Decoder->HasAudio())
                return;
            AudioKitSystem* system = GetAudioSystem();
            if (system == nullptr)
                return;
            AudioKitCreateInfo info;
            info.size = sizeof info;
            info.channels = kMovieAudioChannels;
            info.defaultFrequency = kMovieAudioRate;
            info.format = 2;
            info.decodeBufferSize = 2048 * sizeof(int16_t) * kMovieAudioChannels;
            info.pcmReadCallback = FeedSound;
            info.userData = this;
            if (system->CreateSound(nullptr, kAudioOpenUser | kAudioCreateStream | kAudio2D | kAudioSoftware, &info,
                                    &m_Sound) != kAudioOK)
            {
                m_Sound = nullptr;
                return;
            }
            m_Sound->SetUserData(this);
            if (system->PlaySound(m_Sound, false, &m_Channel) != kAudioOK)
                m_Channel = 0;
        }
        void StopSound()
        {
            AudioKitSystem* system = GetAudioSystem();
            if (m_Channel && system)
                system->ChannelStop(m_Channel);
            m_Channel = 0;
            if (m_Sound)
                m_Sound->Release();
            m_Sound = nullptr;
        }

        MovieOptions m_Options;
        MoviePlayerEvents& m_Events;
        std::string m_Location;
        std::unique_ptr<MovieDecoder> m_Decoder;
        MovieScreenContent m_Screen;
        AudioKitSound* m_Sound = nullptr;
        AudioChannel m_Channel = 0;
        double m_Length = 0.0;
        double m_MovieTime = 0.0;
        double m_LastTime = 0.0;
        bool m_HasLastTime = false;
        bool m_Preloaded = false;
        bool m_Playing = false;
        bool m_WantPlay = false;
        bool m_StopRequested = false;
        bool m_ExitRequested = false;
        bool m_Failed = false;
        bool m_Finished = false;
        bool m_OnScreen = false;
        // The sound is paused because the clock holds.
        bool m_SoundHeld = false;

        // The opening on its own thread, kept while the decoder lives (its
        // wait is asked by the module's reading thread); dropped when given up.
        bool m_Network = false;
        std::shared_ptr<MovieOpening> m_Opening;
        bool m_OpenDelivered = false;
        double m_OpenStart = 0.0;
        // Network bytes at the last look, and the engine time the movie has
        // waited since a look found more.
        int64_t m_Received = 0;
        double m_Silence = 0.0;
    };

    class DecodedMovieBackend : public MovieBackend
    {
    public:
        MoviePlayer* CreatePlayer(const MovieOptions& options, MoviePlayerEvents& events) override
        {
            return new DecodedMovie(options, events);
        }
    };
}

void SetMovieNetworkTimeout(double seconds)
{
    gNetworkTimeout = seconds > 0.0 ? seconds : kMovieNetworkTimeout;
}

void SetMovieOpensWaitedFor(bool wait)
{
    gOpensWaitedFor = wait;
}

void SetMovieNameResolver(MovieNameResolver resolver)
{
    gNameResolver = resolver ? resolver : &SystemNameResolver;
}

MovieBackend& GetPlatformMovieBackend()
{
    static DecodedMovieBackend backend;
    return backend;
}
