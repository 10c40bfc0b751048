#include "PlatformDependent/Linux/VideoPlayback.h"
#include "PlatformDependent/Linux/Movie/MovieDecoder.h"
#include "PlatformDependent/Linux/Movie/MovieScreen.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKit.h"
#include "Runtime/Utilities/File.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
    double gNetworkTimeout = kMovieNetworkTimeout;

    bool StartsWith(const std::string& text, const char* prefix)
    {
        return text.compare(0, strlen(prefix), prefix) == 0;
    }

    bool IsNetworkLocation(const std::string& location)
    {
        return StartsWith(location, "http://") || StartsWith(location, "https://");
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
        std::atomic<bool> timedOut{false};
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
    // A movie decoded here and shown over the game. Its clock is the time the
    // host's run loop hands Update (the engine's clock), moved on only while
    // playing, so a fixed-step run shows the same pictures every time. The
    // sound follows the same clock: its stream starts at the update that
    // starts the clock, holds the decoded sound only (it waits rather than
    // fill with silence), and the movie ends when both its pictures and its
    // sound have run out. A network movie's data comes on a thread of its
    // own: while what the clock needs has not come, the clock holds (the
    // last picture stays, the sound pauses with it) and the frame goes on.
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
            // Quitting (or a context gone) ends a wait for the network at once.
            m_Wait.abort = true;
            if (m_Opener.joinable())
                m_Opener.join();
            StopSound();
            if (m_OnScreen)
                SetMovieScreenContent(nullptr);
            // Before m_Wait goes: the module's reading thread asks it until
            // the decoder is closed.
            m_Decoder.reset();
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
            m_Wait.abort = true;
        }

        void Update(double now) override
        {
            // One event per step: the receiver may delete this player on any of them.
            if (!m_Preloaded)
            {
                m_Preloaded = true;
                Preload(now);
                return;
            }
            if (m_Opener.joinable())
            {
                if (!m_OpenDone.load())
                {
                    // Only time without a byte counts, as while it plays.
                    if (DataCame())
                        m_OpenStart = now;
                    if (m_StopRequested)
                        m_Wait.abort = true;
                    else if (now - m_OpenStart >= gNetworkTimeout)
                    {
                        m_Wait.timedOut = true;
                        m_Wait.abort = true;
                    }
                    return;
                }
                m_Opener.join();
                if (m_StopRequested)
                {
                    Finish(std::string());
                    return;
                }
                if (m_Wait.timedOut)
                {
                    // Given up, even if the answer came as the time ran out.
                    m_OpenedDecoder.reset();
                    m_OpenError = "The movie " + m_Options.url + " could not be opened: " +
                                  (m_Received > 0 ? "no data came within " : "no answer within ") + TimeoutText() + " s";
                }
                Opened(std::move(m_OpenedDecoder), m_OpenError);
                return;
            }
            if (m_Finished)
                return;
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
                if (m_Decoder->Ended(m_MovieTime) && SoundPlayed())
                    Finish(std::string());
            }
        }

    private:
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
            const int64_t received = m_Wait.received.load();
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
            auto decoder = std::make_unique<MovieDecoder>();
            m_Network = IsNetworkLocation(m_Location);
            if (m_Network)
            {
                // A server may accept and never answer: the wait goes to a
                // thread of its own, which the time-out, a stop or quitting
                // end; the game's frames go on meanwhile.
                m_OpenStart = now;
                m_Opener = std::thread([this, decoder = decoder.release()]() mutable {
                    std::unique_ptr<MovieDecoder> opening(decoder);
                    std::string error;
                    if (opening->Open(m_Location, error, &NetworkWait::Interrupt, &NetworkWait::Received, &m_Wait))
                        m_OpenedDecoder = std::move(opening);
                    m_OpenError = error;
                    m_OpenDone = true;
                });
                return;
            }
            std::string error;
            if (!decoder->Open(m_Location, error))
                decoder.reset();
            Opened(std::move(decoder), error);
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

        // A network movie opening on its own thread.
        bool m_Network = false;
        NetworkWait m_Wait;
        std::thread m_Opener;
        std::atomic<bool> m_OpenDone{false};
        double m_OpenStart = 0.0;
        // Network bytes at the last look, and the engine time the movie has
        // waited since a look found more.
        int64_t m_Received = 0;
        double m_Silence = 0.0;
        std::unique_ptr<MovieDecoder> m_OpenedDecoder;
        std::string m_OpenError;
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

MovieBackend& GetPlatformMovieBackend()
{
    static DecodedMovieBackend backend;
    return backend;
}
