#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Behaviour.h"
#include "tests/BaseClasses/EngineTestClasses.h"

inline namespace behaviour_tests
{
typedef std::vector<std::string> Strings;

struct BehaviourTest : ::testing::Test
{
    Vexel::GameObject* go = nullptr;
    void SetUp() override
    {
        StartEngineCoreForTests();
        go = MakeGameObject("Go", true);
        Calls().clear();
    }
    // The update managers are process-wide: take this test's behaviours out.
    void TearDown() override { go->Deactivate(0); }
    TestBehaviour* Add(const char* label, int queue)
    {
        TestBehaviour* b = static_cast<TestBehaviour*>(Object::CreateObjectFromClassID(ClassID_TestBehaviour, 0, nullptr, kCreateLocked));
        b->label = label;
        b->queueIndex = queue;
        go->AddComponentInternal(b);
        return b;
    }
    Strings Pass()
    {
        Calls().clear();
        GetBehaviourManager().Update();
        Strings c = Calls();
        Calls().clear();
        return c;
    }
};
} // namespace

TEST_F(BehaviourTest, QueuesRunInIndexOrderThenJoinOrder)
{
    Add("five", 5);
    Add("minus", -1);
    Add("zeroA", 0);
    Add("zeroB", 0);
    EXPECT_EQ((Strings{"minus", "zeroA", "zeroB", "five"}), Pass());
    EXPECT_EQ((Strings{"minus", "zeroA", "zeroB", "five"}), Pass());
}

TEST_F(BehaviourTest, ChangesDuringAPass)
{
    TestBehaviour* a = Add("a", 0);
    TestBehaviour* b = Add("b", 0);
    TestBehaviour* c = Add("c", 0);
    TestBehaviour* d = Add("d", 0);
    d->SetEnabled(false);
    Pass();
    // "a" disables "b" (later in the pass) and enables "d"; "c" toggles itself.
    a->onUpdate = [b, d](TestBehaviour& self) {
        b->SetEnabled(false);
        d->SetEnabled(true);
        self.onUpdate = nullptr;
    };
    c->onUpdate = [](TestBehaviour& self) {
        self.SetEnabled(false);
        self.SetEnabled(true);
        self.onUpdate = nullptr;
    };
    EXPECT_EQ((Strings{"a", "c"}), Pass());
    EXPECT_EQ((Strings{"a", "d", "c"}), Pass());
}

TEST_F(BehaviourTest, RegistrationFollowsEnabledAndActive)
{
    TestBehaviour* b = Add("b", 0);
    EXPECT_TRUE(b->IsAddedToManager());
    b->SetEnabled(true);
    EXPECT_EQ((Strings{"b"}), Pass());

    go->Deactivate(0);
    EXPECT_FALSE(b->IsAddedToManager());
    EXPECT_TRUE(Pass().empty());
    b->SetEnabled(false);
    b->SetEnabled(true);
    EXPECT_FALSE(b->IsAddedToManager());
    go->Activate();
    EXPECT_TRUE(b->IsAddedToManager());
    EXPECT_EQ((Strings{"b"}), Pass());

    // Destroying the behaviour takes it out of its queue.
    go->WillDestroyGameObject();
    DestroySingleObject(b);
    EXPECT_TRUE(Pass().empty());
}

// The managers belong to Behaviour's class callbacks: the clean-up frees them
// with what they held, the initializer makes fresh, empty ones.
typedef BehaviourTest BehaviourManagers;
TEST_F(BehaviourManagers, ClassCallbacksCreateAndDeleteTheManagers)
{
    Add("queued", 0);
    ASSERT_EQ((Strings{"queued"}), Pass());
    Behaviour::CleanupClass();
    Behaviour::InitializeClass();
    EXPECT_TRUE(Pass().empty());
    // Joining again enters the new manager.
    go->Deactivate(0);
    go->Activate();
    EXPECT_EQ((Strings{"queued"}), Pass());
}
