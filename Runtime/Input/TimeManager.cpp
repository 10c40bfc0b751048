#include "Runtime/Input/TimeManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
    const float kDefaultFixedTimestep = 0.02f;
    const float kDefaultMaximumTimestep = 1.0f / 3.0f;
    const float kMinimumDeltaTime = 1e-5f;
    // The three settings are shown as plain values.
    const int kSettingMetaFlags = 0x800;
}

IMPLEMENT_CLASS(TimeManager)
IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

float CalcInvDeltaTime(float deltaTime)
{
    if (deltaTime > kMinimumDeltaTime)
        return 1.0f / deltaTime;
    return 1.0f;
}

namespace
{
    // Every new delta of the frame clock: its inverse, and the smoothed delta
    // that starts at the first delta after a reset.
    void UpdateDerivedDeltas(TimeState& t)
    {
        t.m_InvDeltaTime = CalcInvDeltaTime(t.m_DeltaTime);
        if (t.m_SmoothDeltaTime == 0.0f)
            t.m_SmoothDeltaTime = t.m_DeltaTime;
        else
            t.m_SmoothDeltaTime = t.m_SmoothDeltaTime * 0.8f + t.m_DeltaTime * 0.2f;
    }
}

TimeManager::TimeManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
{
    m_FixedTime = m_DynamicTime = m_ActiveTime = TimeState{0.0, 0.0, 0.0f, 0.0f, 0.0f};
    m_CullFrameCount = 0;
    m_UsingFixedTimeStep = false;
    m_TimeScale = 1.0f;
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_LastFrameMark = 0.0;
    ResetClocks();
}

TimeManager::~TimeManager()
{
}

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", kSettingMetaFlags);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", kSettingMetaFlags);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kSettingMetaFlags);
}

void TimeManager::WakeUp(int mode)
{
    Super::WakeUp(mode);
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    // A setting that is not a finite number (a damaged file) would make the
    // frame clock NaN or keep the fixed-step loop from ever catching up with
    // the frame; it falls back to the default. So does a time scale the
    // scripts could never set, for the same reason.
    if (!std::isfinite(m_FixedTime.m_DeltaTime))
        m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    if (!std::isfinite(m_MaximumTimestep))
        m_MaximumTimestep = kDefaultMaximumTimestep;
    if (!(m_TimeScale >= 0.0f && m_TimeScale < 100.0f))
    {
        ErrorString("Time.timeScale is out of range. Needs to be between 0.01 and 100.");
        m_TimeScale = 1.0f;
    }
    if (m_FixedTime.m_DeltaTime < 0.0001f)
        m_FixedTime.m_DeltaTime = 0.0001f;
    if (m_FixedTime.m_DeltaTime > 10.0f)
        m_FixedTime.m_DeltaTime = 10.0f;
    if (m_MaximumTimestep < m_FixedTime.m_DeltaTime)
        m_MaximumTimestep = m_FixedTime.m_DeltaTime;
}

void TimeManager::ResetClocks()
{
    m_DynamicTime.m_CurFrameTime = m_DynamicTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_CurFrameTime = m_FixedTime.m_LastFrameTime = 0.0;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_DynamicTime.m_DeltaTime = 0.02f;
    m_DynamicTime.m_InvDeltaTime = 50.0f;
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_ActiveTime = m_DynamicTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_ZeroTime = m_RealZeroTime = GetTimeSinceStartup();
}

void TimeManager::AdvanceTo(double time)
{
    TimeState& t = m_DynamicTime;
    t.m_LastFrameTime = t.m_CurFrameTime;
    t.m_CurFrameTime = time;
    t.m_DeltaTime = time == 0.0 ? 0.02f : static_cast<float>(time - t.m_LastFrameTime);
    UpdateDerivedDeltas(t);
    m_ActiveTime = t;
    // Real time and game time meet again at the next frame.
    m_ZeroTime = GetTimeSinceStartup() - t.m_CurFrameTime;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return;
    }

    TimeState& t = m_DynamicTime;
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        AdvanceTo(t.m_CurFrameTime + static_cast<double>(m_TimeScale * 0.02f));
        return;
    }

    double realTime = GetTimeSinceStartup() - m_ZeroTime;
    double elapsed = realTime - t.m_CurFrameTime;
    if (elapsed > static_cast<double>(m_MaximumTimestep))
    {
        // The rest of a long frame is dropped.
        AdvanceTo(t.m_CurFrameTime + static_cast<double>(m_MaximumTimestep * m_TimeScale));
    }
    else if (elapsed < static_cast<double>(kMinimumDeltaTime))
    {
        AdvanceTo(t.m_CurFrameTime + static_cast<double>(kMinimumDeltaTime));
    }
    else if (std::fabs(m_TimeScale - 1.0f) < 1e-6f)
    {
        t.m_LastFrameTime = t.m_CurFrameTime;
        t.m_CurFrameTime = realTime;
        t.m_DeltaTime = static_cast<float>(elapsed);
        UpdateDerivedDeltas(t);
        m_ActiveTime = t;
    }
    else
    {
        AdvanceTo(t.m_CurFrameTime + static_cast<double>(m_TimeScale * static_cast<float>(elapsed)));
    }
}

bool TimeManager::StepFixedTime()
{
    // A clock that is not a finite number, or a step too small to move the
    // fixed clock at all, counts as caught up: the loop over the fixed steps
    // must end whatever the settings.
    double next = m_FixedTime.m_CurFrameTime + static_cast<double>(m_FixedTime.m_DeltaTime);
    bool caughtUp = !std::isfinite(next) || !std::isfinite(m_DynamicTime.m_CurFrameTime) ||
                    (!m_FirstFixedFrameAfterReset && (next > m_DynamicTime.m_CurFrameTime || !(next > m_FixedTime.m_CurFrameTime)));
    if (caughtUp)
    {
        m_ActiveTime = m_DynamicTime;
        m_UsingFixedTimeStep = false;
        return false;
    }
    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.m_CurFrameTime += m_FixedTime.m_DeltaTime;
    m_ActiveTime = m_FixedTime;
    m_FirstFixedFrameAfterReset = false;
    m_UsingFixedTimeStep = true;
    return true;
}

void TimeManager::WaitForTargetFrameRate(int targetFrameRate)
{
    double now = GetTimeSinceStartup();
    if (targetFrameRate > 0)
    {
        double frameTime = 1.0 / targetFrameRate - 0.0001;
        if (frameTime > now - m_LastFrameMark)
        {
            SleepOnTimeSource(frameTime - (now - m_LastFrameMark));
            // Sleeping may end early: finish by polling, unless the clock has
            // stopped moving.
            double checkpoint = GetTimeSinceStartup();
            for (int polls = 1;; ++polls)
            {
                now = GetTimeSinceStartup();
                if (now - m_LastFrameMark >= frameTime)
                    break;
                if (polls % 1000 == 0)
                {
                    if (now == checkpoint)
                        break;
                    checkpoint = now;
                }
            }
            m_LastFrameMark += frameTime;
            return;
        }
    }
    m_LastFrameMark = now;
}

void TimeManager::SetTimeScale(float scale)
{
    // Negative (and NaN) scales are refused like those of 100 and more: the
    // message gives the range, and a negative scale would run time backwards.
    if (scale >= 0.0f && scale < 100.0f)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0.01 and 100.");
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return GetTimeSinceStartup() - m_RealZeroTime;
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}
