/*
 * Carries the part of a download that does not depend on the platform: feeding received bytes to a
 * container decompressor, estimating the time left and calling back on completion. FeedWebStream
 * looks at the header until it can decide whether a stream is needed, then passes on the bytes
 * that are new since the last call. CallWhenDone parks a DoneWait in the delayed-call manager,
 * where CheckDone polls it and FinishWait ends it. The service hooks are shared by all downloads
 * and stay null until SetWWWServices runs, so they are tested before use.
 */
#include "Runtime/Export/WWW.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "Runtime/Utilities/LogAssert.h"

#include <limits>

namespace
{
    WWWServices gServices = {};

    // One pending CallWhenDone. It holds a reference on the download and is responsible for the
    // user data until FinishWait runs.
    struct DoneWait
    {
        WWW* download;
        WWW::DoneCallback* callback;
        void* userData;
        WWW::CleanupUserData* cleanup;
    };

    void CheckDone(Object* owner, void* userData);

    // One owner can have several waits with the same CheckDone function, so the wait's address
    // tells them apart when one is cancelled.
    int MatchWait(void* userData, void* wait)
    {
        return userData == wait;
    }

    // The scheduled call's clean-up, and the one place where a wait is deleted. The user data is
    // cleaned up first because its pointer is stored in the wait.
    void FinishWait(void* userData)
    {
        DoneWait* wait = static_cast<DoneWait*>(userData);
        if (wait->download)
            wait->download->Release();
        if (wait->cleanup)
            wait->cleanup(wait->userData);
        delete wait;
    }

    void CheckDone(Object* owner, void* userData)
    {
        DoneWait* wait = static_cast<DoneWait*>(userData);
        // A null download counts as done, so its callback runs at the first check.
        if (wait->download != nullptr && !wait->download->IsDone())
            return;
        // Must come before the cancel below, whose clean-up disposes of the user data and the
        // wait.
        wait->callback(owner, wait->userData);
        // Its clean-up releases the download and frees the wait.
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CancelCalls(owner->GetInstanceID(), &CheckDone, &MatchWait, wait);
    }
}

void SetWWWServices(const WWWServices& services)
{
    gServices = services;
}

const WWWServices& GetWWWServices()
{
    return gServices;
}

WWW::WWW(bool cached, int cacheVersion)
    : m_WebStream(nullptr)
    , m_StreamTried(false)
    , m_BytesFed(0)
    , m_Cached(cached)
    , m_CacheVersion(cacheVersion)
    , m_ThreadPriority(2)
{
}

WWW::~WWW()
{
    if (m_WebStream)
        m_WebStream->Release();
    m_WebStream = nullptr;
}

void WWW::SetThreadPriority(int priority)
{
    // Kept even without a stream; FeedWebStream applies it when it creates one.
    m_ThreadPriority = priority;
    if (m_WebStream)
        m_WebStream->SetThreadPriority(priority);
}

void WWW::FeedWebStream(bool final)
{
    if (!m_StreamTried)
    {
        // Without a parser this default settles the question at once, and no later call tries
        // again.
        int answer = WWWServices::kHeaderNotAContainer;
        LockPartialData();
        if (gServices.parseWebStreamHeader)
            answer = gServices.parseWebStreamHeader(GetPartialData(), GetPartialSize());
        UnlockPartialData();
        // On kHeaderNeedsMoreData neither branch runs, so m_StreamTried stays false and the next
        // call parses again from the first byte.
        if (answer == WWWServices::kHeaderValid)
        {
            if (gServices.createWebStream)
            {
                if (m_Cached)
                    m_WebStream = gServices.createWebStream(GetCacheKey().c_str(), m_CacheVersion);
                else
                    m_WebStream = gServices.createWebStream(nullptr, 0);
            }
            if (m_WebStream)
            {
                m_WebStream->SetThreadPriority(m_ThreadPriority);
                m_WebStream->Start();
            }
            m_StreamTried = true;
        }
        else if (answer == WWWServices::kHeaderNotAContainer)
            m_StreamTried = true;
    }
    if (m_WebStream)
    {
        // The lock is held across FeedData because the pointer passed leads into the download's
        // partial buffer.
        LockPartialData();
        const int size = GetPartialSize();
        // With 1000 bytes fed and 1500 present, 500 bytes go out from offset 1000. A new stream
        // starts at offset 0 and so gets the header too. A final call without new bytes still
        // sends an empty feed to mark the end.
        if (size > m_BytesFed)
            m_WebStream->FeedData(GetPartialData() + m_BytesFed, size - m_BytesFed, final);
        else if (final)
            m_WebStream->FeedData(nullptr, 0, true);
        m_BytesFed = size;
        UnlockPartialData();
    }
}

int WWW::GetStreamExpectedSize()
{
    return m_WebStream ? m_WebStream->GetExpectedSize() : 0;
}

// Example: 250 of 1000 bytes after 5 seconds is 50 bytes a second, so the other 750 take 15
// seconds. An elapsed time under 0.1 is raised to 0.1, which keeps the divisor above zero.
float WWW::CalculateEta(int received, int expected, double startTime)
{
    double elapsed = GetTimeSinceStartup() - startTime;
    if (elapsed < 0.1)
        elapsed = 0.1;
    // An expected size of 0 makes this zero or negative, so the answer is 0 seconds.
    int remaining = expected - received;
    if (remaining <= 0)
        return 0.0f;
    // Nothing received yet gives no rate to divide by.
    if (received <= 0)
        return std::numeric_limits<float>::max();
    const float rate = (float)received / (float)elapsed;
    return (float)remaining / rate;
}

void WWW::CallWhenDone(WWW* download, DoneCallback* callback, Object* owner, void* userData, CleanupUserData* cleanup)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
    {
        // The user data is handed over on this path as well, so the caller must not free it after
        // the call.
        if (cleanup)
            cleanup(userData);
        return;
    }
    // Keeps the download alive while the wait exists; FinishWait gives the reference back.
    if (download)
        download->Retain();
    DoneWait* wait = new DoneWait{download, callback, userData, cleanup};
    calls->ScheduleCall(&CheckDone, owner ? owner->GetInstanceID() : 0, 0.0f, wait, -1.0f, &FinishWait,
                        DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame);
}

WWW::DelayedCallFunction* WWW::GetCallWhenDoneCallback()
{
    // CheckDone has internal linkage, so code elsewhere needs this accessor to name it when
    // cancelling waits.
    return &CheckDone;
}

WWW* CreateWWW(const std::string& url, const void* body, int bodyLength, const std::map<std::string, std::string>& headers, bool cached,
               int cacheVersion)
{
    if (gServices.createPlatformWWW == nullptr)
    {
        ErrorString("Downloads are not available: no platform download is installed");
        return nullptr;
    }
    return gServices.createPlatformWWW(url.c_str(), body, bodyLength, headers, cached, cacheVersion);
}
