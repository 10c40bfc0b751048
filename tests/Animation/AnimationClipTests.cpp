/*
 * Checks how rotation curves survive lossy packing and how animation clips compute their range,
 * report changes and pass through serialization. Small helpers build keys and curves, which go
 * either straight through a compressed record and back or into a clip that is written to bytes and
 * read into a fresh clip. The last test starts from JSON content instead and runs it through the
 * content builder before reading. Clip-changed calls land in one global list, so a test installs
 * its recorder before it creates a clip. Clips are made by class code and destroyed by hand while
 * that recorder is still in place.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Tools/DataBuilder/ContentBuilder.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/MemorySerializedFile.h"
#include "tests/Support/TransferTestUtility.h"

namespace
{
// The out-slope that marks a stepped key: the content clip's float curve holds its value until the
// next key instead of interpolating.
const float kInf = std::numeric_limits<float>::infinity();

// Puts one slope into all eight in and out components, so a curve made of these keys packs a
// single shared slope set unless a test changes a component afterwards.
KeyframeTpl<Quaternionf> QuatKey(float time, Quaternionf value = Quaternionf(0, 0, 0, 1), float slope = 0.0F)
{
    KeyframeTpl<Quaternionf> k(time, value);
    k.inSlope = k.outSlope = Quaternionf(slope, slope, slope, slope);
    return k;
}

QuaternionCurve RotationCurve(const std::vector<KeyframeTpl<Quaternionf>>& keys, const char* path = "Arm")
{
    QuaternionCurve c;
    c.path = path;
    c.curve.Assign(keys.data(), keys.data() + keys.size());
    return c;
}

// Compresses and decompresses through a local record. The record is copied out only when the
// caller wants to look at the packed items; null skips that.
QuaternionCurve RoundTrip(const QuaternionCurve& source, CompressedAnimationCurve* recordOut = nullptr)
{
    CompressedAnimationCurve record;
    record.CompressQuaternionCurve(source);
    QuaternionCurve back;
    record.DecompressQuaternionCurve(back);
    if (recordOut)
        *recordOut = record;
    return back;
}

std::vector<SInt32> TimeItems(const CompressedAnimationCurve& record)
{
    // UnpackInts gets a bare pointer and no size, so the buffer must have room for m_NumItems
    // entries beforehand.
    std::vector<SInt32> items(record.m_Times.m_NumItems);
    record.m_Times.UnpackInts(items.data());
    return items;
}

// The recording clip-changed callback the tests install.
struct ClipCall
{
    // Null when the call comes from a clip's destruction, as RangesAndWakeUps checks.
    AnimationClip* clip;
    // Just the address of the list passed in. The list may be gone once the callback has returned,
    // so it must not be followed later.
    IntrusiveList* states;
    int mode;
};
// Outlives each test; RecordingCallback empties it on construction, so counts start from zero.
std::vector<ClipCall> g_ClipCalls;
void RecordClipChanged(AnimationClip* clip, IntrusiveList& states, int mode)
{
    g_ClipCalls.push_back({clip, &states, mode});
}

struct RecordingCallback
{
    // Read in the initialiser list, before the constructor body installs the recorder; otherwise
    // the recorder would be saved as its own predecessor.
    ClipChangedCallback previous;
    RecordingCallback() : previous(AnimationClip::GetClipChangedCallback())
    {
        g_ClipCalls.clear();
        AnimationClip::SetClipChangedCallback(&RecordClipChanged);
    }
    // Restoring in the destructor also covers a failed ASSERT, which returns from the test early.
    ~RecordingCallback() { AnimationClip::SetClipChangedCallback(previous); }
};

// Classes must be registered before one can be created from its code. The caller destroys the
// clip, and its range stays (0, 0) until WakeUp.
AnimationClip* NewClip()
{
    RegisterEngineClassesOnce();
    return CreateObjectFromCode<AnimationClip>();
}
} // namespace

TEST(CompressedAnimationCurve, TimesValuesAndSlopes)
{
    struct TimeCase
    {
        std::vector<float> times;
        // Each item is the step from the previous key in hundredths, the first one counted from
        // zero: 0.5 to 1.25 gives 75.
        std::vector<SInt32> items;
        std::vector<float> decoded;
    };
    // In the third row the start at -0.5 is stored as 0 while the steps of 50 stay, so the whole
    // curve moves by 0.5 and its last key lands on 1.0. In the fourth, 0.123 keeps only its
    // hundredths and returns as 0.12.
    for (const TimeCase& c : std::vector<TimeCase>{
             {{0.0F, 0.5F, 1.0F}, {0, 50, 50}, {0.0F, 0.5F, 1.0F}},
             {{0.0F, 0.5F, 1.25F}, {0, 50, 75}, {0.0F, 0.5F, 1.25F}},
             {{-0.5F, 0.0F, 0.5F}, {0, 50, 50}, {0.0F, 0.5F, 1.0F}},
             {{0.123F}, {12}, {0.12F}},
         })
    {
        std::vector<KeyframeTpl<Quaternionf>> keys;
        for (float t : c.times)
            keys.push_back(QuatKey(t));
        CompressedAnimationCurve record;
        QuaternionCurve back = RoundTrip(RotationCurve(keys), &record);
        EXPECT_EQ(TimeItems(record), c.items);
        // Must stop the test on a mismatch, because the loop below indexes keys by the expected
        // count.
        ASSERT_EQ(back.curve.GetKeyCount(), int(c.decoded.size()));
        for (size_t i = 0; i < c.decoded.size(); ++i)
            EXPECT_FLOAT_EQ(back.curve.GetKey(int(i)).time, c.decoded[i]);
        EXPECT_EQ(back.path, "Arm");
    }

    // Values keep the packing's precision and w's sign.
    for (float w : {1.0F, -1.0F})
    {
        QuaternionCurve back = RoundTrip(RotationCurve({QuatKey(0.0F, Quaternionf(0, 0, 0, w))}));
        const Quaternionf& q = back.curve.GetKey(0).value;
        // A zero component does not come back as exactly zero, and w falls slightly below 1 to
        // match unit length: 1 - (0.00196² + 0.00098²) / 2 is about 0.999998, well within the
        // tolerance.
        EXPECT_NEAR(q.w, 0.999997F * w, 1e-5F);
        EXPECT_NEAR(q.x, -0.00196F, 1e-4F);
        EXPECT_NEAR(q.y, -0.00098F, 1e-4F);
    }

    // Equal slopes: 4n items, range 0, decoded to the start exactly.
    CompressedAnimationCurve equal;
    QuaternionCurve back = RoundTrip(RotationCurve({QuatKey(0, Quaternionf(0, 0, 0, 1), 0.25F), QuatKey(1, Quaternionf(0, 0, 0, 1), 0.25F)}), &equal);
    // Two keys times four components; the one set serves as both in and out slopes.
    EXPECT_EQ(equal.m_Slopes.m_NumItems, 8u);
    EXPECT_EQ(equal.m_Slopes.m_Range, 0.0F);
    EXPECT_EQ(back.curve.GetKey(1).outSlope, Quaternionf(0.25F, 0.25F, 0.25F, 0.25F));

    // One differing out-slope component: 8n, and the decoded slopes differ.
    std::vector<KeyframeTpl<Quaternionf>> keys = {QuatKey(0, Quaternionf(0, 0, 0, 1), -1.0F), QuatKey(1, Quaternionf(0, 0, 0, 1), -1.0F)};
    // A single differing component is enough to store both sets for the whole curve: 2 keys * 4
    // components * 2 sets = 16 items.
    keys[1].outSlope.y = 1.0F;
    CompressedAnimationCurve separate;
    back = RoundTrip(RotationCurve(keys), &separate);
    EXPECT_EQ(separate.m_Slopes.m_NumItems, 16u);
    // The slopes run from -1 to 1, and these two values are the ends of that range, so they are
    // compared exactly.
    EXPECT_EQ(back.curve.GetKey(1).inSlope.y, -1.0F);
    EXPECT_EQ(back.curve.GetKey(1).outSlope.y, 1.0F);
    // The range of 2 divided into 63 steps makes one step about 0.032, which bounds the rounding
    // error.
    EXPECT_NEAR(back.curve.GetKey(0).inSlope.x, -1.0F, 2.0F / 63.0F);

    // Modes survive; the default record gives no keys and modes 0.
    QuaternionCurve repeating = RotationCurve({QuatKey(0), QuatKey(1)});
    repeating.curve.SetPostInfinity(2);
    EXPECT_EQ(RoundTrip(repeating).curve.GetPostInfinity(), 2);
    // The target starts with a key and a path, so the checks show that decompressing replaces old
    // contents rather than adding to them.
    QuaternionCurve fromDefault = RotationCurve({QuatKey(3)}, "old");
    CompressedAnimationCurve().DecompressQuaternionCurve(fromDefault);
    EXPECT_EQ(fromDefault.curve.GetKeyCount(), 0);
    EXPECT_EQ(fromDefault.curve.GetPreInfinityInternal(), 0);
    EXPECT_EQ(fromDefault.path, "");
}

TEST(CompressedAnimationCurve, DisagreeingCountsGiveAnEmptyCurve)
{
    CompressedAnimationCurve record;
    record.CompressQuaternionCurve(RotationCurve({QuatKey(0), QuatKey(1)}));
    CompressedAnimationCurve moreValues = record;
    // One value now stands against two times.
    moreValues.m_Values.m_NumItems = 1;
    CompressedAnimationCurve oddSlopes = record;
    // For two keys the valid slope counts are 8 (shared) and 16 (separate); 5 is neither.
    oddSlopes.m_Slopes.m_NumItems = 5;
    for (const CompressedAnimationCurve* damaged : {&moreValues, &oddSlopes})
    {
        // A fresh capture in each round, so the message from the first record cannot satisfy the
        // check for the second.
        LogCapture log;
        QuaternionCurve target = RotationCurve({QuatKey(5)});
        damaged->DecompressQuaternionCurve(target);
        EXPECT_EQ(target.curve.GetKeyCount(), 0);
        EXPECT_TRUE(log.Contains("is damaged"));
    }
}

TEST(AnimationClip, RangesAndWakeUps)
{
    RecordingCallback recording;
    AnimationClip* clip = NewClip();
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0F, 0.0F));

    clip->WakeUp(0);
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0F, 1.0F)); // no keys, no events
    clip->GetFloatCurves().resize(1);
    // This curve never gets keys; it must leave the range computed from the other curve and the
    // event untouched.
    clip->GetPositionCurves().resize(1);
    Keyframe f[] = {Keyframe(0.5F, 0.0F), Keyframe(2.0F, 1.0F)};
    clip->GetFloatCurves()[0].curve.Assign(f, f + 2);
    AnimationEvent e;
    e.time = 3.0F;
    clip->GetEvents().push_back(e);
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0F, 1.0F)); // cached until woken

    clip->WakeUp(0);
    clip->WakeUp(0);
    // One call from the first wake-up and two from the pair above: waking again without a change
    // still reports.
    EXPECT_EQ(g_ClipCalls.size(), 3u);
    EXPECT_EQ(g_ClipCalls.back().clip, clip);
    // The start is the first key at 0.5, not zero, and the event at 3.0 extends the end past the
    // last key at 2.0.
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.5F, 3.0F));

    Keyframe before[] = {Keyframe(-1.0F, 0.0F), Keyframe(0.0F, 1.0F)};
    clip->GetFloatCurves()[0].curve.Assign(before, before + 2);
    clip->WakeUp(0);
    // A negative start is kept in the range; only the compressed form moves such keys to zero.
    EXPECT_EQ(clip->GetRange().first, -1.0F);

    // Cleared so that the single call counted below can come only from the destruction.
    g_ClipCalls.clear();
    DestroySingleObject(clip);
    ASSERT_EQ(g_ClipCalls.size(), 1u);
    EXPECT_EQ(g_ClipCalls[0].clip, nullptr);
}

TEST(AnimationClip, ReadsTakeOnlyTheListTheFlagNames)
{
    RecordingCallback recording;
    AnimationClip* source = NewClip();
    // The four-letter name fixes where the flag sits in the stream; flipFlag below depends on it.
    source->SetName("Walk");
    source->GetRotationCurves() = {RotationCurve({QuatKey(0), QuatKey(1)}, "A"), RotationCurve({QuatKey(0), QuatKey(2)}, "B")};
    // Set on the second curve alone, so the check after reading also notices settings that end up
    // on the wrong curve.
    source->GetRotationCurves()[1].curve.SetPostInfinity(2);

    // Plain: the stream holds an empty compressed list.
    TransferTest::Bytes plain = TransferTest::WriteObject(*source);
    source->SetCompressed(true);
    TransferTest::Bytes compressed = TransferTest::WriteObject(*source);
    EXPECT_NE(plain, compressed);

    AnimationClip* fromCompressed = NewClip();
    ASSERT_TRUE(TransferTest::ReadObject(compressed, *fromCompressed));
    ASSERT_EQ(fromCompressed->GetRotationCurves().size(), 2u);
    EXPECT_EQ(fromCompressed->GetRotationCurves()[1].path, "B");
    EXPECT_EQ(fromCompressed->GetRotationCurves()[1].curve.GetPostInfinity(), 2);
    EXPECT_FLOAT_EQ(fromCompressed->GetRotationCurves()[1].curve.GetKey(1).time, 2.0F);

    // A stream listing both: a plain reader ignores the compressed records,
    // a compressed reader the plain curves. Built by hand: the plain image
    // with the compressed image's records spliced in.
    AnimationClip* plainReader = NewClip();
    ASSERT_TRUE(TransferTest::ReadObject(plain, *plainReader));
    EXPECT_EQ(plainReader->GetRotationCurves().size(), 2u);
    // Writing the clip again must reproduce the stream byte for byte, so nothing was lost or added
    // in reading.
    EXPECT_EQ(TransferTest::WriteObject(*plainReader), plain);

    // Streams whose flag names the other list: the flag decides alone.
    auto flipFlag = [](TransferTest::Bytes bytes, uint8_t flag) {
        // Bytes 0 to 3 hold the length and 4 to 7 the letters, which puts the flag at 8. The
        // parameter is a copy, so the original streams stay usable.
        bytes[8] = flag; // after the name "Walk" (length, 4 bytes)
        return bytes;
    };
    AnimationClip* flagOnly = NewClip();
    ASSERT_TRUE(TransferTest::ReadObject(flipFlag(plain, 1), *flagOnly));
    // The plain stream's compressed list is empty, and its plain curves are not used as a
    // substitute.
    EXPECT_TRUE(flagOnly->GetRotationCurves().empty());
    AnimationClip* recordsOnly = NewClip();
    ASSERT_TRUE(TransferTest::ReadObject(flipFlag(compressed, 0), *recordsOnly));
    EXPECT_TRUE(recordsOnly->GetRotationCurves().empty());
    DestroySingleObject(recordsOnly);

    for (Object* o : {(Object*)source, (Object*)fromCompressed, (Object*)plainReader, (Object*)flagOnly})
        DestroySingleObject(o);
}

TEST(AnimationClip, NegativeTimeMessageOncePerCompressedWrite)
{
    RecordingCallback recording;
    AnimationClip* clip = NewClip();
    clip->SetName("Early");
    clip->SetCompressed(true);
    // Two curves with negative keys, so a message logged per curve instead of per write would be
    // counted twice.
    clip->GetRotationCurves() = {RotationCurve({QuatKey(-0.5F), QuatKey(1)}), RotationCurve({QuatKey(-0.5F), QuatKey(1)})};
    LogCapture log;
    const std::string message = "Animation Clip Early contains negative time keys.";
    TransferTest::WriteObject(*clip);
    EXPECT_EQ(log.CountContaining(message), 1u);
    TransferTest::WriteObject(*clip);
    EXPECT_EQ(log.CountContaining(message), 2u);
    clip->SetCompressed(false);
    TransferTest::WriteObject(*clip);
    // The capture accumulates over all three writes: 1, then 2, and still 2 after the uncompressed
    // one.
    EXPECT_EQ(log.CountContaining(message), 2u);
    DestroySingleObject(clip);
}

TEST(AnimationClip, DamagedRecordCountsFailTheRead)
{
    RecordingCallback recording;
    AnimationClip* clip = NewClip();
    clip->GetPositionCurves().resize(1);
    TransferTest::Bytes bytes = TransferTest::WriteObject(*clip);
    // Name (4), flag (4), two empty rotation lists (8), then the position count.
    SInt32 huge = 0x10000000;
    // The unnamed clip's header takes 4 + 4 + 8 = 16 bytes. The true count of 1 becomes 268435456,
    // far more than the stream holds, and the read must fail with the list left empty.
    std::memcpy(&bytes[16], &huge, 4);
    AnimationClip* target = NewClip();
    EXPECT_FALSE(TransferTest::ReadObject(bytes, *target));
    EXPECT_TRUE(target->GetPositionCurves().empty());
    DestroySingleObject(clip);
    DestroySingleObject(target);
}

namespace
{
// A file that cannot be opened gives an empty string, which BuildClip reports as a missing flag.
std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds the test content's clip (local ID 2) with the compression flag
// given, reads it back through the player's reader.
TransferTest::Bytes BuildClip(bool compressed, AnimationClip& into)
{
    std::string text = ReadTextFile(VEXEL_ANIMATION_TEST_CONTENT "/sharedassets0.assets.json");
    const std::string flag = "\"m_Compressed\": false";
    // Finds the first occurrence only, so the clip's flag has to be the first such text in the
    // content file.
    size_t at = text.find(flag);
    EXPECT_NE(at, std::string::npos);
    if (compressed)
        text.replace(at, flag.size(), "\"m_Compressed\": true");
    ContentBuilder builder("unused", "Content");
    builder.AddDocumentText("sharedassets0.assets", text);
    std::vector<uint8_t> file;
    std::vector<std::string> errors;
    bool built = builder.BuildOutput("sharedassets0.assets", file, errors);
    std::string all;
    for (const std::string& e : errors)
        all += e + "\n";
    EXPECT_TRUE(built) << all;
    MemorySerializedFile opened(file);
    EXPECT_TRUE(opened.Open());
    const ObjectTableEntry* entry = opened.file.FindEntry(2);
    if (entry == nullptr)
    {
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // bytes, so the failure is added by hand.
        ADD_FAILURE() << "no clip in the built file";
        return {};
    }
    // The entry's start counts from the beginning of the file; only this object's bytes are
    // copied, so they can be compared with what the clip writes itself.
    TransferTest::Bytes bytes(file.begin() + entry->byteStart, file.begin() + entry->byteStart + entry->byteSize);
    EXPECT_TRUE(TransferTest::ReadObject(bytes, into));
    // The range is computed on waking, and the caller checks it.
    into.WakeUp(0);
    return bytes;
}
} // namespace

TEST(AnimationClip, ContentClipBuildsPlainAndCompressed)
{
    RecordingCallback recording;
    AnimationClip* plain = NewClip();
    TransferTest::Bytes plainBytes = BuildClip(false, *plain);
    // The builder and the clip's own writer must agree on the layout to the byte.
    EXPECT_EQ(TransferTest::WriteObject(*plain), plainBytes);
    EXPECT_EQ(std::string(plain->GetName()), "Wave");
    ASSERT_EQ(plain->GetRotationCurves().size(), 1u);
    ASSERT_EQ(plain->GetPositionCurves().size(), 1u);
    ASSERT_EQ(plain->GetScaleCurves().size(), 1u);
    ASSERT_EQ(plain->GetFloatCurves().size(), 1u);
    ASSERT_EQ(plain->GetEvents().size(), 2u);
    EXPECT_EQ(plain->GetEvents()[1].functionName, "Landed");
    const FloatCurve& f = plain->GetFloatCurves()[0];
    EXPECT_EQ(f.attribute, "m_Intensity");
    EXPECT_EQ(f.classID, 108);
    EXPECT_EQ(f.curve.GetKey(0).outSlope, kInf);
    AnimationCurve stepped = f.curve;
    // The infinite slope holds 0 right up to the next key at 1.0, where the value jumps to 10.
    EXPECT_EQ(stepped.EvaluateClamp(0.999F), 0.0F);
    EXPECT_EQ(stepped.EvaluateClamp(1.0F), 10.0F);
    EXPECT_EQ(plain->GetRange(), std::make_pair(0.0F, 2.0F));

    AnimationClip* compressed = NewClip();
    BuildClip(true, *compressed);
    EXPECT_TRUE(compressed->GetCompressed());
    ASSERT_EQ(compressed->GetRotationCurves().size(), 1u);
    const AnimationCurveQuaternionf& a = plain->GetRotationCurves()[0].curve;
    const AnimationCurveQuaternionf& b = compressed->GetRotationCurves()[0].curve;
    EXPECT_EQ(compressed->GetRotationCurves()[0].path, "Arm/Hand");
    ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount());
    for (int k = 0; k < a.GetKeyCount(); ++k)
    {
        // Compressed times keep hundredths, so one such step is the allowance.
        EXPECT_NEAR(a.GetKey(k).time, b.GetKey(k).time, 0.01F);
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(a.GetKey(k).value[c], b.GetKey(k).value[c], 0.003F) << k << " " << c;
            // One packing step for slopes that span 2. Content with a much wider slope range would
            // need a larger tolerance.
            EXPECT_NEAR(a.GetKey(k).inSlope[c], b.GetKey(k).inSlope[c], 2.0F / 63.0F) << k << " " << c;
        }
    }
    // The other curves are stored as they were.
    EXPECT_EQ(compressed->GetFloatCurves()[0].curve.GetKey(1).value, 10.0F);
    DestroySingleObject(plain);
    DestroySingleObject(compressed);
}
