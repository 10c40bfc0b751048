// A 4-key curve evaluated at 10,000 rising times, through the curve's cache
// (almost every call a hit) and through a raw loop over the same cubics with
// the segment advanced by hand.
#include "Runtime/Animation/AnimationCurve.h"
#include "bench/Support/SideBySide.h"

#include <vector>

namespace
{
const int kSamples = 10000;

AnimationCurve MakeCurve()
{
    Keyframe keys[4] = {Keyframe(0.0F, 0.0F), Keyframe(1.0F, 2.0F), Keyframe(2.0F, -1.0F), Keyframe(3.0F, 0.5F)};
    keys[1].inSlope = keys[1].outSlope = 0.5F;
    keys[2].inSlope = keys[2].outSlope = -2.0F;
    AnimationCurve curve;
    curve.Assign(keys, keys + 4);
    return curve;
}

struct Segment
{
    float start, end, c0, c1, c2, c3;
};

void BM_CurveEvaluateCachedVsRawCubics(benchmark::State& state)
{
    AnimationCurve curve = MakeCurve();
    std::vector<float> times(kSamples);
    for (int i = 0; i < kSamples; ++i)
        times[size_t(i)] = 3.0F * float(i) / float(kSamples);

    // The same cubics, computed once.
    std::vector<Segment> segments;
    for (int i = 0; i < 3; ++i)
    {
        AnimationCurve::Cache cache;
        curve.CalculateCacheData(cache, i, i + 1, 0.0F);
        segments.push_back({cache.time, cache.timeEnd, cache.coeff[0], cache.coeff[1], cache.coeff[2], cache.coeff[3]});
    }

    float engineSum = 0.0F, rawSum = 0.0F;
    RunSideBySide(
        state, kSamples,
        [&] {
            curve.InvalidateCache();
            for (float t : times)
                engineSum += curve.Evaluate(t);
            benchmark::DoNotOptimize(engineSum);
        },
        [&] {
            size_t s = 0;
            for (float t : times)
            {
                while (t >= segments[s].end && s + 1 < segments.size())
                    ++s;
                const Segment& g = segments[s];
                float u = t - g.start;
                rawSum += ((g.c0 * u + g.c1) * u + g.c2) * u + g.c3;
            }
            benchmark::DoNotOptimize(rawSum);
        });
}
BENCHMARK(BM_CurveEvaluateCachedVsRawCubics)->UseManualTime();
} // namespace

BENCHMARK_MAIN();
