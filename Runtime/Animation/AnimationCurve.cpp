/*
 * Samples, edits and loads curves made of time-sorted keys. An evaluation that misses its cached
 * range lands in EvaluateSlow or EvaluateClampSlow, which choose between a constant, a segment
 * between two keys and, for Evaluate, a repeated copy of one. FindIndexForSampling picks the
 * segment, starting from the index left in the cache, and CalculateCacheData turns it into a
 * polynomial that later calls reuse. The editing functions keep the keys sorted and reset both
 * caches, since a cached polynomial knows nothing of changed keys.
 */
#include "Runtime/Animation/AnimationCurve.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include "Runtime/Utilities/LogAssert.h"

using namespace AnimationCurveDetail;

namespace
{
// The stepped rule of each value kind: which components of a segment hold
// the left key's value.
inline bool IsStepped(float outSlope, float inSlope)
{
    return outSlope == kInfinity || inSlope == kInfinity;
}

// Runs after the polynomial has been computed, because an infinite slope leaves infinities or NaN
// in the coefficients. Zeroing the higher ones and keeping the left value makes the segment
// constant up to the next key. One infinite slope at either end is enough.
template<class T>
void ApplySteppedRule(typename AnimationCurveTpl<T>::Cache& cache, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs);

template<>
void ApplySteppedRule<float>(AnimationCurveTpl<float>::Cache& cache, const KeyframeTpl<float>& lhs, const KeyframeTpl<float>& rhs)
{
    if (IsStepped(lhs.outSlope, rhs.inSlope))
    {
        cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = 0.0F;
        cache.coeff[3] = lhs.value;
    }
}

// Position and scale: each component on its own.
template<>
void ApplySteppedRule<Vector3f>(AnimationCurveTpl<Vector3f>::Cache& cache, const KeyframeTpl<Vector3f>& lhs, const KeyframeTpl<Vector3f>& rhs)
{
    for (int i = 0; i < 3; ++i)
    {
        if (IsStepped(lhs.outSlope[i], rhs.inSlope[i]))
        {
            cache.coeff[0][i] = cache.coeff[1][i] = cache.coeff[2][i] = 0.0F;
            cache.coeff[3][i] = lhs.value[i];
        }
    }
}

// A rotation steps as a whole: holding some components of a quaternion
// would turn it into another rotation.
template<>
void ApplySteppedRule<Quaternionf>(AnimationCurveTpl<Quaternionf>::Cache& cache, const KeyframeTpl<Quaternionf>& lhs, const KeyframeTpl<Quaternionf>& rhs)
{
    for (int i = 0; i < 4; ++i)
    {
        if (IsStepped(lhs.outSlope[i], rhs.inSlope[i]))
        {
            Quaternionf zero(0.0F, 0.0F, 0.0F, 0.0F);
            cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = zero;
            cache.coeff[3] = lhs.value;
            return;
        }
    }
}

// Here t runs from 0 to 1 across the segment, so m0 and m1 must be slopes already multiplied by
// its length. At t = 0.5 the weights of p0, m0, m1 and p1 are 0.5, 0.125, -0.125 and 0.5.
inline float HermiteInterpolate(float t, float p0, float m0, float m1, float p1)
{
    float t2 = t * t;
    float t3 = t2 * t;
    float a = 2.0F * t3 - 3.0F * t2 + 1.0F;
    float b = t3 - 2.0F * t2 + t;
    float c = t3 - t2;
    float d = -2.0F * t3 + 3.0F * t2;
    return a * p0 + b * m0 + c * m1 + d * p1;
}
} // namespace

// Gives the key at or before t and the one after it; from the last key on, both indices are the
// same. The curve needs at least one key. The cache is only read for its hint; CalculateCacheData
// stores the new index.
template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    int count = int(m_Curve.size());
    int hint = cache.index;
    if (hint < 0 || hint >= count)
        hint = 0;
    lhs = -1;
    if (m_Curve[size_t(hint)].time < t)
    {
        // Times close to the last one are found without a binary search, by trying the hinted
        // segment and the two after it. With hint 4 and t between keys 5 and 6, j = 4 fails and j
        // = 5 matches.
        for (int j = hint; j < hint + 3; ++j)
        {
            if (j + 1 < count && t < m_Curve[size_t(j + 1)].time)
            {
                lhs = j;
                break;
            }
        }
    }
    else
    {
        for (int j = hint; j > hint - 3; --j)
        {
            if (j >= 0 && t >= m_Curve[size_t(j)].time)
            {
                lhs = j;
                break;
            }
        }
    }
    if (lhs < 0)
    {
        // Finds the first key later than t, so the one before it starts the segment: keys at 0, 1
        // and 2 with t = 1 give lhs = 1.
        const Keyframe* found = std::upper_bound(m_Curve.begin(), m_Curve.end(), t,
                                                 [](float time, const Keyframe& key) { return time < key.time; });
        lhs = int(found - m_Curve.begin()) - 1;
        // Only reached outside the keys by NaN times: stay on the array.
        if (lhs < 0)
            lhs = 0;
    }
    rhs = std::min(lhs + 1, count - 1);
}

// Expresses the segment as a cubic in seconds since its left key. timeOffset moves its range into
// a repeated cycle, so that it can be evaluated at the unwrapped time. Going from value 0 at 0 s
// to 4 at 2 s with flat slopes gives the coefficients -1, 3, 0 and 0, hence 2 at 1 s.
template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhsIndex, int rhsIndex, float timeOffset) const
{
    const Keyframe& lhs = m_Curve[size_t(lhsIndex)];
    const Keyframe& rhs = m_Curve[size_t(rhsIndex)];
    cache.index = lhsIndex;
    cache.time = lhs.time + timeOffset;
    cache.timeEnd = rhs.time + timeOffset;

    float dx = rhs.time - lhs.time;
    if (dx < 0.0001F)
        dx = 0.0001F;
    float k = 1.0F / (dx * dx);
    for (int i = 0; i < Components<T>::kCount; ++i)
    {
        float dy = Component(rhs.value, i) - Component(lhs.value, i);
        float m1 = Component(lhs.outSlope, i);
        float m2 = Component(rhs.inSlope, i);
        Component(cache.coeff[0], i) = (dx * m1 + dx * m2 - dy - dy) * k / dx;
        Component(cache.coeff[1], i) = (3.0F * dy - 2.0F * dx * m1 - dx * m2) * k;
        Component(cache.coeff[2], i) = m1;
        Component(cache.coeff[3], i) = Component(lhs.value, i);
    }
    ApplySteppedRule<T>(cache, lhs, rhs);
    // At the last key's time the segment has no length: its value is the
    // key's, whatever its slopes (an infinite one would make it NaN).
    if (lhsIndex == rhsIndex)
    {
        // Start and end are equal here too, so the fast path's range test fails and the next call
        // computes its segment afresh.
        cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = Zero<T>();
        cache.coeff[3] = lhs.value;
    }
}

// Leaves cache.index alone, so it still serves as the hint when sampling returns to the keys.
template<class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, float start, float end, const T& value) const
{
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = Zero<T>();
    cache.coeff[3] = value;
}

// Float-only path behind Evaluate when the cache misses. Curves with no key or one key are
// answered without the cache. Ping-pong goes to EvaluateWithoutCache, since its backward cycles
// cannot be made by shifting a segment in time.
template<class T>
float AnimationCurveTpl<T>::EvaluateSlow(float t) requires std::is_same_v<T, float>
{
    int count = int(m_Curve.size());
    if (count == 0)
        return 0.0F;
    if (count == 1)
        return m_Curve[0].value;

    float first = m_Curve[0].time;
    float last = m_Curve.back().time;
    float span = last - first;
    // Keys that span no time cannot repeat: they behave as clamped.
    int post = span > 0.0F ? m_PostInfinity : int(kInternalClamp);
    int pre = span > 0.0F ? m_PreInfinity : int(kInternalClamp);

    // After the last key the constant holds up to +infinity. Before the first it starts 1000
    // seconds ahead of t, not at -infinity: an infinite start would make the polynomial multiply 0
    // by infinity and give NaN.
    if (t >= last && post == kInternalClamp)
        SetConstantCache(m_Cache, last, kInfinity, m_Curve.back().value);
    else if (t < first && pre == kInternalClamp)
        SetConstantCache(m_Cache, t - 1000.0F, first, m_Curve[0].value);
    else if (t >= first && t < last)
    {
        int lhs, rhs;
        FindIndexForSampling(m_Cache, t, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, 0.0F);
    }
    else if ((t < first ? pre : post) == kInternalRepeat)
    {
        // With keys from 0 to 2, t = 5 gives wrapped = 1 and an offset of 4. A segment from 0 to 2
        // is then cached as 4 to 6, and t = 5.5 hits the fast path.
        float wrapped = first + Repeat(t - first, span);
        int lhs, rhs;
        FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, t - wrapped);
    }
    else
        return EvaluateWithoutCache(t);
    return m_Cache.EvaluateAt(t);
}

template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    float first = m_Curve[0].time;
    float last = m_Curve.back().time;
    float span = last - first;
    if (t < first)
    {
        if (m_PreInfinity == kInternalClamp || span <= 0.0F)
            return first;
        return first + (m_PreInfinity == kInternalPingPong ? PingPong(t - first, span) : Repeat(t - first, span));
    }
    if (t > last)
    {
        if (m_PostInfinity == kInternalClamp || span <= 0.0F)
            return last;
        return first + (m_PostInfinity == kInternalPingPong ? PingPong(t - first, span) : Repeat(t - first, span));
    }
    return t;
}

// Reads m_Cache for the search hint only and never writes it, so the segment is worked out again
// on each call.
template<class T>
float AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const requires std::is_same_v<T, float>
{
    if (m_Curve.empty())
        return 0.0F;
    float wrapped = WrapTime(t);
    int lhsIndex, rhsIndex;
    FindIndexForSampling(m_Cache, wrapped, lhsIndex, rhsIndex);
    const Keyframe& lhs = m_Curve[size_t(lhsIndex)];
    const Keyframe& rhs = m_Curve[size_t(rhsIndex)];
    if (IsStepped(lhs.outSlope, rhs.inSlope))
        return lhs.value;
    float dx = rhs.time - lhs.time;
    float u = 0.0F, m0 = 0.0F, m1 = 0.0F;
    // When both indices name the last key, u and the slopes stay 0 and the left value comes out.
    if (dx != 0.0F)
    {
        u = (wrapped - lhs.time) / dx;
        m0 = dx * lhs.outSlope;
        m1 = dx * rhs.inSlope;
    }
    return HermiteInterpolate(u, lhs.value, m0, m1, rhs.value);
}

// Ignores the infinity modes. A time equal to the last key takes the segment branch, where both
// indices name that key; this also covers a curve with a single key.
template<class T>
T AnimationCurveTpl<T>::EvaluateClampSlow(float t)
{
    float first = m_Curve[0].time;
    float last = m_Curve.back().time;
    if (t > last)
        SetConstantCache(m_ClampCache, last, kInfinity, m_Curve.back().value);
    else if (t < first)
        SetConstantCache(m_ClampCache, t - 1000.0F, first, m_Curve[0].value);
    else
    {
        int lhs, rhs;
        FindIndexForSampling(m_ClampCache, t, lhs, rhs);
        CalculateCacheData(m_ClampCache, lhs, rhs, 0.0F);
    }
    return m_ClampCache.EvaluateAt(t);
}

namespace
{
// Only 2 and 4 survive a round trip: any other wrap mode becomes clamp and reads back as 8.
int WrapModeToInternal(int wrapMode)
{
    switch (wrapMode)
    {
    case 2: return kInternalRepeat;
    case 4: return kInternalPingPong;
    default: return kInternalClamp;
    }
}

int InternalToWrapMode(int mode)
{
    switch (mode)
    {
    case kInternalRepeat: return 2;
    case kInternalPingPong: return 4;
    default: return 8;
    }
}
} // namespace

template<class T> void AnimationCurveTpl<T>::SetPreInfinity(int wrapMode) { SetPreInfinityInternal(WrapModeToInternal(wrapMode)); }
template<class T> void AnimationCurveTpl<T>::SetPostInfinity(int wrapMode) { SetPostInfinityInternal(WrapModeToInternal(wrapMode)); }
template<class T> int AnimationCurveTpl<T>::GetPreInfinity() const { return InternalToWrapMode(m_PreInfinity); }
template<class T> int AnimationCurveTpl<T>::GetPostInfinity() const { return InternalToWrapMode(m_PostInfinity); }

// Replaces the keys with a block of raw Keyframe structs, from the resource image or from the
// stream. Damaged input leaves the curve empty. The caches are not reset here; Transfer does that
// after reading the infinity modes.
template<class T>
void AnimationCurveTpl<T>::ReadKeys(BinaryReadTransfer& transfer)
{
    if (transfer.HasActiveResourceImage())
    {
        uint32_t count = 0;
        const uint8_t* bytes = transfer.ReadResourceImageArray(uint32_t(sizeof(Keyframe)), count);
        if (bytes == nullptr)
        {
            ErrorString("Animation curve: the key array's resource image reference is damaged; the curve has no keys");
            transfer.GetCachedReader().MarkCorrupted();
            m_Curve.clear();
            return;
        }
        // Keys are used in place; an image offset that does not suit a float
        // is copied instead of being read misaligned.
        if (reinterpret_cast<uintptr_t>(bytes) % alignof(Keyframe) == 0)
            m_Curve.assign_external(reinterpret_cast<Keyframe*>(const_cast<uint8_t*>(bytes)), count);
        else
        {
            m_Curve.clear();
            m_Curve.resize(count);
            if (count != 0)
                std::memcpy(static_cast<void*>(m_Curve.data()), bytes, size_t(count) * sizeof(Keyframe));
        }
        return;
    }
    int32_t count = transfer.ReadArrayCount(int(sizeof(Keyframe)));
    if (count < 0)
    {
        ErrorString("Animation curve: damaged key count; the curve has no keys");
        m_Curve.clear();
        return;
    }
    m_Curve.clear();
    m_Curve.resize(size_t(count));
    if (count != 0)
        transfer.ReadDirect(static_cast<void*>(m_Curve.data()), size_t(count) * sizeof(Keyframe));
}

// Key editing.

template<class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key) requires std::is_same_v<T, float>
{
    // Inserting before the first key that is not earlier keeps the order the searches rely on:
    // with keys at 0, 1 and 3, time 2 goes in at index 2. A time that is already taken returns -1
    // and leaves the keys unchanged.
    InvalidateCache();
    Keyframe* found = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                       [](const Keyframe& k, float time) { return k.time < time; });
    if (found != m_Curve.end() && found->time == key.time)
        return -1;
    Keyframe* inserted = m_Curve.insert(found, key);
    return int(inserted - m_Curve.begin());
}

// Removes keys from first up to, but not including, last. The indices are not checked, so the
// caller must keep 0 <= first <= last <= key count.
template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last) requires std::is_same_v<T, float>
{
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

// Gives -1 for an empty curve and for times at or beyond either end key. A time equal to an inner
// key gives the segment before it: keys 0, 1, 2 and t = 1 give 0, where FindIndexForSampling gives
// 1.
template<class T>
int AnimationCurveTpl<T>::FindIndex(float t) const requires std::is_same_v<T, float>
{
    int count = int(m_Curve.size());
    if (count == 0 || t <= m_Curve[0].time || t >= m_Curve.back().time)
        return -1;
    const Keyframe* found = std::lower_bound(m_Curve.begin(), m_Curve.end(), t,
                                             [](const Keyframe& k, float time) { return k.time < time; });
    int index = int(found - m_Curve.begin()) - 1;
    return std::clamp(index, 0, count - 2);
}

// Removes the key and adds it again, so its index can change; the new one is returned. If the
// wanted time collides with another key, the old time is kept but the new value and slopes still
// apply. With keys at 0, 1 and 2, moving key 1 to time 2 leaves it at time 1.
template<class T>
int AnimationCurveTpl<T>::MoveKey(int index, const Keyframe& key) requires std::is_same_v<T, float>
{
    float oldTime = m_Curve[size_t(index)].time;
    RemoveKeys(index, index + 1);
    Keyframe moved = key;
    int count = int(m_Curve.size());
    int i = FindIndex(moved.time);
    if (i >= 0)
    {
        auto near = [&](int k) { return std::fabs(moved.time - m_Curve[size_t(k)].time) < 0.00001F; };
        if ((i > 0 && near(i - 1)) || near(i) || (i + 1 < count && near(i + 1)) || near(count - 1))
            moved.time = oldTime;
    }
    else if (count != 0 && (m_Curve[0].time == moved.time || m_Curve.back().time == moved.time))
        moved.time = oldTime;
    return AddKey(moved);
}

// Gives key i one slope for both sides, which also replaces an infinite slope and so removes a
// step. An end key takes the slope to its only neighbour and ignores weight.
template<class T>
void AnimationCurveTpl<T>::SmoothTangents(int i, float weight) requires std::is_same_v<T, float>
{
    int count = int(m_Curve.size());
    if (count < 2)
        return;
    float s;
    // The end keys divide guarded too: two keys at one time would give an
    // infinite or NaN slope.
    if (i == 0)
        s = SafeDivide(m_Curve[1].value - m_Curve[0].value, m_Curve[1].time - m_Curve[0].time);
    else if (i == count - 1)
        s = SafeDivide(m_Curve[size_t(i)].value - m_Curve[size_t(i - 1)].value, m_Curve[size_t(i)].time - m_Curve[size_t(i - 1)].time);
    else
    {
        float sIn = SafeDivide(m_Curve[size_t(i)].value - m_Curve[size_t(i - 1)].value, m_Curve[size_t(i)].time - m_Curve[size_t(i - 1)].time);
        float sOut = SafeDivide(m_Curve[size_t(i + 1)].value - m_Curve[size_t(i)].value, m_Curve[size_t(i + 1)].time - m_Curve[size_t(i)].time);
        // Weight 0 averages the sides, 1 takes only the left and -1 only the right: slopes 2 and 4
        // give 3, 2 and 4.
        s = sIn * (weight + 1.0F) * 0.5F + sOut * (1.0F - weight) * 0.5F;
    }
    m_Curve[size_t(i)].inSlope = s;
    m_Curve[size_t(i)].outSlope = s;
    InvalidateCache();
}

// The neighbours are smoothed too, because the new key changes one side of each. Smoothing moves
// no keys, so index stays right throughout.
template<class T>
int AnimationCurveTpl<T>::AddKeyAndSmoothTangents(float time, float value) requires std::is_same_v<T, float>
{
    int index = AddKey(Keyframe(time, value));
    if (index == -1)
        return -1;
    if (index > 0)
        SmoothTangents(index - 1, 0.0F);
    SmoothTangents(index, 0.0F);
    if (index + 1 < int(m_Curve.size()))
        SmoothTangents(index + 1, 0.0F);
    return index;
}

// The member bodies live in this source file, so other sources link against this instantiation,
// which the header declares extern.
template class AnimationCurveTpl<float>;

// The vector and rotation curves get their out-of-line members one by one:
// a whole-class instantiation makes older clang instantiate the float-only
// members too, whose constraints these types do not meet.
#define VEXEL_INSTANTIATE_CURVE_MEMBERS(T) \
    template void AnimationCurveTpl<T>::FindIndexForSampling(const Cache&, float, int&, int&) const; \
    template void AnimationCurveTpl<T>::CalculateCacheData(Cache&, int, int, float) const; \
    template void AnimationCurveTpl<T>::SetConstantCache(Cache&, float, float, const T&) const; \
    template float AnimationCurveTpl<T>::WrapTime(float) const; \
    template T AnimationCurveTpl<T>::EvaluateClampSlow(float); \
    template void AnimationCurveTpl<T>::SetPreInfinity(int); \
    template void AnimationCurveTpl<T>::SetPostInfinity(int); \
    template int AnimationCurveTpl<T>::GetPreInfinity() const; \
    template int AnimationCurveTpl<T>::GetPostInfinity() const; \
    template void AnimationCurveTpl<T>::ReadKeys(BinaryReadTransfer&);
// A member defined above and used with either type must be in the macro's list, or its users will
// not link.
VEXEL_INSTANTIATE_CURVE_MEMBERS(Vector3f)
VEXEL_INSTANTIATE_CURVE_MEMBERS(Quaternionf)
#undef VEXEL_INSTANTIATE_CURVE_MEMBERS
