#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

#include <map>
#include <string>

// The container stream that decompresses a compressed download while it
// arrives (built elsewhere; this is what downloads need of it).
class WebStreamDecompressor
{
public:
    virtual ~WebStreamDecompressor() {}
    virtual void Release() = 0;
    virtual void SetThreadPriority(int priority) = 0;
    virtual void Start() = 0;
    // Bytes after those fed before; `final` once the transfer has ended.
    virtual void FeedData(const UInt8* bytes, int size, bool final) = 0;
    // Done or failed.
    virtual bool IsFinished() = 0;
    // The total size once the header was read, else 0.
    virtual int GetExpectedSize() = 0;
    // Waits for the decompression thread and frees its data.
    virtual void StopAndReleaseData() = 0;
};

// How downloads reach the container stream and the platform's transfer;
// installed by the subsystems that own them.
struct WWWServices
{
    enum HeaderAnswer
    {
        kHeaderValid = 0,
        kHeaderNeedsMoreData = 1,
        kHeaderNotAContainer = 2,
    };
    // Parses a container header at the start of the bytes.
    int (*parseWebStreamHeader)(const UInt8* bytes, int size);
    // A stream for the cache key and version, or (null key) without caching.
    WebStreamDecompressor* (*createWebStream)(const char* cacheKey, int cacheVersion);
    // The platform download, which starts the request.
    class WWW* (*createPlatformWWW)(const char* url, const void* body, int bodyLength, const std::map<std::string, std::string>& headers,
                                    bool cached, int cacheVersion);
};
void SetWWWServices(const WWWServices& services);
const WWWServices& GetWWWServices();

// One HTTP request: its received bytes, progress and error, and for
// downloads that carry a compressed container a decompressor fed while the
// bytes arrive. The platform download derives from it and does the transfer.
class WWW
{
public:
    typedef void DoneCallback(Object* owner, void* userData);
    typedef void CleanupUserData(void* userData);

    WWW(bool cached, int cacheVersion);
    virtual ~WWW();
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    virtual void Retain() = 0;
    virtual void Release() = 0;
    virtual const UInt8* GetData() = 0;
    virtual const UInt8* GetPartialData() = 0;
    virtual int GetSize() = 0;
    virtual int GetPartialSize() = 0;
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // Null when there is none.
    virtual const char* GetError() = 0;
    virtual std::string GetCacheKey() = 0;
    virtual std::string GetUrl() { return m_Url; }
    virtual bool IsDownloadFinished() = 0;
    virtual void StopStream() = 0;
    virtual int GetTextureFlag() { return 1; }
    // 2: the data is only reachable as an asset bundle.
    virtual int GetDataAccessKind() = 0;
    virtual WebStreamDecompressor* GetWebStream() { return m_WebStream; }
    virtual void SetThreadPriority(int priority);

    // The sound that plays from this download while it arrives, or null;
    // the sound clears it when it goes.
    class AudioClip* GetAudioClip() const { return m_AudioClip; }
    void SetAudioClip(class AudioClip* clip) { m_AudioClip = clip; }

    // Called by the platform download whenever bytes arrive, and once more
    // (final) when the transfer ends.
    void FeedWebStream(bool final);
    int GetStreamExpectedSize();
    // Seconds left, in single precision: 0 when nothing remains; a large
    // finite value while nothing has arrived.
    static float CalculateEta(int received, int expected, double startTime);

    // Calls back (owner, user data) in the first frame in which the download
    // is done, then releases the download and runs the clean-up on the user
    // data. The wait is a delayed call of the owner.
    static void CallWhenDone(WWW* download, DoneCallback* callback, Object* owner, void* userData, CleanupUserData* cleanup);
    // The delayed-call function of those waits (to cancel them by callback).
    typedef void DelayedCallFunction(Object* target, void* userData);
    static DelayedCallFunction* GetCallWhenDoneCallback();

protected:
    void SetUrl(const std::string& url) { m_Url = url; }

private:
    WebStreamDecompressor* m_WebStream;
    bool m_StreamTried;
    int m_BytesFed;
    class AudioClip* m_AudioClip = nullptr;
    bool m_Cached;
    int m_CacheVersion;
    int m_ThreadPriority;
    std::string m_Url;
};

// The platform download for the request; null (logged) without one.
WWW* CreateWWW(const std::string& url, const void* body, int bodyLength, const std::map<std::string, std::string>& headers, bool cached,
               int cacheVersion);
