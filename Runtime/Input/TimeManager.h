#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Threads/TimeSinceStartup.h"

// One clock: the frame clock or the fixed-step clock.
struct TimeState
{
    double m_CurFrameTime;
    double m_LastFrameTime;
    float m_DeltaTime;
    float m_SmoothDeltaTime;
    float m_InvDeltaTime;
};

// Game time. Once per frame it turns the platform clock into game time,
// clamps long frames, applies the time scale and leaves out the gap of a
// pause or a reset; it drives the fixed-step loop, paces the frame rate and
// keeps the frame counters.
class TimeManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TimeManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(TimeManager)

public:
    TimeManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~TimeManager() override;

    void WakeUp(int mode) override;
    void CheckConsistency() override;

    // Advances the frame clock by one frame.
    virtual void Update();

    // True when one more fixed step must run now (the fixed clock is then the
    // active one); false once the fixed clock has caught up with the frame.
    bool StepFixedTime();
    void ResetClocks();
    // Every change of the pause state: the next frame advances a fixed
    // 0.02 x time scale, so the length of the pause is not counted.
    void NotifyPauseChanged() { m_FirstFrameAfterPause = true; }
    void WaitForTargetFrameRate(int targetFrameRate);

    void SetTimeScale(float scale);
    float GetTimeScale() const { return m_TimeScale; }
    double GetRealtimeSinceStartup() const;

    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    float GetMaximumTimestep() const { return m_MaximumTimestep; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    int GetCullFrameCount() const { return m_CullFrameCount; }
    void IncreaseCullFrameCount() { ++m_CullFrameCount; }
    bool IsUsingFixedTimeStep() const { return m_UsingFixedTimeStep; }

    // The serialized settings, as the data reader would set them; followed by
    // CheckConsistency and WakeUp like a read.
    void SetFixedDeltaTime(float step) { m_FixedTime.m_DeltaTime = step; }
    void SetMaximumTimestep(float step) { m_MaximumTimestep = step; }

    const TimeState& GetDynamicTimeState() const { return m_DynamicTime; }

private:
    void AdvanceTo(double time);

    TimeState m_FixedTime;
    TimeState m_DynamicTime;
    TimeState m_ActiveTime;
    bool m_FirstFrameAfterReset;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrameAfterReset;
    int m_FrameCount;
    int m_RenderFrameCount;
    int m_CullFrameCount;
    double m_ZeroTime;
    double m_RealZeroTime;
    bool m_UsingFixedTimeStep;
    float m_TimeScale;
    float m_MaximumTimestep;
    double m_LastFrameMark;
};

// The time manager of the manager context; null before the global managers
// are loaded.
TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager();

// 1 / delta, or 1 when delta is too small to divide by.
float CalcInvDeltaTime(float deltaTime);
