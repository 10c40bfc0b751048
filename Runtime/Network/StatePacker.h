#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"

class NetBitStream;

// Writes values into a bit stream or reads them back, one direction per
// pass. In delta mode each value is compared with the value at the same
// place of the previous state: an unchanged one costs a single 0 bit. The
// pass also builds the new state the next pass compares with (flat native
// bytes, one entry per value in call order).
class StatePacker
{
public:
    // Plain mode.
    StatePacker(NetBitStream& stream, bool reading);
    // Delta mode; the previous state may be empty.
    StatePacker(NetBitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous, int previousSize,
                bool reading);

    void SerializeBool(bool& value);
    void SerializeByte(uint8_t& value);
    void SerializeInt(int32_t& value);
    void SerializeInt(uint32_t& value);
    void SerializeFloat(float& value, float maxDelta = 0.0F);
    void SerializeVector3(Vector3f& value, float maxDelta = 0.0F);
    void SerializeQuaternion(Quaternionf& value, float maxDelta = 0.0F);
    void SerializeViewID(NetworkViewID& value);
    // A block of `length` bytes; both sides give the same length.
    void SerializeBytes(uint8_t* buffer, int length);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool IsDelta() const { return m_NewState != nullptr; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    NetBitStream& GetStream() { return m_Stream; }
    int GetNewLength() const { return m_NewLength; }

private:
    template<class T> T TakePrevious();
    template<class T> T PeekPrevious() const
    {
        T value{};
        if (m_PreviousCursor >= 0 && m_PreviousCursor + int(sizeof(T)) <= m_PreviousSize)
            std::memcpy(&value, m_Previous + m_PreviousCursor, sizeof(T));
        return value;
    }
    void Append(const void* data, size_t size);
    bool ReadFlag();
    void WriteInt(uint32_t value);
    template<class T> void SerializeDeltaValue(T& value, bool changed);

    NetBitStream& m_Stream;
    int m_PreviousCursor = 0;
    const uint8_t* m_Previous = nullptr;
    int m_PreviousSize = 0;
    std::vector<uint8_t>* m_NewState = nullptr;
    int m_NewLength = 0;
    bool m_Changed = false;
    bool m_Reading;
    bool m_Ok = true;
};

class Transform;
class Rigidbody;

// The state of one observed component, in the packer's direction; each
// answers the packer's changed flag. Readers apply what they read only when
// the whole state arrived.
bool SerializeTransformState(StatePacker& packer, Transform& transform);
bool SerializeRigidbodyState(StatePacker& packer, Rigidbody& body);

// What state sync needs of an animation component: its list of states,
// made on demand, with each state's enabled flag, weight and time.
class NetworkAnimationStates
{
public:
    virtual ~NetworkAnimationStates() = default;
    virtual void BuildStates() = 0;
    virtual int GetStateCount() = 0;
    virtual bool GetEnabled(int state) = 0;
    virtual float GetWeight(int state) = 0;
    virtual double GetTime(int state) = 0;
    virtual void SetEnabled(int state, bool enabled) = 0;
    virtual void SetWeight(int state, float weight) = 0;
    virtual void SetTime(int state, double time) = 0;
};
bool SerializeAnimationState(StatePacker& packer, NetworkAnimationStates& animation);

// The same over an animation component's own states.
class Animation;
bool SerializeAnimationComponentState(StatePacker& packer, Animation& animation);
