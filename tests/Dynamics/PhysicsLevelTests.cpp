// The player runs a level the data builder made: a mesh ramp, a step, a
// trigger crossed by a body pushed by a constant force, a motorised hinge,
// a hinge that breaks, and a character controller that walks over the step
// and through a trigger to the foot of the ramp. Scripts log the physics messages they receive.
#include "Classes/AppController.h"
#include "Classes/iPhone_GlesSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Kit/PhysicsKit.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Input/TimeManagerTestSupport.h"
#include "tests/Misc/TestPrefsFolder.h"
#include "tests/Support/FreshProcess.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace
{
    std::mutex gLock;
    std::vector<std::string> gLines;

    void Record(const std::string& message, const std::string&, LogType)
    {
        std::lock_guard<std::mutex> lock(gLock);
        gLines.push_back(message);
    }

    std::vector<std::string> LinesStartingWith(const std::string& prefix)
    {
        std::lock_guard<std::mutex> lock(gLock);
        std::vector<std::string> found;
        for (const std::string& line : gLines)
            if (line.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line);
        return found;
    }

    // The log lines of the physics scripts, in order.
    std::vector<std::string> PhysicsLines()
    {
        std::vector<std::string> found;
        for (const char* prefix : {"Floor: ", "Gate: ", "Door: ", "Drifter: ", "Lamp: ", "Player: "})
            for (const std::string& line : LinesStartingWith(prefix))
                found.push_back(line);
        std::lock_guard<std::mutex> lock(gLock);
        std::vector<std::string> ordered;
        for (const std::string& line : gLines)
            if (std::find(found.begin(), found.end(), line) != found.end())
                ordered.push_back(line);
        return ordered;
    }

    Vexel::GameObject* Named(const char* name)
    {
        std::vector<Object*> all;
        Object::FindAllDerivedObjectPointers(ClassID_GameObject, &all);
        for (Object* object : all)
            if (std::string(object->GetName()) == name)
                return static_cast<Vexel::GameObject*>(object);
        return nullptr;
    }

    size_t IndexOf(const std::vector<std::string>& lines, const std::string& line, size_t from = 0)
    {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i] == line)
                return i;
        return std::string::npos;
    }
}

// The managed runtime starts once per process and cannot start again after
// its shutdown: the whole player runs in a fresh copy of the program, so a
// repeated run starts it afresh too.
static void StartAndWalkThePhysicsLevel()
{
    TestPrefsFolder prefs;
    ManualClock clock;
    SetTimeSource(&clock);
    FILE* console = std::tmpfile();
    ASSERT_NE(nullptr, console);
    SetLogConsoleStreams(console, console);
    SetLogCallback(&Record, true);

    SetMainScreenRequest(64, 64, true);
    ASSERT_TRUE(InitializeApplicationWithDataFolder(VEXEL_PHYSICS_LEVEL_DATA, std::string(VEXEL_PHYSICS_LEVEL_DATA) + "/.."));
    Vexel::GameObject* player = Named("Player");
    Vexel::GameObject* lamp = Named("Lamp");
    Vexel::GameObject* wheel = Named("Wheel");
    ASSERT_TRUE(player && lamp && wheel);
    Transform& walker = *player->QueryComponent<Transform>();

    float stepHeight = 0.0F;
    for (int frame = 0; frame < 150; ++frame)
    {
        clock.now += 1.0 / 30.0;
        ASSERT_TRUE(RunPlayerFrame());
        const Vector3f p = walker.GetWorldPosition();
        if (p.z > 2.5F && p.z < 3.5F)
            stepHeight = std::max(stepHeight, p.y);
    }

    // The controller climbed the 0.2 step (its centre 1 + skin above what
    // it stands on) and stopped at the foot of the 60 degree ramp.
    EXPECT_NEAR(stepHeight, 1.28F, 0.03F);
    const Vector3f end = walker.GetWorldPosition();
    EXPECT_GT(end.z, 6.0F);
    EXPECT_LT(end.z, 7.0F);
    EXPECT_NEAR(end.y, 1.08F, 0.03F);

    const std::vector<std::string> lines = PhysicsLines();
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    // The first hit on each object, in the order met: the floor from above,
    // the step's edge and the ramp's face.
    EXPECT_EQ(LinesStartingWith("Player: "), (std::vector<std::string>{"Player: OnControllerColliderHit Floor up True",
                                                                      "Player: OnControllerColliderHit Step up False",
                                                                      "Player: OnControllerColliderHit Ramp up False"}))
        << all;

    // The weak hinge broke at once: OnJointBreak, then the joint is gone.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Lamp: OnJointBreak True") << all;
    EXPECT_EQ(lamp->QueryComponent<Vexel::Joint>(), nullptr);
    // The lamp lands: enter to both ends, then stay to both ends, in one step.
    const size_t enter = IndexOf(lines, "Lamp: OnCollisionEnter");
    ASSERT_NE(enter, std::string::npos) << all;
    ASSERT_LT(enter + 3, lines.size());
    const size_t from = enter > 0 && lines[enter - 1] == "Floor: OnCollisionEnter" ? enter - 1 : enter;
    const std::vector<std::string> first(lines.begin() + long(from), lines.begin() + long(from) + 4);
    const bool lampFirst = first[0] == "Lamp: OnCollisionEnter";
    const std::string a = lampFirst ? "Lamp: " : "Floor: ";
    const std::string b = lampFirst ? "Floor: " : "Lamp: ";
    EXPECT_EQ(first, (std::vector<std::string>{a + "OnCollisionEnter", b + "OnCollisionEnter", a + "OnCollisionStay",
                                               b + "OnCollisionStay"}))
        << all;
    // After a few stays it jumps off: the contact ends, then it lands again.
    const size_t exit = IndexOf(lines, "Lamp: OnCollisionExit", enter);
    ASSERT_NE(exit, std::string::npos) << all;
    EXPECT_NE(IndexOf(lines, "Floor: OnCollisionExit", enter), std::string::npos);
    EXPECT_NE(IndexOf(lines, "Lamp: OnCollisionEnter", exit), std::string::npos) << all;

    // The drifter crosses the trigger: the trigger hears first, then the body.
    const size_t gateEnter = IndexOf(lines, "Gate: OnTriggerEnter Drifter");
    ASSERT_NE(gateEnter, std::string::npos) << all;
    EXPECT_EQ(lines[gateEnter + 1], "Drifter: OnTriggerEnter Gate");
    const size_t gateStay = IndexOf(lines, "Gate: OnTriggerStay Drifter", gateEnter);
    ASSERT_NE(gateStay, std::string::npos) << all;
    EXPECT_EQ(lines[gateStay + 1], "Drifter: OnTriggerStay Gate");
    const size_t gateExit = IndexOf(lines, "Gate: OnTriggerExit Drifter", gateStay);
    ASSERT_NE(gateExit, std::string::npos) << all;
    EXPECT_EQ(lines[gateExit + 1], "Drifter: OnTriggerExit Gate");

    // The controller's kinematic capsule sets off a static trigger too.
    const size_t doorEnter = IndexOf(lines, "Door: OnTriggerEnter Player");
    ASSERT_NE(doorEnter, std::string::npos) << all;
    const size_t doorStay = IndexOf(lines, "Door: OnTriggerStay Player", doorEnter);
    ASSERT_NE(doorStay, std::string::npos) << all;
    EXPECT_NE(IndexOf(lines, "Door: OnTriggerExit Player", doorStay), std::string::npos) << all;

    // The motor turns the wheel at 180 degrees a second about its X axis.
    Rigidbody* wheelBody = wheel->QueryComponent<Rigidbody>();
    EXPECT_NEAR(wheelBody->GetAngularVelocity().x, 3.1415927F, 0.1F);
    EXPECT_NEAR(Magnitude(wheelBody->GetPosition() - Vector3f(-12, 3, 0)), 0.0F, 0.02F);

    ShutdownPlayer();
    SetLogCallback(nullptr, false);
    SetLogConsoleStreams(nullptr, nullptr);
    std::fclose(console);
    SetTimeSource(nullptr);
}

TEST(PhysicsLevel, ScriptsHearEveryPhysicsMessageInOrderWhileTheControllerWalks)
{
    EXPECT_IN_FRESH_PROCESS(StartAndWalkThePhysicsLevel());
}
