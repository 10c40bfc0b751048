/*
 * Supplies a movie backend whose players show no picture: each one reports, through Update, that
 * its url cannot be decoded. The first Update delivers the preload event with the error, the
 * second delivers the finish event, and later ones do nothing. Play and Pause have no effect, and
 * Stop only changes what the finish event says.
 */
#include "PlatformDependent/Linux/VideoPlayback.h"

namespace
{
    class UndecodableMovie : public MoviePlayer
    {
    public:
        UndecodableMovie(const std::string& url, MoviePlayerEvents& events)
            : m_Error("No video decoder is available to play " + url), m_Events(events)
        {
        }
        void Play() override {}
        void Pause() override {}
        void Stop() override { m_Stopped = true; }
        void Update(double) override
        {
            // One event per step: the receiver may delete this player on any of them.
            if (!m_PreloadReported)
            {
                // Set before the event goes out: once the receiver has deleted this player, no
                // member may be touched.
                m_PreloadReported = true;
                m_Events.MoviePreloadDidFinish(m_Error);
            }
            else if (!m_FinishReported)
            {
                m_FinishReported = true;
                // A player stopped before this event finishes with an empty string, so the
                // receiver sees a stop and not a failure.
                m_Events.MoviePlayBackDidFinish(m_Stopped ? std::string() : m_Error);
            }
        }

    private:
        std::string m_Error;
        MoviePlayerEvents& m_Events;
        bool m_PreloadReported = false;
        bool m_FinishReported = false;
        bool m_Stopped = false;
    };

    class UndecodableMovieBackend : public MovieBackend
    {
    public:
        MoviePlayer* CreatePlayer(const MovieOptions& options, MoviePlayerEvents& events) override
        {
            return new UndecodableMovie(options.url, events);
        }
    };
}

MovieBackend& GetPlatformMovieBackend()
{
    static UndecodableMovieBackend backend;
    return backend;
}
