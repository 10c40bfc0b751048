/*
 * Tests how StatePacker writes and reads network state, alone and through the transform, animation
 * and rigidbody serializers. A plain packer writes the bare values; a delta packer compares each
 * value with a previous state, writes a flag bit, adds the value only when it changed, and builds
 * the next state as it goes. The caller trims that new state to GetNewLength and hands it to the
 * next packer as the previous one. Readers must start from the same previous state as the writer,
 * and the serializers apply nothing when the stream ends early.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/StatePacker.h"
#include "tests/Support/EngineClasses.h"

namespace
{
    // Packs one float in delta mode against the previous state; answers the
    // bits written and whether the packer saw a change.
    struct DeltaFloat
    {
        std::vector<uint8_t> previous;
        size_t Pack(float value, float maxDelta, bool& changed)
        {
            NetBitStream s;
            // A separate buffer, because the packer reads the previous state through a raw pointer
            // while it fills this one.
            std::vector<uint8_t> next;
            StatePacker p(s, &next, previous.data(), int(previous.size()), false);
            p.SerializeFloat(value, maxDelta);
            changed = p.HasChanged();
            // The trimmed size matters: the next Pack passes it on as the length of the previous
            // state.
            next.resize(size_t(p.GetNewLength()));
            previous = next;
            return s.GetNumberOfBitsUsed();
        }
    };

    struct FakeAnimation : NetworkAnimationStates
    {
        struct State { bool enabled; float weight; double time; };
        // Indexed without a bounds check. The number of states is not part of the packed data, so
        // a receiver must already hold as many as the sender.
        std::vector<State> states;
        int builds = 0;
        void BuildStates() override { ++builds; }
        int GetStateCount() override { return int(states.size()); }
        bool GetEnabled(int i) override { return states[size_t(i)].enabled; }
        float GetWeight(int i) override { return states[size_t(i)].weight; }
        double GetTime(int i) override { return states[size_t(i)].time; }
        void SetEnabled(int i, bool e) override { states[size_t(i)].enabled = e; }
        void SetWeight(int i, float w) override { states[size_t(i)].weight = w; }
        void SetTime(int i, double t) override { states[size_t(i)].time = t; }
    };
}

TEST(StatePacker, SlowDriftIsSentOnceItReachesMaxDeltaAndNaNAlways)
{
    DeltaFloat d;
    bool changed = true;
    // Against an empty previous state: 0 compares with zeros and is not sent.
    EXPECT_EQ(d.Pack(0.0F, 0.00001F, changed), 1u);
    EXPECT_FALSE(changed);
    float x = 0.0F;
    std::vector<bool> sent;
    for (int i = 0; i < 3; ++i)
    {
        // Each step is below the limit of 0.00001, but the state keeps the last value sent, not
        // the last one seen. The drift from 0 is therefore 0.000004, 0.000008 and then 0.000012,
        // and only the third is sent. Comparing with the last value seen would never send it.
        x += 0.000004F;
        d.Pack(x, 0.00001F, changed);
        sent.push_back(changed);
    }
    EXPECT_EQ(sent, (std::vector<bool>{false, false, true}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One flag bit and 32 value bits. A difference involving NaN compares false with any limit, so
    // NaN needs its own handling to be sent; the second call shows this holds when the previous
    // value is NaN too.
    EXPECT_EQ(d.Pack(nan, 0.01F, changed), 33u);
    EXPECT_TRUE(changed);
    EXPECT_EQ(d.Pack(nan, 0.01F, changed), 33u);
    EXPECT_TRUE(changed);
}

TEST(StatePacker, DeltaReadTakesPreviousValuesAndMarksShortStreams)
{
    NetBitStream s;
    std::vector<uint8_t> sentState;
    int a = 5, b = 9;
    {
        StatePacker w(s, &sentState, nullptr, 0, false);
        w.SerializeInt(a);
        w.SerializeInt(b);
        sentState.resize(size_t(w.GetNewLength()));
    }
    // Second pass: only b changes.
    NetBitStream s2;
    std::vector<uint8_t> next;
    b = 10;
    {
        StatePacker w(s2, &next, sentState.data(), int(sentState.size()), false);
        w.SerializeInt(a);
        w.SerializeInt(b);
        EXPECT_TRUE(w.HasChanged());
    }
    // The unchanged a costs its flag alone; b costs a flag and 32 bits.
    EXPECT_EQ(s2.GetNumberOfBitsUsed(), 1u + 33u);
    // The receiver holds the first state as its previous one.
    int ra = 0, rb = 0;
    std::vector<uint8_t> received;
    StatePacker r(s2, &received, sentState.data(), int(sentState.size()), true);
    r.SerializeInt(ra);
    r.SerializeInt(rb);
    EXPECT_TRUE(r.IsOk());
    // This 5 is not in the stream: the flag says unchanged, so the value comes from the previous
    // state.
    EXPECT_EQ(ra, 5);
    EXPECT_EQ(rb, 10);
    // Nothing left: the flag reads as 0 and ok is cleared.
    int rc = 77;
    // The previous state holds two ints as well, so a third read finds neither a flag nor an
    // earlier value, and 77 is overwritten with 0.
    r.SerializeInt(rc);
    EXPECT_FALSE(r.IsOk());
    EXPECT_EQ(rc, 0);
}

TEST(StatePacker, ByteBlocksUseTheCallersLengthAndCompareEveryByte)
{
    // Blocks that differ only after a zero byte are still a change.
    uint8_t first[4] = {1, 0, 2, 3};
    uint8_t second[4] = {1, 0, 2, 4};
    NetBitStream s;
    std::vector<uint8_t> state;
    {
        StatePacker w(s, &state, nullptr, 0, false);
        w.SerializeBytes(first, 4);
        EXPECT_TRUE(w.HasChanged());
        state.resize(size_t(w.GetNewLength()));
    }
    // Four bytes of stored length, then the four bytes of the block.
    EXPECT_EQ(state.size(), 8u);
    NetBitStream s2;
    std::vector<uint8_t> next;
    StatePacker w2(s2, &next, state.data(), int(state.size()), false);
    w2.SerializeBytes(second, 4);
    EXPECT_TRUE(w2.HasChanged());
    // A flag and four data bytes. The length is kept in the state but not sent, so reader and
    // writer must pass the same one.
    EXPECT_EQ(s2.GetNumberOfBitsUsed(), 33u);
    // A previous state whose stored length lies past its end is bounded.
    std::vector<uint8_t> lying = {0xFF, 0xFF, 0, 0, 9};
    NetBitStream s3;
    std::vector<uint8_t> out;
    StatePacker w3(s3, &out, lying.data(), int(lying.size()), false);
    uint8_t block[2] = {9, 9};
    w3.SerializeBytes(block, 2);
    EXPECT_TRUE(w3.HasChanged());
}

TEST(StatePacker, TransformStateSizesAndShortStreamsApplyNothing)
{
    RegisterEngineClassesOnce();
    Vexel::GameObject& go = *CreateGameObject("Packed", "Transform", nullptr);
    Transform& t = *go.QueryComponent<Transform>();
    t.SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));

    NetBitStream plain;
    StatePacker w(plain, false);
    SerializeTransformState(w, t);
    // Ten floats of 32 bits with no flags: three for position, four for rotation and three for
    // scale.
    EXPECT_EQ(plain.GetNumberOfBitsUsed(), 320u);

    // Delta against the state just sent: a still transform packs to 10 zero bits.
    NetBitStream first;
    std::vector<uint8_t> state;
    StatePacker d1(first, &state, nullptr, 0, false);
    EXPECT_TRUE(SerializeTransformState(d1, t));
    state.resize(size_t(d1.GetNewLength()));
    NetBitStream still;
    std::vector<uint8_t> next;
    StatePacker d2(still, &next, state.data(), int(state.size()), false);
    EXPECT_FALSE(SerializeTransformState(d2, t));
    EXPECT_EQ(still.GetNumberOfBitsUsed(), 10u);
    EXPECT_EQ(still.GetData()[0], 0);

    // A plain state cut short leaves the transform where it was.
    NetBitStream cut(plain.GetData(), 20);
    Vexel::GameObject& other = *CreateGameObject("Receiver", "Transform", nullptr);
    Transform& r = *other.QueryComponent<Transform>();
    r.SetLocalTRS(Vector3f(7, 7, 7), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));
    StatePacker reader(cut, true);
    SerializeTransformState(reader, r);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(r.GetLocalPosition(), Vector3f(7, 7, 7));
    // The whole state applies.
    NetBitStream whole(plain.GetData(), plain.GetNumberOfBytesUsed());
    StatePacker full(whole, true);
    SerializeTransformState(full, r);
    EXPECT_TRUE(full.IsOk());
    EXPECT_EQ(r.GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(r.GetLocalScale(), Vector3f(1, 1, 1));
    DestroyObjectImmediate(&go);
    DestroyObjectImmediate(&other);
}

TEST(StatePacker, AnimationStatesCostThreeBitsWhenStill)
{
    FakeAnimation sender;
    sender.states = {{true, 1.0F, 0.5}, {false, 0.0F, 0.0}};
    NetBitStream first;
    std::vector<uint8_t> state;
    StatePacker d1(first, &state, nullptr, 0, false);
    EXPECT_TRUE(SerializeAnimationState(d1, sender));
    state.resize(size_t(d1.GetNewLength()));
    NetBitStream still;
    std::vector<uint8_t> next;
    StatePacker d2(still, &next, state.data(), int(state.size()), false);
    EXPECT_FALSE(SerializeAnimationState(d2, sender));
    // Three flags for each of the two states: enabled, weight and time.
    EXPECT_EQ(still.GetNumberOfBitsUsed(), 6u);

    FakeAnimation receiver;
    receiver.states = {{false, 0.0F, 0.0}, {true, 1.0F, 2.0}};
    NetBitStream in(first.GetData(), first.GetNumberOfBytesUsed());
    std::vector<uint8_t> got;
    StatePacker r(in, &got, nullptr, 0, true);
    SerializeAnimationState(r, receiver);
    EXPECT_TRUE(r.IsOk());
    EXPECT_TRUE(receiver.states[0].enabled);
    EXPECT_FLOAT_EQ(receiver.states[0].weight, 1.0F);
    EXPECT_DOUBLE_EQ(receiver.states[0].time, 0.5);
    // The receiver had this state enabled. The sender's second state is all zeros, so the result
    // comes from the empty previous state and not from what the receiver held.
    EXPECT_FALSE(receiver.states[1].enabled);
    // Cut short: no state changes.
    FakeAnimation untouched;
    untouched.states = {{false, 0.25F, 3.0}, {true, 0.5F, 4.0}};
    // Two bytes are fewer than one changed float takes, so the stream ends within the first state.
    NetBitStream cut(first.GetData(), 2);
    std::vector<uint8_t> got2;
    StatePacker r2(cut, &got2, nullptr, 0, true);
    SerializeAnimationState(r2, untouched);
    EXPECT_FALSE(r2.IsOk());
    EXPECT_FLOAT_EQ(untouched.states[0].weight, 0.25F);
}

TEST(StatePacker, RigidbodyStateIsItsWorldPoseAndVelocitiesInOrder)
{
    RegisterEngineClassesOnce();
    PhysicsManager::InitializePhysics();  // as the player's start-up does
    PhysicsManager* physics = CreateObjectFromCode<PhysicsManager>();
    // The manager is put in the context and woken before a body is created, and is taken out only
    // after both bodies are gone.
    SetManagerInContext(ManagerContext::kPhysicsManager, physics);
    physics->WakeUp(0);
    auto body = [](const char* name) {
        Vexel::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        return static_cast<Rigidbody*>(AddComponent(*go, ClassID_Rigidbody));
    };
    Rigidbody* sender = body("Sender");
    // Stops the test here when the component could not be added, before the pointer is used.
    ASSERT_NE(sender, nullptr);
    // A unit quaternion, since 0.36 + 0.64 = 1, so normalising it would not change the rotation
    // being compared.
    const Quaternionf turned(0.0F, 0.6F, 0.0F, 0.8F);
    sender->SetPosition(Vector3f(1, 2, 3));
    sender->SetRotation(turned);
    sender->SetVelocity(Vector3f(4, 5, 6));
    sender->SetAngularVelocity(Vector3f(0.5F, 0.25F, 0.125F));

    // Plain: 13 floats, position, rotation, velocity, angular velocity.
    NetBitStream plain;
    StatePacker w(plain, false);
    EXPECT_TRUE(SerializeRigidbodyState(w, *sender));
    ASSERT_EQ(plain.GetNumberOfBitsUsed(), 416u);
    NetBitStream fields(plain.GetData(), plain.GetNumberOfBytesUsed());
    std::vector<float> read(13);
    for (float& f : read)
        ASSERT_TRUE(fields.ReadFloat(f));
    EXPECT_EQ(read, (std::vector<float>{1, 2, 3, 0.0F, 0.6F, 0.0F, 0.8F, 4, 5, 6, 0.5F, 0.25F, 0.125F}));

    // Delta against the state just sent: a body that did not change packs to 13 zero bits.
    NetBitStream first;
    std::vector<uint8_t> state;
    StatePacker d1(first, &state, nullptr, 0, false);
    EXPECT_TRUE(SerializeRigidbodyState(d1, *sender));
    state.resize(size_t(d1.GetNewLength()));
    NetBitStream still;
    std::vector<uint8_t> next;
    StatePacker d2(still, &next, state.data(), int(state.size()), false);
    EXPECT_FALSE(SerializeRigidbodyState(d2, *sender));
    // One flag for each of the 13 floats.
    EXPECT_EQ(still.GetNumberOfBitsUsed(), 13u);

    // A receiver takes all four values from a whole state, and nothing from one cut short.
    Rigidbody* receiver = body("Receiver");
    receiver->SetPosition(Vector3f(9, 9, 9));
    // 40 bytes are ten floats: position, rotation and velocity are complete and only the angular
    // velocity is missing. The position staying at 9 shows that the values are applied together
    // after the last read.
    NetBitStream cut(plain.GetData(), 40);
    StatePacker shortReader(cut, true);
    SerializeRigidbodyState(shortReader, *receiver);
    EXPECT_FALSE(shortReader.IsOk());
    EXPECT_EQ(receiver->GetPosition(), Vector3f(9, 9, 9));
    NetBitStream whole(plain.GetData(), plain.GetNumberOfBytesUsed());
    StatePacker reader(whole, true);
    SerializeRigidbodyState(reader, *receiver);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(receiver->GetPosition(), Vector3f(1, 2, 3));
    const Quaternionf r = receiver->GetRotation();
    EXPECT_NEAR(r.y, 0.6F, 1e-6F);
    EXPECT_NEAR(r.w, 0.8F, 1e-6F);
    EXPECT_EQ(receiver->GetVelocity(), Vector3f(4, 5, 6));
    EXPECT_EQ(receiver->GetAngularVelocity(), Vector3f(0.5F, 0.25F, 0.125F));

    // The bodies go first, while their manager still exists; then the context drops its pointer,
    // so that it does not outlive the manager destroyed last.
    DestroyObjectImmediate(sender->GetGameObjectPtr());
    DestroyObjectImmediate(receiver->GetGameObjectPtr());
    SetManagerInContext(ManagerContext::kPhysicsManager, nullptr);
    DestroySingleObject(physics);
}
