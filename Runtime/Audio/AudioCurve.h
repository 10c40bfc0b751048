#pragma once
#include <algorithm>
#include <limits>
#include <vector>
#include "Runtime/Serialize/SerializeUtility.h"

// The float curve as the audio source uses it: keys, the clamped
// evaluation and the serialized form ("AnimationCurve" of "Keyframe"s).
// The animation subsystem owns the real curve type; until it is here the
// source reaches curves only through this narrow class, so swapping it in
// touches this header alone.
struct AudioCurveKey
{
    float time = 0.0F;
    float value = 0.0F;
    float inSlope = 0.0F;
    float outSlope = 0.0F;

    AudioCurveKey() = default;
    AudioCurveKey(float t, float v) : time(t), value(v) {}

    static const char* GetTypeString() { return "Keyframe"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(time);
        TRANSFER(value);
        TRANSFER(inSlope);
        TRANSFER(outSlope);
    }
};

class AudioCurve
{
public:
    static const char* GetTypeString() { return "AnimationCurve"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    int GetKeyCount() const { return int(m_Curve.size()); }
    const AudioCurveKey& GetKey(int i) const { return m_Curve[size_t(i)]; }
    void Assign(const std::vector<AudioCurveKey>& keys) { m_Curve = keys; }
    // The keys replaced by one flat key at time 0.
    void SetConstant(float value) { m_Curve.assign(1, AudioCurveKey(0.0F, value)); }
    void SetKeyValue(int i, float value) { m_Curve[size_t(i)].value = value; }

    // The curve at t clamped to its first and last key time; 0 without keys.
    float EvaluateClamped(float t) const
    {
        if (m_Curve.empty())
            return 0.0F;
        if (!(t > m_Curve.front().time))
            return m_Curve.front().value;
        if (t >= m_Curve.back().time)
            return m_Curve.back().value;
        size_t rhs = size_t(std::upper_bound(m_Curve.begin(), m_Curve.end(), t,
                                             [](float x, const AudioCurveKey& k) { return x < k.time; }) -
                            m_Curve.begin());
        // Keys read from a file need not be in order: stay inside them.
        rhs = std::clamp<size_t>(rhs, 1, m_Curve.size() - 1);
        const AudioCurveKey& l = m_Curve[rhs - 1];
        const AudioCurveKey& r = m_Curve[rhs];
        float dx = std::max(r.time - l.time, 0.0001F);
        float dy = r.value - l.value;
        float m1 = l.outSlope, m2 = r.inSlope;
        const float inf = std::numeric_limits<float>::infinity();
        if (m1 == inf || m2 == inf)
            return l.value;
        float k = 1.0F / (dx * dx);
        float c0 = (dx * m1 + dx * m2 - dy - dy) * k / dx;
        float c1 = (3.0F * dy - 2.0F * dx * m1 - dx * m2) * k;
        float u = t - l.time;
        return ((c0 * u + c1) * u + m1) * u + l.value;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", 1);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", 1);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", 1);
    }

private:
    std::vector<AudioCurveKey> m_Curve;
    int m_PreInfinity = 2;
    int m_PostInfinity = 2;
};
