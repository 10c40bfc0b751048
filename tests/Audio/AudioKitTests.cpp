/*
 * Drives the audio kit through a loopback output: a test opens sounds from images, plays them on
 * channels, pulls mixed frames with Render and checks samples, positions and result codes.
 * Rendering is what moves time, so positions can be checked to the exact frame without waiting.
 * The fixture creates a new system for each test and releases it afterwards. File-level state
 * links tests to code the kit calls back: the allocation watch in operator new, the g_Fed queue,
 * and the ArrivingFile handed to the file callbacks.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <new>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include "Runtime/Audio/Kit/AudioKit.h"
#include "tests/Audio/AudioFixtures.h"

using namespace audiotest;

// The largest single allocation made while watched: a bound on decoding
// shows as no buffer growing toward the cap.
static std::atomic<bool> gWatchAllocations{false};
static std::atomic<size_t> gLargestAllocation{0};
// Replaces the allocator for the whole test program, the kit and gtest included, so the watch sees
// allocations from every thread. Only the size of the largest request is kept, and only while
// gWatchAllocations is set.
void* operator new(size_t size)
{
    if (gWatchAllocations.load(std::memory_order_relaxed))
    {
        size_t seen = gLargestAllocation.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends when this size is stored or another
        // thread has stored one at least as large.
        while (size > seen && !gLargestAllocation.compare_exchange_weak(seen, size))
        {
        }
    }
    // malloc(0) may return null, which would be taken for exhausted memory, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new came from malloc, so both delete forms must hand it to
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace
{
// A tracker module of one pattern of 64 empty rows at the slowest speed and
// tempo: under 200 bytes that play for 1275 s (speed 6, tempo 125: 7.68 s).
std::vector<uint8_t> MakeSlowTrackerModule(int speed, int tempo)
{
    std::vector<uint8_t> b(96, 0);
    std::memcpy(b.data(), "slow", 4);
    b[28] = 0x1A;
    b[29] = 16;
    b[32] = 2;    // orders: pattern 0, then the end mark
    b[36] = 1;    // one pattern, no instruments
    b[40] = 0x20; // tracker version
    b[41] = 0x13;
    b[42] = 2;    // unsigned samples
    std::memcpy(&b[44], "SCRM", 4);
    b[48] = 64;
    b[49] = uint8_t(speed);
    b[50] = uint8_t(tempo);
    b[51] = 0xB0;
    // The 32 channel settings fill bytes 64 to 95. Only the first channel is in use; 255 marks a
    // channel as unused.
    for (int c = 0; c < 32; ++c)
        b[64 + c] = c == 0 ? 0 : 255;
    b.push_back(0);
    b.push_back(255);
    const size_t patternPointer = b.size();
    b.resize(b.size() + 2);
    // The pattern pointer counts in units of 16 bytes, so the pattern has to start on such a
    // boundary. Here 96 header bytes, 2 orders and 2 pointer bytes make 100, padded to 112, and
    // the pointer becomes 7. Its high byte can stay 0.
    while (b.size() % 16 != 0)
        b.push_back(0);
    b[patternPointer] = uint8_t(b.size() / 16);
    b.push_back(66); // packed length, then 64 rows that each end at once
    b.push_back(0);
    b.resize(b.size() + 64, 0);
    return b;
}

// Each test gets its own system, set to the output without sound before Init. The check for
// loopback comes last because Render depends on it.
class AudioKitTest : public ::testing::Test
{
protected:
    AudioKitSystem* system = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(AudioKitSystem::Create(&system), kAudioOK);
        ASSERT_EQ(system->SetOutput(kAudioOutputNoSound), kAudioOK);
        ASSERT_EQ(system->Init(100, 0, nullptr), kAudioOK);
        ASSERT_TRUE(system->IsLoopback());
    }
    void TearDown() override
    {
        // gtest runs TearDown even when an assertion in SetUp failed, so the system may still be
        // null here.
        if (system)
            system->Release();
    }

    // With kAudioOpenMemory the name argument carries the image pointer, and info.length has to
    // give its size. A failure is recorded but does not stop the test, and sound should then be
    // checked for null by the caller. Many callers pass a temporary vector that dies with the
    // statement, so the tests need a sound that does not read the image after CreateSound returns.
    AudioKitSound* MakeSound(const std::vector<uint8_t>& image, unsigned mode = kAudioSoftware | kAudio2D)
    {
        AudioKitCreateInfo info;
        info.length = unsigned(image.size());
        AudioKitSound* sound = nullptr;
        EXPECT_EQ(system->CreateSound(reinterpret_cast<const char*>(image.data()), mode | kAudioOpenMemory, &info, &sound), kAudioOK);
        return sound;
    }

    // Mixes the given number of frames and returns them interleaved. Callers that drop the result
    // use it just to move playback on.
    std::vector<float> Render(int frames)
    {
        std::vector<float> out(size_t(frames) * system->GetOutputChannels());
        EXPECT_EQ(system->RenderLoopback(out.data(), frames), kAudioOK);
        return out;
    }
};

// The mean magnitude of frames [from, to) of the first output channel:
// a level that a resampler's ringing at an onset does not move.
float Level(const std::vector<float>& samples, int from, int to)
{
    double sum = 0.0;
    // The samples must be interleaved stereo, hence the step of 2, and to must be greater than
    // from because their difference divides the sum.
    for (int f = from; f < to; ++f)
        sum += std::fabs(samples[size_t(f) * 2]);
    return float(sum / (to - from));
}

// Covers every channel, unlike Level, and gives exactly 0 for silence or an empty vector, so tests
// can compare it with 0 for equality.
float Peak(const std::vector<float>& samples)
{
    float peak = 0.0F;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}
} // namespace

// Runs the same steps on a sound made whole and on a streamed one, since both must report
// positions alike. One second of sound at 44100 Hz makes the numbers easy to follow: 3 * 4410 =
// 13230 frames are 300 ms.
TEST_F(AudioKitTest, PositionsAdvanceByRenderedSamplesInSamplesAndMilliseconds)
{
    std::vector<uint8_t> wav = MakeLevelWav(44100);
    for (unsigned streamed : {0u, unsigned(kAudioCreateStream)})
    {
        AudioKitSound* sound = MakeSound(wav, kAudioSoftware | kAudio2D | streamed);
        ASSERT_NE(sound, nullptr);
        unsigned length = 0;
        sound->GetLength(&length, kAudioTimeMS);
        EXPECT_EQ(length, 1000u);
        AudioChannel channel = 0;
        ASSERT_EQ(system->PlaySound(sound, true, &channel), kAudioOK);
        // Starts at 1 so that a call that never writes the position cannot pass the check for 0.
        unsigned pcm = 1;
        EXPECT_EQ(system->ChannelGetPosition(channel, &pcm, kAudioTimePCM), kAudioOK);
        EXPECT_EQ(pcm, 0u);
        Render(500); // paused: nothing moves
        system->ChannelGetPosition(channel, &pcm, kAudioTimePCM);
        EXPECT_EQ(pcm, 0u);
        system->ChannelSetPaused(channel, false);
        Render(4410 * 3);
        unsigned ms = 0;
        system->ChannelGetPosition(channel, &pcm, kAudioTimePCM);
        system->ChannelGetPosition(channel, &ms, kAudioTimeMS);
        EXPECT_EQ(pcm, 13230u) << "streamed " << streamed;
        EXPECT_EQ(ms, 300u);
        // A jump, then on from there.
        ASSERT_EQ(system->ChannelSetPosition(channel, 500, kAudioTimeMS), kAudioOK);
        Render(100);
        system->ChannelGetPosition(channel, &pcm, kAudioTimePCM);
        // 500 ms is frame 22050, and the 100 rendered frames are added to it; the 13230 played
        // before the jump no longer count.
        EXPECT_EQ(pcm, 22050u + 100u);
        sound->Release();
    }
}

// The position must be readable at once, before anything is rendered, and must survive the
// unpause: 88200 plus 10 rendered frames gives 88210.
TEST_F(AudioKitTest, PositionSetWhilePausedIsWhereTheChannelStarts)
{
    AudioKitSound* sound = MakeSound(MakeLevelWav(44100 * 3));
    AudioChannel channel = 0;
    ASSERT_EQ(system->PlaySound(sound, true, &channel), kAudioOK);
    ASSERT_EQ(system->ChannelSetPosition(channel, 88200, kAudioTimePCM), kAudioOK);
    unsigned pcm = 0;
    system->ChannelGetPosition(channel, &pcm, kAudioTimePCM);
    EXPECT_EQ(pcm, 88200u);
    system->ChannelSetPaused(channel, false);
    Render(10);
    system->ChannelGetPosition(channel, &pcm, kAudioTimePCM);
    EXPECT_EQ(pcm, 88210u);
    // Frames count from 0, so a position equal to the length, 132300, is already out of range and
    // is refused.
    EXPECT_EQ(system->ChannelSetPosition(channel, 44100 * 3, kAudioTimePCM), kAudioErrInvalidParam);
}

TEST_F(AudioKitTest, TwoUnpausesInOneLockStartOnTheSameSample)
{
    // A ramp, panned hard left on one channel and hard right on the other:
    // both outputs carry the same samples only when both started together.
    std::vector<uint8_t> ramp = MakeWav(4000, 1, 44100, [](int f, int) { return f / 4000.0F; });
    AudioKitSound* sound = MakeSound(ramp);
    AudioChannel left = 0, right = 0;
    system->PlaySound(sound, true, &left);
    system->PlaySound(sound, true, &right);
    system->ChannelSetPan(left, -1.0F);
    system->ChannelSetPan(right, 1.0F);
    // The mixer moves on 333 frames while both channels are paused. The final position of 2000
    // shows that these frames were not counted.
    Render(333);
    // Holding the lock over both calls keeps a mix from starting between them, which would put one
    // channel ahead of the other.
    system->LockDSP();
    system->ChannelSetPaused(left, false);
    system->ChannelSetPaused(right, false);
    system->UnlockDSP();
    std::vector<float> out = Render(2000);
    float peak = Peak(out);
    // Without this check two silent outputs would also compare equal. By frame 2000 the ramp has
    // reached about 0.5 before gains.
    ASSERT_GT(peak, 0.1F);
    for (int f = 0; f < 2000; ++f)
        ASSERT_FLOAT_EQ(out[size_t(f) * 2], out[size_t(f) * 2 + 1]) << "frame " << f;
    unsigned a = 0, b = 0;
    system->ChannelGetPosition(left, &a, kAudioTimePCM);
    system->ChannelGetPosition(right, &b, kAudioTimePCM);
    EXPECT_EQ(a, 2000u);
    EXPECT_EQ(a, b);
}

// A handle can go stale in two ways here: its sound plays to the end, or its sound is released
// under it. The looping channel shares the short sound and shows that the end of one channel does
// not touch another.
TEST_F(AudioKitTest, EndedAndReleasedChannelsAnswerStaleHandle)
{
    AudioKitSound* shortSound = MakeSound(MakeLevelWav(1000));
    AudioKitSound* longSound = MakeSound(MakeLevelWav(44100));
    AudioChannel ends = 0, released = 0, looping = 0;
    system->PlaySound(shortSound, false, &ends);
    system->PlaySound(longSound, false, &released);
    // Started paused so that the loop mode is in place before the first frame is mixed.
    system->PlaySound(shortSound, true, &looping);
    system->ChannelSetMode(looping, kAudioLoopNormal);
    system->ChannelSetPaused(looping, false);
    bool playing = false;
    EXPECT_EQ(system->ChannelIsPlaying(ends, &playing), kAudioOK);
    EXPECT_TRUE(playing);
    Render(3000);
    EXPECT_EQ(system->ChannelIsPlaying(ends, &playing), kAudioErrInvalidHandle);
    // The flag is written even when the call reports an error; it was true before, so a value left
    // alone would fail here.
    EXPECT_FALSE(playing);
    EXPECT_EQ(system->ChannelIsPlaying(looping, &playing), kAudioOK);
    longSound->Release();
    EXPECT_EQ(system->ChannelSetVolume(released, 0.5F), kAudioErrInvalidHandle);
    // A stale handle stays stale when its slot plays again.
    AudioChannel again = 0;
    system->PlaySound(shortSound, true, &again);
    EXPECT_EQ(system->ChannelGetPaused(ends, &playing), kAudioErrInvalidHandle);
    // 0 is answered as a bad parameter and not as a stale handle, so callers can tell a channel
    // that was never assigned from one that has ended.
    EXPECT_EQ(system->ChannelGetPaused(0, &playing), kAudioErrInvalidParam);
    EXPECT_STREQ(AudioKitErrorString(kAudioErrFileNotFound), "File not found. ");
}

// Setters clamp instead of failing, and the getter shows the value kept: priority 300 becomes 256,
// Doppler level 9 becomes 5, pan -3 becomes -1. A maximum distance below the minimum is raised to
// it, so 5 and 2 read back as 5 and 5. A negative frequency is kept with its sign.
TEST_F(AudioKitTest, SettersReadBackWhatTheKitKeeps)
{
    AudioKitSound* sound = MakeSound(MakeLevelWav(1000));
    AudioChannel c = 0;
    system->PlaySound(sound, true, &c);
    int priority = 0;
    system->ChannelSetPriority(c, 300);
    system->ChannelGetPriority(c, &priority);
    EXPECT_EQ(priority, 256);
    float level = 0.0F, minD = 0.0F, maxD = 0.0F, pan = 0.0F, frequency = 0.0F;
    system->ChannelSet3DDopplerLevel(c, 9.0F);
    system->ChannelGet3DDopplerLevel(c, &level);
    EXPECT_EQ(level, 5.0F);
    system->ChannelSet3DMinMaxDistance(c, 5.0F, 2.0F);
    system->ChannelGet3DMinMaxDistance(c, &minD, &maxD);
    EXPECT_EQ(minD, 5.0F);
    EXPECT_EQ(maxD, 5.0F);
    system->ChannelSetPan(c, -3.0F);
    system->ChannelGetPan(c, &pan);
    EXPECT_EQ(pan, -1.0F);
    system->ChannelSetFrequency(c, -22050.0F);
    system->ChannelGetFrequency(c, &frequency);
    EXPECT_EQ(frequency, -22050.0F);
}

TEST_F(AudioKitTest, RolloffCallbackScalesThreeDimensionalChannels)
{
    // A static can be used in the lambda without a capture, and a lambda without captures can
    // convert to a plain function pointer.
    static float factor;
    system->Set3DRolloffCallback([](AudioChannel, float distance) { return factor / distance; });
    AudioKitSound* sound = MakeSound(MakeLevelWav(44100, 0.25F), kAudioSoftware | kAudio3D | kAudio3DCustomRolloff);
    Vector3f listener(0.0F, 0.0F, 0.0F), forward(0.0F, 0.0F, 1.0F), up(0.0F, 1.0F, 0.0F);
    system->Set3DListenerAttributes(0, &listener, nullptr, &forward, &up);
    float peaks[2];
    for (int i = 0; i < 2; ++i)
    {
        factor = 1.0F;
        AudioChannel c = 0;
        system->PlaySound(sound, true, &c);
        // The sound sits at distance 1 and then 2 in front of the listener, so the callback
        // returns 1 and then 0.5.
        Vector3f at(0.0F, 0.0F, float(i + 1));
        system->ChannelSet3DAttributes(c, &at, nullptr);
        system->ChannelSetPaused(c, false);
        system->Update();
        std::vector<float> out = Render(2000);
        // The offset counts samples, so this drops the first 500 stereo frames, where the level is
        // still settling.
        peaks[i] = Peak(std::vector<float>(out.begin() + 1000, out.end()));
        system->ChannelStop(c);
    }
    ASSERT_GT(peaks[0], 0.05F);
    // Comparing the two peaks cancels the sound's own level and any other fixed gain, which leaves
    // only the callback's ratio.
    EXPECT_NEAR(peaks[1] / peaks[0], 0.5F, 1e-5F);
}

TEST_F(AudioKitTest, GroupVolumesMultiplyDownTheTree)
{
    AudioKitSound* sound = MakeSound(MakeLevelWav(44100, 0.5F));
    AudioKitChannelGroup *master = nullptr, *group = nullptr;
    system->GetMasterChannelGroup(&master);
    system->CreateChannelGroup("Wet Group", &group);
    // The new group has to hang below the master for both volumes to apply to the channel: 0.5 *
    // 0.5 = 0.25 of the full level.
    master->AddGroup(group);
    AudioChannel c = 0;
    system->PlaySound(sound, false, &c);
    // The mixer glides to a new gain: read the settled end of each block.
    float full = Render(512).back();
    system->ChannelSetChannelGroup(c, group);
    group->SetVolume(0.5F);
    master->SetVolume(0.5F);
    float quarter = Render(4096).back();
    ASSERT_GT(full, 0.1F);
    EXPECT_NEAR(quarter / full, 0.25F, 1e-5F);
    group->Release();
    EXPECT_EQ(system->ChannelSetVolume(c, 1.0F), kAudioOK); // moved to the master group
}

TEST_F(AudioKitTest, MalformedImagesAreRefusedAsUnsupported)
{
    std::vector<uint8_t> wav = MakeLevelWav(100);
    struct Case { const char* name; std::vector<uint8_t> bytes; int suggested; };
    // 36 bytes are the RIFF header and the whole format chunk, so the image stops just before the
    // data tag.
    std::vector<uint8_t> noData(wav.begin(), wav.begin() + 36);
    std::vector<uint8_t> badFormat = wav;
    // Byte 20 is the format tag, which MakeWav sets to 1 for PCM.
    badFormat[20] = 0x55; // a coded format tag
    // Bytes 16 and 17 are the low half of the format chunk's size, which becomes 65535 in an image
    // of 244 bytes.
    std::vector<uint8_t> bigChunk = wav;
    bigChunk[16] = 0xFF;  // format chunk reaching past the end
    bigChunk[17] = 0xFF;
    // The last two cases hold a valid WAV, so only the suggested type can make them fail.
    std::vector<Case> cases = {
        {"garbage", std::vector<uint8_t>(64, 0x41), 0},
        {"no data chunk", noData, 0},
        {"coded format", badFormat, 0},
        {"oversized chunk", bigChunk, 0},
        {"hardware decoder", wav, kAudioTypeHardware},
        {"console format", wav, kAudioTypeXMA},
    };
    for (const Case& c : cases)
    {
        AudioKitCreateInfo info;
        info.length = unsigned(c.bytes.size());
        info.suggestedSoundType = c.suggested;
        AudioKitSound* sound = nullptr;
        EXPECT_EQ(system->CreateSound(reinterpret_cast<const char*>(c.bytes.data()), kAudioOpenMemory, &info, &sound),
                  kAudioErrFormat) << c.name;
        EXPECT_EQ(sound, nullptr);
    }
    // Without kAudioOpenMemory the first argument is a path, and a missing file has its own error
    // code, distinct from a bad format.
    AudioKitSound* sound = nullptr;
    EXPECT_EQ(system->CreateSound("/nonexistent/sound.wav", 0, nullptr, &sound), kAudioErrFileNotFound);
}

// Shows both sides of the length limit by the largest buffer requested during CreateSound. The
// result is stored first and the watch switched off before the checks, so that allocations made by
// gtest while reporting are not counted for the refused module.
TEST_F(AudioKitTest, ASampleLongerThanTheCapIsRefusedBeforeItIsDecoded)
{
    const std::vector<uint8_t> hours = MakeSlowTrackerModule(255, 32);
    AudioKitCreateInfo info;
    info.length = unsigned(hours.size());
    AudioKitSound* sound = nullptr;
    gLargestAllocation = 0;
    gWatchAllocations = true;
    const int result = system->CreateSound(reinterpret_cast<const char*>(hours.data()), kAudioOpenMemory, &info, &sound);
    gWatchAllocations = false;
    EXPECT_EQ(kAudioErrFileBad, result);
    EXPECT_EQ(nullptr, sound);
    // The bound is 16 MiB. Decoding all 1275 s to stereo floats at 44100 Hz would take about 450
    // million bytes.
    EXPECT_LT(gLargestAllocation.load(), size_t(16) << 20);

    // A short one decodes whole (its tail rendered past the length it
    // states), its buffer sized once to that length and a second more.
    const std::vector<uint8_t> brief = MakeSlowTrackerModule(6, 125);
    info.length = unsigned(brief.size());
    gLargestAllocation = 0;
    gWatchAllocations = true;
    ASSERT_EQ(kAudioOK, system->CreateSound(reinterpret_cast<const char*>(brief.data()), kAudioOpenMemory, &info, &sound));
    gWatchAllocations = false;
    unsigned frames = 0;
    EXPECT_EQ(kAudioOK, sound->GetLength(&frames, kAudioTimePCM));
    const unsigned stated = unsigned(7.68 * 44100);
    EXPECT_GE(frames, stated);
    EXPECT_LE(frames, stated + 44100);
    // 7.68 s are 338688 frames; with one second more that is 382788 frames of two floats, or
    // 3062304 bytes. Equality shows that the buffer was not grown step by step past this size.
    EXPECT_EQ(size_t(stated + 44100) * 2 * sizeof(float), gLargestAllocation.load());
    sound->Release();
}

TEST_F(AudioKitTest, MpegDecodesWithExactLengthAndKeepsCompressed)
{
    std::vector<uint8_t> mp3 = MakeMp3(44100);
    AudioKitSound* sound = MakeSound(mp3, kAudioSoftware | kAudio2D | kAudioCreateCompressed | kAudioAccurateTime);
    ASSERT_NE(sound, nullptr);
    int type = 0, channels = 0;
    sound->GetFormat(&type, nullptr, &channels, nullptr);
    EXPECT_EQ(type, kAudioTypeMPEG);
    EXPECT_EQ(channels, 1);
    unsigned frames = 0;
    sound->GetLength(&frames, kAudioTimePCM);
    // An MPEG layer III frame holds 1152 samples, and the encoder adds delay and padding. MakeMp3
    // writes no tag that could tell a decoder how much to trim, so two frames of difference are
    // allowed.
    EXPECT_NEAR(double(frames), 44100.0, 1152.0 * 2);
    // Two playbacks decode independently.
    AudioChannel a = 0, b = 0;
    ASSERT_EQ(system->PlaySound(sound, false, &a), kAudioOK);
    // Only the first channel plays in this block and both play in the next, hence 2000 and 1000 at
    // the end. A decoder shared between them would disturb one of the positions.
    Render(1000);
    ASSERT_EQ(system->PlaySound(sound, false, &b), kAudioOK);
    Render(1000);
    unsigned pa = 0, pb = 0;
    system->ChannelGetPosition(a, &pa, kAudioTimePCM);
    system->ChannelGetPosition(b, &pb, kAudioTimePCM);
    EXPECT_EQ(pa, 2000u);
    EXPECT_EQ(pb, 1000u);
}

namespace
{
    // A sound the build made from a recipe (tests/Audio/SoundFixtures).
    std::vector<uint8_t> Fixture(const char* name)
    {
        const std::string path = std::string(VEXEL_SOUND_FIXTURES) + "/" + name;
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened fails the test but does not stop it; the iterators then
        // meet the end at once and the result is empty.
        EXPECT_TRUE(in.good()) << path;
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
}

TEST_F(AudioKitTest, VorbisMadeFromARecipeDecodesToItsSamples)
{
    // Tone.json: 0.5 s of a 441 Hz sine at 0.5, mono at 22050 Hz.
    const std::vector<uint8_t> ogg = Fixture("tone.ogg");
    const std::vector<uint8_t> wav = Fixture("tone.wav");
    // The same Ogg image is decoded whole, kept compressed and streamed, and each form must give
    // the same format, length and sound. 0.5 s at 22050 Hz are 11025 frames.
    for (unsigned form : {0u, unsigned(kAudioCreateCompressed), unsigned(kAudioCreateStream)})
    {
        AudioKitSound* sound = MakeSound(ogg, kAudioSoftware | kAudio2D | form);
        ASSERT_NE(sound, nullptr) << form;
        int type = 0, channels = 0;
        sound->GetFormat(&type, nullptr, &channels, nullptr);
        EXPECT_EQ(type, kAudioTypeOggVorbis);
        EXPECT_EQ(channels, 1);
        float rate = 0.0F;
        sound->GetDefaults(&rate);
        EXPECT_EQ(rate, 22050.0F);
        unsigned frames = 0;
        sound->GetLength(&frames, kAudioTimePCM);
        EXPECT_EQ(frames, 11025u) << form;
        AudioChannel channel = 0;
        ASSERT_EQ(system->PlaySound(sound, false, &channel), kAudioOK);
        // 22050 output frames at 44100 Hz cover the whole half second. The channel is stopped
        // afterwards so that the reference is rendered alone.
        const std::vector<float> out = Render(22050);
        system->ChannelStop(channel);
        sound->Release();
        // Played the same way, the recipe's own samples sound the same.
        AudioKitSound* plain = MakeSound(wav);
        ASSERT_EQ(system->PlaySound(plain, false, &channel), kAudioOK);
        const std::vector<float> reference = Render(22050);
        system->ChannelStop(channel);
        plain->Release();
        // Leaves out 50 ms at each end, where the codec and the resampler can differ from the
        // plain samples.
        const float level = Level(reference, 2205, 19845);
        ASSERT_GT(level, 0.1F);
        EXPECT_NEAR(Level(out, 2205, 19845) / level, 1.0F, 0.02F) << form;
        // Level alone cannot see a shift in time, but this sum can. The sine has 100 output frames
        // to a cycle, so a delay of one frame gives a mean error of about 6 % of the level, over
        // the 5 % allowed.
        double error = 0.0;
        for (int f = 2205; f < 19845; ++f)
            error += std::fabs(out[size_t(f) * 2] - reference[size_t(f) * 2]);
        EXPECT_LT(error / (19845 - 2205), 0.05 * level) << form;
    }
}

TEST_F(AudioKitTest, TrackerModuleMadeFromARecipePlaysItsRows)
{
    // pluck.mod: Pluck.json (0.25 s at 8287 Hz) on row 0 at its own rate and
    // on row 4 an octave up; the song is 8 rows of 0.12 s.
    const std::vector<uint8_t> module = Fixture("pluck.mod");
    AudioKitSound* sound = MakeSound(module);
    ASSERT_NE(sound, nullptr);
    int type = 0, channels = 0;
    sound->GetFormat(&type, nullptr, &channels, nullptr);
    EXPECT_EQ(type, kAudioTypeMOD);
    EXPECT_EQ(channels, 2);
    unsigned ms = 0;
    sound->GetLength(&ms, kAudioTimeMS);
    // The break ends the song after its 8 rows, well before the pattern's 64 (7.68 s).
    EXPECT_GE(ms, 960u);
    EXPECT_LT(ms, 1200u);
    AudioChannel channel = 0;
    ASSERT_EQ(system->PlaySound(sound, false, &channel), kAudioOK);
    const std::vector<float> out = Render(44100);
    // The windows follow from the row length: row 4 starts at 4 * 0.12 = 0.48 s. The first pluck
    // ends at 0.25 s, and the second, an octave up, lasts half as long and ends near 0.605 s. Each
    // window keeps clear of these edges.
    auto at = [](double seconds) { return int(seconds * 44100); };
    EXPECT_GT(Level(out, at(0.02), at(0.2)), 0.02F);   // row 0
    EXPECT_LT(Level(out, at(0.3), at(0.45)), 0.002F);  // the sample has ended
    EXPECT_GT(Level(out, at(0.5), at(0.58)), 0.02F);   // row 4
    EXPECT_LT(Level(out, at(0.7), at(1.0)), 0.002F);   // and ended again
    sound->Release();
}

// The main thread mixes and updates while another makes sounds on the same system. 50 blocks of
// 256 frames are 12800 in all, well short of the 44100 of the playing sound, so its channel must
// still be live at the end.
TEST_F(AudioKitTest, SoundsMadeOnAnotherThreadWhilePlaying)
{
    std::vector<uint8_t> wav = MakeLevelWav(2000);
    AudioKitSound* playing = MakeSound(MakeLevelWav(44100));
    AudioChannel c = 0;
    system->PlaySound(playing, false, &c);
    std::atomic<int> made{0};
    std::thread loader([&] {
        for (int i = 0; i < 20; ++i)
        {
            AudioKitCreateInfo info;
            info.length = unsigned(wav.size());
            AudioKitSound* sound = nullptr;
            // Successes are only counted in the thread; the check waits until after the join, when
            // the total is final.
            if (system->CreateSound(reinterpret_cast<const char*>(wav.data()), kAudioOpenMemory, &info, &sound) == kAudioOK)
                ++made;
        }
    });
    for (int i = 0; i < 50; ++i)
    {
        Render(256);
        system->Update();
    }
    loader.join();
    EXPECT_EQ(made.load(), 20);
    bool isPlaying = false;
    EXPECT_EQ(system->ChannelIsPlaying(c, &isPlaying), kAudioOK);
}

// Here Update does the mixing, and the clock set by the test decides how much. The first call only
// takes the starting time; the next two each add 0.02 s, which is 882 frames, giving 1764 with no
// Render call.
TEST_F(AudioKitTest, UpdateMixesByTheRenderClock)
{
    double now = 0.0;
    system->SetRenderClock([&now] { return now; });
    AudioKitSound* sound = MakeSound(MakeLevelWav(44100));
    AudioChannel c = 0;
    system->PlaySound(sound, false, &c);
    system->Update(); // the clock starts here
    now = 0.02;
    system->Update();
    now = 0.04;
    system->Update();
    unsigned pcm = 0;
    system->ChannelGetPosition(c, &pcm, kAudioTimePCM);
    EXPECT_EQ(pcm, 1764u);
}

namespace
{
// What a producer has queued for a user-fed sound: 16-bit samples.
std::vector<int16_t> g_Fed;
// Serves a request in full or not at all. When fewer bytes are queued than asked for, the queue
// stays as it is and the kit is told to try again later, so no half-filled buffer is ever reported
// as good.
int FeedFromQueue(AudioKitSound*, void* data, unsigned bytes)
{
    if (g_Fed.size() * 2 < bytes)
        return kAudioErrNotReady;
    std::memcpy(data, g_Fed.data(), bytes);
    g_Fed.erase(g_Fed.begin(), g_Fed.begin() + bytes / 2);
    return kAudioOK;
}

// A file that arrives a piece at a time; the handle is the growing image.
struct ArrivingFile
{
    std::vector<uint8_t> bytes;
    unsigned size = 0; // what open announces
    // Counted so that a test can show that every open that succeeded was matched by a close.
    int opens = 0, closes = 0;
};
// The name is really a pointer to an ArrivingFile, cast by the test, so this callback must not be
// given an ordinary path. With no bytes yet it returns before counting or allocating, and no close
// is owed.
int ArrivingOpen(const char* name, int, unsigned* size, void** handle, void** user)
{
    auto* file = reinterpret_cast<ArrivingFile*>(const_cast<char*>(name));
    if (file->bytes.empty())
        return kAudioErrNotReady;
    // From here the open has succeeded. The read position is allocated per open and passed as user
    // data, so each open reads from the start on its own; ArrivingClose deletes it.
    ++file->opens;
    *size = file->size;
    *handle = file;
    *user = new unsigned(0);
    return kAudioOK;
}
int ArrivingClose(void* handle, void* user)
{
    ++static_cast<ArrivingFile*>(handle)->closes;
    delete static_cast<unsigned*>(user);
    return kAudioOK;
}
int ArrivingRead(void* handle, void* buffer, unsigned bytes, unsigned* got, void* user)
{
    auto* file = static_cast<ArrivingFile*>(handle);
    unsigned& position = *static_cast<unsigned*>(user);
    // The subtraction is unsigned, so bytes may grow but must not shrink below the position while
    // the file is open.
    unsigned n = std::min<unsigned>(bytes, unsigned(file->bytes.size()) - position);
    std::memcpy(buffer, file->bytes.data() + position, n);
    position += n;
    *got = n;
    // A short read still delivers what there is: asked for 44 bytes with 20 present, it copies 20
    // and reports the end. As the position is kept, a later read goes on with bytes that have
    // arrived since.
    return n < bytes ? kAudioErrFileEOF : kAudioOK;
}
// Refusing to seek makes the kit read the sound strictly from front to back.
int ArrivingSeek(void*, unsigned, void*)
{
    return kAudioErrFileCouldNotSeek;
}
} // namespace

TEST_F(AudioKitTest, UserFedSoundPlaysWhatIsQueuedAndWaitsForMore)
{
    g_Fed.assign(4096, int16_t(16384)); // two decode buffers of 0.5
    AudioKitCreateInfo info;
    info.channels = 1;
    info.defaultFrequency = 22050;
    info.format = 2;
    // 4096 bytes are 2048 mono 16-bit samples, so the 4096 samples queued above fill exactly two
    // buffers.
    info.decodeBufferSize = 4096;
    info.pcmReadCallback = &FeedFromQueue;
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(system->CreateSound(nullptr, kAudioOpenUser | kAudioCreateStream | kAudioLoopNormal | kAudio2D, &info, &sound),
              kAudioOK);
    unsigned length = 1;
    sound->GetLength(&length, kAudioTimePCM);
    EXPECT_EQ(length, 0u);
    AudioChannel c = 0;
    ASSERT_EQ(system->PlaySound(sound, false, &c), kAudioOK);
    EXPECT_TRUE(g_Fed.empty()) << "both buffers taken at the start";
    // 4096 frames at 22050 Hz last 8192 output frames at 44100 Hz.
    const float level = Level(Render(8400), 1000, 7000);
    EXPECT_GT(level, 0.2F);
    // The 8400 frames rendered before run past the 8192 that the queue lasted, so nothing of it is
    // left to sound here.
    EXPECT_EQ(Peak(Render(1000)), 0.0F) << "ran dry: silence";
    bool playing = false;
    EXPECT_EQ(system->ChannelIsPlaying(c, &playing), kAudioOK) << "a fed sound never ends";
    EXPECT_TRUE(playing);
    g_Fed.assign(1000, int16_t(8192)); // less than a decode buffer: nothing yet
    EXPECT_EQ(Peak(Render(2000)), 0.0F);
    EXPECT_EQ(g_Fed.size(), 1000u);
    // Keeps the 1000 samples already queued and tops them up to one whole buffer.
    g_Fed.resize(2048, int16_t(8192));
    // 8192 is half of 16384, so the level halves too. The buffer lasts 4096 output frames, so the
    // window lies well within it.
    EXPECT_NEAR(Level(Render(2000), 500, 1500), level / 2, 1e-3F) << "plays on once a whole buffer is there";
    unsigned position = 0;
    system->ChannelGetPosition(c, &position, kAudioTimePCM);
    EXPECT_GT(position, 4096u);
    EXPECT_EQ(system->CreateSound(nullptr, kAudioOpenUser, nullptr, &sound), kAudioErrInvalidParam) << "no callback";
}

// Takes one file through its stages: no bytes, part of the header, half of the samples, all of
// them. Missing bytes must read as "not ready" and never as the end, although ArrivingRead reports
// the end of the file each time it runs short.
TEST_F(AudioKitTest, FileCallbacksStreamASoundWhileItArrives)
{
    // One second of 0.5; half of it has arrived when the sound is made.
    std::vector<uint8_t> wav = MakeLevelWav(44100, 0.5F);
    ArrivingFile file;
    file.size = unsigned(wav.size());
    AudioKitCreateInfo info;
    info.fileOpen = &ArrivingOpen;
    info.fileClose = &ArrivingClose;
    info.fileRead = &ArrivingRead;
    info.fileSeek = &ArrivingSeek;
    const char* name = reinterpret_cast<const char*>(&file);
    AudioKitSound* sound = nullptr;
    const unsigned mode = kAudioCreateStream | kAudio2D | kAudioLoopOff;
    EXPECT_EQ(system->CreateSound(name, mode, &info, &sound), kAudioErrNotReady) << "nothing arrived";
    file.bytes.assign(wav.begin(), wav.begin() + 20);
    EXPECT_EQ(system->CreateSound(name, mode, &info, &sound), kAudioErrNotReady) << "the header is still arriving";
    // The attempt with 20 bytes did open the file, so the failed CreateSound has to have closed it
    // again.
    EXPECT_EQ(file.closes, file.opens);
    // The 44-byte header and 44100 bytes of samples, which are 22050 frames or half a second.
    file.bytes.assign(wav.begin(), wav.begin() + 44 + 44100);
    ASSERT_EQ(system->CreateSound(name, mode, &info, &sound), kAudioOK);
    unsigned length = 0;
    sound->GetLength(&length, kAudioTimeMS);
    EXPECT_EQ(length, 1000u) << "the length the header announces";
    AudioChannel c = 0;
    ASSERT_EQ(system->PlaySound(sound, false, &c), kAudioOK);
    const float level = Level(Render(22000), 5000, 15000);
    EXPECT_GT(level, 0.2F);
    EXPECT_EQ(Peak(Render(4000)), 0.0F) << "waits where the bytes end";
    bool playing = false;
    // Waiting for bytes must leave the channel alive. The same call fails further down, once the
    // sound has really ended.
    EXPECT_EQ(system->ChannelIsPlaying(c, &playing), kAudioOK);
    // This may move the vector's storage, which does no harm because the handle points to the
    // ArrivingFile and ArrivingRead asks for data() each time. The bytes already read are the
    // same, so the saved position still fits.
    file.bytes = wav;
    EXPECT_NEAR(Level(Render(10000), 1000, 9000), level, 1e-3F) << "goes on when the rest arrives";
    // With the 10000 frames above this makes 30000, more than the 22050 that were still to play.
    Render(20000);
    system->Update();
    EXPECT_EQ(system->ChannelIsPlaying(c, &playing), kAudioErrInvalidHandle) << "then ends with the sound";
    sound->Release();
    EXPECT_EQ(file.closes, file.opens);
}

namespace
{
std::vector<uint8_t> Sine(float hz, int frames, float level = 0.5F)
{
    return MakeWav(frames, 1, 44100, [=](int f, int) { return level * std::sin(2.0F * 3.14159265F * hz * f / 44100.0F); });
}

// Takes interleaved stereo and needs from below to, as Level does, but squares the samples, so it
// measures power. Silence gives exactly 0.
float Rms(const std::vector<float>& samples, int from, int to)
{
    double sum = 0.0;
    for (int f = from; f < to; ++f)
        sum += double(samples[size_t(f) * 2]) * samples[size_t(f) * 2];
    return float(std::sqrt(sum / (to - from)));
}
} // namespace

TEST_F(AudioKitTest, FiltersOnAGroupShapeWhatItsChannelsPlay)
{
    ASSERT_TRUE(system->HasEffects());
    AudioKitChannelGroup* master = nullptr;
    system->GetMasterChannelGroup(&master);
    // The level of a tone played through the master group as it stands.
    auto level = [&](float hz) {
        AudioKitSound* sound = MakeSound(Sine(hz, 44100));
        AudioChannel c = 0;
        system->PlaySound(sound, false, &c);
        // The first 2000 frames are left out of the measurement so that the onset and the filter's
        // settling do not count.
        std::vector<float> out = Render(8000);
        sound->Release();
        return Rms(out, 2000, 8000);
    };
    const float high = level(10000.0F), low = level(100.0F);
    ASSERT_GT(high, 0.1F);
    ASSERT_GT(low, 0.1F);
    struct Case
    {
        const char* name;
        int type;
        float cutoff;
        // Bounds on the level with the filter divided by the level without it, for the 10 kHz and
        // the 100 Hz tone. The low-pass must cut the high tone below 0.2 and keep the low one
        // between 0.9 and 1.01; the high-pass does the reverse.
        float highRatioBelow, highRatioAbove, lowRatioBelow, lowRatioAbove;
    };
    const Case cases[] = {
        {"low-pass at 1 kHz", kAudioDSPLowPass, 1000.0F, 0.2F, 0.0F, 1.01F, 0.9F},
        {"high-pass at 2 kHz", kAudioDSPHighPass, 2000.0F, 1.01F, 0.9F, 0.2F, 0.0F},
    };
    for (const Case& c : cases)
    {
        AudioKitDSP* dsp = nullptr;
        ASSERT_EQ(system->CreateDSPByType(c.type, &dsp), kAudioOK) << c.name;
        ASSERT_EQ(dsp->SetParameter(0, c.cutoff), kAudioOK);
        ASSERT_EQ(master->AddDSP(dsp), kAudioOK);
        EXPECT_EQ(master->AddDSP(dsp), kAudioErrInvalidParam) << "already in a group";
        const float h = level(10000.0F) / high, l = level(100.0F) / low;
        EXPECT_LT(h, c.highRatioBelow) << c.name;
        EXPECT_GT(h, c.highRatioAbove) << c.name;
        EXPECT_LT(l, c.lowRatioBelow) << c.name;
        EXPECT_GT(l, c.lowRatioAbove) << c.name;
        // Bypassing must bring back the unfiltered level while the filter stays in the group;
        // Remove below must do so by taking it out. Each is tested with a different tone.
        dsp->SetBypass(true);
        EXPECT_NEAR(level(10000.0F), high, 1e-4F) << c.name << ": bypassed";
        dsp->SetBypass(false);
        EXPECT_EQ(dsp->Remove(), kAudioOK);
        EXPECT_NEAR(level(100.0F), low, 1e-4F) << c.name << ": removed";
        EXPECT_EQ(dsp->Release(), kAudioOK);
    }
    AudioKitDSP* none = nullptr;
    EXPECT_EQ(system->CreateDSPByType(99, &none), kAudioErrUnsupported);
}

TEST_F(AudioKitTest, EchoReverbAndZonesLeaveATailAfterTheSound)
{
    ASSERT_TRUE(system->HasEffects());
    AudioKitChannelGroup* master = nullptr;
    system->GetMasterChannelGroup(&master);
    const std::vector<uint8_t> burst = Sine(440.0F, 2205); // 50 ms
    // The level from 150 to 350 ms after a burst starts.
    auto tail = [&] {
        AudioKitSound* sound = MakeSound(burst);
        AudioChannel c = 0;
        system->PlaySound(sound, false, &c);
        std::vector<float> out = Render(44100 * 35 / 100);
        sound->Release();
        return Rms(out, 44100 * 15 / 100, 44100 * 35 / 100);
    };
    EXPECT_EQ(tail(), 0.0F) << "dry: silence after the burst";

    // Send effects on the master group.
    struct Case
    {
        const char* name;
        int type;
        int parameter;
        float value;
    };
    const Case cases[] = {
        {"echo 200 ms, decay 0.5 (held at the library's 207 ms)", kAudioDSPEcho, kAudioEchoDelay, 200.0F},
        {"reverb of 2 s", kAudioDSPReverb, kAudioReverbLevel, 0.0F},
    };
    for (const Case& c : cases)
    {
        AudioKitDSP* dsp = nullptr;
        ASSERT_EQ(system->CreateDSPByType(c.type, &dsp), kAudioOK) << c.name;
        dsp->SetParameter(c.parameter, c.value);
        // The table holds one parameter for each effect; the reverb needs its room level and decay
        // time set as well.
        if (c.type == kAudioDSPReverb)
        {
            dsp->SetParameter(kAudioReverbRoom, 0.0F);
            dsp->SetParameter(kAudioReverbDecayTime, 2.0F);
        }
        master->AddDSP(dsp);
        EXPECT_GT(tail(), 0.005F) << c.name;
        dsp->SetBypass(true);
        // Without these 5 s the tail fed before the bypass would still be ringing in the next
        // measurement.
        Render(44100 * 5); // what was sent dies away
        EXPECT_LT(tail(), 1e-5F) << c.name << ": bypassed";
        dsp->SetBypass(false);
        // Released while a channel sends to it.
        AudioKitSound* sound = MakeSound(burst);
        AudioChannel ch = 0;
        system->PlaySound(sound, false, &ch);
        // 100 frames in, the burst of 2205 frames is still playing, so the effect is released
        // while in use. The second rendered next takes the burst past its end before the tail is
        // measured.
        Render(100);
        EXPECT_EQ(dsp->Release(), kAudioOK);
        Render(44100);
        sound->Release();
        EXPECT_LT(tail(), 1e-5F) << c.name << ": released";
    }

    // A zone: heard inside its maximum distance of the listener only.
    AudioKitReverb* zone = nullptr;
    ASSERT_EQ(system->CreateReverb(&zone), kAudioOK);
    AudioKitReverbProperties hall;
    ASSERT_TRUE(AudioKitReverbPreset(8, &hall)); // concert hall
    zone->SetProperties(&hall);
    const Vector3f at(0.0F, 0.0F, 0.0F);
    zone->Set3DAttributes(&at, 5.0F, 10.0F);
    // Properties and position are set, but the zone must stay silent until SetActive.
    EXPECT_EQ(tail(), 0.0F) << "not active yet";
    zone->SetActive(true);
    const float inside = tail();
    EXPECT_GT(inside, 0.002F) << "the listener at the zone";
    // Lets the hall's reverb die out, so that the check for exact silence below sees only what the
    // new listener position lets through.
    Render(44100 * 4);
    const Vector3f far(0.0F, 0.0F, 20.0F), forward(0, 0, 1), up(0, 1, 0);
    system->Set3DListenerAttributes(0, &far, nullptr, &forward, &up);
    EXPECT_EQ(tail(), 0.0F) << "the listener past the maximum distance";
    // The zone is full up to 5 and gone at 10, so 7.5 lies in the middle of the fade and must be
    // heard more weakly than at the centre.
    const Vector3f between(0.0F, 0.0F, 7.5F);
    system->Set3DListenerAttributes(0, &between, nullptr, &forward, &up);
    const float half = tail();
    EXPECT_GT(half, 0.0F);
    EXPECT_LT(half, inside) << "half way through the fade";
    AudioKitReverbProperties off;
    ASSERT_TRUE(AudioKitReverbPreset(0, &off));
    EXPECT_EQ(off.room, -10000);
    // 27 is past the last preset; the function reports that by returning false.
    EXPECT_FALSE(AudioKitReverbPreset(27, &off));
    EXPECT_EQ(zone->Release(), kAudioOK);
}

TEST_F(AudioKitTest, ChorusAndDistortionAddTheirSendToTheDrySignal)
{
    ASSERT_TRUE(system->HasEffects());
    AudioKitChannelGroup* master = nullptr;
    system->GetMasterChannelGroup(&master);
    const std::vector<uint8_t> tone = Sine(440.0F, 44100, 0.25F);
    auto played = [&] {
        AudioKitSound* sound = MakeSound(tone);
        AudioChannel c = 0;
        system->PlaySound(sound, false, &c);
        std::vector<float> out = Render(8000);
        sound->Release();
        // One more second lets an effect's remaining sound run out, so that the next recording
        // starts from silence.
        Render(44100);
        return out;
    };
    // Recorded before any effect is attached, as the reference for both types.
    const std::vector<float> dry = played();
    for (int type : {kAudioDSPChorus, kAudioDSPDistortion})
    {
        AudioKitDSP* dsp = nullptr;
        ASSERT_EQ(system->CreateDSPByType(type, &dsp), kAudioOK);
        if (type == kAudioDSPChorus)
            dsp->SetParameter(kAudioChorusDryMix, 0.0F); // the wet tap alone
        else
            dsp->SetParameter(kAudioDistortionLevel, 1.0F);
        master->AddDSP(dsp);
        const std::vector<float> wet = played();
        double difference = 0.0;
        // These are sample indices over both channels: 4000 to 16000 are stereo frames 2000 to
        // 8000, and 12000 is the number of values averaged.
        for (size_t i = 4000; i < 16000; ++i)
            difference += std::fabs(wet[i] - dry[i]);
        EXPECT_GT(difference / 12000, 0.01) << "type " << type;
        float value = 0.0F;
        EXPECT_EQ(dsp->GetParameter(0, &value), kAudioOK);
        // An index past the effect's parameters is refused for either type.
        EXPECT_EQ(dsp->GetParameter(20, &value), kAudioErrInvalidParam);
        dsp->Release();
    }
}
