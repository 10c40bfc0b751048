// Native code's script messages: posting from any thread, one delivery pass
// per frame, the lines for undeliverable messages.
#include "PlatformDependent/iPhonePlayer/NativeMessageQueue.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Input/TimeManagerTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

inline namespace native_message_queue_tests
{
    // One message as the sending double saw it. The equality operator lets whole lists be
    // compared, so order and count are checked along with the contents.
    struct Delivered
    {
        std::string object, method, argument;
        bool operator==(const Delivered& o) const { return object == o.object && method == o.method && argument == o.argument; }
    };
    // Built on first use and shared by the tests of this fixture, which is why SetUp empties it.
    std::vector<Delivered>& Received()
    {
        static std::vector<Delivered> received;
        return received;
    }
    // The argument travels as its text: the double's "managed object" is a
    // pointer to the queued argument.
    const MessageArgument* gConverting = nullptr;
    ScriptingObjectPtr ConvertDouble(const MessageArgument& argument)
    {
        gConverting = &argument;
        // The pointer is good only as long as the queued argument lives, so SendDouble copies the
        // text out and keeps no pointer. The const is cast away just to fit the handle type and is
        // put back there.
        return reinterpret_cast<ScriptingObjectPtr>(const_cast<MessageArgument*>(&argument));
    }
    // Called from inside a delivery, so a test can act as the receiving script would. Null means
    // no action.
    void (*gOnSend)(const std::string& method) = nullptr;
    bool SendDouble(Vexel::GameObject& go, const char* method, ScriptingObjectPtr argument)
    {
        // Stands for an object without such a method. It returns before recording, so a refused
        // message leaves no trace in Received().
        if (std::string(method) == "Missing")
            return false;
        const MessageArgument* a = reinterpret_cast<const MessageArgument*>(argument);
        // Recorded before the hook runs, so the list keeps the order of delivery whatever the hook
        // posts.
        Received().push_back({go.GetName(), method, a->stringValue.c_str()});
        if (gOnSend)
            gOnSend(method);
        return true;
    }

    struct NativeMessages : ::testing::Test
    {
        std::vector<Vexel::GameObject*> objects;
        FILE* console = nullptr;

        void SetUp() override
        {
            StartEngineCoreOnce();
            // The thread running the test is made the main thread, so a std::thread started by a
            // test counts as another one.
            Thread::ms_MainThreadID = Thread::GetCurrentThreadID();
            Received().clear();
            gOnSend = nullptr;
            GetNativeMessageDelivery().SendScriptMessageToGameObject = SendDouble;
            GetNativeMessageDelivery().ConvertArgument = ConvertDouble;
            // Both log streams go to one temporary file, so Console() sees the lines in the order
            // they were written.
            console = tmpfile();
            SetLogConsoleStreams(console, console);
            Make("Receiver");
        }
        void TearDown() override
        {
            // Leftover messages are delivered first, while the doubles are in place and the
            // objects still exist; otherwise they would turn up in the next test. The log streams
            // are detached before the file closes, so nothing is written to a closed file.
            GetNativeMessageQueue().DeliverAll();
            ResetNativeMessageDelivery();
            SetLogConsoleStreams(nullptr, nullptr);
            fclose(console);
            for (Vexel::GameObject* go : objects)
            {
                // Each component is taken off its object before it is destroyed, so the object
                // holds no pointer to a dead one. Index 0 is right each time because the rest move
                // up.
                while (go->GetComponentCount() > 0)
                {
                    Vexel::Component* c = go->GetComponentPtrAtIndex(0);
                    go->RemoveComponentAtIndex(0);
                    DestroySingleObject(c);
                }
                DestroySingleObject(go);
            }
        }
        // The name matters most here: it is what a message is addressed to. The object goes into
        // the list that TearDown destroys.
        void Make(const char* name)
        {
            Vexel::GameObject* go = CreateObjectFromCode<Vexel::GameObject>();
            go->ResetToDefaults();
            go->SetName(name);
            Transform* t = CreateObjectFromCode<Transform>();
            t->ResetToDefaults();
            go->AddComponentInternal(t);
            go->Activate();
            objects.push_back(go);
        }
        std::string Console()
        {
            // The flush moves buffered text into the file before the rewind. Reading on to the end
            // of the file is also what lets later log output follow on the same stream.
            fflush(console);
            rewind(console);
            std::string text;
            char buffer[256];
            size_t n;
            while ((n = fread(buffer, 1, sizeof(buffer), console)) > 0)
                text.append(buffer, n);
            return text;
        }
    };
}

TEST_F(NativeMessages, ThreadPostsArriveInOrderAtTheNextDelivery)
{
    std::thread poster([] {
        QueueScriptMessage("Receiver", "OnFirst", "1");
        QueueScriptMessage("Receiver", "OnSecond", nullptr);
    });
    // After the join both posts are complete, so an empty Received() shows that posting only
    // queues and sends nothing by itself.
    poster.join();
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(2u, GetNativeMessageQueue().GetQueuedCount());
    GetNativeMessageQueue().DeliverAll();
    EXPECT_EQ((std::vector<Delivered>{{"Receiver", "OnFirst", "1"}, {"Receiver", "OnSecond", ""}}), Received());
    EXPECT_EQ(0u, GetNativeMessageQueue().GetQueuedCount());
    // A pass over an empty queue sends nothing again: the total stays at 2.
    GetNativeMessageQueue().DeliverAll();
    EXPECT_EQ(2u, Received().size());
}

TEST_F(NativeMessages, UndeliverableMessagesPrintTheirLineAndAreDropped)
{
    // One message without an object, one without a method and one that works. The last shows that
    // a failure doesn't end the pass.
    QueueScriptMessage("GameServiceManager", "OnLogin", "x");
    QueueScriptMessage("Receiver", "Missing", "x");
    QueueScriptMessage("Receiver", "OnAfter", "y");
    GetNativeMessageQueue().DeliverAll();
    // The whole console text is compared, so an extra line would fail the test as well.
    EXPECT_EQ("SendMessage: object GameServiceManager not found!\n"
              "SendMessage: object Receiver does not have receiver for function Missing!\n",
              Console());
    EXPECT_EQ((std::vector<Delivered>{{"Receiver", "OnAfter", "y"}}), Received());
}

TEST_F(NativeMessages, AStringArgumentCarriesMinusOneAsItsNumbers)
{
    MessageArgument a;
    // Null still makes a string argument, with empty text; both number fields get -1 and not 0.
    a.SetString(nullptr);
    EXPECT_EQ(MessageArgument::kString, a.kind);
    EXPECT_EQ(-1, a.intValue);
    EXPECT_EQ(-1.0f, a.floatValue);
    EXPECT_TRUE(a.stringValue.Empty());
}

TEST_F(NativeMessages, AScriptMayWaitForAThreadThatPostsWhileItsMessageIsDelivered)
{
    // The script's own post joins this pass; the thread's waits for the next.
    gOnSend = [](const std::string& method) {
        // The hook runs for each delivered message. Without this test FromScript would post itself
        // again and the pass would keep feeding itself.
        if (method != "OnWait")
            return;
        std::thread poster([] { QueueScriptMessage("Receiver", "FromThread", ""); });
        poster.join(); // hung while the queue stayed locked during delivery
        QueueScriptMessage("Receiver", "FromScript", "");
    };
    QueueScriptMessage("Receiver", "OnWait", "");
    QueueScriptMessage("Receiver", "Queued", "");
    // The queue holds OnWait and Queued at the start. OnWait adds FromThread from the other thread
    // and FromScript from this one; the pass goes on with Queued, then FromScript, and leaves
    // FromThread behind.
    GetNativeMessageQueue().DeliverAll();
    EXPECT_EQ((std::vector<Delivered>{{"Receiver", "OnWait", ""}, {"Receiver", "Queued", ""}, {"Receiver", "FromScript", ""}}),
              Received());
    // Emptied so that the second pass is seen alone.
    Received().clear();
    GetNativeMessageQueue().DeliverAll();
    EXPECT_EQ((std::vector<Delivered>{{"Receiver", "FromThread", ""}}), Received());
}
