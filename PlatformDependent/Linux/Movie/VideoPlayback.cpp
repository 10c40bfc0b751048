#include "PlatformDependent/Linux/VideoPlayback.h"
#include "PlatformDependent/Linux/Movie/MovieDecoder.h"
#include "PlatformDependent/Linux/Movie/MovieScreen.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKit.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
    // A movie decoded here and shown over the game. Its clock is the time the
    // host's run loop hands Update (the engine's clock), moved on only while
    // playing, so a fixed-step run shows the same pictures every time.
    class DecodedMovie : public MoviePlayer
    {
    public:
        DecodedMovie(const MovieOptions& options, MoviePlayerEvents& events) : m_Options(options), m_Events(events)
        {
            for (int i = 0; i < 4; ++i)
                m_Screen.backgroundColor[i] = options.backgroundColor[i];
            m_Screen.scalingMode = options.scalingMode;
            m_Screen.controls = MovieControlsFor(options.controlMode, options.presented);
        }
        ~DecodedMovie() override
        {
            StopSound();
            if (m_OnScreen)
                SetMovieScreenContent(nullptr);
        }

        void Play() override
        {
            if (!m_Decoder || m_Finished)
                return;
            m_Playing = true;
            m_HasLastTime = false;
            m_OnScreen = true;
            SetMovieScreenContent(&m_Screen);
            StartSound();
            if (m_Channel)
                if (AudioKitSystem* system = GetAudioSystem())
                    system->ChannelSetPaused(m_Channel, false);
        }
        void Pause() override
        {
            m_Playing = false;
            if (m_Channel)
                if (AudioKitSystem* system = GetAudioSystem())
                    system->ChannelSetPaused(m_Channel, true);
        }
        void Stop() override
        {
            m_StopRequested = true;
            m_Playing = false;
        }

        void Update(double now) override
        {
            // One event per step: the receiver may delete this player on any of them.
            if (!m_Preloaded)
            {
                m_Preloaded = true;
                Preload();
                return;
            }
            if (m_Finished)
                return;
            if (m_StopRequested || m_Failed)
            {
                Finish(std::string());
                return;
            }
            if (m_Playing)
            {
                if (m_HasLastTime && now > m_LastTime)
                    m_MovieTime += now - m_LastTime;
                m_LastTime = now;
                m_HasLastTime = true;
                m_Decoder->DecodeUntil(m_MovieTime);
                m_Screen.picture = m_Decoder->Picture();
                m_Screen.pictureNumber = m_Decoder->PictureNumber();
                if (m_Length > 0.0)
                    m_Screen.progress = float(std::min(1.0, m_MovieTime / m_Length));
                if (AudioKitSystem* system = GetAudioSystem())
                    system->Update();
                if (m_Decoder->Ended(m_MovieTime))
                    Finish(std::string());
            }
        }

    private:
        void Preload()
        {
            auto decoder = std::make_unique<MovieDecoder>();
            std::string error;
            if (!decoder->Open(m_Options.url, error))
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
            // for its context to hear the preload.
            if (m_Options.presented)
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

        // The sound goes through the audio kit as a stream the decoder feeds;
        // while nothing is decoded yet it hears silence.
        static int FeedSound(AudioKitSound* sound, void* data, unsigned bytes)
        {
            void* user = nullptr;
            sound->GetUserData(&user);
            DecodedMovie* movie = static_cast<DecodedMovie*>(user);
            int16_t* out = static_cast<int16_t*>(data);
            const size_t frames = bytes / (sizeof(int16_t) * kMovieAudioChannels);
            const size_t got = movie && movie->m_Decoder ? movie->m_Decoder->TakeAudio(out, frames) : 0;
            memset(out + got * kMovieAudioChannels, 0, (frames - got) * sizeof(int16_t) * kMovieAudioChannels);
            return kAudioOK;
        }
        void StartSound()
        {
            if (m_Sound || !m_Decoder->HasAudio())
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
        bool m_StopRequested = false;
        bool m_Failed = false;
        bool m_Finished = false;
        bool m_OnScreen = false;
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

MovieBackend& GetPlatformMovieBackend()
{
    static DecodedMovieBackend backend;
    return backend;
}
