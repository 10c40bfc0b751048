/*
 * Stores animation clips and converts their rotation curves between plain keyframes and packed
 * records of time steps, values and slopes. Transfer reads or writes a clip: with the compressed
 * flag set, writing packs the rotation curves and a binary read unpacks them again, while
 * position, scale and float curves stay plain. One callback, shared by the clips, hears of a
 * clip's wake-up and destruction. The time range is computed on demand and cached until the next
 * WakeUp.
 */
#include "Runtime/Animation/AnimationClip.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Null means nobody is told; both callers check before the call.
ClipChangedCallback s_ClipChangedCallback = nullptr;

const float kInfinity = std::numeric_limits<float>::infinity();
// An inverted range, so that the first min and max against it yield the other operand. It doubles
// as the "not computed" mark, which works because infinities compare equal to themselves, as NaN
// would not.
const std::pair<float, float> kRangeNotComputed(kInfinity, -kInfinity);

// Time steps are unsigned 32-bit hundredths; anything above that (or NaN)
// cannot be stored and is kept inside the type rather than left undefined.
UInt32 HundredthsOf(float seconds)
{
    // The fraction is cut off, not rounded: 1.239 s gives 123.
    float hundredths = seconds * 100.0F;
    // Written as a negated comparison so that NaN also ends up here; a plain "<= 0" would let it
    // through to the cast.
    if (!(hundredths > 0.0F))
        return 0;
    // As a float this limit is 2^32, so whatever passes below it fits the cast.
    if (hundredths >= 4294967295.0F)
        return 0xFFFFFFFFu;
    return UInt32(hundredths);
}
} // namespace

// Packs times as differences of hundredths, so precision finer than 0.01 s is lost. Path and
// infinity modes are copied unchanged.
void CompressedAnimationCurve::CompressQuaternionCurve(const QuaternionCurve& source)
{
    const AnimationCurveQuaternionf::KeyframeContainer& keys = source.curve.GetKeys();
    const int n = int(keys.size());

    // Starting at 0 means that only negative times shift the curve. Keys at -0.5, 0 and 1 are
    // stored as 0, 50 and 150 hundredths and come back as 0, 0.5 and 1.5 s; a curve starting at
    // 0.25 keeps its delay.
    float base = 0.0F;
    for (const auto& key : keys)
        base = std::min(base, key.time);
    std::vector<UInt32> steps(static_cast<size_t>(n));
    UInt32 previous = 0;
    for (int k = 0; k < n; ++k)
    {
        UInt32 quantised = HundredthsOf(keys[size_t(k)].time - base);
        // Differences are taken between quantised times, so the cut-off fractions do not add up
        // along the curve. Times 0.25, 0.5 and 1 become steps 25, 25 and 50.
        steps[size_t(k)] = quantised - previous;
        previous = quantised;
    }
    m_Times.PackInts(steps.data(), n);

    std::vector<Quaternionf> values(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        values[size_t(k)] = keys[size_t(k)].value;
    m_Values.PackQuats(values.data(), n);

    // The first half holds the in slopes of the keys, the second half the out slopes, four
    // components per key. This order lets the second half be left off.
    std::vector<float> slopes(size_t(n) * 8);
    bool sameSlopes = true;
    for (int k = 0; k < n; ++k)
    {
        for (int c = 0; c < 4; ++c)
        {
            float in = keys[size_t(k)].inSlope[c];
            float out = keys[size_t(k)].outSlope[c];
            slopes[size_t(k) * 4 + size_t(c)] = in;
            slopes[size_t(n) * 4 + size_t(k) * 4 + size_t(c)] = out;
            sameSlopes = sameSlopes && in == out;
        }
    }
    // When in and out slopes match throughout, only the first half is stored: 12 floats instead of
    // 24 for three keys. The reader tells the two forms apart by the count alone.
    m_Slopes.PackFloats(slopes.data(), sameSlopes ? n * 4 : n * 8, 6, false);

    m_PreInfinity = source.curve.GetPreInfinityInternal();
    m_PostInfinity = source.curve.GetPostInfinityInternal();
    m_Path = source.path;
}

void CompressedAnimationCurve::DecompressQuaternionCurve(QuaternionCurve& target) const
{
    AnimationCurveQuaternionf::KeyframeContainer& keys = target.curve.GetKeys();
    const UInt32 n = m_Times.m_NumItems;
    // The counts must agree before unpacking, since the loop below indexes the arrays by key
    // number. The products are 64-bit so that a huge count cannot wrap round and match by
    // accident.
    const bool consistent = m_Times.IsValid() && m_Values.IsValid() && m_Slopes.IsValid() && m_Values.m_NumItems == n &&
                            (uint64_t(m_Slopes.m_NumItems) == uint64_t(n) * 4 || uint64_t(m_Slopes.m_NumItems) == uint64_t(n) * 8);
    if (!consistent)
    {
        ErrorString("Compressed rotation curve '" + m_Path + "' is damaged (its time, value and slope counts disagree); the curve has no keys");
        keys.clear();
    }
    else
    {
        std::vector<SInt32> steps(n);
        m_Times.UnpackInts(steps.data());
        std::vector<Quaternionf> values(n);
        m_Values.UnpackQuats(values.data());
        std::vector<float> slopes(m_Slopes.m_NumItems);
        m_Slopes.UnpackFloats(slopes.data(), 0, -1);
        const bool separateOut = uint64_t(m_Slopes.m_NumItems) == uint64_t(n) * 8;

        keys.clear();
        keys.resize(n);
        // Running total that undoes the differences taken when packing.
        UInt32 sum = 0;
        for (UInt32 k = 0; k < n; ++k)
        {
            KeyframeTpl<Quaternionf>& key = keys[k];
            sum += UInt32(steps[k]);
            // A double holds any 32-bit total exactly, so rounding to float happens once, at the
            // end.
            key.time = float(double(sum) * 0.01);
            key.value = values[k];
            const float* in = &slopes[size_t(k) * 4];
            // Without a stored second half, the in slopes serve as out slopes too.
            const float* out = separateOut ? &slopes[size_t(n) * 4 + size_t(k) * 4] : in;
            key.inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
            key.outSlope = Quaternionf(out[0], out[1], out[2], out[3]);
        }
    }
    target.curve.SetPreInfinityInternal(m_PreInfinity);
    target.curve.SetPostInfinityInternal(m_PostInfinity);
    target.path = m_Path;
}

AnimationClip::AnimationClip(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_CachedRange(0.0F, 0.0F), m_Bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
}

// A null clip tells the callback that the clip is going away, where WakeUp passes the clip itself.
// The call comes first because it needs the state list still filled.
AnimationClip::~AnimationClip()
{
    // The states drop the clip; whatever is still listed is unlinked.
    if (s_ClipChangedCallback != nullptr)
        s_ClipChangedCallback(nullptr, m_AnimationStates, 0);
    m_Events.clear();
    m_FloatCurves.clear();
    m_ScaleCurves.clear();
    m_PositionCurves.clear();
    m_RotationCurves.clear();
    m_AnimationStates.Clear();
}

void AnimationClip::SetClipChangedCallback(ClipChangedCallback callback)
{
    s_ClipChangedCallback = callback;
}

ClipChangedCallback AnimationClip::GetClipChangedCallback()
{
    return s_ClipChangedCallback;
}

void AnimationClip::WakeUp(int mode)
{
    Super::WakeUp(mode);
    // Loaded data may have changed the curves, so the next GetRange has to compute afresh. Code
    // that edits curves later needs the same reset.
    m_CachedRange = kRangeNotComputed;
    if (s_ClipChangedCallback != nullptr)
        s_ClipChangedCallback(this, m_AnimationStates, mode);
}

int AnimationClip::GetRuntimeMemorySize() const
{
    return int(sizeof(AnimationClip));
}

// The union of the curve ranges and the event times: curves over 0..2 with events at 0.5 and 3
// give 0..3.
std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange != kRangeNotComputed)
        return m_CachedRange;
    std::pair<float, float> range = kRangeNotComputed;
    auto unite = [&range](std::pair<float, float> curveRange) {
        range.first = std::min(range.first, curveRange.first);
        range.second = std::max(range.second, curveRange.second);
    };
    for (const QuaternionCurve& c : m_RotationCurves)
        unite(c.curve.GetRange());
    for (const Vector3Curve& c : m_PositionCurves)
        unite(c.curve.GetRange());
    for (const Vector3Curve& c : m_ScaleCurves)
        unite(c.curve.GetRange());
    for (const FloatCurve& c : m_FloatCurves)
        unite(c.curve.GetRange());
    // Relies on the events being sorted by time, as only the first and last are looked at.
    if (!m_Events.empty())
        unite(std::make_pair(m_Events.front().time, m_Events.back().time));
    // Nothing contributed a range, so the clip counts as one second long.
    if (range == kRangeNotComputed)
        range = std::make_pair(0.0F, 1.0F);
    m_CachedRange = range;
    return range;
}

void AnimationClip::CompressRotationCurves(std::vector<CompressedAnimationCurve>& out)
{
    out.clear();
    out.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& curve = m_RotationCurves[i];
        // Only the first key is tested, which is the earliest when keys are in time order. The
        // small tolerance ignores rounding noise, and the flag limits the warning to one per call.
        if (!warned && curve.curve.GetKeyCount() > 0 && curve.curve.GetKey(0).time < -0.00001F)
        {
            LogStringWithLocation(std::string("Animation Clip ") + GetName() +
                                      " contains negative time keys. This may cause your animation to look wrong, as negative time keys are not supported in compressed animation clips!",
                                  0, "Runtime/Animation/AnimationClip", 995, 4, GetInstanceID());
            warned = true;
        }
        out[i].CompressQuaternionCurve(curve);
    }
}

void AnimationClip::DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& records)
{
    // Existing curves may be reused here; unpacking replaces their keys, path and infinity modes.
    m_RotationCurves.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        records[i].DecompressQuaternionCurve(m_RotationCurves[i]);
}

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // Comes before the curve lists because the branches below depend on it.
    transfer.Transfer(m_Compressed, "m_Compressed", 16);
    transfer.Align();

    if constexpr (TransferFunction::IsWriting())
    {
        // Both lists are written in either case, the unused one empty, so the field layout does
        // not depend on the flag.
        QuaternionCurves noRotations;
        std::vector<CompressedAnimationCurve> records;
        if (m_Compressed)
        {
            CompressRotationCurves(records);
            transfer.Transfer(noRotations, "m_RotationCurves", kHiddenFieldMask);
        }
        else
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHiddenFieldMask);
        transfer.Transfer(records, "m_CompressedRotationCurves", kHiddenFieldMask);
    }
    else if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // Each read ignores the list the flag does not name.
        std::vector<CompressedAnimationCurve> records;
        if (m_Compressed)
        {
            QuaternionCurves ignored;
            // Read although unused, to move past the list and reach the records that follow it.
            transfer.Transfer(ignored, "m_RotationCurves", kHiddenFieldMask);
            transfer.Transfer(records, "m_CompressedRotationCurves", kHiddenFieldMask);
            DecompressRotationCurves(records);
        }
        else
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHiddenFieldMask);
            transfer.Transfer(records, "m_CompressedRotationCurves", kHiddenFieldMask);
        }
    }
    else
    {
        // Content is authored plainly: its rotation curves are read whatever
        // the flag, and the flag only decides how they are written.
        std::vector<CompressedAnimationCurve> records;
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHiddenFieldMask);
        // Read and dropped; the plain curves above are what the clip keeps.
        transfer.Transfer(records, "m_CompressedRotationCurves", kHiddenFieldMask);
    }

    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHiddenFieldMask);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHiddenFieldMask);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHiddenFieldMask);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_Events, "m_Events", kHiddenFieldMask);
}

IMPLEMENT_CLASS(AnimationClip)
IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)
