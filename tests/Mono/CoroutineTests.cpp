/*
 * Tests that drive script coroutines, engine downloads and managed handle equality through an
 * embedded Mono runtime and a hand-stepped player loop. Scripts write short marks into a journal;
 * a test starts a script method, advances frames with chosen lengths, and compares the marks taken
 * after each step, so both the order and the frame of each resume are checked. Reference counts
 * and live record counts show when native objects are let go. Fakes stand in for operations,
 * downloads and stream decompressors, while one test fetches from a loopback HTTP server. Service
 * tables and the time source are global, so tests that replace them put back an empty one at the
 * end.
 */
#include "Runtime/Export/WWW.h"
#include "PlatformDependent/iPhonePlayer/PlatformWWW.h"
#include "tests/Support/LoopbackHttpServer.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "tests/Mono/ScriptComponentFixture.h"

#include <cmath>
#include <vector>

namespace
{
    // Taking the journal also empties it, so each call returns just the marks made since the last
    // one. Calls that ignore the result are there to drop marks the next check must not see.
    std::string Journal()
    {
        return ScriptComponentFixture::TakeJournal();
    }

    // The method is looked up by name and parameter count on the instance's own class. Arguments
    // follow Mono's invoke convention: references are passed as the object itself, value types as
    // the address of the value. A failed ASSERT leaves this helper but not the calling test; a
    // managed exception is recorded as a failure and the test goes on.
    void Call(MonoBehaviour* behaviour, const char* method, void** arguments = nullptr, int count = 0)
    {
        MonoObject* instance = behaviour->GetInstance();
        MonoMethod* m = mono_class_get_method_from_name(mono_object_get_class(instance), method, count);
        ASSERT_NE(m, nullptr) << method;
        MonoObject* exception = nullptr;
        mono_runtime_invoke(m, instance, arguments, &exception);
        EXPECT_EQ(exception, nullptr) << method;
    }

    void StartNamed(MonoBehaviour* behaviour, const char* name)
    {
        void* arguments[1] = {CreateScriptingString(name)};
        Call(behaviour, "Run", arguments, 1);
    }

    // The field holds a reference, so Mono writes an object pointer into value; null means the
    // last start handed no coroutine back.
    MonoObject* LastStarted(MonoBehaviour* behaviour)
    {
        MonoObject* instance = behaviour->GetInstance();
        MonoObject* value = nullptr;
        mono_field_get_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), "lastStarted"), &value);
        return value;
    }

    struct CoroutineFixture : ScriptComponentFixture
    {
        Vexel::GameObject* go;
        MonoBehaviour* behaviour;
        CoroutineFixture()
        {
            go = GameObject("coroutines");
            behaviour = AddScript(*go, "Coroutines");
            // A frame of zero length lets the new script go through its first frame, and the
            // journal is then emptied, so tests start with no marks from setup.
            Frame(0.0);
            Journal();
        }
    };

    struct FakeOperation : AsyncOperation
    {
        bool done = false;
        // Counts constructed minus destroyed instances, so a test can see that the last Release
        // really deleted the operation.
        static int alive;
        FakeOperation() { alive++; }
        ~FakeOperation() override { alive--; }
        bool IsDone() override { return done; }
        float GetProgress() override { return done ? 1.0f : 0.0f; }
    };
    int FakeOperation::alive = 0;

    // A download whose completion and body are set by the test. The reference count starts at 1
    // for the creator and Release deletes the object at zero, so instances must come from new.
    // Partial and full data are the same buffer: growing bytes between calls plays the part of
    // data arriving.
    struct FakeDownload : WWW
    {
        int references = 1;
        bool done = false;
        std::string bytes;
        FakeDownload() : WWW(false, 0) {}
        void Retain() override { references++; }
        void Release() override
        {
            if (--references == 0)
                delete this;
        }
        const UInt8* GetData() override { return reinterpret_cast<const UInt8*>(bytes.data()); }
        const UInt8* GetPartialData() override { return GetData(); }
        int GetSize() override { return (int)bytes.size(); }
        int GetPartialSize() override { return (int)bytes.size(); }
        double GetETA() override { return 0.0; }
        void LockPartialData() override {}
        void UnlockPartialData() override {}
        void Cancel() override {}
        bool IsDone() override { return done; }
        float GetProgress() override { return 0.0f; }
        float GetUploadProgress() override { return 0.0f; }
        const char* GetError() override { return nullptr; }
        std::string GetCacheKey() override { return "key"; }
        bool IsDownloadFinished() override { return done; }
        void StopStream() override {}
        int GetDataAccessKind() override { return 1; }
    };
}

TEST(Coroutines, FirstMoveNextFalseMakesNoCoroutine)
{
    CoroutineFixture f;
    // The count is compared with a baseline rather than zero, since records from elsewhere may
    // still be alive.
    const int before = GetLiveCoroutineRecordCount();
    StartNamed(f.behaviour, "Immediate");
    EXPECT_EQ(Journal(), "immediate");
    EXPECT_EQ(LastStarted(f.behaviour), nullptr);
    EXPECT_EQ(GetLiveCoroutineRecordCount(), before);
}

TEST(Coroutines, EachYieldResumesInItsPass)
{
    CoroutineFixture f;
    LogRecorder log;
    // Null: the next frame's update pass, never the same frame.
    StartNamed(f.behaviour, "NullYield");
    EXPECT_EQ(Journal(), "n0");
    f.Frame(0.02);
    EXPECT_EQ(Journal(), "n1");

    // A coroutine started during a frame's update waits for the next frame
    // too: the player loop runs the later passes of the frame in between.
    for (float seconds : {0.0f, -1.0f})
    {
        // The string goes in as an object and the float by address, so seconds must outlive the
        // call. Zero and negative waits both end in the next frame.
        void* arguments[2] = {CreateScriptingString("Seconds"), &seconds};
        Call(f.behaviour, "RunWith", arguments, 2);
        EXPECT_EQ(Journal(), "w0");
        f.Frame(0.02);
        EXPECT_EQ(Journal(), "w1") << seconds;
    }
    float half = 0.5f;
    void* arguments[2] = {CreateScriptingString("Seconds"), &half};
    Call(f.behaviour, "RunWith", arguments, 2);
    Journal();
    // After 0.3 s the 0.5 s wait is still open; the second frame brings the total to 0.6 s and
    // ends it.
    f.Frame(0.3);
    EXPECT_EQ(Journal(), "");
    f.Frame(0.3);
    EXPECT_EQ(Journal(), "w1");

    StartNamed(f.behaviour, "Fixed");
    StartNamed(f.behaviour, "EndOfFrame");
    EXPECT_EQ(Journal(), "f0,e0");
    // No time passes in this frame, so no fixed step runs and only the end-of-frame wait resumes.
    // The next frame advances 0.02 s, and the fixed wait resumes there.
    f.Frame(0.0);
    EXPECT_EQ(Journal(), "e1");
    f.Frame(0.02);
    EXPECT_EQ(Journal(), "f1");

    StartNamed(f.behaviour, "Throws");
    f.Frame(0.02);
    EXPECT_EQ(Journal(), "t0");
    // The exception ends up as one log entry tied to the behaviour that owns the coroutine,
    // instead of escaping from the frame.
    EXPECT_EQ(log.Containing("coroutine fails").size(), 1u);
    EXPECT_EQ(log.Containing("coroutine fails")[0].instanceID, f.behaviour->GetInstanceID());
}

TEST(Coroutines, WaitingForAnotherCoroutine)
{
    CoroutineFixture f;
    LogRecorder log;
    StartNamed(f.behaviour, "Outer");
    EXPECT_EQ(Journal(), "in0");
    f.Frame(0.02);
    // The outer coroutine goes on in the same frame in which the inner one finishes, not one frame
    // later.
    EXPECT_EQ(Journal(), "in1,outer");

    // A second waiter logs and never resumes.
    Call(f.behaviour, "StartShared");
    EXPECT_EQ(log.Containing("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!").size(), 1u);
    f.Frame(0.02);
    // The extra frame gives the refused waiter a chance to resume; the journal shows only the
    // first one did.
    f.Frame(0.02);
    EXPECT_EQ(Journal(), "in0,in1,first");

    // A finished coroutine yielded goes on in the same step.
    Call(f.behaviour, "StartDone");
    f.Frame(0.02);
    Journal();
    StartNamed(f.behaviour, "YieldDone");
    // Both marks are there without a frame in between, so the yield did not suspend.
    EXPECT_EQ(Journal(), "d0,d1");
}

TEST(Coroutines, StopByNameSparesEnumeratorStartedOnes)
{
    CoroutineFixture f;
    StartNamed(f.behaviour, "NamedLoop");
    Call(f.behaviour, "RunEnumerator");
    EXPECT_EQ(Journal(), "named,enum");
    f.Frame(0.02);
    // Both loops run once per frame, in the order they were started.
    EXPECT_EQ(Journal(), "named,enum");
    void* name[1] = {CreateScriptingString("NamedLoop")};
    Call(f.behaviour, "Stop", name, 1);
    f.Frame(0.02);
    EXPECT_EQ(Journal(), "enum");

    // Deactivation stops them all; the handles' records are freed once the
    // managed side lets go of them.
    f.go->Deactivate(0);
    f.Frame(0.02);
    EXPECT_EQ(Journal(), "");
}

// A record outlives its finished coroutine as long as a managed handle points at it. Freeing takes
// two steps: the finalizer queues the release, and a later frame on the main thread carries it
// out.
TEST(Coroutines, FinalizedHandlesFreeTheirRecordsOnTheMainThread)
{
    CoroutineFixture f;
    const int before = GetLiveCoroutineRecordCount();
    int count = 20;
    void* arguments[1] = {&count};
    Call(f.behaviour, "StartUnkept", arguments, 1);
    f.Frame(0.02);
    Journal();
    // Finished, but their handles still point at them.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), before + 20);
    CallTestMethod("Coroutines", "CollectGarbage", nullptr, 0);
    // The finalizer thread only queued the releases.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), before + 20);
    f.Frame(0.02);
    // Only a drop is required, not a return to the baseline: Mono may scan stacks conservatively,
    // so a stale pointer can keep some handles alive through the collection.
    EXPECT_LT(GetLiveCoroutineRecordCount(), before + 20);
}

TEST(Coroutines, OperationWaitAndItsReleaseOnDeactivation)
{
    CoroutineFixture f;
    LogRecorder log;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ASSERT_NE(common->asyncOperation, nullptr);
    // These handles hold no reference of their own (the engine's would): at
    // the end they let go of the operations, or their finalizers would
    // release operations that are gone.
    std::vector<uint32_t> handles;
    // Builds a managed operation object without running a constructor and writes the native
    // pointer into the first slot after the object header. The strong GC handle keeps the object
    // reachable, so the cleanup at the end can still find it.
    auto wrap = [&](AsyncOperation* operation) {
        MonoObject* handle = mono_object_new(mono_domain_get(), common->asyncOperation);
        *reinterpret_cast<void**>(reinterpret_cast<char*>(handle) + kScriptingObjectHeaderSize) = operation;
        handles.push_back(mono_gchandle_new(handle, false));
        return handle;
    };

    FakeOperation* operation = new FakeOperation();
    void* arguments[1] = {wrap(operation)};
    Call(f.behaviour, "WaitOn", arguments, 1);
    EXPECT_EQ(Journal(), "op0");
    // One reference is the test's own, the other is held for the waiting coroutine.
    EXPECT_EQ(operation->GetReferenceCount(), 2);
    f.Frame(0.02);
    EXPECT_EQ(Journal(), "");
    operation->done = true;
    // Completion resumes the script inside this call, with no frame needed, and the wait's
    // reference is given back.
    operation->InvokeCoroutine();
    EXPECT_EQ(Journal(), "op1");
    EXPECT_EQ(operation->GetReferenceCount(), 1);

    // Deactivating the owner releases the waiting coroutine: completing the
    // operation later calls nothing.
    FakeOperation* pending = new FakeOperation();
    arguments[0] = wrap(pending);
    Call(f.behaviour, "WaitOn", arguments, 1);
    Journal();
    EXPECT_EQ(pending->GetReferenceCount(), 2);
    f.go->Deactivate(0);
    // The reference and the callback are gone as soon as Deactivate returns, before another frame
    // runs.
    EXPECT_EQ(pending->GetReferenceCount(), 1);
    EXPECT_FALSE(pending->HasCoroutineCallback());
    pending->done = true;
    pending->InvokeCoroutine();
    EXPECT_EQ(Journal(), "");
    for (uint32_t handle : handles)
    {
        // The pointer is cleared while the GC handle still roots the object; once the handle is
        // freed, the object may be collected and finalized at any time.
        if (MonoObject* target = mono_gchandle_get_target(handle))
            *reinterpret_cast<void**>(reinterpret_cast<char*>(target) + kScriptingObjectHeaderSize) = nullptr;
        mono_gchandle_free(handle);
    }
    // These are the last references, so both operations are deleted here and the alive count falls
    // back to zero.
    operation->Release();
    pending->Release();
    EXPECT_EQ(FakeOperation::alive, 0);
    EXPECT_TRUE(log.Entries().empty());
}

namespace
{
    // The callbacks are plain functions without captured state, so their counts live at namespace
    // scope and a test must reset them first.
    int gDownloadCallbacks = 0;
    int gDownloadCleanups = 0;
    void DownloadDone(Object*, void*) { gDownloadCallbacks++; }
    void DownloadCleanup(void*) { gDownloadCleanups++; }
}

TEST(Downloads, FinishedDownloadCallsBackInTheNextFrame)
{
    CoroutineFixture f;
    FakeDownload* download = new FakeDownload();
    download->done = true;
    gDownloadCallbacks = gDownloadCleanups = 0;
    // The pending callback holds its own reference, hence 2. Even for a finished download nothing
    // is called from inside CallWhenDone; the next frame runs the callback and the cleanup and
    // drops that reference.
    WWW::CallWhenDone(download, &DownloadDone, f.behaviour, nullptr, &DownloadCleanup);
    EXPECT_EQ(download->references, 2);
    EXPECT_EQ(gDownloadCallbacks, 0);
    f.Frame(0.02);
    EXPECT_EQ(gDownloadCallbacks, 1);
    EXPECT_EQ(gDownloadCleanups, 1);
    EXPECT_EQ(download->references, 1);
    // A further frame shows the callback is called once and then forgotten.
    f.Frame(0.02);
    EXPECT_EQ(gDownloadCallbacks, 1);

    // Not done: it keeps asking each frame.
    download->done = false;
    WWW::CallWhenDone(download, &DownloadDone, f.behaviour, nullptr, &DownloadCleanup);
    f.Frame(0.02);
    f.Frame(0.02);
    EXPECT_EQ(gDownloadCallbacks, 1);
    download->done = true;
    f.Frame(0.02);
    EXPECT_EQ(gDownloadCallbacks, 2);
    download->Release();
}

namespace
{
    int gHeaderCalls = 0;
    int gFedBytes = 0;
    bool gFinalSeen = false;
    // Keeps no data, just the byte total and whether a final feed was seen. The flag latches, so a
    // later feed that isn't final can't clear it. Release deletes the object, so it must be made
    // with new.
    struct FakeStream : WebStreamDecompressor
    {
        void Release() override { delete this; }
        void SetThreadPriority(int) override {}
        void Start() override {}
        void FeedData(const UInt8*, int size, bool final) override
        {
            gFedBytes += size;
            gFinalSeen = gFinalSeen || final;
        }
        bool IsFinished() override { return false; }
        int GetExpectedSize() override { return 99; }
        void StopAndReleaseData() override {}
    };
    // A container starts with "VX" and needs 4 bytes to be recognised.
    int ParseHeader(const UInt8* bytes, int size)
    {
        gHeaderCalls++;
        // The size is checked before any byte is read. "VX" alone asks for more data, "VX0123" is
        // valid, and the 6 bytes of "<html>" are long enough to be turned down for good.
        if (size < 4)
            return WWWServices::kHeaderNeedsMoreData;
        return bytes[0] == 'V' && bytes[1] == 'X' ? WWWServices::kHeaderValid : WWWServices::kHeaderNotAContainer;
    }
    WebStreamDecompressor* MakeStream(const char*, int) { return new FakeStream(); }
}

TEST(Downloads, HeaderSplitOverTwoFeedsIsParsedOnTheSecond)
{
    WWWServices services = {};
    services.parseWebStreamHeader = &ParseHeader;
    services.createWebStream = &MakeStream;
    SetWWWServices(services);
    gHeaderCalls = gFedBytes = 0;
    gFinalSeen = false;

    // The body grows from 2 to 6 to 8 bytes. The first feed makes no stream, the second parses the
    // header again and creates one, and the third goes straight to it, so the parser runs twice.
    // The fed total of 8 equals the body length: header bytes are included and no byte is fed
    // twice.
    FakeDownload* container = new FakeDownload();
    container->bytes = "VX";
    container->FeedWebStream(false);
    EXPECT_EQ(container->GetWebStream(), nullptr);
    container->bytes = "VX0123";
    container->FeedWebStream(false);
    ASSERT_NE(container->GetWebStream(), nullptr);
    EXPECT_EQ(container->GetStreamExpectedSize(), 99);
    container->bytes = "VX012345";
    container->FeedWebStream(true);
    EXPECT_EQ(gHeaderCalls, 2);
    EXPECT_EQ(gFedBytes, 8);
    EXPECT_TRUE(gFinalSeen);
    container->Release();

    // The verdict that this is no container is remembered: two feeds add a single parser call,
    // from 2 to 3, and the body stays readable as it came.
    FakeDownload* plain = new FakeDownload();
    plain->bytes = "<html>";
    plain->FeedWebStream(false);
    plain->FeedWebStream(true);
    EXPECT_EQ(plain->GetWebStream(), nullptr);
    EXPECT_EQ(gHeaderCalls, 3);
    EXPECT_EQ(plain->GetSize(), 6);
    plain->Release();
    SetWWWServices(WWWServices{});
}

TEST(Downloads, AScriptYieldingARealDownloadResumesOnceItsBodyHasArrived)
{
    InstallPlatformWWW();
    // Declared before the fixture, so it is destroyed after it and the server outlives the scripts
    // that use it. The handler ignores the request and gives the same body for any path.
    LoopbackHttpServer server([](const HttpTestRequest&) {
        HttpTestResponse response;
        response.body = "fetched";
        return response;
    });
    CoroutineFixture f;
    void* arguments[1] = {CreateScriptingString(server.Url("/t").c_str())};
    Call(f.behaviour, "Fetch", arguments, 1);
    EXPECT_EQ(Journal(), "get");
    // The host pumps the transfers before each frame; the bound only keeps a
    // broken build from hanging.
    std::string seen;
    for (int frame = 0; frame < 2000 && seen.empty(); ++frame)
    {
        PumpHttpConnections();
        WaitForHttpActivity(10);
        f.Frame(0.02);
        // Taking the journal empties it, so the result is kept in seen, which also ends the loop
        // at the first mark.
        seen = Journal();
    }
    EXPECT_EQ(seen, "done");
    SetWWWServices(WWWServices{});
}

TEST(Downloads, EtaCountsAtLeastATenthOfASecondAndNeverDividesByZero)
{
    ScriptTestClock clock;
    SetTimeSource(&clock);
    clock.now = 10.0;
    // This reading at 10.0 has to come before the clock moves: it fixes the start, so 10.05 then
    // counts as 0.05 s.
    GetTimeSinceStartup();
    clock.now = 10.05;
    // 0.05 s counts as 0.1 s: 100 bytes in 0.1 s, 900 left.
    EXPECT_FLOAT_EQ(WWW::CalculateEta(100, 1000, 0.0), 0.9f);
    EXPECT_EQ(WWW::CalculateEta(1000, 1000, 0.0), 0.0f);
    // More bytes than expected gives zero, not a negative time.
    EXPECT_EQ(WWW::CalculateEta(1200, 1000, 0.0), 0.0f);
    const float nothingYet = WWW::CalculateEta(0, 1000, 0.0);
    EXPECT_TRUE(std::isfinite(nothingYet));
    // With no bytes yet the estimate is huge but still a finite float.
    EXPECT_GT(nothingYet, 1e30f);
    // The clock is a local, so it must be detached before it goes out of scope.
    SetTimeSource(nullptr);
}

TEST(ManagedHandles, TrackedReferenceEquality)
{
    MonoClass* tracked = mono_class_from_name(TestScriptsImage(), "VexelTests", "Tracked");
    ASSERT_NE(tracked, nullptr);
    MonoClass* base = mono_class_get_parent(tracked);
    MonoClassField* pointer = mono_class_get_field_from_name(base, "m_Ptr");
    // Sets the pointer field, which the parent class declares, directly on an object whose
    // constructor never ran. The values are just numbers to compare.
    auto make = [&](intptr_t value) {
        MonoObject* object = mono_object_new(mono_domain_get(), tracked);
        mono_field_set_value(object, pointer, &value);
        return object;
    };
    // A null b passes an argument count of 1, which selects a one-parameter method; otherwise both
    // objects are passed. The boxed result is turned into a bool.
    auto ask = [&](const char* method, MonoObject* a, MonoObject* b) {
        void* arguments[2] = {a, b};
        MonoObject* result = CallTestMethod("Tracked", method, arguments, b ? 2 : 1);
        return IsManagedBooleanTrue(result);
    };
    // Two separate managed objects are equal when their pointers match, and an object with a zero
    // pointer equals null.
    EXPECT_TRUE(ask("Compare", make(0x1234), make(0x1234)));
    EXPECT_FALSE(ask("Compare", make(0x1234), make(0x5678)));
    EXPECT_TRUE(ask("EqualsNull", make(0), nullptr));
    EXPECT_FALSE(ask("EqualsNull", make(0x1234), nullptr));
    EXPECT_TRUE(ask("EqualsString", make(0), nullptr));
    EXPECT_FALSE(ask("EqualsString", make(0x1234), nullptr));
}
