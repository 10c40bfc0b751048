/*
 * Checks keyframe curves by building small ones whose results can be worked out by hand, then
 * sampling, editing and transferring them. Key and Curve make the inputs, and the expected numbers
 * follow from straight lines, wrapped times or neighbour slopes. Evaluate keeps a cached segment
 * between calls, so several tests depend on the order of their samples. The later tests send
 * curves through binary, type tree and text transfers and check what damaged or unreadable input
 * leaves behind.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TransferTestUtility.h"

namespace
{
// Doubles as the slope that marks a stepped segment and as the bounds reported for a curve without
// keys.
const float kInf = std::numeric_limits<float>::infinity();

Keyframe Key(float time, float value, float inSlope = 0.0F, float outSlope = 0.0F)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Wrap numbers as the tests use them: 2 repeats, 4 goes back and forth, 8 holds the last value.
// Only the side after the last key is set here; a test that samples before the first key under
// another mode must call SetPreInfinity itself.
AnimationCurve Curve(std::initializer_list<Keyframe> keys, int postWrap = 8)
{
    AnimationCurve c;
    std::vector<Keyframe> v(keys);
    c.Assign(v.data(), v.data() + v.size());
    c.SetPostInfinity(postWrap);
    return c;
}
} // namespace

TEST(AnimationCurve, EvaluatesPerTheTable)
{
    struct Row
    {
        const char* name;
        AnimationCurve curve;
        std::vector<std::pair<float, float>> samples; // time, expected
    };
    // In the wrapped rows the keys span 0 to 2 and value equals time. Repeat takes 4.5 to 4.5 - 4
    // = 0.5, while ping-pong runs backwards from 2 to 4, so 3 gives 1 and 4 gives 0. In the
    // stepped row the infinite out slope holds 0 right up to the next key, and time 1 itself
    // already gives 10.
    std::vector<Row> rows = {
        {"no keys", AnimationCurve(), {{-1.0F, 0.0F}, {0.0F, 0.0F}, {3.0F, 0.0F}}},
        {"one key", Curve({Key(1.0F, 5.0F)}), {{-10.0F, 5.0F}, {1.0F, 5.0F}, {20.0F, 5.0F}}},
        {"linear slopes 1", Curve({Key(0, 0, 1, 1), Key(1, 1, 1, 1)}), {{0.5F, 0.5F}, {-3.0F, 0.0F}, {7.0F, 1.0F}}},
        {"repeat", Curve({Key(0, 0, 1, 1), Key(2, 2, 1, 1)}, 2), {{3.0F, 1.0F}, {3.5F, 1.5F}, {4.5F, 0.5F}}},
        {"ping-pong", Curve({Key(0, 0, 1, 1), Key(2, 2, 1, 1)}, 4), {{3.0F, 1.0F}, {4.0F, 0.0F}, {5.0F, 1.0F}}},
        {"stepped", Curve({Key(0, 0, 0, kInf), Key(1, 10)}), {{0.999F, 0.0F}, {1.0F, 10.0F}, {0.5F, 0.0F}}},
    };
    // One curve serves all samples of its row, so later samples run with whatever cache the
    // earlier ones left; the stepped row also goes back in time, from 1.0 to 0.5.
    for (Row& row : rows)
        for (auto& s : row.samples)
            EXPECT_NEAR(row.curve.Evaluate(s.first), s.second, 1e-5F) << row.name << " at " << s.first;

    AnimationCurve none;
    // The range of an empty curve is inverted, with its start above its end, so a caller must not
    // take end minus start as a length.
    EXPECT_EQ(none.GetRange().first, kInf);
    EXPECT_EQ(none.GetRange().second, -kInf);

    // EvaluateClamp holds the single key too.
    AnimationCurve one = Curve({Key(1.0F, 5.0F)});
    EXPECT_EQ(one.EvaluateClamp(0.0F), 5.0F);
    EXPECT_EQ(one.EvaluateClamp(1.0F), 5.0F);
    EXPECT_EQ(one.EvaluateClamp(2.0F), 5.0F);
}

TEST(AnimationCurve, RepeatCachesTheShiftedWindowAndPingPongLeavesTheCache)
{
    AnimationCurve repeat = Curve({Key(0, 0, 1, 1), Key(2, 2, 1, 1)}, 2);
    EXPECT_FLOAT_EQ(repeat.Evaluate(3.0F), 1.0F);
    // Time 3 lies in the second period, so the segment 0 to 2 is cached moved by one period, as 2
    // to 4. Time 3.5 falls in that same window.
    EXPECT_EQ(repeat.GetEvaluateCache().time, 2.0F);
    EXPECT_EQ(repeat.GetEvaluateCache().timeEnd, 4.0F);
    EXPECT_FLOAT_EQ(repeat.Evaluate(3.5F), 1.5F);
    EXPECT_EQ(repeat.GetEvaluateCache().time, 2.0F); // a hit: nothing refilled

    AnimationCurve pingPong = Curve({Key(0, 0, 1, 1), Key(2, 2, 1, 1)}, 4);
    pingPong.Evaluate(1.0F);
    // Taken by value, so the evaluations below can't change what they are compared with.
    AnimationCurve::Cache before = pingPong.GetEvaluateCache();
    for (float t : {3.0F, 4.0F, 5.0F})
        pingPong.Evaluate(t);
    EXPECT_EQ(pingPong.GetEvaluateCache().time, before.time);
    EXPECT_EQ(pingPong.GetEvaluateCache().timeEnd, before.timeEnd);
    EXPECT_EQ(pingPong.GetEvaluateCache().index, before.index);
}

TEST(AnimationCurve, KeysSpanningNoTimeStayFinite)
{
    // Equal key times inside a curve, and a whole curve at one time under
    // repeat and ping-pong (which would divide by a zero period).
    AnimationCurve inner = Curve({Key(0, 0, 1, 1), Key(1, 1, 1, 1), Key(1, 3, 1, 1), Key(2, 4, 1, 1)});
    EXPECT_TRUE(std::isfinite(inner.Evaluate(1.0F)));
    EXPECT_TRUE(std::isfinite(inner.EvaluateClamp(1.0F)));
    for (int wrap : {2, 4})
    {
        AnimationCurve flat = Curve({Key(1, 3, 1, 1), Key(1, 7, 1, 1)}, wrap);
        // Curve sets only the side after the keys; without this the sample at -2 would not go
        // through the tested wrap mode.
        flat.SetPreInfinity(wrap);
        for (float t : {-2.0F, 1.0F, 5.0F})
        {
            EXPECT_TRUE(std::isfinite(flat.Evaluate(t))) << wrap << " " << t;
            EXPECT_TRUE(std::isfinite(flat.EvaluateWithoutCache(t))) << wrap << " " << t;
        }
        // With no period to wrap into, times past the end give the last key's value and times
        // before the start give the first key's.
        EXPECT_EQ(flat.Evaluate(5.0F), 7.0F);
        EXPECT_EQ(flat.Evaluate(-2.0F), 3.0F);
    }
}

TEST(AnimationCurve, VectorAndQuaternionSteppedRules)
{
    AnimationCurveVector3f v;
    KeyframeTpl<Vector3f> a(0.0F, Vector3f(0, 0, 0)), b(1.0F, Vector3f(10, 10, 10));
    // Vectors step per component: only x has an infinite slope, so x stays at 0 while y and z
    // reach 5, halfway from 0 to 10.
    a.outSlope = Vector3f(kInf, 0, 0);
    KeyframeTpl<Vector3f> vk[] = {a, b};
    v.Assign(vk, vk + 2);
    Vector3f mid = v.EvaluateClamp(0.5F);
    EXPECT_EQ(mid.x, 0.0F);
    EXPECT_FLOAT_EQ(mid.y, 5.0F);
    EXPECT_FLOAT_EQ(mid.z, 5.0F);

    AnimationCurveQuaternionf q;
    KeyframeTpl<Quaternionf> qa(0.0F, Quaternionf(0, 0, 0, 1)), qb(1.0F, Quaternionf(1, 0, 0, 0));
    // A quaternion steps as a whole: one infinite component is enough to hold all four at the
    // first key's value.
    qa.outSlope = Quaternionf(0, 0, kInf, 0);
    KeyframeTpl<Quaternionf> qk[] = {qa, qb};
    q.Assign(qk, qk + 2);
    Quaternionf held = q.EvaluateClamp(0.5F);
    EXPECT_EQ(held, Quaternionf(0, 0, 0, 1));
}

TEST(AnimationCurve, WrapModeNumbers)
{
    AnimationCurve c;
    // Pairs of the number set and the number read back. 2 and 4 are kept; 0, 1 and 8 all read back
    // as 8.
    for (auto [in, out] : std::vector<std::pair<int, int>>{{2, 2}, {4, 4}, {1, 8}, {8, 8}, {0, 8}})
    {
        c.SetPreInfinity(in);
        c.SetPostInfinity(in);
        EXPECT_EQ(c.GetPreInfinity(), out) << in;
        EXPECT_EQ(c.GetPostInfinity(), out) << in;
    }
}

TEST(AnimationCurve, ImageHeldKeysMoveToOwnedMemoryBeforeGrowing)
{
    Keyframe image[2] = {Key(0, 0), Key(2, 2)};
    Keyframe original[2];
    std::memcpy(original, image, sizeof(image));
    AnimationCurve c;
    // The curve borrows the array here, so the array has to outlive that use and must not be
    // written through. Adding a key copies the two keys into owned memory with room for exactly 2
    // + 1, and the byte comparison shows the array untouched.
    c.GetKeys().assign_external(image, 2);
    EXPECT_FALSE(c.GetKeys().owns_data());
    EXPECT_EQ(c.AddKey(Key(1, 5)), 1);
    EXPECT_TRUE(c.GetKeys().owns_data());
    EXPECT_EQ(c.GetKeys().capacity(), 3u);
    EXPECT_EQ(c.GetKeyCount(), 3);
    EXPECT_EQ(std::memcmp(image, original, sizeof(image)), 0);

    // A copy owns its keys.
    AnimationCurve copy = c;
    EXPECT_NE(copy.GetKeys().data(), c.GetKeys().data());
    EXPECT_EQ(copy.GetKey(1).value, 5.0F);
}

TEST(AnimationCurve, KeyEditing)
{
    AnimationCurve c = Curve({Key(0, 0), Key(2, 0)});
    // A key already sits at time 2, so the add is refused with -1 and the old key stays.
    EXPECT_EQ(c.AddKey(Key(2, 9)), -1);
    EXPECT_EQ(c.GetKeyCount(), 2);
    // Smoothing reaches the neighbours too. With values 0, 1, 0 at times 0, 1, 2, the ends take
    // their one-sided slopes 1 and -1, and the middle key takes their average, 0.
    EXPECT_EQ(c.AddKeyAndSmoothTangents(1.0F, 1.0F), 1);
    EXPECT_EQ(c.GetKey(0).outSlope, 1.0F);
    EXPECT_EQ(c.GetKey(1).inSlope, 0.0F);
    EXPECT_EQ(c.GetKey(2).inSlope, -1.0F);

    // MoveKey on keys at 0, 1, 2, 3.
    struct Move
    {
        float to;
        int index;
        float time;
    };
    // A target on or almost on another key, such as 0 or 2.000005, leaves the moved key at time 1
    // but still gives it the new value. 1.5 is free and is taken. 3.000005, just past the last
    // key, is accepted as well, and the key becomes the last one.
    for (Move m : {Move{2.000005F, 1, 1.0F}, Move{0.0F, 1, 1.0F}, Move{1.5F, 1, 1.5F}, Move{3.000005F, 3, 3.000005F}})
    {
        AnimationCurve k = Curve({Key(0, 0), Key(1, 1), Key(2, 2), Key(3, 3)});
        int index = k.MoveKey(1, Key(m.to, 42.0F));
        EXPECT_EQ(index, m.index) << m.to;
        // Stops the test before a negative index could reach GetKey.
        ASSERT_GE(index, 0);
        EXPECT_EQ(k.GetKey(index).time, m.time) << m.to;
        EXPECT_EQ(k.GetKey(index).value, 42.0F) << m.to;
        EXPECT_EQ(k.GetKeyCount(), 4);
    }

    AnimationCurve f = Curve({Key(0, 0), Key(1, 1), Key(2, 2), Key(3, 3)});
    // Gives the key at the left of a time strictly between the first and last keys. The end times
    // themselves give -1, as does an empty curve, so callers must handle -1 before indexing.
    EXPECT_EQ(f.FindIndex(0.0F), -1);
    EXPECT_EQ(f.FindIndex(3.0F), -1);
    EXPECT_EQ(f.FindIndex(2.99F), 2);
    EXPECT_EQ(f.FindIndex(0.5F), 0);
    EXPECT_EQ(AnimationCurve().FindIndex(1.0F), -1);

    AnimationCurve s = Curve({Key(0, 0), Key(1, 1), Key(2, 0)});
    s.SmoothTangents(1, 0.0F);
    EXPECT_EQ(s.GetKey(1).inSlope, 0.0F);
    s.SmoothTangents(0, 0.0F);
    EXPECT_EQ(s.GetKey(0).outSlope, 1.0F);

    // End keys at one time: no infinite slope.
    AnimationCurve same = Curve({Key(1, 0), Key(1, 5)});
    same.SmoothTangents(0, 0.0F);
    same.SmoothTangents(1, 0.0F);
    EXPECT_TRUE(std::isfinite(same.GetKey(0).outSlope));
    EXPECT_TRUE(std::isfinite(same.GetKey(1).inSlope));

    AnimationCurve single = Curve({Key(1, 5, 3, 3)});
    single.Evaluate(1.0F);
    single.SmoothTangents(0, 0.0F);
    EXPECT_EQ(single.GetKey(0).inSlope, 3.0F);

    f.RemoveKeys(0, f.GetKeyCount());
    EXPECT_EQ(f.GetKeyCount(), 0);
    EXPECT_EQ(f.Evaluate(1.0F), 0.0F);
}

TEST(AnimationCurve, StreamRoundTripAndDamagedCounts)
{
    AnimationCurve c = Curve({Key(0, 1, 2, 3), Key(1, 4, 5, 6)}, 2);
    TransferTest::Bytes bytes = TransferTest::WriteValue(c);
    // A 4-byte key count, two keys of four floats (16 bytes each) and two 4-byte wrap modes, 44
    // bytes in all.
    ASSERT_EQ(bytes.size(), 4u + 2 * 16 + 8);
    int32_t count;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, 2);

    AnimationCurve back;
    // Evaluated before the read because the read must leave no valid cache behind, or old samples
    // could answer for the new keys.
    back.Evaluate(0.5F);
    bool failed = true;
    EXPECT_EQ(TransferTest::ReadValue(bytes, back, &failed), bytes.size());
    EXPECT_FALSE(failed);
    EXPECT_EQ(back.GetKeyCount(), 2);
    EXPECT_EQ(back.GetKey(1).outSlope, 6.0F);
    EXPECT_EQ(back.GetPostInfinity(), 2);
    EXPECT_FALSE(back.GetEvaluateCache().IsValid());
    EXPECT_EQ(TransferTest::WriteValue(back), bytes);

    // A negative count, one key more than was written, and a count whose byte size no longer fits
    // in 32 bits. Each must fail the read, drop the key the target already had and log a message.
    for (int32_t damaged : {-1, 3, 0x7FFFFFFF})
    {
        TransferTest::Bytes bad = bytes;
        std::memcpy(bad.data(), &damaged, 4);
        LogCapture log;
        AnimationCurve target = Curve({Key(0, 9)});
        TransferTest::ReadValue(bad, target, &failed);
        EXPECT_TRUE(failed) << damaged;
        EXPECT_EQ(target.GetKeyCount(), 0) << damaged;
        EXPECT_TRUE(log.Contains("damaged key count")) << damaged;
    }
}

namespace
{
// Depth first, a node before its children, so the first match in tree order wins. The result
// points into the given tree and is null if no node has the type.
const TypeTree* FindNode(const TypeTree& node, const std::string& type)
{
    if (node.m_Type == type)
        return &node;
    for (const TypeTree& child : node.m_Children)
        if (const TypeTree* found = FindNode(child, type))
            return found;
    return nullptr;
}
} // namespace

TEST(AnimationCurve, TypeTreeNodes)
{
    AnimationCurveQuaternionf q;
    TypeTree root;
    TypeTreeBuildTransfer transfer(root, 0, &q, int(sizeof(q)));
    transfer.Transfer(q, "curve");
    const TypeTree* curve = FindNode(root, "AnimationCurve");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->m_Version, 2);
    std::vector<std::string> names;
    // Joining name and lowest flag bit lets one comparison check names, order and flags together.
    for (const TypeTree& child : curve->m_Children)
        names.push_back(child.m_Name + ":" + std::to_string(child.m_MetaFlag & 1));
    EXPECT_EQ(names, (std::vector<std::string>{"m_Curve:1", "m_PreInfinity:1", "m_PostInfinity:1"}));
    const TypeTree* key = FindNode(root, "Keyframe");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->m_Children.size(), 4u);
    // The search starts at the keyframe node, so only a quaternion inside a key can match.
    const TypeTree* quat = FindNode(*key, "Quaternionf");
    ASSERT_NE(quat, nullptr);
    EXPECT_NE(quat->m_MetaFlag & 0x2000, 0);
}

TEST(AnimationCurve, TextReadTakesInfinityStrings)
{
    const char* text = "{\n\"m_Curve\": [\n{\"time\": 0, \"value\": 0, \"inSlope\": \"-inf\", \"outSlope\": \"inf\"},\n"
                       "{\"time\": 1, \"value\": 1, \"inSlope\": \"Infinity\", \"outSlope\": \"x\"}\n],\n"
                       "\"m_PreInfinity\": 2, \"m_PostInfinity\": 2}";
    TextValue root;
    int line = 0;
    std::string error;
    ASSERT_TRUE(ParseTextDocument(text, text + std::strlen(text), root, line, error)) << error;
    TextReadTransfer transfer(root, nullptr);
    AnimationCurve c;
    c.Transfer(transfer);
    ASSERT_EQ(c.GetKeyCount(), 2);
    EXPECT_EQ(c.GetKey(0).inSlope, -kInf);
    EXPECT_EQ(c.GetKey(0).outSlope, kInf);
    ASSERT_EQ(transfer.GetErrors().size(), 2u);
    for (const TextReadError& e : transfer.GetErrors())
    {
        EXPECT_EQ(e.line, 4);
        EXPECT_NE(e.path.find("m_Curve[1]"), std::string::npos) << e.path;
    }
}
