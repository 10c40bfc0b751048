// Animation data from untrusted bytes: the first byte chooses what the rest
// is read as (a float, Vector3f or Quaternionf curve, a compressed rotation
// curve, or a whole clip), and whatever was read is then evaluated across
// and beyond its keys, wrapped every way; a clip is also woken, ranged and
// written back (compressed when its flag says so).
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace
{
// Raw bytes become a curve by way of the engine's own stream: they are written unchanged into a
// memory cache, then read back through the binary transfer as a serialized Curve. The result says
// whether the reader failed, but the callers below ignore it and go on with whatever the curve
// then holds. Standalone curves and those inside a clip both end in SampleClamped; a clip goes
// through its own transfer instead.
template<class Curve>
bool ReadCurve(const uint8_t* data, size_t size, Curve& curve)
{
    BlockMemoryCacher cache;
    BinaryWriteTransfer writer;
    writer.SetupWrite(cache, 0);
    writer.WriteDirect(data, size);
    writer.EndWrite();
    BinaryReadTransfer reader;
    reader.SetupRead(cache, 0, size, 0);
    reader.Transfer(curve, "curve");
    bool ok = !reader.HasReadFailed();
    reader.EndRead();
    return ok;
}

// Takes one sample on each side of the range, one at each end and one midway: keys spanning 0 to 2
// are sampled at -1, 0, 1, 2 and 3. An empty curve returns before its range is asked for.
template<class Curve>
void SampleClamped(Curve& curve)
{
    if (curve.GetKeyCount() == 0)
        return;
    std::pair<float, float> range = curve.GetRange();
    for (float t : {range.first - 1.0F, range.first, (range.first + range.second) * 0.5F, range.second, range.second + 1.0F})
        curve.EvaluateClamp(t);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareFuzzTarget(true);
    if (size == 0)
        return 0;
    // Remainders 0 to 3 choose a single curve and 4 falls to the default, the whole clip; a first
    // byte of 7 gives 2, a quaternion curve.
    const uint8_t kind = data[0] % 5;
    ++data;
    --size;
    switch (kind)
    {
    case 0:
    {
        AnimationCurve curve;
        ReadCurve(data, size, curve);
        SampleClamped(curve);
        for (int wrap : {2, 4, 8})
        {
            curve.SetPreInfinity(wrap);
            curve.SetPostInfinity(wrap);
            for (float t : {-7.5F, -0.25F, 0.0F, 0.5F, 1.0F, 3.25F, 100.0F})
            {
                curve.Evaluate(t);
                // Evaluate also runs on an empty curve, while the uncached path is only entered
                // when there is a key.
                if (curve.GetKeyCount() != 0)
                    curve.EvaluateWithoutCache(t);
            }
        }
        // These edits address key 0, so one must exist. They come last because they change the
        // curve, leaving the samples above to see it as it was read.
        if (curve.GetKeyCount() > 0)
        {
            curve.SmoothTangents(0, 0.5F);
            curve.AddKeyAndSmoothTangents(0.75F, 1.0F);
            curve.MoveKey(0, Keyframe(0.5F, 2.0F));
        }
        break;
    }
    case 1:
    {
        AnimationCurveVector3f curve;
        ReadCurve(data, size, curve);
        SampleClamped(curve);
        break;
    }
    case 2:
    {
        AnimationCurveQuaternionf curve;
        ReadCurve(data, size, curve);
        SampleClamped(curve);
        break;
    }
    case 3:
    {
        CompressedAnimationCurve record;
        ReadCurve(data, size, record);
        QuaternionCurve curve;
        record.DecompressQuaternionCurve(curve);
        SampleClamped(curve.curve);
        break;
    }
    default:
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        BlockMemoryCacher cache;
        BinaryWriteTransfer writer;
        writer.SetupWrite(cache, 0);
        writer.WriteDirect(data, size);
        writer.EndWrite();
        BinaryReadTransfer reader;
        reader.SetupRead(cache, 0, size, 0);
        // The same transfer call fills the clip here and writes it out below; the transfer object
        // passed in decides the direction.
        clip->VirtualRedirectTransfer(reader);
        reader.EndRead();
        clip->WakeUp(0);
        clip->GetRange();
        for (QuaternionCurve& c : clip->GetRotationCurves())
            SampleClamped(c.curve);
        for (Vector3Curve& c : clip->GetPositionCurves())
            SampleClamped(c.curve);
        for (FloatCurve& c : clip->GetFloatCurves())
            SampleClamped(c.curve);
        BlockMemoryCacher out;
        BinaryWriteTransfer rewrite;
        rewrite.SetupWrite(out, 0);
        clip->VirtualRedirectTransfer(rewrite);
        rewrite.EndWrite();
        // The clip is made anew for each input, so it has to be destroyed here or clips would pile
        // up over a run.
        DestroySingleObject(clip);
        break;
    }
    }
    return 0;
}
