/*
 * Holds keys in time order and evaluates the cubic segments between them for float, vector and
 * rotation values. Evaluate and EvaluateClamp first test whether the time lies in the range of
 * their cached polynomial, and only a miss leaves the inline path. Changed keys or infinity modes
 * therefore call for InvalidateCache: the setters, Assign and reading do it themselves, while
 * writes through GetKey or GetKeys do not. The shared code treats values component by component,
 * so one class serves all three types.
 */
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/DynamicArray.h"

class BinaryReadTransfer;

namespace AnimationCurveDetail
{
template<class T> inline T Zero() { return T(); }
// Spells out all four components, so that zero does not depend on what Quaternionf's default
// constructor gives.
template<> inline Quaternionf Zero<Quaternionf>() { return Quaternionf(0.0F, 0.0F, 0.0F, 0.0F); }

template<class T> struct Components;
template<> struct Components<float> { static constexpr int kCount = 1; };
template<> struct Components<Vector3f> { static constexpr int kCount = 3; };
template<> struct Components<Quaternionf> { static constexpr int kCount = 4; };

// Gives the same indexed access to all value types; the float versions ignore the index.
template<class T> inline float& Component(T& v, int i) { return v[i]; }
template<> inline float& Component<float>(float& v, int) { return v; }
template<class T> inline float Component(const T& v, int i) { return v[i]; }
template<> inline float Component<float>(const float& v, int) { return v; }

// Has two uses: as a slope it marks a stepped segment, and as a cache's start time it marks the
// cache invalid.
const float kInfinity = std::numeric_limits<float>::infinity();

// Repeat(t, length) = t - length * floor(t / length).
inline float Repeat(float t, float length) { return t - length * std::floor(t / length); }
// Runs up and back down with a period of 2 * length. PingPong(3, 2) has r = 3 and gives 2 - |3 -
// 2| = 1; PingPong(-1, 2) also has r = 3 and gives 1.
inline float PingPong(float t, float length)
{
    float r = Repeat(t, length * 2.0F);
    return length - std::fabs(r - length);
}
} // namespace AnimationCurveDetail

// One key of a curve: time, value and the two slopes in value units per
// second. A slope of +infinity marks a stepped segment.
template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    // A segment uses the outSlope of its left key and the inSlope of its right key, so the two
    // slopes of one key shape different segments.
    T inSlope;
    T outSlope;

    KeyframeTpl()
        : time(0.0F), value(AnimationCurveDetail::Zero<T>()), inSlope(AnimationCurveDetail::Zero<T>()),
          outSlope(AnimationCurveDetail::Zero<T>())
    {
    }
    KeyframeTpl(float t, const T& v)
        : time(t), value(v), inSlope(AnimationCurveDetail::Zero<T>()), outSlope(AnimationCurveDetail::Zero<T>())
    {
    }

    static const char* GetTypeString() { return "Keyframe"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr int GetMinimumSerializedSize() { return int(sizeof(float) + 3 * sizeof(T)); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order must follow the member order, since ReadKeys takes whole keys as raw bytes.
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

// Padding inside a key would break those raw reads, so the sizes are pinned at compile time.
static_assert(sizeof(KeyframeTpl<float>) == 16, "float keys are stored as 4 floats");
static_assert(sizeof(KeyframeTpl<Vector3f>) == 40, "Vector3f keys are stored as 10 floats");
static_assert(sizeof(KeyframeTpl<Quaternionf>) == 52, "Quaternionf keys are stored as 13 floats");

template<class T>
struct SerializeTraits<DynamicArray<T>> : SerializeTraitsArrayBase<DynamicArray<T>>
{
    typedef DynamicArray<T> value_type;
    static const char* GetTypeString(const value_type* = nullptr) { return "vector"; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<T>::MightContainPPtr(); }

    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer) { transfer.TransferSTLStyleArray(data, kNoTransferFlags); }
};

// Infinity modes as stored in the curve.
enum
{
    // These numbers are stored with the curve, so renumbering them would change the meaning of
    // existing data. They are not the wrap-mode numbers that SetPreInfinity and SetPostInfinity
    // take.
    kInternalPingPong = 0,
    kInternalRepeat = 1,
    kInternalClamp = 2,
};

// A list of keys with a cubic Hermite segment between neighbours, over float,
// Vector3f or Quaternionf values. Two caches hold the polynomial of the last
// segment used: one for Evaluate (float curves only; wraps outside the keys)
// and one for EvaluateClamp (clip sampling, which wraps time itself).
template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef DynamicArray<Keyframe> KeyframeContainer;

    // A polynomial and the times it is good for, from time up to but not including timeEnd.
    struct Cache
    {
        // Left key of the last segment computed. It is only where the next search starts, so a
        // stale value does not make the result wrong.
        int32_t index = 0;
        float time = AnimationCurveDetail::kInfinity;
        float timeEnd = 0.0F;
        // Highest power first: cubic, square, linear, constant.
        T coeff[4];

        Cache()
        {
            for (T& c : coeff)
                c = AnimationCurveDetail::Zero<T>();
        }
        void Invalidate()
        {
            // A start of +infinity makes the range test fail for every t, so timeEnd can stay as
            // it is.
            time = AnimationCurveDetail::kInfinity;
            index = 0;
        }
        bool IsValid() const { return time != AnimationCurveDetail::kInfinity; }
        T EvaluateAt(float t) const
        {
            // u is the time since the segment's start, in seconds. Rotations are interpolated
            // component by component, and no normalizing step follows here.
            float u = t - time;
            return ((coeff[0] * u + coeff[1]) * u + coeff[2]) * u + coeff[3];
        }
    };

    AnimationCurveTpl() = default;

    static const char* GetTypeString() { return "AnimationCurve"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    // An empty curve still has a 4-byte key count and two 4-byte modes.
    static constexpr int GetMinimumSerializedSize() { return 12; }

    // Wrapping evaluation with the pre and post behaviour; cache 1.
    float Evaluate(float t) requires std::is_same_v<T, float>
    {
        if (m_Cache.time <= t && t < m_Cache.timeEnd)
            return m_Cache.EvaluateAt(t);
        return EvaluateSlow(t);
    }
    float EvaluateWithoutCache(float t) const requires std::is_same_v<T, float>;
    float WrapTime(float t) const;

    // Clamping evaluation; cache 2. At least one key.
    T EvaluateClamp(float t)
    {
        if (m_ClampCache.time <= t && t < m_ClampCache.timeEnd)
            return m_ClampCache.EvaluateAt(t);
        return EvaluateClampSlow(t);
    }
    void EvaluateClamp(float t, T& out) { out = EvaluateClamp(t); }

    // (first key time, last key time), or (+inf, -inf) without keys.
    std::pair<float, float> GetRange() const
    {
        // The inverted pair is neutral when ranges are merged with min and max, so an empty curve
        // does not widen the result.
        if (m_Curve.empty())
            return std::make_pair(AnimationCurveDetail::kInfinity, -AnimationCurveDetail::kInfinity);
        return std::make_pair(m_Curve[0].time, m_Curve.back().time);
    }

    // Wrap-mode numbers as clips, states and scripts know them.
    void SetPreInfinity(int wrapMode);
    void SetPostInfinity(int wrapMode);
    int GetPreInfinity() const;
    int GetPostInfinity() const;
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }
    // The cache may hold a constant or a repeated segment chosen under the old mode, so it has to
    // be dropped.
    void SetPreInfinityInternal(int mode) { m_PreInfinity = mode; InvalidateCache(); }
    void SetPostInfinityInternal(int mode) { m_PostInfinity = mode; InvalidateCache(); }

    void InvalidateCache()
    {
        m_Cache.Invalidate();
        m_ClampCache.Invalidate();
    }

    int GetKeyCount() const { return int(m_Curve.size()); }
    Keyframe& GetKey(int index) { return m_Curve[size_t(index)]; }
    const Keyframe& GetKey(int index) const { return m_Curve[size_t(index)]; }
    // Code that changes keys in place must call InvalidateCache itself.
    KeyframeContainer& GetKeys() { return m_Curve; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }
    void Assign(const Keyframe* first, const Keyframe* last)
    {
        // The keys are taken in the order given and not sorted, so the caller must pass ascending
        // times.
        m_Curve.assign(first, last);
        InvalidateCache();
    }

    // Key editing (float curves).
    int AddKey(const Keyframe& key) requires std::is_same_v<T, float>;
    void RemoveKeys(int first, int last) requires std::is_same_v<T, float>;
    int FindIndex(float time) const requires std::is_same_v<T, float>;
    int MoveKey(int index, const Keyframe& key) requires std::is_same_v<T, float>;
    void SmoothTangents(int index, float weight) requires std::is_same_v<T, float>;
    int AddKeyAndSmoothTangents(float time, float value) requires std::is_same_v<T, float>;

    // Exposed for tests and benchmarks.
    const Cache& GetEvaluateCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }
    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // Only this reader takes the keys as one raw block; the other transfer types go through
        // the array's normal transfer.
        if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
            ReadKeys(transfer);
        else
            transfer.Transfer(m_Curve, "m_Curve", kHiddenFieldMask);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", kHiddenFieldMask);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", kHiddenFieldMask);
        // Without this, the next evaluation could still answer from the keys held before reading.
        if constexpr (TransferFunction::IsReading())
            InvalidateCache();
    }

private:
    float EvaluateSlow(float t) requires std::is_same_v<T, float>;
    T EvaluateClampSlow(float t);
    void SetConstantCache(Cache& cache, float start, float end, const T& value) const;
    // Takes the key block (or its image reference) at once, through the
    // reader's checked count.
    void ReadKeys(BinaryReadTransfer& transfer);

    // Evaluation writes to these, so one curve must not be evaluated from several threads at once.
    // They are separate because outside the keys Evaluate and EvaluateClamp can give different
    // values for the same time.
    Cache m_Cache;
    Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int m_PreInfinity = kInternalClamp;
    int m_PostInfinity = kInternalClamp;
};

typedef KeyframeTpl<float> Keyframe;
typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVector3f;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuaternionf;

// Stops including sources from instantiating the out-of-line members themselves;
// AnimationCurve.cpp provides them.
extern template class AnimationCurveTpl<float>;

// a / b when |b| > 0.00001, else 0.
inline float SafeDivide(float a, float b)
{
    // The limit is absolute, so a very small but nonzero divisor gives 0, and so does NaN.
    return std::fabs(b) > 0.00001F ? a / b : 0.0F;
}
