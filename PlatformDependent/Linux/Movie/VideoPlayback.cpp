#include "PlatformDependent/Linux/VideoPlayback.h"
#include "PlatformDependent/Linux/Movie/MovieThread.h"
#include "PlatformDependent/Linux/Movie/MovieScreen.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKit.h"
#include "Runtime/Utilities/File.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
    double gNetworkTimeout = kMovieNetworkTimeout;
    bool gOpensWaitedFor = false;
    // How long a frame waits, when waits are on (a run that must repeat),
    // for a local movie's opening or for a step of decoding: long enough for
    // a small movie on a machine loaded many times over (a second was not:
    // the run then showed its first picture a frame later), while a file
    // that never opens (a pipe without a writer, a stalled mount) or a movie
    // too big to decode at its rate still cannot hold the game for good.
    const double kLongestWait = 10.0;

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

    std::string TimeoutText()
    {
        char text[32];
        snprintf(text, sizeof text, "%g", gNetworkTimeout);
        return text;
    }

    // A movie shown over the game. Its clock is the time the host's run
    // loop hands Update (the engine's clock), moved on only while playing,
    // so a fixed-step run shows the same pictures every time. The movie is
    // opened and decoded on a thread of its own (MovieThread): each update
    // asks it for the clock's time and shows the newest picture it has
    // made, so a movie too big to decode at its rate passes over pictures
    // and never holds up a frame; only a run whose waits are on waits (a
    // bounded time) for the opening and for each answer, and shows the
    // same pictures every run. The sound follows the same clock: its stream
    // starts at the update that starts the clock, holds the decoded sound
    // only (it waits rather than fill with silence), and the movie ends
    // when both its pictures and its sound have run out. A network movie's
    // data comes on a thread of its own too: while what the clock needs
    // has not come, the clock holds (the last picture stays, the sound
    // pauses with it) and the frame goes on. Every ending gives the thread
    // up at once: it finishes alone.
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
            // The sound's stream takes from the movie's thread: stopped first.
            StopSound();
            if (m_OnScreen)
                SetMovieScreenContent(nullptr);
            // Quitting (or a context gone) gives the thread up at once.
            m_Thread.reset();
        }

        void Play() override
        {
            m_WantPlay = true;
            if (!m_Opened || m_Finished)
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
            if (m_Thread)
                m_Thread->GiveUp();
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
                    m_Thread->WaitForOpening(kLongestWait);
                PollOpening(now);
                return;
            }
            if (m_Finished)
                return;
            if (m_Thread && !m_OpenDelivered)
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
                // A run that must repeat shows what this very time needs;
                // otherwise the newest answer, to an earlier ask, says
                // whether the data holds out.
                // Not while the thread is still in the step of an earlier
                // ask (a file that stopped giving data): one frame waited.
                const bool waits = WaitsForDecoding() && m_Thread->Answered();
                if (waits)
                {
                    m_Thread->Ask(wanted);
                    m_Thread->WaitForAnswer(kLongestWait);
                }
                const MovieThread::Answer answer = m_Thread->LatestAnswer();
                // Short of data, the clock holds where it was: the sound,
                // paused for exactly the held steps, stays in step with it.
                const bool waiting = !answer.reached;
                if (!waiting)
                    m_MovieTime = wanted;
                if (!waits)
                    m_Thread->Ask(m_MovieTime);
                // A network movie says it waits for data; a local one whose
                // file stops giving data (a pipe whose writer went quiet, a
                // stalled mount) leaves its thread in a read, answering
                // nothing. Only time without a byte counts: a slow server
                // that keeps sending keeps the movie. (A step that moved no
                // time proves nothing either way.)
                const bool answered = answer.number != m_LastAnswer;
                m_LastAnswer = answer.number;
                const bool stalled = waiting || (!m_Network && !answered);
                const bool came = DataCame();
                if (came || (!stalled && elapsed > 0.0))
                    m_Silence = 0.0;
                else if (stalled)
                    m_Silence += elapsed;
                if (m_Silence >= gNetworkTimeout)
                {
                    Finish("The movie " + m_Options.url + " stopped: no data came within " + TimeoutText() + " s");
                    return;
                }
                // Bytes that keep coming while the clock stays held are not
                // the movie (another file, zeros): they would hold the game
                // behind the last picture for good. Held as long as the
                // time-out with data still coming, the movie ends (data that
                // has stopped is the silence's to end).
                if (!waiting)
                    m_HeldWithData = -1.0;
                else if (m_HeldWithData < 0.0)
                    m_HeldWithData = 0.0;
                else
                    m_HeldWithData += elapsed;
                if (m_HeldWithData >= gNetworkTimeout && m_Received > m_ReceivedWhenHeld && m_Silence < gNetworkTimeout / 2.0)
                {
                    Finish("The movie " + m_Options.url + " stopped: the data that came for " + TimeoutText() + " s held nothing to play");
                    return;
                }
                if (!waiting)
                    m_ReceivedWhenHeld = m_Received;
                TakePicture();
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
                if (answer.ended && SoundPlayed(answer))
                {
                    const std::string& cut = answer.readError;
                    Finish(cut.empty() ? std::string() : "The movie " + m_Options.url + " stopped: " + cut);
                }
            }
        }

    private:
        // Delivers the opening's end, or ends the movie when it was stopped
        // or timed out while opening: at once, the opening left to finish.
        void PollOpening(double now)
        {
            if (!m_Thread->OpeningDone())
            {
                // Only time without a byte counts, as while it plays.
                if (DataCame())
                {
                    m_OpenStart = now;
                    if (m_FirstData < 0.0)
                        m_FirstData = now;
                }
                if (m_StopRequested)
                {
                    m_Thread.reset();
                    Finish(std::string());
                }
                else if (m_FirstData >= 0.0 && now - m_FirstData >= gNetworkTimeout && now - m_OpenStart < gNetworkTimeout / 2.0)
                {
                    // Data that keeps coming without a picture in it (not a
                    // movie, or zeros) is given up as silence is; data that
                    // has stopped is the silence's to end.
                    m_Thread.reset();
                    Failed("The movie " + m_Options.url + " could not be opened: the data that came within " + TimeoutText() +
                           " s held no picture");
                }
                else if (now - m_OpenStart >= gNetworkTimeout)
                {
                    // A file that never opens (a pipe nobody writes) is given
                    // up as a server that never answers is.
                    m_Thread.reset();
                    Failed("The movie " + m_Options.url + " could not be opened: " +
                           (m_Received > 0 || !m_Network ? "no data came within " : "no answer within ") + TimeoutText() +
                           " s");
                }
                return;
            }
            m_OpenDelivered = true;
            if (m_StopRequested)
            {
                Finish(std::string());
                return;
            }
            std::string error;
            if (!m_Thread->Opened(error))
            {
                m_Thread.reset();
                Failed(error);
                return;
            }
            m_Opened = true;
            m_Length = m_Thread->Length();
            m_Screen.width = m_Thread->Width();
            m_Screen.height = m_Thread->Height();
            // The first picture was handed over before the opening ended:
            // nothing contends for it.
            TakePicture(true);
            // The presented player plays once loaded; the driven one waits
            // for its context to hear the preload (a play asked for while
            // the network was still answering counts).
            if (m_Options.presented || m_WantPlay)
                Play();
            else
                m_Events.MoviePreloadDidFinish(std::string());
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
            if (!m_Thread)
                return false;
            const int64_t received = m_Thread->Received();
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
            // answer, a file may never open: the wait goes to the movie's
            // thread, which the time-out, a stop or quitting give up; the
            // game's frames go on meanwhile.
            m_Network = IsNetworkLocation(m_Location);
            m_OpenStart = now;
            m_Thread = std::make_unique<MovieThread>(m_Location, m_Network, gNameResolver.load());
        }

        // A run that must repeat waits for a local movie's decoding; a
        // network movie, whose data comes when it comes, is never waited for.
        bool WaitsForDecoding() const
        {
            return gOpensWaitedFor && !m_Network;
        }

        // The newest picture the thread made, if there is one newer than
        // the one shown and (unless `mayWait`) the thread is not handing it
        // over this instant; a run that must repeat always takes it.
        void TakePicture(bool mayWait = false)
        {
            int number = 0;
            if (!m_Thread->TakePicture(m_Shown, number, mayWait || WaitsForDecoding()))
                return;
            m_Screen.picture = m_Shown.data();
            m_Screen.pictureNumber = number;
        }

        void Failed(const std::string& error)
        {
            m_Failed = true;
            // The presented player has no preload event: its finish says why.
            if (m_Options.presented)
                Finish(error);
            else
                m_Events.MoviePreloadDidFinish(error);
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
            // The thread closes the movie alone; its pictures go now.
            m_Thread.reset();
            m_Screen.picture = nullptr;
            std::vector<uint8_t>().swap(m_Shown);
            m_Events.MoviePlayBackDidFinish(error);
        }

        // The sound on the movie's clock has reached the end of what the
        // file holds (at once for a movie without sound or audio).
        bool SoundPlayed(const MovieThread::Answer& answer) const
        {
            if (m_Sound == nullptr)
                return true;
            return answer.soundEnded && m_MovieTime >= answer.soundLength;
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
            if (movie == nullptr || !movie->m_Thread || !movie->m_Opened)
                return kAudioErrNotReady;
            MovieThread& decoder = *movie->m_Thread;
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
            if (!m_Thread->HasAudio())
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
            AddSoundSystemClosingListener(&DecodedMovie::SoundSystemClosing, this);
            if (system->PlaySound(m_Sound, false, &m_Channel) != kAudioOK)
                m_Channel = 0;
        }
        void StopSound()
        {
            // Nothing to release after the audio system closed: the player
            // may be gone by then.
            if (m_Sound || m_Channel)
                ReleaseSound(GetAudioSystem());
        }
        void ReleaseSound(AudioKitSystem* system)
        {
            if (m_Sound)
                RemoveSoundSystemClosingListener(&DecodedMovie::SoundSystemClosing, this);
            if (m_Channel && system)
                system->ChannelStop(m_Channel);
            m_Channel = 0;
            if (m_Sound && system)
                m_Sound->Release();
            m_Sound = nullptr;
        }
        // The audio system closes while the movie lives (the player shuts
        // down, or reloads its sound): the movie's sound goes now, while the
        // system still holds it, and the movie plays on silent.
        static void SoundSystemClosing(AudioKitSystem* system, void* data)
        {
            static_cast<DecodedMovie*>(data)->ReleaseSound(system);
        }

        MovieOptions m_Options;
        MoviePlayerEvents& m_Events;
        std::string m_Location;
        MovieScreenContent m_Screen;
        // The picture on screen, swapped in from the thread's.
        std::vector<uint8_t> m_Shown;
        AudioKitSound* m_Sound = nullptr;
        AudioChannel m_Channel = 0;
        double m_Length = 0.0;
        double m_MovieTime = 0.0;
        double m_LastTime = 0.0;
        bool m_HasLastTime = false;
        bool m_Preloaded = false;
        bool m_Opened = false;
        bool m_Playing = false;
        bool m_WantPlay = false;
        bool m_StopRequested = false;
        bool m_ExitRequested = false;
        bool m_Failed = false;
        bool m_Finished = false;
        bool m_OnScreen = false;
        // The sound is paused because the clock holds.
        bool m_SoundHeld = false;

        // The movie's thread, from the first update until the movie ends.
        std::unique_ptr<MovieThread> m_Thread;
        bool m_Network = false;
        bool m_OpenDelivered = false;
        double m_OpenStart = 0.0;
        // Network bytes at the last look, and the engine time the movie has
        // waited since a look found more.
        int64_t m_Received = 0;
        double m_Silence = 0.0;
        // The engine time the clock has been held for (-1: it is not held),
        // and the bytes that had come when the hold began.
        double m_HeldWithData = -1.0;
        int64_t m_ReceivedWhenHeld = 0;
        // The engine time the opening's first byte came at (-1: none yet).
        double m_FirstData = -1.0;
        // The number of the last answer looked at.
        uint64_t m_LastAnswer = 0;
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
