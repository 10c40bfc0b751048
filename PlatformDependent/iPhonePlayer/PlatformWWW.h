#pragma once
// The platform download behind the scripts' WWW objects: one HTTP request
// through the platform's HTTP layer, its body collected in one growing
// block, its events taken on the main thread between frames.
#include "PlatformDependent/Linux/Http/HttpConnection.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Threads/Mutex.h"

#include <map>
#include <memory>
#include <string>

class ConnectionDelegate;

class PlatformWWW : public WWW
{
public:
    // A body of length 0 or less (or none) makes a GET, which sends none of
    // the headers; otherwise a POST with "Content-Length" and the headers.
    // The reference count starts at 0: the creator retains it.
    PlatformWWW(const char* url, const void* postData, int postLength, const std::map<std::string, std::string>& headers, bool cached,
                int cacheVersion);
    ~PlatformWWW() override;

    void Retain() override;
    void Release() override;
    const UInt8* GetData() override;
    const UInt8* GetPartialData() override;
    int GetSize() override;
    int GetPartialSize() override;
    double GetETA() override;
    // Events arrive on the main thread only: nothing to guard.
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override;
    bool IsDone() override;
    float GetProgress() override;
    float GetUploadProgress() override;
    const char* GetError() override;
    std::string GetCacheKey() override;
    bool IsDownloadFinished() override;
    void StopStream() override;
    int GetDataAccessKind() override { return 1; }

    // The announced body length, else the container's own, else 0.
    int GetEstimatedSize();
    // Bytes the body block holds room for (its growth is part of the contract).
    int GetCapacity();

private:
    std::shared_ptr<ConnectionDelegate> m_Delegate;
    int m_Counter;
    Mutex m_Mutex;
};

// Splits "user:password@" off a URL's authority (between "://" and the first
// "/", "?" or "#"): an "@" further on belongs to the path or query. False,
// with the URL unchanged, when there is none.
bool SplitURLCredentials(const std::string& url, std::string& withoutCredentials, std::string& user, std::string& password);

// Where the downloads' requests go (tests drive a download's events
// themselves); null restores the HTTP layer.
typedef void HttpConnectionStarter(const HttpRequest& request, std::shared_ptr<HttpConnectionDelegate> delegate);
void SetPlatformWWWConnectionStarter(HttpConnectionStarter* starter);

// Makes WWW::Create build platform downloads.
void InstallPlatformWWW();
