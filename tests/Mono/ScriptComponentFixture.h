/*
 * Sets up a small engine scene for script component tests and takes it down again. The constructor
 * installs a hand-moved clock and two managers in their context slots; tests then build scripts,
 * game objects and components, and Frame advances the clock and runs the player loop. What the
 * scripts wrote down is fetched from the managed Journal class. The clock, the slots and the
 * journal are global state, so only one fixture may live at a time.
 */
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingReleaseQueue.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "tests/Mono/MonoTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A clock that moves only when the test says so.
struct ScriptTestClock : TimeSource
{
    double now = 0.0;
    double Now() override { return now; }
    // Advances the clock instead of waiting, so code that sleeps until a given time gets there
    // without real delay.
    void Sleep(double seconds) override { now += seconds; }
};

// Time and delayed calls in their slots, frames run by the real player loop
// on a scripted clock, and script assets and game objects made by hand.
struct ScriptComponentFixture
{
    ScriptTestClock clock;
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    std::vector<Object*> made;

    ScriptComponentFixture()
    {
        SetTimeSource(&clock);
        time = static_cast<TimeManager*>(Object::CreateObjectFromClassID(ClassID_TimeManager, 0, nullptr, kCreateLocked));
        SetManagerInContext(ManagerContext::kTimeManager, time);
        calls = static_cast<DelayedCallManager*>(Object::CreateObjectFromClassID(ClassID_DelayedCallManager, 0, nullptr, kCreateLocked));
        SetManagerInContext(ManagerContext::kDelayedCallManager, calls);
        ResetPlayerLoopFirstFrame();
        SetApplicationTargetFrameRate(0);
        PlayerLoopHooks& hooks = GetPlayerLoopHooks();
        hooks.IsGfxDeviceValid = [] { return true; };
        hooks.ProcessScriptReleases = &ProcessMainThreadReleases;
        // Throws away what an earlier test left in the journal.
        TakeJournal();
    }

    ~ScriptComponentFixture()
    {
        // Components before their game objects, newest first.
        for (size_t i = made.size(); i-- > 0;)
        {
            // Looked up by ID because a test may already have destroyed the object, which would
            // leave the pointer in made dangling.
            if (Object* object = FindObjectByInstanceID(madeIDs[i]))
            {
                if (Vexel::GameObject* go = dynamic_vexel_cast<Vexel::GameObject>(object))
                {
                    // Removing index 0 moves the next component up, so the loop ends when none is
                    // left. Each component is detached before it is destroyed, so the game object
                    // never lists a dead one.
                    while (go->GetComponentCount() > 0)
                    {
                        Object* component = go->GetComponentPtrAtIndex(0);
                        go->RemoveComponentAtIndex(0);
                        DestroySingleObject(component);
                    }
                }
                DestroySingleObject(object);
            }
        }
        // Each slot is emptied before its manager is destroyed, so the context never points at a
        // dead one.
        SetManagerInContext(ManagerContext::kDelayedCallManager, nullptr);
        DestroySingleObject(calls);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(time);
        // The clock is a member of this fixture and must be unhooked before it goes.
        SetTimeSource(nullptr);
        SetApplicationTargetFrameRate(-1);
        ProcessMainThreadReleases();
    }

    // Registers an object for destruction with the fixture. It must not be null, as its ID is read
    // at once; made and madeIDs grow together and share their indices.
    template<class T>
    T* Keep(T* object)
    {
        made.push_back(object);
        madeIDs.push_back(object->GetInstanceID());
        return object;
    }

    MonoScript* Script(const char* className, int executionOrder = 0, bool editor = false)
    {
        MonoScript* script = Keep(CreateObjectFromCode<MonoScript>());
        script->SetName(className);
        script->SetClassName(className);
        script->SetNameSpace("VexelTests");
        script->SetAssemblyName("Assembly-TestScripts.dll");
        script->SetExecutionOrder(executionOrder);
        script->SetEditorScript(editor);
        // Comes after the setters, so that the class is looked up with the names and flag given
        // above. An unknown class still yields a script, with the type for a class not found.
        script->Rebuild();
        return script;
    }

    // The method shares its name with the type, which is why the type is written with Vexel:: in
    // this struct.
    Vexel::GameObject* GameObject(const char* name, bool active = true)
    {
        Vexel::GameObject* go = Keep(CreateObjectFromCode<Vexel::GameObject>());
        go->ResetToDefaults();
        go->SetName(name);
        if (active)
            go->Activate();
        return go;
    }

    // A script component on the game object, added as code adds components.
    MonoBehaviour* AddScript(Vexel::GameObject& go, MonoScript* script)
    {
        MonoBehaviour* behaviour = CreateObjectFromCode<MonoBehaviour>();
        // The script is set before the component is added, so the component already has its class
        // when it joins the game object. It isn't passed to Keep: the destructor reaches it
        // through its game object. A null script leaves it without an instance.
        behaviour->SetScript(PPtr<MonoScript>(script));
        go.AddComponentInternal(behaviour);
        return behaviour;
    }

    // Makes a new script asset on every call, even for the same class; to share one, pass the
    // MonoScript instead.
    MonoBehaviour* AddScript(Vexel::GameObject& go, const char* className)
    {
        return AddScript(go, Script(className));
    }

    // One frame after dt seconds.
    void Frame(double dt = 0.02)
    {
        // Time moves before the loop runs, so this frame already sees it: after Frame(0.02) and
        // Frame(0.04) a call delayed by 0.05 has come due.
        clock.now += dt;
        EXPECT_TRUE(PlayerLoop());
    }

    static std::string TakeJournal()
    {
        return CallTestMethodForString("Journal", "Take", nullptr, 0);
    }

    // For fields of reference type only, as Mono takes the object pointer itself there and a
    // pointer to the value for value types. The field must exist.
    static void SetField(MonoObject* object, const char* name, MonoObject* value)
    {
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
        mono_field_set_value(object, field, value);
    }

private:
    std::vector<int> madeIDs;
};
