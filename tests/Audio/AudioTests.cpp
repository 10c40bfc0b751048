/*
 * Tests the audio runtime on a kit that mixes into memory, so sound is checked by measuring
 * samples. A fixture starts an audio manager, makes clips from generated bytes and puts sources
 * and listeners on game objects. A test typically plays a source, runs the manager's Update to
 * start its waiting channel, then renders frames and looks at their peak, level or frequency. That
 * order matters, since a source played once stays silent until the update. Rendering moves sound
 * on by hand, while the motion tests also step a clock so that velocities can be worked out.
 * Further tests feed clips from a download, a producer thread or stored records.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "tests/Audio/AudioFixtures.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TransferTestUtility.h"
#include "tests/Support/HttpPump.h"
#include "tests/Support/LoopbackHttpServer.h"
#include "PlatformDependent/iPhonePlayer/PlatformWWW.h"
#include <thread>
#include <algorithm>
#include <atomic>
#include <iterator>
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "tests/Support/FreshProcess.h"
#include <fstream>

using namespace audiotest;

namespace
{
// Output drivers as a test wants them; every driver renders on loopback.
struct ScriptedDrivers : AudioKitDriverProbe
{
    // With the default of 0 the manager picks the no-sound output, so a test that leaves this
    // alone does not depend on a driver being present.
    int drivers = 0;
    int panelMode = kAudioSpeakerStereo;
    // SpeakerModeSupported returns the opposite of this flag, so true makes the driver turn down
    // every mode it is asked about.
    bool refuseSpeakerMode = false;
    int CountDrivers() override { return drivers; }
    int ControlPanelSpeakerMode(int) override { return panelMode; }
    bool SpeakerModeSupported(int) override { return !refuseSpeakerMode; }
    const char* DeviceName(int) override { return nullptr; }
};

// Owns the driver probe, the manager and the objects a test makes. The kit is given the address of
// the drivers member, so the probe has to stay set no longer than the fixture lives: the
// constructor sets it and the destructor clears it last, once the manager is gone.
struct AudioFixture : TimeFixture, ::testing::Test
{
    ScriptedDrivers drivers;
    AudioManager* manager = nullptr;
    std::vector<Object*> made;

    // The effect classes join the classes the engine starts with.
    AudioFixture() : TimeFixture(&RegisterAudioEffectClasses) { AudioKitSetDriverProbe(&drivers); }
    // Destroys objects newest first, so a source goes before the clip it was given, and does so
    // while the manager still exists. The manager leaves the context before it is destroyed, so
    // the context does not keep a dangling pointer. An object that a test destroys itself must not
    // be left in made, or it would be destroyed twice here.
    ~AudioFixture() override
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroyObjectImmediate(*it);
        if (manager)
        {
            SetManagerInContext(ManagerContext::kAudioManager, nullptr);
            DestroySingleObject(manager);
        }
        AudioKitSetDriverProbe(nullptr);
    }

    // The wanted mode is set and the manager entered in the context before WakeUp, because waking
    // is what opens the sound system with that setting. A second call replaces the pointer without
    // destroying the old manager, so a test that starts several must destroy the previous one
    // first.
    void StartManager(int speakerMode = kAudioSpeakerStereo)
    {
        manager = CreateObjectFromCode<AudioManager>();
        manager->SetDefaultSpeakerMode(speakerMode);
        SetManagerInContext(ManagerContext::kAudioManager, manager);
        manager->WakeUp(0);
    }
    // Precondition: StartManager has run and the sound system is open, since both pointers are
    // dereferenced without a check. The system is looked up again on every call, so no reference
    // is held across a close or reload.
    AudioKitSystem& Kit() { return *manager->GetSoundSystem(); }

    // The image and its settings go in before WakeUp, so the clip already has its data when it
    // wakes. The default type 20 goes with the WAV images used here. The clip is listed in made,
    // so the fixture destroys it.
    AudioClip* Clip(std::vector<uint8_t> image, int type = 20, int stream = AudioClip::kDecompressOnLoad, bool is3D = false)
    {
        AudioClip* clip = CreateObjectFromCode<AudioClip>();
        made.push_back(clip);
        clip->SetData(std::move(image), type, 0, is3D, stream);
        clip->WakeUp(0);
        return clip;
    }
    // The game object is listed in made, not the components that are added to it later: those go
    // when their object goes.
    Vexel::GameObject* Holder(const Vector3f& position)
    {
        Vexel::GameObject* go = CreateGameObject("Audio", "Transform", nullptr);
        made.push_back(go);
        go->QueryComponent<Transform>()->SetWorldPosition(position);
        return go;
    }
    // A new source has play-on-awake set, but that start comes through a delayed call. The source
    // therefore stays stopped until a test calls Play or runs the delayed calls.
    AudioSource* Source(AudioClip* clip, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Vexel::GameObject* go = Holder(position);
        AudioSource* source = static_cast<AudioSource*>(AddComponent(*go, ClassID_AudioSource));
        source->SetAudioClip(clip);
        return source;
    }
    AudioListener* Listener(const Vector3f& position)
    {
        return static_cast<AudioListener*>(AddComponent(*Holder(position), ClassID_AudioListener));
    }
    // Mixes the given number of frames at once and returns them interleaved: 512 stereo frames
    // give 1024 floats. Playback moves on by that much without a manager update, which lets a test
    // end a sound before the sources learn of it.
    std::vector<float> Render(int frames)
    {
        std::vector<float> out(size_t(frames) * size_t(Kit().GetOutputChannels()));
        Kit().RenderLoopback(out.data(), frames);
        return out;
    }
    // The mean magnitude of frames [from, to) of the first output channel.
    static float Level(const std::vector<float>& samples, int from, int to)
    {
        // The stride of 2 picks the first channel of interleaved stereo, so this holds for two
        // output channels. The end must lie above the start, because their difference divides the
        // sum. Taking magnitudes keeps the two halves of a wave from cancelling out.
        double sum = 0.0;
        for (int f = from; f < to; ++f)
            sum += std::fabs(samples[size_t(f) * 2]);
        return float(sum / (to - from));
    }
    // Looks at every sample of both channels, so a result of exactly 0 means complete silence. An
    // empty buffer also gives 0.
    static float Peak(const std::vector<float>& samples)
    {
        float peak = 0.0F;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        return peak;
    }
    // Starts at -1, which is no valid volume, so a call that writes nothing shows up as a failed
    // comparison and not as silence.
    float ChannelVolume(AudioChannel c)
    {
        float v = -1.0F;
        Kit().ChannelGetVolume(c, &v);
        return v;
    }
};

// Starts no manager in its constructor, because its test starts a new one for every row of a
// table.
struct AudioManagerTest : AudioFixture {};
struct AudioSourceTest : AudioFixture
{
    // Starts the manager before the test body runs, so clips and sources made there find an open
    // sound system. The clip, effect and motion fixtures inherit this.
    AudioSourceTest() { StartManager(); }
};
struct AudioClipTest : AudioSourceTest {};
} // namespace

TEST_F(AudioManagerTest, SetUpChoosesOutputAndSpeakerMode)
{
    struct Case
    {
        const char* name;
        int drivers, panel, wanted;
        bool refuse;
        // Compared with the mode the kit reports, not with the manager's mode in use. The two
        // differ in the 5.1 row: the kit falls back to the stereo of the control panel while the
        // manager still records 5.1.
        int expectedInUse;
        bool warned;
    };
    const Case cases[] = {
        {"no driver: no-sound output", 0, kAudioSpeakerStereo, kAudioSpeakerStereo, false, kAudioSpeakerStereo, false},
        {"5.1 on a stereo driver", 1, kAudioSpeakerStereo, kAudioSpeaker5Point1, false, kAudioSpeakerStereo, false},
        {"prologic is asked as it is", 1, kAudioSpeakerStereo, kAudioSpeakerPrologic, false, kAudioSpeakerPrologic, false},
        {"a refused speaker mode warns", 1, kAudioSpeakerStereo, kAudioSpeakerStereo, true, kAudioSpeakerStereo, true},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The probe's answers are set before StartManager, because the set-up asks for them while
        // the manager wakes.
        drivers.drivers = c.drivers;
        drivers.panelMode = c.panel;
        drivers.refuseSpeakerMode = c.refuse;
        StartManager(c.wanted);
        ASSERT_NE(manager->GetSoundSystem(), nullptr) << c.name;
        int output = -1;
        Kit().GetOutput(&output);
        EXPECT_EQ(output, c.drivers == 0 ? kAudioOutputNoSound : kAudioOutputAuto) << c.name;
        EXPECT_TRUE(Kit().IsLoopback()) << c.name;
        EXPECT_EQ(manager->GetSpeakerModeInUse(), c.wanted) << c.name << ": a complete set-up records the setting";
        int kitMode = -1;
        Kit().GetSpeakerMode(&kitMode);
        EXPECT_EQ(kitMode, c.refuse ? kAudioSpeakerStereo : c.expectedInUse) << c.name;
        EXPECT_EQ(log.Count("Audio kit failed to set speaker mode ... "), c.warned ? 1u : 0u) << c.name;
        // The total is checked next to the count of the expected text, so an unrelated message
        // fails the case too.
        EXPECT_EQ(log.Count(), c.warned ? 1u : 0u) << c.name;
        // A later wake-up with the same setting does not reload.
        AudioKitSystem* before = manager->GetSoundSystem();
        // If the second wake-up did reload, the channels and sounds made from the first system
        // would be lost, so the system pointer has to stay the same.
        manager->WakeUp(0);
        EXPECT_EQ(manager->GetSoundSystem(), before);
        // Tears the manager down inside the loop, so the next row opens a new system. The pointer
        // is cleared because the fixture's destructor would otherwise destroy the manager again.
        SetManagerInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(manager);
        manager = nullptr;
    }
}

TEST_F(AudioSourceTest, PlayWaitsForTheNextAudioUpdateAndEndsWithItsSound)
{
    // 2048 frames at 44100 Hz last about 46 ms. After the update, two blocks of 512 stay inside
    // the clip, and the later block of 4096 runs past its end.
    AudioClip* clip = Clip(MakeLevelWav(2048, 0.5F));
    AudioSource* source = Source(clip);
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    EXPECT_TRUE(source->IsPlaying()) << "playing from Play on, before the channel starts";
    EXPECT_EQ(Peak(Render(512)), 0.0F) << "silent until the audio update";
    // Play puts the source on the scheduled list; the update starts its channel and moves it to
    // the list of playing sources. The lists link nodes that sit inside the source, hence the
    // comparison of node addresses.
    EXPECT_EQ(manager->GetScheduledSources().front(), &source->GetScheduleNode());
    manager->Update();
    EXPECT_EQ(manager->GetSources().front(), &source->GetListNode());
    const float level = Peak(Render(512));
    EXPECT_GT(level, 0.25F);
    EXPECT_NEAR(Peak(Render(512)), level, 1e-3F);
    Render(4096);
    // The channel has already ended in the mixer, but the source still holds its handle. This
    // update is where it notices and resets the handle to 0.
    manager->Update();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->GetMainChannel(), 0u) << "the stale handle is forgotten";
}

TEST_F(AudioSourceTest, SecondPlayResumesAndPlayWhilePlayingRestartsAtTheStartSample)
{
    AudioClip* clip = Clip(MakeLevelWav(44100 * 3));
    AudioSource* source = Source(clip);
    source->SetTime(2.0F);
    // 2.0 s x 44100 Hz = 88200. With no channel yet, GetTime answers from this start sample.
    EXPECT_EQ(source->GetStartSample(), 88200u);
    EXPECT_FLOAT_EQ(source->GetTime(), 2.0F);
    source->Play();
    AudioChannel first = source->GetMainChannel();
    source->Play();
    EXPECT_EQ(source->GetMainChannel(), first) << "the waiting channel is resumed";
    // Starts as true, the opposite of what is expected, so a query that writes nothing cannot
    // pass.
    bool paused = true;
    Kit().ChannelGetPaused(first, &paused);
    EXPECT_FALSE(paused) << "and starts at once";
    manager->Update();
    Kit().ChannelGetPaused(first, &paused);
    EXPECT_FALSE(paused);
    // 4410 frames are 0.1 s at 44100 Hz, so the position goes from 2.0 to 2.1.
    Render(4410);
    EXPECT_NEAR(source->GetTime(), 2.1F, 1e-3F);
    // The channel is running now, so this Play takes a new one. It begins at sample 88200 again
    // and not at the 2.1 s that the old channel had reached.
    source->Play();
    EXPECT_NE(source->GetMainChannel(), first);
    unsigned pcm = 0;
    Kit().ChannelGetPosition(source->GetMainChannel(), &pcm, kAudioTimePCM);
    EXPECT_EQ(pcm, 88200u);
    // Pause then Play resumes in place.
    manager->Update();
    // 441 frames are 10 ms. The 4410 frames rendered during the pause must not count, so the time
    // after resuming is 2.01 and not 2.11.
    Render(441);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    Render(4410);
    source->Play();
    EXPECT_NEAR(source->GetTime(), 2.01F, 1e-3F);
}

TEST_F(AudioSourceTest, SettersClampAndOneShotsFollowTheVolume)
{
    AudioSource* source = Source(nullptr);
    source->SetVolume(1.5F);
    EXPECT_EQ(source->GetVolume(), 1.0F);
    source->SetPriority(300);
    EXPECT_EQ(source->GetPriority(), 255);
    source->SetMinDistance(-5.0F);
    EXPECT_EQ(source->GetMinDistance(), 0.0F);
    source->SetMinDistance(3.0F);
    // The maximum is kept from falling below the minimum: asking for 1 with the minimum at 3 gives
    // 3.
    source->SetMaxDistance(1.0F);
    EXPECT_EQ(source->GetMaxDistance(), 3.0F);
    source->SetPan(-4.0F);
    EXPECT_EQ(source->GetPan(), -1.0F);
    source->SetDopplerLevel(9.0F);
    EXPECT_EQ(source->GetDopplerLevel(), 5.0F);

    AudioClip* clip = Clip(MakeLevelWav(44100));
    source->SetVolume(0.8F);
    source->PlayOneShot(*clip, 0.5F);
    ASSERT_EQ(source->GetOneShots().size(), 1u);
    AudioChannel shot = source->GetOneShots()[0]->channel;
    // The volume of a one-shot is the source's volume times its own scale: 0.8 x 0.5 = 0.4. The
    // scale is kept with the one-shot, so when the source goes to 0.5 the running channel follows
    // to 0.5 x 0.5 = 0.25.
    EXPECT_FLOAT_EQ(ChannelVolume(shot), 0.4F);
    source->SetVolume(0.5F);
    EXPECT_FLOAT_EQ(ChannelVolume(shot), 0.25F);
    EXPECT_FALSE(source->IsPlaying()) << "one-shots alone are not playing";
    // One-shots do not wait for an update: the source is on the manager's list straight away,
    // although IsPlaying is false.
    EXPECT_EQ(manager->GetSources().front(), &source->GetListNode());
}

// What muting music by its source rests on (scripts cannot read mute or
// play-on-awake back): a source added to an active object plays the clip set
// right after the add, once the delayed calls run; a mute set before it
// starts holds when it plays; muting a playing source silences it without
// stopping it, and unmuting is heard at once. Without play-on-awake nothing
// starts.
TEST_F(AudioSourceTest, MutedMusicPlaysOnAwakeSilentlyAndUnmutesInPlace)
{
    DelayedCallManager* calls =
        static_cast<DelayedCallManager*>(Object::CreateObjectFromClassID(ClassID_DelayedCallManager, 0, nullptr, kCreateLocked));
    // Entered in the context before the sources are added, so their play-on-awake calls have a
    // queue to go into.
    SetManagerInContext(ManagerContext::kDelayedCallManager, calls);
    AudioClip* clip = Clip(MakeLevelWav(44100, 0.5F));
    AudioSource* music = Source(clip);
    music->SetLoop(true);
    music->SetMute(true);
    AudioSource* effect = Source(clip);
    // The flag is cleared after the component was added, and the source still does not start. What
    // counts is therefore its value when the delayed call runs.
    effect->SetPlayOnAwake(false);
    EXPECT_TRUE(music->GetPlayOnAwake()) << "a new source plays on awake";
    EXPECT_FALSE(music->IsPlaying());

    calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_TRUE(music->IsPlaying()) << "started by the delayed call";
    EXPECT_FALSE(effect->IsPlaying()) << "play-on-awake off: not started";
    manager->Update();
    EXPECT_TRUE(music->GetMute());
    EXPECT_EQ(Peak(Render(1024)), 0.0F) << "muted from its first sample";

    music->SetMute(false);
    EXPECT_FALSE(music->GetMute());
    EXPECT_GT(Peak(Render(1024)), 0.25F) << "unmuted: heard at once";
    // About 4096 frames are rendered in this test, far less than the 44100 of the looping clip.
    // The time cannot wrap, and a plain greater-than comparison is enough.
    const float time = music->GetTime();
    music->SetMute(true);
    Render(1024); // the mixer ramps a gain change over its next update
    EXPECT_EQ(Peak(Render(1024)), 0.0F) << "muted while playing";
    EXPECT_TRUE(music->IsPlaying()) << "and still playing";
    EXPECT_GT(music->GetTime(), time) << "its time goes on";

    // The context entry is cleared first, so nothing can reach the delayed call manager once it is
    // destroyed.
    SetManagerInContext(ManagerContext::kDelayedCallManager, nullptr);
    DestroySingleObject(calls);
}

TEST_F(AudioSourceTest, RolloffModes)
{
    AudioSource* source = Source(nullptr);
    struct Case
    {
        const char* name;
        int mode;
        float minDistance, maxDistance, rolloffScale, distance, expected;
    };
    // With a minimum of 1 the logarithmic rows fit 1 / (1 + scale x (distance - 1)): at 2 this is
    // 1/2, at 0.5 it is 1/0.5 = 2, and with scale 2 it is 1/3. Linear is (max - distance) / (max -
    // min): (11 - 6) / 10 = 0.5 and (11 - 16) / 10 = -0.5, so the result is not clamped at either
    // end. Equal distances give 1 and avoid a division by zero.
    const Case cases[] = {
        {"log at 2", AudioSource::kRolloffLogarithmic, 1, 500, 1, 2, 0.5F},
        {"log inside the minimum", AudioSource::kRolloffLogarithmic, 1, 500, 1, 0.5F, 2.0F},
        {"log, roll-off scale 2", AudioSource::kRolloffLogarithmic, 1, 500, 2, 2, 1.0F / 3.0F},
        {"log at 0 stays finite", AudioSource::kRolloffLogarithmic, 0, 500, 1, 0, 0.0F},
        {"linear halfway", AudioSource::kRolloffLinear, 1, 11, 1, 6, 0.5F},
        {"linear beyond the maximum", AudioSource::kRolloffLinear, 1, 11, 1, 16, -0.5F},
        {"linear, equal distances", AudioSource::kRolloffLinear, 4, 4, 1, 100, 1.0F},
        {"custom, empty curve", AudioSource::kRolloffCustom, 1, 500, 1, 3, 0.0F},
        {"unknown mode", 7, 1, 500, 1, 3, 1.0F},
    };
    for (const Case& c : cases)
    {
        manager->SetRolloffScale(c.rolloffScale);
        source->SetRolloffMode(c.mode);
        // The minimum goes first, because SetMaxDistance raises a value that lies below the
        // current minimum. A minimum left over from the previous row could otherwise change this
        // row's maximum.
        source->SetMinDistance(c.minDistance);
        source->SetMaxDistance(c.maxDistance);
        EXPECT_NEAR(source->ComputeRolloff(c.distance), c.expected, 1e-5F) << c.name;
    }
    source->SetRolloffMode(AudioSource::kRolloffCustom);
    // Distances 0 and 9 lie outside the keys at 1 and 5. The curve holds its end values there, 0.8
    // and 0.2, and does not extrapolate.
    const Keyframe keys[] = {Keyframe(1.0F, 0.8F), Keyframe(5.0F, 0.2F)};
    source->GetRolloffCustomCurve().Assign(keys, keys + 2);
    EXPECT_FLOAT_EQ(source->ComputeRolloff(0.0F), 0.8F);
    EXPECT_FLOAT_EQ(source->ComputeRolloff(9.0F), 0.2F);
}

TEST_F(AudioSourceTest, ThreeDimensionalSourceAtTwiceTheMinimumRendersAtHalfAmplitude)
{
    Listener(Vector3f(0, 0, 0));
    AudioClip* clip = Clip(MakeLevelWav(44100, 0.5F), 20, AudioClip::kDecompressOnLoad, true);
    float peaks[2];
    for (int i = 0; i < 2; ++i)
    {
        // The two sources stand 1 and 2 units in front of the listener. Both play the same clip
        // from the same direction, so the ratio of their peaks leaves just the effect of distance.
        AudioSource* source = Source(clip, Vector3f(0, 0, float(i + 1)));
        source->Play();
        manager->Update();
        Kit().Update();
        // These frames are thrown away, so that a gain still ramping up at the start does not
        // enter the measured peak.
        Render(256);
        peaks[i] = Peak(Render(1024));
        // Stopped before the next pass, or the second peak would hold both sources.
        source->Stop();
    }
    EXPECT_GT(peaks[0], 0.1F);
    EXPECT_NEAR(peaks[1] / peaks[0], 0.5F, 1e-3F);
}

TEST_F(AudioSourceTest, PauseTwiceResumeOnceAndOneShotsPlayOnThroughThePause)
{
    AudioClip* clip = Clip(MakeLevelWav(44100));
    AudioSource* playing = Source(clip);
    AudioSource* shots = Source(nullptr);
    playing->Play();
    shots->PlayOneShot(*clip, 1.0F);
    manager->Update();
    manager->SetPause(true);
    EXPECT_FALSE(playing->IsPlaying());
    EXPECT_EQ(manager->GetPausedSources().front(), &playing->GetListNode());
    bool paused = false;
    Kit().ChannelGetPaused(shots->GetOneShots()[0]->channel, &paused);
    EXPECT_FALSE(paused) << "a source of one-shots only is not paused";
    // A second pause while already paused must keep the source on the paused list, or the single
    // resume below would not bring it back.
    manager->SetPause(true);
    EXPECT_EQ(manager->GetPausedSources().front(), &playing->GetListNode());
    manager->SetPause(false);
    EXPECT_TRUE(playing->IsPlaying());
    EXPECT_TRUE(manager->GetPausedSources().empty());
    int listed = 0;
    // Walks the intrusive list, whose end is a sentinel node and not null. The count of 2 means
    // that the resumed source and the source of one-shots are both listed.
    for (IntrusiveListNode* n = manager->GetSources().front(); n && n != manager->GetSources().end(); n = n->GetNext())
        ++listed;
    EXPECT_EQ(listed, 2);
}

TEST_F(AudioSourceTest, OneShotOfADestroyedClipIsDroppedWithoutTouchingIt)
{
    AudioClip* clip = Clip(MakeLevelWav(44100));
    AudioSource* source = Source(nullptr);
    source->PlayOneShot(*clip, 1.0F);
    ASSERT_EQ(source->GetOneShots().size(), 1u);
    // The clip is destroyed by the test, so it leaves made first; the fixture's destructor would
    // otherwise destroy it a second time.
    made.erase(std::find(made.begin(), made.end(), clip));
    DestroyObjectImmediate(clip);
    source->SetPitch(2.0F); // must not read the gone clip
    // The pitch change above runs while the one-shot record still exists and its clip does not.
    // This update is the step after which the record must be gone.
    source->UpdateChannels();
    EXPECT_TRUE(source->GetOneShots().empty());
}

TEST_F(AudioSourceTest, ChannelsThatCannotBeRoutedAreStoppedNotLeftPlaying)
{
    // A looping channel that loses its group would otherwise play on with no
    // source to stop it.
    AudioClip* clip = Clip(MakeLevelWav(4410, 0.5F));
    AudioSource* source = Source(clip);
    source->SetLoop(true);
    source->Play();
    source->PlayOneShot(*clip, 1.0F);
    manager->Update();
    // Both handles are saved now, because the source forgets them when routing fails and the test
    // still has to ask the kit whether those channels stopped.
    const AudioChannel main = source->GetMainChannel();
    ASSERT_NE(main, 0u);
    ASSERT_EQ(source->GetOneShots().size(), 1u);
    const AudioChannel oneShot = source->GetOneShots().front()->channel;
    ASSERT_GT(Peak(Render(512)), 0.25F);

    LogCapture log;
    // The refusal is switched on just around the bypass change, which makes the source route its
    // channels to another group. Two channels are routed, the main one and the one-shot, hence two
    // logged errors.
    Kit().SetRefuseChannelGroups(true);
    source->SetBypassEffects(true);
    Kit().SetRefuseChannelGroups(false);
    EXPECT_EQ(log.Count("An invalid parameter was passed. "), 2u) << "each refusal is logged";
    EXPECT_EQ(source->GetMainChannel(), 0u);
    EXPECT_TRUE(source->GetOneShots().empty());
    for (AudioChannel c : {main, oneShot})
    {
        bool playing = true;
        Kit().ChannelIsPlaying(c, &playing);
        EXPECT_FALSE(playing) << "channel " << c << " stopped";
    }
    // 4410 frames are one full pass of the looping clip, so a loop that was still running would be
    // heard somewhere in them.
    EXPECT_EQ(Peak(Render(4410)), 0.0F) << "nothing plays on unowned";
    manager->Update();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, ChannelsWhoseSoundEndedBeforeTheNextUpdateAreForgottenWithoutAnError)
{
    // A sound that outlives its level is woken in the level switch, which
    // routes its channels again: ended since the last audio update, they
    // are stale, not a failure.
    AudioClip* clip = Clip(MakeLevelWav(2048, 0.5F));
    AudioSource* source = Source(clip);
    source->Play();
    source->PlayOneShot(*clip, 1.0F);
    manager->Update();
    ASSERT_NE(source->GetMainChannel(), 0u);
    ASSERT_EQ(source->GetOneShots().size(), 1u);
    // Renders past the 2048 frames of the clip without a manager update. The source is left
    // holding handles to channels that have already ended, which is the state this test is about.
    Render(4096);

    LogCapture log;
    // Routes the channels again, as in the refusal test, but here the kit no longer knows the
    // handles. They are dropped without a log entry, and the source stays usable.
    source->SetBypassEffects(true);
    EXPECT_EQ(log.Count(), 0u) << "a stale channel is no error";
    EXPECT_EQ(source->GetMainChannel(), 0u);
    EXPECT_TRUE(source->GetOneShots().empty());
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    manager->Update();
    EXPECT_GT(Peak(Render(512)), 0.25F) << "it plays again";
}

TEST_F(AudioSourceTest, ListenersTheNewestIsTheReferenceThenTheNext)
{
    AudioListener* older = Listener(Vector3f(0, 0, 0));
    AudioListener* newer = Listener(Vector3f(10, 0, 0));
    EXPECT_EQ(manager->GetListener(), newer);
    manager->Update();
    Vector3f position;
    Kit().Get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
    EXPECT_EQ(position, Vector3f(10, 0, 0)) << "the newest sets the kit's listener last";
    // Disabling the newest listener takes it off the manager's list, so the one added before it
    // becomes the reference again.
    newer->SetEnabled(false);
    EXPECT_EQ(manager->GetListener(), older);
    // A listener added mid-game starts with velocity zero.
    newer->GetGameObject().QueryComponent<Transform>()->SetWorldPosition(Vector3f(20, 0, 0));
    newer->SetEnabled(true);
    older->SetEnabled(false);
    manager->Update();
    // Starts as non-zero, so the check for zero proves that the kit wrote the velocity.
    Vector3f velocity(1, 1, 1);
    Kit().Get3DListenerAttributes(0, &position, &velocity, nullptr, nullptr);
    EXPECT_EQ(velocity, Vector3f(0, 0, 0));
}

TEST_F(AudioClipTest, DataFormsAndPooling)
{
    // Decoded: the data goes once the kit has the samples.
    AudioClip* wav = Clip(MakeLevelWav(44100));
    ASSERT_NE(wav->GetSound(), nullptr);
    // The decoded clip no longer holds its source bytes, and its length and frequency are still
    // known afterwards.
    EXPECT_EQ(wav->GetAudioDataSize(), 0u);
    EXPECT_EQ(wav->GetRuntimeMemorySize(), 0);
    EXPECT_FLOAT_EQ(wav->GetLength(), 1.0F);
    EXPECT_EQ(wav->GetFrequency(), 44100);
    // MPEG kept compressed: the kit keeps its own copy.
    AudioClip* mpeg = Clip(MakeMp3(44100), 13, AudioClip::kCompressedInMemory);
    ASSERT_NE(mpeg->GetSound(), nullptr);
    EXPECT_FALSE(mpeg->IsStreamed());
    EXPECT_EQ(mpeg->GetAudioDataSize(), 0u);
    // A type that cannot stay compressed streams from memory: 24 is refused
    // by the kit (25) and made again as 13, found by content.
    std::vector<uint8_t> image = MakeLevelWav(44100);
    const size_t size = image.size();
    AudioClip* streamed = Clip(image, 24, AudioClip::kCompressedInMemory);
    ASSERT_NE(streamed->GetSound(), nullptr);
    EXPECT_TRUE(streamed->IsStreamed());
    // A clip streamed from memory has to keep its bytes, since playback goes on reading them. Its
    // data size therefore stays the full image size, where the decoded clip above reports 0.
    EXPECT_EQ(streamed->GetAudioDataSize(), size);
    EXPECT_GE(streamed->GetRuntimeMemorySize(), int(size));
    // Three playbacks at once pool three sounds.
    for (int i = 0; i < 3; ++i)
        Source(streamed)->Play();
    // The three sources have been played but not updated, so a sound is taken for a playback at
    // Play and not when the channel starts.
    EXPECT_EQ(streamed->GetStreamInstanceCount(), 3u);
    // Empty data: no sound, no error.
    AudioClip* empty = Clip({});
    EXPECT_EQ(empty->GetSound(), nullptr);
    EXPECT_EQ(manager->GetLastErrorCode(), 0);
    EXPECT_EQ(manager->GetLastErrorText(), "");
    AudioSource* silent = Source(empty);
    silent->Play();
    EXPECT_FALSE(silent->IsPlaying());
}

TEST_F(AudioClipTest, ClipFedFromALoopbackDownloadPlaysWhileItArrives)
{
    // One second of 0.5; the server holds the second half back.
    const std::vector<uint8_t> wav = MakeLevelWav(44100, 0.5F);
    // 44 header bytes plus 44100 data bytes. At 2 bytes a frame the data is 22050 frames, the
    // first half second of the clip.
    const int half = 44 + 44100;
    LoopbackHttpServer server([&](const HttpTestRequest&) {
        HttpTestResponse r;
        r.body.assign(wav.begin(), wav.end());
        r.holdAfter = half;
        return r;
    });
    PlatformWWW* www = new PlatformWWW(server.Url("/clip.wav").c_str(), nullptr, -1, {}, false, 0);
    // The test keeps its own reference until the last line, so destroying a clip that uses the
    // download cannot end the download under the others.
    www->Retain();
    ASSERT_TRUE(PumpHttpUntil([&] { return www->GetPartialSize() >= half && server.IsHolding(); }));

    // The file callbacks over the download.
    unsigned size = 0;
    void* handle = nullptr;
    void* user = nullptr;
    // The open callback takes a file name, but here the name is the download's address. It is cast
    // to WWW first, because reinterpreting a derived pointer directly would skip any adjustment to
    // the base class.
    ASSERT_EQ(AudioDownloadOpen(reinterpret_cast<const char*>(static_cast<WWW*>(www)), 0, &size, &handle, &user), kAudioOK);
    EXPECT_NEAR(double(size), double(wav.size()), 1.0) << "estimated from the share received";
    std::vector<uint8_t> buffer(100);
    unsigned got = 0;
    EXPECT_EQ(AudioDownloadRead(handle, buffer.data(), 12, &got, user), kAudioOK);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "RIFF");
    // Ten bytes before the end of what has arrived: the read of 100 returns those 10 and reports
    // the end of the file.
    EXPECT_EQ(AudioDownloadSeek(handle, unsigned(half - 10), user), kAudioOK) << "not a realtime stream: seeks";
    EXPECT_EQ(AudioDownloadRead(handle, buffer.data(), 100, &got, user), kAudioErrFileEOF);
    EXPECT_EQ(got, 10u) << "what has arrived";
    EXPECT_EQ(AudioDownloadSeek(handle, size + 1, user), kAudioErrFileCouldNotSeek) << "past the estimated size";
    // This offset lies within the estimated size but past the received bytes. The seek is
    // accepted, and the read answers "not ready" and not "end of file", so a caller can tell data
    // that is late from data that does not exist.
    EXPECT_EQ(AudioDownloadSeek(handle, unsigned(half + 10), user), kAudioOK);
    EXPECT_EQ(AudioDownloadRead(handle, buffer.data(), 4, &got, user), kAudioErrNotReady) << "beyond what arrived";
    EXPECT_EQ(AudioDownloadRead(nullptr, buffer.data(), 4, &got, user), kAudioErrInvalidParam);
    EXPECT_EQ(AudioDownloadClose(handle, user), kAudioOK);

    // A clip that is no realtime stream waits for the whole download: Play
    // does nothing. Destroying it clears the download's reference.
    AudioClip* whole = CreateObjectFromCode<AudioClip>();
    whole->SetDownloadStream(www, false, false, 20);
    EXPECT_EQ(www->GetAudioClip(), whole);
    AudioSource* waiting = Source(whole);
    waiting->Play();
    EXPECT_EQ(whole->GetLoadState(), 3);
    EXPECT_EQ(waiting->GetMainChannel(), 0u);
    waiting->SetAudioClip(nullptr);
    DestroySingleObject(whole);
    EXPECT_EQ(www->GetAudioClip(), nullptr);

    // A realtime stream starts on what has arrived and waits where it ends.
    AudioClip* live = CreateObjectFromCode<AudioClip>();
    made.push_back(live);
    live->SetDownloadStream(www, true, false, 20);
    // Opened again after the realtime clip is attached to the download: the same seek callback
    // that worked before now refuses even offset 0.
    ASSERT_EQ(AudioDownloadOpen(reinterpret_cast<const char*>(static_cast<WWW*>(www)), 0, &size, &handle, &user), kAudioOK);
    EXPECT_EQ(AudioDownloadSeek(handle, 0, user), kAudioErrFileCouldNotSeek) << "a realtime stream cannot seek";
    AudioDownloadClose(handle, user);
    AudioSource* source = Source(live);
    source->Play();
    EXPECT_EQ(live->GetLoadState(), 0);
    ASSERT_NE(source->GetMainChannel(), 0u);
    manager->Update();
    // 22000 frames stay just within the 22050 that have arrived. The level is taken from the
    // middle, away from the start of the sound.
    const float level = Level(Render(22000), 5000, 15000);
    EXPECT_GT(level, 0.2F);
    EXPECT_EQ(Peak(Render(4000)), 0.0F) << "waits for the rest";
    EXPECT_TRUE(source->IsPlaying());
    server.Resume();
    ASSERT_TRUE(PumpHttpUntil([&] { return www->IsDone(); }));
    EXPECT_NEAR(Level(Render(10000), 1000, 9000), level, 1e-3F) << "plays on as the rest arrives";
    // About 22050 frames were held back. The 10000 above and these 20000 together run past them,
    // so the next update finds the sound ended.
    Render(20000);
    manager->Update();
    EXPECT_FALSE(source->IsPlaying()) << "ends with the sound";

    // Now that it has all arrived a plain clip plays it, with its length.
    source->SetAudioClip(nullptr);
    AudioClip* done = CreateObjectFromCode<AudioClip>();
    made.push_back(done);
    done->SetDownloadStream(www, false, false, 20);
    // This clip is no realtime stream either, but unlike the earlier one it can play at once,
    // because the download is complete. Its length comes out as the real 1 s.
    source->SetAudioClip(done);
    source->Play();
    EXPECT_EQ(done->GetLoadState(), 0);
    EXPECT_FLOAT_EQ(done->GetLength(), 1.0F);
    manager->Update();
    EXPECT_GT(Level(Render(4000), 1000, 3000), 0.2F);
    www->Release();
}

TEST_F(AudioClipTest, PCMFedClipPlaysWhatAProducerQueues)
{
    AudioClip* clip = CreateObjectFromCode<AudioClip>();
    made.push_back(clip);
    clip->SetPCMFed(false);
    EXPECT_EQ(clip->GetLoadState(), 3);
    AudioSource* source = Source(clip);
    source->Play();
    EXPECT_EQ(clip->GetLoadState(), 0) << "made on the first Play";
    ASSERT_NE(source->GetMainChannel(), 0u);
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_EQ(clip->GetChannels(), 1);
    EXPECT_EQ(clip->GetLength(), 0.0F);
    source->SetPitch(5.0F);
    EXPECT_EQ(source->GetPitch(), 3.0F);
    // Pitch is held between 0 and 3 on this source: 5 became 3 above, and -1 becomes 0.
    source->SetPitch(-1.0F);
    EXPECT_EQ(source->GetPitch(), 0.0F);
    source->SetPitch(1.0F);
    manager->Update();
    EXPECT_EQ(Peak(Render(2000)), 0.0F) << "nothing queued: silence";
    EXPECT_TRUE(source->IsPlaying());
    // A producer on its own thread queues one block of 0.5 at a time.
    std::thread producer([clip] {
        // 16384 is half of 32768, which gives samples of 0.5. Four blocks of 2048 make 8192 mono
        // samples at 22050 Hz, as long as 16384 output frames at 44100 Hz.
        const std::vector<SInt16> block(2048, SInt16(16384));
        for (int i = 0; i < 4; ++i)
            clip->QueuePCMData(block.data(), block.size());
    });
    // Joined before rendering, so the four blocks are in the queue and the result does not depend
    // on thread timing.
    producer.join();
    std::vector<float> out = Render(16000);
    // The window from 4000 to 12000 keeps clear of both the start and the end of the queued sound.
    EXPECT_GT(Level(out, 4000, 12000), 0.2F);
    EXPECT_EQ(clip->GetQueuedPCMBytes(), 0u) << "all taken";
    EXPECT_EQ(manager->GetLastErrorCode(), 0);
}

namespace
{
// Makes a mono clip at 44100 Hz. With 44100 frames a whole-number frequency completes whole
// cycles, so the clip loops without a jump: 1000 Hz gives exactly 1000 cycles.
std::vector<uint8_t> Sine(float hz, int frames, float level = 0.5F)
{
    return MakeWav(frames, 1, 44100, [=](int f, int) { return level * std::sin(2.0F * 3.14159265F * hz * f / 44100.0F); });
}

struct AudioEffectTest : AudioSourceTest
{
    // Adds the component by the static class ID of T, so T has to be registered. The fixture
    // registers the effect classes along with the engine's own.
    template<class T>
    T* Add(Vexel::GameObject& go)
    {
        return static_cast<T*>(AddComponent(go, T::GetClassIDStatic()));
    }
    // Returns an empty name when the unit has no DSP yet, the query fails or no group holds it. A
    // unit that was not made then fails the comparison and does not crash the test.
    static std::string GroupOf(AudioFilter* unit)
    {
        AudioKitChannelGroup* group = nullptr;
        if (unit->GetDSP() == nullptr || unit->GetDSP()->GetGroup(&group) != kAudioOK || group == nullptr)
            return "";
        return group->GetName();
    }
    float Rms(int frames)
    {
        std::vector<float> out = Render(frames);
        double sum = 0.0;
        // Leaves out the first quarter, where a filter or gain change is still settling, and
        // divides by the frames that are left: for 4000 frames, the mean is over 3000.
        for (int f = frames / 4; f < frames; ++f)
            sum += double(out[size_t(f) * 2]) * out[size_t(f) * 2];
        return float(std::sqrt(sum / (frames - frames / 4)));
    }
};
} // namespace

TEST_F(AudioEffectTest, UnitsRunOnTheSourcesWetGroupOrTheListenersMasterGroup)
{
    AudioClip* clip = Clip(Sine(10000.0F, 44100));
    AudioSource* source = Source(clip);
    source->SetLoop(true);
    Vexel::GameObject& go = source->GetGameObject();
    AudioLowPassFilter* lowPass = Add<AudioLowPassFilter>(go);
    ASSERT_NE(lowPass, nullptr);
    // The cutoff is set before a DSP exists, so the unit has to keep the value and hand it over
    // when the DSP is made. The tone at 10000 Hz lies far above the cutoff of 1000, which makes
    // the filter easy to hear.
    lowPass->SetCutoffFrequency(1000.0F);
    EXPECT_EQ(lowPass->GetDSP(), nullptr) << "made on first use";
    source->Play();
    manager->Update();
    ASSERT_NE(lowPass->GetDSP(), nullptr);
    EXPECT_EQ(GroupOf(lowPass), "Wet Group");
    const float filtered = Rms(4000);
    // Disabling keeps the DSP and bypasses it, so the unit can be switched while the source plays.
    // The bypassed level then serves as the reference for the filtered one.
    lowPass->SetEnabled(false);
    bool bypass = false;
    lowPass->GetDSP()->GetBypass(&bypass);
    EXPECT_TRUE(bypass) << "a disabled unit is bypassed";
    const float open = Rms(4000);
    EXPECT_LT(filtered, open * 0.2F);
    lowPass->SetEnabled(true);

    // Added while the source plays: joins the wet group after the low-pass.
    AudioEchoFilter* echo = Add<AudioEchoFilter>(go);
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(GroupOf(echo), "Wet Group");
    AudioKitChannelGroup* wet = nullptr;
    echo->GetDSP()->GetGroup(&wet);
    AudioKitDSP* first = nullptr;
    AudioKitDSP* second = nullptr;
    // Index order in the group is the order in which the units were added here: the low-pass
    // first, then the echo.
    wet->GetDSP(0, &first);
    wet->GetDSP(1, &second);
    EXPECT_EQ(first, lowPass->GetDSP());
    EXPECT_EQ(second, echo->GetDSP());

    // A listener's units run on the master group.
    AudioListener* listener = Listener(Vector3f(0, 0, 0));
    AudioHighPassFilter* highPass = Add<AudioHighPassFilter>(listener->GetGameObject());
    EXPECT_EQ(GroupOf(highPass), "master");

    // The low-pass cutoff by distance: 22000 - 21990 x the curve.
    Keyframe keys[2] = {Keyframe(0.0F, 0.0F), Keyframe(10.0F, 1.0F)};
    lowPass->GetLevelCurve().Assign(keys, keys + 2);
    // The source is 5 from the listener at the origin, halfway between the keys, where the curve
    // gives 0.5. The cutoff becomes 22000 - 10995 = 11005.
    go.QueryComponent<Transform>()->SetWorldPosition(Vector3f(5.0F, 0.0F, 0.0F));
    manager->Update();
    EXPECT_NEAR(lowPass->GetCutoffFrequency(), 22000.0F - 21990.0F * 0.5F, 1.0F);
    float cutoff = 0.0F;
    lowPass->GetDSP()->GetParameter(kAudioLowPassCutoff, &cutoff);
    EXPECT_EQ(cutoff, lowPass->GetCutoffFrequency()) << "the unit's update passed it on";

    // Releasing the source's channels releases its units' DSPs.
    source->ReleaseChannels();
    EXPECT_EQ(lowPass->GetDSP(), nullptr);
    EXPECT_EQ(echo->GetDSP(), nullptr);
    EXPECT_NE(highPass->GetDSP(), nullptr);
    // Its listener gone, the unit still holds its DSP until the system closes.
    DestroyObjectImmediate(listener);
    manager->CloseSoundSystem();
    EXPECT_EQ(highPass->GetDSP(), nullptr) << "closing releases every unit's DSP";
}

TEST_F(AudioEffectTest, ReverbZoneFollowsItsGameObjectAndIsHeardNearTheListener)
{
    AudioListener* listener = Listener(Vector3f(0, 0, 0));
    Vexel::GameObject* place = Holder(Vector3f(1.0F, 0.0F, 0.0F));
    AudioReverbZone* zone = Add<AudioReverbZone>(*place);
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(zone->GetReverb(), nullptr) << "activated when it registers";
    EXPECT_EQ(manager->GetReverbZones().front(), &zone->GetListNode());
    bool active = false;
    zone->GetReverb()->GetActive(&active);
    EXPECT_TRUE(active);
    Vector3f position;
    float minDistance = 0.0F, maxDistance = 0.0F;
    zone->GetReverb()->Get3DAttributes(&position, &minDistance, &maxDistance);
    EXPECT_EQ(position, Vector3f(1.0F, 0.0F, 0.0F));
    EXPECT_EQ(minDistance, 10.0F);
    EXPECT_EQ(maxDistance, 15.0F);
    // The zone is compared with the kit's own preset and not with literal numbers, so the test
    // holds whatever values the preset has.
    AudioKitReverbProperties generic, kit;
    AudioKitReverbPreset(1, &generic);
    zone->GetReverb()->GetProperties(&kit);
    EXPECT_EQ(kit.room, generic.room);
    EXPECT_EQ(kit.decayTime, generic.decayTime);

    // Above the standard presets: the zone's own values over "off".
    zone->SetReverbPreset(27);
    zone->SetRoom(-500);
    zone->SetDecayTime(3.0F);
    // The zone's values are set one by one, and the kit's reverb is read after the next manager
    // update, which also passes on the new position.
    zone->SetReverb(0);
    place->QueryComponent<Transform>()->SetWorldPosition(Vector3f(0.0F, 0.0F, 2.0F));
    manager->Update();
    zone->GetReverb()->GetProperties(&kit);
    zone->GetReverb()->Get3DAttributes(&position, nullptr, nullptr);
    EXPECT_EQ(kit.room, -500);
    EXPECT_EQ(kit.decayTime, 3.0F);
    EXPECT_EQ(kit.reflections, -2602) << "the zone's own, as it starts";
    EXPECT_EQ(kit.environment, -1) << "the rest of the off preset";
    EXPECT_EQ(position, Vector3f(0.0F, 0.0F, 2.0F));

    // Heard: a burst leaves a tail; with the zone away from the listener, none.
    AudioSource* source = Source(Clip(Sine(440.0F, 2205)));
    source->Play();
    manager->Update();
    Render(44100 / 10);
    EXPECT_GT(Rms(44100 / 5), 0.001F);
    // 100 units away is far beyond the zone's maximum distance of 15, with the listener still at
    // the origin.
    place->QueryComponent<Transform>()->SetWorldPosition(Vector3f(0.0F, 0.0F, 100.0F));
    manager->Update();
    // Four seconds let the earlier tail die out. Without them its remains would spoil the check
    // for exact silence below.
    Render(44100 * 4);
    source->Play();
    manager->Update();
    Render(44100 / 10);
    EXPECT_EQ(Rms(44100 / 5), 0.0F);

    zone->SetEnabled(false);
    EXPECT_EQ(zone->GetReverb(), nullptr) << "released when it leaves";
    EXPECT_TRUE(manager->GetReverbZones().empty());
    zone->SetEnabled(true);
    ASSERT_NE(zone->GetReverb(), nullptr);

    // A reload makes the zone's reverb and the listener's units again.
    AudioHighPassFilter* highPass = Add<AudioHighPassFilter>(listener->GetGameObject());
    ASSERT_NE(highPass->GetDSP(), nullptr);
    manager->ReloadSoundSystem();
    ASSERT_NE(zone->GetReverb(), nullptr);
    // The reverb is fetched again after the reload, because a pointer taken before it would belong
    // to the closed system.
    zone->GetReverb()->GetActive(&active);
    EXPECT_TRUE(active);
    ASSERT_NE(highPass->GetDSP(), nullptr);
    AudioKitChannelGroup* group = nullptr;
    highPass->GetDSP()->GetGroup(&group);
    // Compared with the master group as it is now, so a DSP that still hung on a group of the old
    // system would fail.
    EXPECT_EQ(group, manager->GetMasterGroup());
    manager->CloseSoundSystem();
    EXPECT_EQ(zone->GetReverb(), nullptr) << "closing releases every zone's reverb";
}

namespace
{
struct ClipRead
{
    // The results are copied out of the clip, because ReadClip destroys it before it returns.
    size_t dataSize = 0;
    std::string streamPath;
    bool failed = false;
};

// Reads a clip record through a reader that has the given images.
ClipRead ReadClip(const TransferTest::Bytes& bytes, ResourceImage* image, ResourceImage* streaming)
{
    AudioClip* clip = CreateObjectFromCode<AudioClip>();
    BlockMemoryCacher cache;
    TransferTest::FillCache(cache, bytes);
    BinaryReadTransfer reader;
    // Passing null for an image means the reader has none of that kind. Giving just one of the two
    // decides whether the record is read as stored data or as a streamed clip.
    ResourceImage* images[kResourceImageCount] = {nullptr, image, streaming};
    reader.SetResourceImages(images);
    reader.SetupRead(cache, 0, bytes.size(), 0);
    clip->VirtualRedirectTransfer(reader);
    ClipRead out;
    out.failed = reader.HasReadFailed();
    reader.EndRead();
    // Data size and stream path are the two signs of a kept record: an image read fills the first,
    // a streaming read the second.
    out.dataSize = clip->GetAudioDataSize();
    out.streamPath = clip->GetStreamPath();
    DestroySingleObject(clip);
    return out;
}

} // namespace

TEST(AudioClipRead, RecordedSizesAndOffsetsAreCheckedAgainstWhatIsThere)
{
    // The program's one registry holds the effect classes whichever test
    // builds it.
    StartEngineCoreOnce(&RegisterAudioEffectClasses);
    LogCapture log;
    AudioClip* clip = CreateObjectFromCode<AudioClip>();
    // No manager is started and the clip is not woken, so no sound is made from these bytes and
    // they stay in the clip to be written.
    clip->SetData(std::vector<UInt8>(1000, 7), 20, 0, false, AudioClip::kStreamFromDisc);
    const TransferTest::Bytes whole = TransferTest::WriteObject(*clip);
    ASSERT_TRUE(TransferTest::ReadObject(whole, *clip));
    EXPECT_EQ(clip->GetAudioDataSize(), 1000u) << "written inline, read back";
    DestroySingleObject(clip);

    // Inline data cut short: nothing kept, one error.
    TransferTest::Bytes cut(whole.begin(), whole.end() - 100);
    ClipRead r = ReadClip(cut, nullptr, nullptr);
    EXPECT_EQ(r.dataSize, 0u);
    EXPECT_EQ(log.Count("is truncated"), 1u);

    // The head of the record up to the data: the image forms replace the size.
    TransferTest::Bytes head(whole.begin(), whole.end() - 1000 - 4);
    const std::string path = testing::TempDir() + "audio_clip_image.bin";
    {
        FILE* f = fopen(path.c_str(), "wb");
        std::vector<UInt8> image(600, 3);
        fwrite(image.data(), 1, image.size(), f);
        fclose(f);
    }
    ResourceImage image(path, false);
    ResourceImage streaming(path, true);
    struct Case
    {
        const char* name;
        uint32_t size, offset;
        bool streamed, kept;
    };
    // The image has 600 bytes. 100 + 500 ends exactly at 600 and is kept, while 200 + 500 = 700 is
    // not. 0xFFFFFFF8 + 16 wraps to 8 in 32 bits, so a check on the plain sum would let it
    // through. For the streaming file 0 + 600 fits and 1 + 600 is one byte too many.
    const Case cases[] = {
        {"inside the image", 500, 100, false, true},
        {"past the image's end", 500, 200, false, false},
        {"an offset that wraps", 16, 0xFFFFFFF8u, false, false},
        {"inside the streaming file", 600, 0, true, true},
        {"past the streaming file's end", 600, 1, true, false},
    };
    for (const Case& c : cases)
    {
        TransferTest::Bytes bytes = head;
        Put32(bytes, c.size);
        Put32(bytes, c.offset);
        log.Clear();
        ClipRead read = ReadClip(bytes, c.streamed ? nullptr : &image, c.streamed ? &streaming : nullptr);
        // A refused range costs the clip its data but does not fail the reader, so the rest of the
        // record can still be read.
        EXPECT_FALSE(read.failed) << c.name;
        const bool kept = c.streamed ? !read.streamPath.empty() : read.dataSize != 0;
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ(log.Count(), c.kept ? 0u : 1u) << c.name;
    }
    std::remove(path.c_str());
}

namespace
{
// The frequency of the first output channel: zero crossings over the frames.
float Frequency(const std::vector<float>& out, int rate)
{
    // A sine crosses zero twice a cycle, hence the division by 2. At 1000 Hz, 8820 frames are 0.2
    // s with about 400 crossings: 400 / 2 x 44100 / 8820 = 1000. One crossing more or less changes
    // the result by 2.5 Hz.
    int crossings = 0;
    const size_t frames = out.size() / 2;
    for (size_t f = 1; f < frames; ++f)
        if ((out[f * 2 - 2] < 0.0F) != (out[f * 2] < 0.0F))
            ++crossings;
    return float(crossings) / 2.0F * float(rate) / float(frames);
}

struct AudioMotionTest : AudioSourceTest
{
    AudioMotionTest() { SkipStartFrames(); }
    // One frame of 1/60 s in which the source's object moved by `step`.
    void MoveFrame(AudioSource& source, const Vector3f& step)
    {
        // The object moves first, then the clock, then the manager updates, so the update sees the
        // new position with 1/60 s gone by. A step of 0.1 thus gives a velocity of 6 units a
        // second.
        Transform& t = *source.GetGameObject().QueryComponent<Transform>();
        t.SetWorldPosition(t.GetWorldPosition() + step);
        Frame(1.0 / 60.0);
        manager->Update();
    }
};
} // namespace

TEST_F(AudioMotionTest, ASourcesVelocityShiftsItsPitchByItsDopplerLevel)
{
    Listener(Vector3f(0, 0, 0));
    AudioClip* clip = Clip(Sine(1000.0F, 44100), 20, AudioClip::kDecompressOnLoad, true);
    // The mixer's speed of sound is 343.3 m/s; a tenth of it towards the listener and away.
    const float speed = 34.33F;
    // The ratio is c / (c - level x speed) for a source coming closer. A tenth of the speed of
    // sound gives about 1.111 towards the listener and 0.909 away, level 2 counts the speed twice
    // and gives 1.25, and level 0 leaves the pitch alone.
    const struct { float towards; float level; float ratio; } cases[] = {
        {speed, 1.0F, 343.3F / (343.3F - speed)},
        {-speed, 1.0F, 343.3F / (343.3F + speed)},
        {speed, 2.0F, 343.3F / (343.3F - 2.0F * speed)},
        {speed, 0.0F, 1.0F},
    };
    for (const auto& c : cases)
    {
        AudioSource* source = Source(clip, Vector3f(0, 0, 20));
        source->SetLoop(true);
        source->SetMinDistance(100.0F);  // the same level all the way
        source->SetDopplerLevel(c.level);
        source->Play();
        manager->Update();
        // The source starts at z = 20 and the listener is at 0, so moving towards the listener
        // means negative z. At 34.33 m/s one frame covers about 0.57.
        const Vector3f step(0, 0, -c.towards / 60.0F);
        MoveFrame(*source, step);
        MoveFrame(*source, step);
        Vector3f velocity;
        Kit().ChannelGet3DAttributes(source->GetMainChannel(), nullptr, &velocity);
        EXPECT_NEAR(velocity.z, -c.towards, 0.01F) << "from the move over the frame";
        // Leaves out the first frames after the change. No update follows, so the last velocity
        // still applies while the frequency is measured.
        Render(2048);
        EXPECT_NEAR(Frequency(Render(8820), 44100) / 1000.0F, c.ratio, 0.005F) << c.towards << " m/s, level " << c.level;
        source->Stop();
    }
}

TEST_F(AudioMotionTest, VelocityUpdateModeFollowsABodyInTheFixedStep)
{
    PhysicsManager::InitializePhysics();
    // The physics manager is in the context before it wakes, and before the body below is added.
    // It is taken out again at the end, before it is destroyed.
    PhysicsManager* physics = CreateObjectFromCode<PhysicsManager>();
    SetManagerInContext(ManagerContext::kPhysicsManager, physics);
    physics->WakeUp(0);
    Listener(Vector3f(0, 0, 0));
    AudioClip* clip = Clip(Sine(1000.0F, 44100), 20, AudioClip::kDecompressOnLoad, true);
    // A source on a body, or below one, is placed in the fixed step, with
    // the body's velocity when it has its own; any other one in the frame.
    AudioSource* plain = Source(clip, Vector3f(0, 0, 5));
    AudioSource* onBody = Source(clip, Vector3f(0, 0, 5));
    Rigidbody* body = static_cast<Rigidbody*>(AddComponent(onBody->GetGameObject(), ClassID_Rigidbody));
    ASSERT_NE(body, nullptr);
    // Without this a step of the simulation could add to the velocity, and the checks below
    // compare it exactly.
    body->SetUseGravity(false);
    Vexel::GameObject* child = Holder(Vector3f(0, 0, 5));
    child->QueryComponent<Transform>()->SetParent(onBody->GetGameObject().QueryComponent<Transform>());
    AudioSource* belowBody = static_cast<AudioSource*>(AddComponent(*child, ClassID_AudioSource));
    belowBody->SetAudioClip(clip);
    for (AudioSource* s : {plain, onBody, belowBody})
    {
        s->SetLoop(true);
        s->Play();
    }
    // One update of each kind places the three sources at their starting point, whichever of the
    // two they follow. The checks below then see just what changed afterwards.
    manager->Update();
    manager->FixedUpdate();
    auto placed = [&](AudioSource* s) {
        Vector3f position;
        Kit().ChannelGet3DAttributes(s->GetMainChannel(), &position, nullptr);
        return position;
    };
    auto velocity = [&](AudioSource* s) {
        Vector3f v;
        Kit().ChannelGet3DAttributes(s->GetMainChannel(), nullptr, &v);
        return v;
    };
    body->SetVelocity(Vector3f(3, 0, 0));
    child->QueryComponent<Transform>()->SetWorldPosition(Vector3f(0, 1, 5));
    // Runs an ordinary frame. The plain source must follow it: 0.1 in 1/60 s is 6 units a second.
    // The two that depend on the body must still show their old values, though the body has a
    // velocity and the child has moved.
    MoveFrame(*plain, Vector3f(0, 0.1F, 0));
    EXPECT_NEAR(velocity(plain).y, 6.0F, 0.01F) << "its move over the frame";
    EXPECT_NEAR(placed(plain).y, 0.1F, 1e-5F);
    EXPECT_EQ(velocity(onBody), Vector3f(0, 0, 0)) << "not in the frame";
    EXPECT_EQ(placed(belowBody), Vector3f(0, 0, 5));
    manager->FixedUpdate();
    // The body's object has not been moved, so 3 can only come from the body's own velocity and
    // not from a change of position.
    EXPECT_EQ(velocity(onBody), Vector3f(3, 0, 0));
    EXPECT_EQ(placed(belowBody), Vector3f(0, 1, 5));
    // The plain source does not move in the fixed step.
    plain->GetGameObject().QueryComponent<Transform>()->SetWorldPosition(Vector3f(0, 0, 9));
    manager->FixedUpdate();
    EXPECT_NEAR(placed(plain).z, 5.0F, 1e-5F);
    for (AudioSource* s : {plain, onBody, belowBody})
        s->Stop();
    SetManagerInContext(ManagerContext::kPhysicsManager, nullptr);
    DestroySingleObject(physics);
}

TEST_F(AudioMotionTest, PanLevelAndSpreadFollowTheirCurvesByDistance)
{
    Listener(Vector3f(0, 0, 0));
    AudioClip* clip = Clip(MakeLevelWav(44100, 0.5F), 20, AudioClip::kDecompressOnLoad, true);
    AudioSource* source = Source(clip, Vector3f(4, 0, 0));  // to the right
    source->SetLoop(true);
    // Keeps the source inside the minimum distance at both places, so the sides differ by pan and
    // spread and not by roll-off.
    source->SetMinDistance(100.0F);
    // Pan level 1 at 0, 0 from 8 on; spread 0 to 1 over 0..10.
    Keyframe pan[2] = {Keyframe(0.0F, 1.0F), Keyframe(8.0F, 0.0F)};
    // The slopes make the curve a straight line between its keys. At distance 4 the pan level is
    // then 1 - 4/8 = 0.5 and the spread 4/10 = 0.4, which the kit holds as 0.4 x 360 = 144
    // degrees.
    pan[0].outSlope = pan[1].inSlope = -1.0F / 8.0F;
    source->GetPanLevelCustomCurve().Assign(pan, pan + 2);
    Keyframe spread[2] = {Keyframe(0.0F, 0.0F), Keyframe(10.0F, 1.0F)};
    spread[0].outSlope = spread[1].inSlope = 1.0F / 10.0F;
    source->GetSpreadCustomCurve().Assign(spread, spread + 2);
    source->Play();
    manager->Update();
    const AudioChannel channel = source->GetMainChannel();
    float level = -1.0F, degrees = -1.0F;
    Kit().ChannelGet3DPanLevel(channel, &level);
    Kit().ChannelGet3DSpread(channel, &degrees);
    EXPECT_NEAR(level, 0.5F, 1e-4F);
    EXPECT_NEAR(degrees, 0.4F * 360.0F, 0.05F);
    // Positioned, the source on the right sounds louder on the right...
    Render(1024);
    std::vector<float> out = Render(2048);
    float left = 0.0F, right = 0.0F;
    for (size_t f = 0; f < 2048; ++f)
    {
        left += std::fabs(out[f * 2]);
        right += std::fabs(out[f * 2 + 1]);
    }
    EXPECT_GT(right, left * 2.0F);
    // ...and past 8 its pan level is 0: flat, the same on both sides.
    MoveFrame(*source, Vector3f(5, 0, 0));
    Kit().ChannelGet3DPanLevel(channel, &level);
    Kit().ChannelGet3DSpread(channel, &degrees);
    EXPECT_EQ(level, 0.0F);
    EXPECT_NEAR(degrees, 0.9F * 360.0F, 0.05F);
    Render(1024);
    out = Render(2048);
    for (size_t f = 0; f < 2048; ++f)
        ASSERT_FLOAT_EQ(out[f * 2], out[f * 2 + 1]) << "frame " << f;
    // One key: a constant, whatever the distance.
    Keyframe one(0.0F, 0.25F);
    source->GetSpreadCustomCurve().Assign(&one, &one + 1);
    // A step of zero is enough, since the curve is read again in the update: 0.25 x 360 = 90
    // degrees.
    MoveFrame(*source, Vector3f(0, 0, 0));
    Kit().ChannelGet3DSpread(channel, &degrees);
    EXPECT_NEAR(degrees, 90.0F, 1e-3F);
    source->Stop();
}

TEST_F(AudioClipTest, TheLastErrorIsNeverTornWhileTheLoadingThreadStoresOne)
{
    // The loading thread's failed kit calls store the last error (as every
    // failed call of the manager does) while the main thread reads it: the
    // text read is always one that was stored.
    std::atomic<bool> stop{false};
    std::atomic<int> stores{0};
    std::thread loader([&] {
        for (int i = 0; !stop; ++i, ++stores)
            manager->StoreError(i % 2 == 0 ? kAudioErrFormat : kAudioErrFileNotFound);
    });
    // Waits for the first store, so the reads below cannot find the text from before the loader
    // ran, which is neither of the two.
    while (stores == 0)
        std::this_thread::yield();
    const std::string texts[] = {AudioKitErrorString(kAudioErrFormat), AudioKitErrorString(kAudioErrFileNotFound)};
    const int reads = 100000;
    int torn = 0;
    for (int i = 0; i < reads; ++i)
    {
        const std::string text = manager->GetLastErrorText();
        // A mix of two messages equals neither text, so it is counted here. The two errors
        // alternate, which keeps the stored text changing during the reads.
        if (std::find(std::begin(texts), std::end(texts), text) == std::end(texts))
            ++torn;
    }
    // The loader is stopped and joined before the last part, so nothing can overwrite the error
    // that the failing sound stores.
    stop = true;
    loader.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    // A sound the loading thread fails to make is such an error.
    std::thread failing([&] { manager->CreateSound("/nonexistent/sound.wav", AudioKitCreateInfo(), 0, false); });
    failing.join();
    EXPECT_EQ(manager->GetLastErrorCode(), kAudioErrFileNotFound);
    EXPECT_EQ(manager->GetLastErrorText(), AudioKitErrorString(kAudioErrFileNotFound));
}

namespace
{
// A small scene mixed on the loopback device by the fixed step: a listener,
// and a looping 3D source with a low-pass unit whose cutoff follows the
// distance, flying past it (so roll-off, pan and Doppler all move). Writes
// the FNV-1a hash of every mixed sample's bits, the frames mixed and the
// peak to `path`.
struct MixScene : AudioMotionTest
{
    // The base class leaves TestBody pure virtual. An empty one makes the fixture a complete type,
    // so the scene can be built as a plain local in the child process.
    void TestBody() override {}
};

void MixTheSceneInto(const std::string& path)
{
    MixScene scene;
    uint64_t hash = 1469598103934665603ull;
    uint64_t frames = 0;
    float peak = 0.0F;
    scene.Kit().SetOutputCapture([&](const float* samples, int count, int channels) {
        for (int i = 0; i < count * channels; ++i)
        {
            uint32_t bits;
            // Hashes the bit pattern and not the value, so even the smallest rounding difference
            // between two runs shows. The bytes are then taken by shifting, lowest first, which
            // does not depend on the machine's byte order.
            std::memcpy(&bits, &samples[i], 4);
            for (int b = 0; b < 4; ++b)
            {
                hash ^= (bits >> (8 * b)) & 0xFF;
                hash *= 1099511628211ull;
            }
            peak = std::max(peak, std::fabs(samples[i]));
        }
        // Counts frames and not samples, so the number gives the length of the mix whatever the
        // channel count.
        frames += uint64_t(count);
    });
    scene.Listener(Vector3f(0, 0, 0));
    AudioClip* clip = scene.Clip(MakeWav(22050, 1, 44100, [](int f, int) {
        return 0.4F * std::sin(0.0712F * f) + 0.2F * std::sin(0.531F * f);
    }), 20, AudioClip::kDecompressOnLoad, true);
    // The source starts at x = -12 and moves 90 x 0.25 = 22.5 to x = 10.5, passing the listener at
    // a distance of 3. It comes closer and then goes away, so the Doppler shift changes sign on
    // the way.
    AudioSource* source = scene.Source(clip, Vector3f(-12, 0, 3));
    source->SetLoop(true);
    AudioLowPassFilter* lowPass = static_cast<AudioLowPassFilter*>(AddComponent(source->GetGameObject(), ClassID_AudioLowPassFilter));
    Keyframe keys[2] = {Keyframe(0.0F, 0.0F), Keyframe(12.0F, 1.0F)};
    lowPass->GetLevelCurve().Assign(keys, keys + 2);
    source->Play();
    scene.manager->Update();
    for (int frame = 0; frame < 90; ++frame)
        scene.MoveFrame(*source, Vector3f(0.25F, 0, 0));
    // The capture refers to locals that end before the scene does, so it has to be removed before
    // this function returns.
    scene.Kit().SetOutputCapture(nullptr);
    // The file is a temporary, closed at the end of this statement, so the result is complete on
    // disk when the process ends.
    std::ofstream(path) << hash << " " << frames << " " << peak << "\n";
    source->Stop();
}
} // namespace

TEST(AudioMix, TheLoopbackMixOfAMovingFilteredSourceIsTheSameFromRunToRun)
{
    const std::string paths[2] = {::testing::TempDir() + "audio-mix-1", ::testing::TempDir() + "audio-mix-2"};
    // The child process cannot hand values back directly, so the results come through a file. Two
    // separate processes also keep state left by the first mix from reaching the second.
    EXPECT_IN_FRESH_PROCESS(MixTheSceneInto(paths[0]));
    EXPECT_IN_FRESH_PROCESS(MixTheSceneInto(paths[1]));
    uint64_t hash[2] = {0, 0}, frames[2] = {0, 0};
    float peak[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
    {
        std::ifstream in(paths[i]);
        ASSERT_TRUE(in >> hash[i] >> frames[i] >> peak[i]) << paths[i];
        std::remove(paths[i].c_str());
    }
    EXPECT_EQ(hash[0], hash[1]);
    // 90 steps of 1/60 s are 1.5 s, and 1.5 x 44100 = 66150 frames. The tolerance of 1 allows for
    // the clock's rounding.
    EXPECT_EQ(frames[0], frames[1]);
    // 91 audio updates 1/60 s apart: 1.5 s of mix after the first (the
    // clock's sum of steps falls a hair short of 1.5).
    EXPECT_NEAR(double(frames[0]), 66150.0, 1.0);
    // Two silent mixes would have equal hashes as well, so the peak shows that there was sound to
    // compare.
    EXPECT_GT(peak[0], 0.05F) << "something was mixed";
}
