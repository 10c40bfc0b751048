// One audio frame of 64 playing 3D sources that move: the manager's update
// (channel placement, roll-off by the callback, the kit's update) against
// the same work done with bare OpenAL calls on 64 sources.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "bench/Support/EngineCore.h"
#include "bench/Support/SideBySide.h"
#include "tests/Audio/AudioFixtures.h"

namespace
{
// Both scenes loop over this one count and RunSideBySide is handed it too, so the engine side and
// the raw side handle the same number of sources.
const int kSources = 64;

// The constructor builds everything and Frame only moves the transforms and updates the manager.
// There is no destructor: the one instance is kept for the life of the process.
struct EngineScene
{
    AudioManager* manager = nullptr;
    std::vector<Transform*> movers;

    EngineScene()
    {
        StartEngineCoreOnce();
        manager = CreateObjectFromCode<AudioManager>();
        SetManagerInContext(ManagerContext::kAudioManager, manager);
        manager->WakeUp(0);
        AudioClip* clip = CreateObjectFromCode<AudioClip>();
        clip->SetData(audiotest::MakeLevelWav(44100 * 10), 20, 0, true, AudioClip::kDecompressOnLoad);
        clip->WakeUp(0);
        AddComponent(*CreateGameObject("Ear", "Transform", nullptr), ClassID_AudioListener);
        for (int i = 0; i < kSources; ++i)
        {
            Vexel::GameObject* go = CreateGameObject("Source", "Transform", nullptr);
            movers.push_back(go->QueryComponent<Transform>());
            AudioSource* source = static_cast<AudioSource*>(AddComponent(*go, ClassID_AudioSource));
            source->SetAudioClip(clip);
            source->SetLoop(true);
            source->Play();
        }
        // One update here keeps whatever the first pass after the 64 Play calls has to do out of
        // the measured frames.
        manager->Update();
    }
    void Frame(float t)
    {
        // Neighbouring sources are one radian apart on a swing of 5 units either side, and z
        // cycles through 2 to 9, so source 10 sits at z = 4. No source comes nearer to the origin
        // than 2.
        for (int i = 0; i < kSources; ++i)
            movers[size_t(i)]->SetWorldPosition(Vector3f(std::sin(t + float(i)) * 5.0F, 0.0F, 2.0F + float(i % 8)));
        manager->Update();
    }
};

// The same per-frame work on bare sources: state check, placement, cone,
// logarithmic roll-off into the gain.
struct RawScene
{
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint sources[kSources] = {};
    ALuint buffer = 0;
    // Positions of the previous frame, needed for velocity. They start at zero, so the first frame
    // sees a jump: source 0 at t = 0 goes to z = -2 and gets a velocity of -60.
    float last[kSources][3] = {};

    RawScene()
    {
        // A loopback device mixes only when samples are requested from it. Frame requests none, so
        // the raw side measures the source calls and no mixing.
        device = alcLoopbackOpenDeviceSOFT(nullptr);
        ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                               ALC_FREQUENCY, 44100, ALC_HRTF_SOFT, ALC_FALSE, 0};
        context = alcCreateContext(device, attributes);
        alcMakeContextCurrent(context);
        // Frame puts the roll-off into the gain itself, so OpenAL's own distance attenuation must
        // be off or it would be applied twice.
        alDistanceModel(AL_NONE);
        std::vector<short> samples(44100 * 10, 16000);
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * 2), 44100);
        alGenSources(kSources, sources);
        for (ALuint s : sources)
        {
            alSourcei(s, AL_BUFFER, ALint(buffer));
            alSourcei(s, AL_LOOPING, AL_TRUE);
            alSourcef(s, AL_MAX_GAIN, 64.0F);
        }
        alSourcePlayv(kSources, sources);
    }
    ~RawScene()
    {
        // Sources go first because OpenAL refuses to delete a buffer still attached to one. The
        // context is then released before it is destroyed, and the device is closed last.
        alDeleteSources(kSources, sources);
        alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }
    void Frame(float t)
    {
        alcMakeContextCurrent(context);
        for (int i = 0; i < kSources; ++i)
        {
            // This is the engine scene's path with z negated, because OpenAL's default listener
            // looks down -z.
            const float p[3] = {std::sin(t + float(i)) * 5.0F, 0.0F, -(2.0F + float(i % 8))};
            // Displacement times 30 gives units per second, in line with the step of 0.033 in t.
            const float v[3] = {(p[0] - last[i][0]) * 30.0F, (p[1] - last[i][1]) * 30.0F, (p[2] - last[i][2]) * 30.0F};
            ALint state = 0;
            alGetSourcei(sources[i], AL_SOURCE_STATE, &state);
            alSourcei(sources[i], AL_SOURCE_RELATIVE, AL_FALSE);
            alSourcefv(sources[i], AL_POSITION, p);
            alSourcefv(sources[i], AL_VELOCITY, v);
            // Full-circle cones with an outer gain of 1 leave the sound the same in every
            // direction. These calls are here for their cost.
            alSourcef(sources[i], AL_CONE_INNER_ANGLE, 360.0F);
            alSourcef(sources[i], AL_CONE_OUTER_ANGLE, 360.0F);
            alSourcef(sources[i], AL_CONE_OUTER_GAIN, 1.0F);
            alSource3f(sources[i], AL_DIRECTION, 0.0F, 0.0F, -1.0F);
            // The listener stays at the origin, so the length of p is the distance: 4 units give a
            // gain of 0.25. The lower bound guards the division against zero.
            const float d = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            alSourcef(sources[i], AL_GAIN, 1.0F / std::max(d, 0.000001F));
            last[i][0] = p[0];
            last[i][1] = p[1];
            last[i][2] = p[2];
        }
    }
};

void AudioUpdate64Sources(benchmark::State& state)
{
    // The library may call this function several times while it picks an iteration count. The
    // engine scene is built on the first call only, the raw scene on each one.
    static EngineScene* engine = new EngineScene();
    RawScene raw;
    float t = 0.0F;
    // Only the raw frame advances t, so an engine frame followed by a raw frame sees the same
    // positions.
    RunSideBySide(state, kSources, [&] { engine->Frame(t); }, [&] { raw.Frame(t); t += 0.033F; });
}
} // namespace

BENCHMARK(AudioUpdate64Sources)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
