/*
 * Moves object state through a bit stream, with the same Serialize calls for writing and reading.
 * Plain mode sends every value; delta mode, chosen by giving a new-state buffer, puts a change bit
 * before each value except a bool and compares with the previous state. Both directions append
 * their result to the new state in call order, so writer and reader must make the same calls in
 * the same order. A short read clears m_Ok, and the component functions at the end then apply
 * nothing.
 */
#include "Runtime/Network/StatePacker.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/Kit/NetBitStream.h"

StatePacker::StatePacker(NetBitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}

// Without a previous state the size becomes 0 and previous values read as zero, so an int of 0
// goes out as unchanged.
StatePacker::StatePacker(NetBitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                         int previousSize, bool reading)
    : m_Stream(stream), m_Previous(previous), m_PreviousSize(previous ? previousSize : 0), m_NewState(newState),
      m_Reading(reading)
{
}

template<class T>
T StatePacker::TakePrevious()
{
    T value{};
    if (m_PreviousCursor >= 0 && m_PreviousCursor + int(sizeof(T)) <= m_PreviousSize)
        std::memcpy(&value, m_Previous + m_PreviousCursor, sizeof(T));
    // Moves on even when the bytes are missing, so later fields are not shifted: in a 6-byte state
    // a second int32 would end at 8, so it reads as 0 and leaves the cursor at 8.
    m_PreviousCursor += int(sizeof(T));
    return value;
}

void StatePacker::Append(const void* data, size_t size)
{
    // The buffer is never shrunk here, so bytes past m_NewLength may be left from earlier use.
    // Growth can move it, so the previous state must not point into the same vector.
    if (m_NewState->size() < size_t(m_NewLength) + size)
        m_NewState->resize(size_t(m_NewLength) + size);
    std::memcpy(m_NewState->data() + m_NewLength, data, size);
    m_NewLength += int(size);
}

bool StatePacker::ReadFlag()
{
    bool flag = false;
    if (!m_Stream.ReadBit(flag))
    {
        // A missing flag counts as unchanged, while m_Ok records the failure.
        m_Ok = false;
        return false;
    }
    return flag;
}

// A flag is one bit of its own (SerializeBool), never one of these values.
namespace
{
    void WriteValue(NetBitStream& s, const uint8_t& v) { s.WriteU8(v); }
    void WriteValue(NetBitStream& s, const uint32_t& v) { s.WriteU32(v); }
    void WriteValue(NetBitStream& s, const int32_t& v) { s.WriteI32(v); }
    void WriteValue(NetBitStream& s, const float& v) { s.WriteFloat(v); }
    void WriteValue(NetBitStream& s, const NetworkViewID& v) { v.Write(s); }
    bool ReadValue(NetBitStream& s, uint8_t& v) { return s.ReadU8(v); }
    bool ReadValue(NetBitStream& s, uint32_t& v) { return s.ReadU32(v); }
    bool ReadValue(NetBitStream& s, int32_t& v) { return s.ReadI32(v); }
    bool ReadValue(NetBitStream& s, float& v) { return s.ReadFloat(v); }
    bool ReadValue(NetBitStream& s, NetworkViewID& v)
    {
        // NetworkViewID::Read zeroes its target on failure; the temporary leaves the caller's
        // value as it was.
        NetworkViewID read;
        if (!read.Read(s))
            return false;
        v = read;
        return true;
    }
}

// One value of delta mode; `changed` is the writer's comparison with the
// previous value, ignored when reading.
template<class T>
void StatePacker::SerializeDeltaValue(T& value, bool changed)
{
    if (m_Reading)
    {
        // Taken even if a new value follows, because the cursor has to pass this field either way.
        const T previous = TakePrevious<T>();
        if (ReadFlag())
        {
            if (!ReadValue(m_Stream, value))
                m_Ok = false;
        }
        else
            value = previous;
        Append(&value, sizeof(T));
        return;
    }
    const T previous = TakePrevious<T>();
    m_Stream.WriteBit(changed);
    // An unchanged value stores the previous one, not the current one. With maxDelta 0.01 and
    // 1.000 last sent, 1.006 is held back and 1.000 kept, so 1.012 differs by 0.012 and is sent.
    // Storing 1.006 would let slow drift go unsent.
    if (changed)
    {
        WriteValue(m_Stream, value);
        Append(&value, sizeof(T));
        m_Changed = true;
    }
    else
        Append(&previous, sizeof(T));
}

void StatePacker::SerializeBool(bool& value)
{
    // A bool is sent as its own bit, as a change bit would cost as much as the value. The previous
    // byte decides only m_Changed.
    if (m_NewState && !m_Reading)
    {
        const uint8_t previous = TakePrevious<uint8_t>();
        m_Stream.WriteBit(value);
        const uint8_t stored = value ? 1 : 0;
        Append(&stored, 1);
        if (stored != previous)
            m_Changed = true;
        return;
    }
    if (m_Reading)
    {
        bool read = false;
        // The result does not need the previous byte, but the cursor has to step over it.
        if (m_NewState)
            TakePrevious<uint8_t>();
        if (m_Stream.ReadBit(read))
            value = read;
        else
            m_Ok = false;
        if (m_NewState)
        {
            const uint8_t stored = value ? 1 : 0;
            Append(&stored, 1);
        }
        return;
    }
    m_Stream.WriteBit(value);
    m_Changed = true;
}

// Picks the mode for one value. `differs` must be worked out beforehand, since SerializeDeltaValue
// moves the cursor past the previous value. A plain write has nothing to compare with and counts
// as a change.
#define PLAIN_OR_DELTA(value, differs)                         \
    do                                                         \
    {                                                          \
        if (m_NewState)                                        \
        {                                                      \
            SerializeDeltaValue(value, differs);               \
        }                                                      \
        else if (m_Reading)                                    \
        {                                                      \
            if (!ReadValue(m_Stream, value))                   \
                m_Ok = false;                                  \
        }                                                      \
        else                                                   \
        {                                                      \
            WriteValue(m_Stream, value);                       \
            m_Changed = true;                                  \
        }                                                      \
    } while (0)

void StatePacker::SerializeByte(uint8_t& value)
{
    // Only a delta write compares; in the other modes the first two tests already give false.
    const bool differs = m_NewState && !m_Reading && value != PeekPrevious<uint8_t>();
    PLAIN_OR_DELTA(value, differs);
}

void StatePacker::SerializeInt(int32_t& value)
{
    const bool differs = m_NewState && !m_Reading && value != PeekPrevious<int32_t>();
    PLAIN_OR_DELTA(value, differs);
}

void StatePacker::SerializeInt(uint32_t& value)
{
    const bool differs = m_NewState && !m_Reading && value != PeekPrevious<uint32_t>();
    PLAIN_OR_DELTA(value, differs);
}

// A difference of exactly maxDelta is sent, and with maxDelta 0 so is an equal value, since 0 < 0
// is false.
void StatePacker::SerializeFloat(float& value, float maxDelta)
{
    // NaN never compares below maxDelta, so it is always sent.
    const bool differs = m_NewState && !m_Reading && !(std::fabs(value - PeekPrevious<float>()) < maxDelta);
    PLAIN_OR_DELTA(value, differs);
}

// In delta mode each component has its own change bit, so a move along x alone costs three bits
// and one float.
void StatePacker::SerializeVector3(Vector3f& value, float maxDelta)
{
    SerializeFloat(value.x, maxDelta);
    SerializeFloat(value.y, maxDelta);
    SerializeFloat(value.z, maxDelta);
}

void StatePacker::SerializeQuaternion(Quaternionf& value, float maxDelta)
{
    SerializeFloat(value.x, maxDelta);
    SerializeFloat(value.y, maxDelta);
    SerializeFloat(value.z, maxDelta);
    SerializeFloat(value.w, maxDelta);
}

// All three words are compared, so the same ID under a new level prefix is sent again. The state
// holds the full 12 bytes, not the packed form.
void StatePacker::SerializeViewID(NetworkViewID& value)
{
    const bool differs = m_NewState && !m_Reading && value != PeekPrevious<NetworkViewID>();
    PLAIN_OR_DELTA(value, differs);
}

// The length is not put in the stream, so both ends must pass the same one. The delta state stores
// it in 4 bytes before the block, which lets a change of size be noticed.
void StatePacker::SerializeBytes(uint8_t* buffer, int length)
{
    if (length < 0)
        length = 0;
    if (!m_NewState)
    {
        if (m_Reading)
        {
            if (!m_Stream.ReadBytes(buffer, size_t(length)))
                m_Ok = false;
        }
        else
        {
            m_Stream.WriteBytes(buffer, size_t(length));
            m_Changed = true;
        }
        return;
    }
    // The previous block: its stored length, bounded by the bytes the
    // previous state really holds.
    const int32_t storedLength = TakePrevious<int32_t>();
    const int available = m_PreviousSize - m_PreviousCursor;
    // Limits the stored length to what is there: 20 with 12 bytes left gives 12, and a cursor
    // already past the end gives 0.
    const int previousLength = storedLength < 0 ? 0 : (storedLength > available ? (available > 0 ? available : 0) : storedLength);
    const uint8_t* previous = previousLength > 0 ? m_Previous + m_PreviousCursor : nullptr;
    m_PreviousCursor += previousLength;

    auto appendBlock = [&](const uint8_t* bytes, int n) {
        // An empty block stores its length too, so the next pass finds the following fields in
        // their places.
        const int32_t stored = n;
        Append(&stored, 4);
        if (n > 0)
            Append(bytes, size_t(n));
    };
    if (m_Reading)
    {
        if (ReadFlag())
        {
            if (!m_Stream.ReadBytes(buffer, size_t(length)))
                m_Ok = false;
            appendBlock(buffer, length);
        }
        else
            appendBlock(previous, previousLength);
        return;
    }
    // Lengths are compared first, so memcmp sees blocks of equal, non-zero size and previous is
    // not null there.
    const bool differs = previousLength != length || (length > 0 && std::memcmp(previous, buffer, size_t(length)) != 0);
    m_Stream.WriteBit(differs);
    if (differs)
    {
        m_Stream.WriteBytes(buffer, size_t(length));
        appendBlock(buffer, length);
        m_Changed = true;
    }
    else
        appendBlock(previous, previousLength);
}

bool SerializeTransformState(StatePacker& packer, Transform& transform)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.SerializeVector3(position, 0.00001F);
    packer.SerializeQuaternion(rotation, 0.0001F);
    packer.SerializeVector3(scale, 0.00001F);
    // Reading works on copies, and the transform is set in one step once all ten floats have
    // arrived; a short state leaves it where it was.
    if (packer.IsReading() && packer.IsOk())
        transform.SetLocalTRS(position, rotation, scale);
    return packer.HasChanged();
}

bool SerializeRigidbodyState(StatePacker& packer, Rigidbody& body)
{
    Vector3f position, velocity, angularVelocity;
    Quaternionf rotation(0, 0, 0, 0);
    if (packer.IsWriting())
    {
        position = body.GetPosition();
        rotation = body.GetRotation();
        velocity = body.GetVelocity();
        angularVelocity = body.GetAngularVelocity();
    }
    else
    {
        // Starting values for the reads below. The body gets the results only if the packer is
        // still ok, and each has been replaced by then.
        position = velocity = angularVelocity = Vector3f(0, 0, 0);
    }
    packer.SerializeVector3(position, 0.00001F);
    packer.SerializeQuaternion(rotation, 0.0001F);
    packer.SerializeVector3(velocity, 0.00001F);
    packer.SerializeVector3(angularVelocity, 0.00001F);
    if (packer.IsReading() && packer.IsOk())
    {
        body.SetPosition(position);
        body.SetRotation(rotation);
        body.SetVelocity(velocity);
        body.SetAngularVelocity(angularVelocity);
    }
    return packer.HasChanged();
}

bool SerializeAnimationState(StatePacker& packer, NetworkAnimationStates& animation)
{
    struct Values
    {
        bool enabled;
        float weight;
        float time;
    };
    // The states are built before they are counted. The count is not sent, so both ends need the
    // same states in the same order.
    animation.BuildStates();
    const int count = animation.GetStateCount();
    std::vector<Values> values(size_t(count > 0 ? count : 0), Values{false, 0.0F, 0.0F});
    for (int i = 0; i < count; ++i)
    {
        animation.BuildStates();
        Values& v = values[size_t(i)];
        if (packer.IsWriting())
            v = Values{animation.GetEnabled(i), animation.GetWeight(i), float(animation.GetTime(i))};
        packer.SerializeBool(v.enabled);
        // In delta mode a weight going from 0.500 to 0.505 stays within the tolerance and is not
        // sent.
        packer.SerializeFloat(v.weight, 0.01F);
        packer.SerializeFloat(v.time, 0.01F);
    }
    // A state cut short applies nothing: half a state would be worse than none.
    if (packer.IsReading() && packer.IsOk())
    {
        for (int i = 0; i < count; ++i)
        {
            animation.SetEnabled(i, values[size_t(i)].enabled);
            animation.SetWeight(i, values[size_t(i)].weight);
            animation.SetTime(i, values[size_t(i)].time);
        }
    }
    return packer.HasChanged();
}

namespace
{
    // Lets SerializeAnimationState work on an Animation component through the abstract interface.
    // It only borrows the component and must not outlive it.
    class AnimationComponentStates : public NetworkAnimationStates
    {
    public:
        explicit AnimationComponentStates(Animation& animation) : m_Animation(animation) {}
        void BuildStates() override { m_Animation.BuildAnimationStates(); }
        int GetStateCount() override { return m_Animation.GetStateCount(); }
        bool GetEnabled(int state) override { return State(state).GetEnabled(); }
        float GetWeight(int state) override { return State(state).GetWeight(); }
        double GetTime(int state) override { return State(state).GetTime(); }
        void SetEnabled(int state, bool enabled) override { State(state).SetEnabled(enabled); }
        void SetWeight(int state, float weight) override { State(state).SetWeight(weight); }
        void SetTime(int state, double time) override { State(state).SetTime(float(time)); }

    private:
        // The index must be below the state count, which bounds the loops in
        // SerializeAnimationState.
        AnimationState& State(int index) { return *m_Animation.GetStateAtIndex(index); }
        Animation& m_Animation;
    };
}

bool SerializeAnimationComponentState(StatePacker& packer, Animation& animation)
{
    AnimationComponentStates states(animation);
    return SerializeAnimationState(packer, states);
}
