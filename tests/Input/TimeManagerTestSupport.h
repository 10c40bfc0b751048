#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Threads/TimeSinceStartup.h"

#include <gtest/gtest.h>

// A clock that moves only when the test says so. Sleeping moves it by the
// time asked for, unless it is frozen.
struct ManualClock : TimeSource
{
    double now = 0.0;
    double slept = 0.0;
    int sleeps = 0;
    bool frozen = false;
    double Now() override { return now; }
    void Sleep(double seconds) override
    {
        slept += seconds;
        ++sleeps;
        if (!frozen)
            now += seconds;
    }
};

// Class registry, message table and manager context, once per process, as
// engine start-up builds them. registerTestClasses adds a test's own classes.
// Classes join the registry only while it is built, by whichever test comes
// first: every test of a program must ask for the same ones, or the program
// would pass or fail by the order its tests run in. Asking for others fails
// the test that asks, in every order.
inline void StartEngineCoreOnce(void (*registerTestClasses)() = nullptr)
{
    static bool started = false;
    static void (*registered)() = nullptr;
    if (started)
    {
        if (registerTestClasses != registered)
            ADD_FAILURE() << "the engine core of this test program was started with other test classes than this test asks for: "
                             "start it with the same classes in every test of the program";
        return;
    }
    started = true;
    registered = registerTestClasses;
    RegisterAllClasses();
    if (registerTestClasses)
        registerTestClasses();
    Object::InitializeAllClasses();
    GetManagerContext().InitializeClassIDs();
    MessageHandler::InitializeMessageIDs();
    Object::PostInitializeAllClasses();
    MessageHandler::BuildClassForwarders();
}

// A time manager in its context slot over a manual clock, for one test.
struct TimeFixture
{
    ManualClock clock;
    TimeManager* time = nullptr;

    explicit TimeFixture(void (*registerTestClasses)() = nullptr)
    {
        StartEngineCoreOnce(registerTestClasses);
        SetTimeSource(&clock);
        time = static_cast<TimeManager*>(Object::CreateObjectFromClassID(ClassID_TimeManager, 0, nullptr, kCreateLocked));
        SetManagerInContext(ManagerContext::kTimeManager, time);
    }
    ~TimeFixture()
    {
        DestroySingleObject(time);
        SetTimeSource(nullptr);
    }

    // Real time moves by dt, then one frame.
    void Frame(double dt)
    {
        clock.now += dt;
        time->Update();
    }
    // The two frames after a reset that do not measure the clock.
    void SkipStartFrames()
    {
        time->Update();
        time->Update();
    }
};
