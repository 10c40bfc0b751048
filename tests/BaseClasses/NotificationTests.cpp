/*
 * Checks how the notification manager matches posts to registrations. A registration joins a
 * notification, a callback, a receiver and a target, and a post calls the callbacks registered for
 * its target in the order they were added. The callbacks write "receiver<-target" to the shared
 * log, using labels looked up by address. The manager lives as long as the process, so each test
 * has to remove its registrations before it destroys the receivers.
 */
#include <gtest/gtest.h>
#include <map>
#include "Runtime/BaseClasses/NotificationManager.h"
#include "tests/BaseClasses/EngineTestClasses.h"

inline namespace notification_tests
{
std::map<Object*, std::string>& Labels();

struct NotificationTest : ::testing::Test
{
    NotificationManager* nm = nullptr;
    void SetUp() override
    {
        StartEngineCoreForTests();
        Calls().clear();
        nm = GetNotificationManagerPtr();
    }
    TestComponent* Make(const char* label)
    {
        TestComponent* c = static_cast<TestComponent*>(Object::CreateObjectFromClassID(ClassID_TestComponent, 0, nullptr, kCreateLocked));
        c->label = label;
        // Recorded by address while the object is alive. An object created later at a reused
        // address overwrites the old label here.
        Labels()[c] = label;
        return c;
    }
};

// The target may be mid-destruction: receivers know it by its address only.
std::map<Object*, std::string>& Labels()
{
    // Built on first use and kept between tests.
    static std::map<Object*, std::string> labels;
    return labels;
}
std::string Label(Object* o)
{
    return o ? Labels()[o] : "null";
}

// The plain callback: it logs the pair and changes nothing in the manager.
void Record(Object* target, Object* receiver)
{
    Calls().push_back(Label(receiver) + "<-" + Label(target));
}
} // namespace

TEST_F(NotificationTest, EveryReceiverOfTheTargetIsTold)
{
    ASSERT_NE(nullptr, nm);
    EXPECT_EQ(0, kOnDestroyedComponent.messageID);
    TestComponent* target = Make("t");
    TestComponent* other = Make("o");
    TestComponent* r1 = Make("r1");
    TestComponent* r2 = Make("r2");
    nm->AddNotification(kOnDestroyedComponent, &Record, r1, target);
    nm->AddNotification(kOnDestroyedComponent, &Record, r2, target);
    // "r2" listens to two targets. The post for "t" must call it once, not once for each of its
    // registrations.
    nm->AddNotification(kOnDestroyedComponent, &Record, r2, other);
    nm->PostNotification(kOnDestroyedComponent, target);
    EXPECT_EQ((std::vector<std::string>{"r1<-t", "r2<-t"}), Calls());

    Calls().clear();
    // Removes the receiver's registrations for all targets at once and returns whether there were
    // any, so the second call gives false.
    EXPECT_TRUE(nm->RemoveAllNotificationsOfReceiver(kOnDestroyedComponent, r2));
    EXPECT_FALSE(nm->RemoveAllNotificationsOfReceiver(kOnDestroyedComponent, r2));
    // Destroying the target posts from the component's destructor.
    DestroySingleObject(target);
    DestroySingleObject(other);
    // "r1" is still registered for "t" and hears of its destruction. "o" had only "r2" listening,
    // so destroying it logs nothing.
    EXPECT_EQ((std::vector<std::string>{"r1<-t"}), Calls());
    nm->RemoveAllNotificationsOfReceiver(kOnDestroyedComponent, r1);
    DestroySingleObject(r1);
    DestroySingleObject(r2);
}

inline namespace notification_tests
{
// A callback is given only the target and the receiver, so the manager and the receiver to drop
// reach it through these globals.
NotificationManager* gManager;
Object* gSecond;
// The first receiver drops the second one (as an animation rebinding would).
void DropSecond(Object* target, Object* receiver)
{
    Calls().push_back(Label(receiver) + "<-" + Label(target));
    // Runs in the middle of a post. The manager must notice that the second registration is gone
    // before it calls it, since its receiver might no longer exist.
    gManager->RemoveAllNotificationsOfReceiver(kOnDestroyedComponent, gSecond);
}
} // namespace

TEST_F(NotificationTest, ReceiverRemovedDuringAPostIsNotCalled)
{
    TestComponent* target = Make("t");
    TestComponent* r1 = Make("r1");
    TestComponent* r2 = Make("r2");
    gManager = nm;
    gSecond = r2;
    nm->AddNotification(kOnDestroyedComponent, &DropSecond, r1, target);
    nm->AddNotification(kOnDestroyedComponent, &Record, r2, target);
    nm->PostNotification(kOnDestroyedComponent, target);
    EXPECT_EQ((std::vector<std::string>{"r1<-t"}), Calls());

    // No receiver: nothing happens; a receiver without a target listens to null posts.
    Calls().clear();
    nm->RemoveAllNotificationsOfReceiver(kOnDestroyedComponent, r1);
    // Null as a target is a value of its own, not a wildcard: the post for "t" does not reach this
    // registration, the null post does.
    nm->AddNotification(kOnDestroyedComponent, &Record, r1, nullptr);
    nm->PostNotification(kOnDestroyedComponent, target);
    nm->PostNotification(kOnDestroyedComponent, nullptr);
    EXPECT_EQ((std::vector<std::string>{"r1<-null"}), Calls());
    // The manager is shared by every test: no registration outlives its receiver.
    nm->RemoveAllNotificationsOfReceiver(kOnDestroyedComponent, r1);
    DestroySingleObject(target);
    DestroySingleObject(r1);
    DestroySingleObject(r2);
}
