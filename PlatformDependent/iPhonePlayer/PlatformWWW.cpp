/*
 * Collects one HTTP body per PlatformWWW and answers the WWW queries from what has arrived so far.
 * The constructor builds the request and hands it to the starter with a shared ConnectionDelegate;
 * the connection's events then write the body block, sizes, error and flags there, and the getters
 * read them. The delegate points back at its download with a plain pointer, which the destructor
 * clears because the connection may keep the delegate longer. Stored data and the end of the
 * transfer are passed on to the container stream.
 */
#include "PlatformDependent/iPhonePlayer/PlatformWWW.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>

namespace
{
    // Sizes travel as int through WWW: a body must fit in one.
    const uint64_t kMaxBodySize = 0x7FFFFFFF;

    HttpConnectionStarter* gStarter = nullptr;
}

// The connection's events and the download's state. The connection keeps it
// alive while it runs, so it may outlive its download: `www` is then null and
// the next event cancels the connection.
class ConnectionDelegate : public HttpConnectionDelegate
{
public:
    ConnectionDelegate(PlatformWWW* owner)
        : www(owner)
    {
        // Two zero bytes give GetData a block to return before any body arrives. If this fails,
        // the capacity is 0 and the first realloc allocates from null.
        data = static_cast<UInt8*>(calloc(2, 1));
        allocSize = data ? 2 : 0;
    }
    ~ConnectionDelegate() override { free(data); }

    // The status is not looked at, so the body of an error page is collected like any other. A
    // length of 0 or less leaves the estimate at 0, meaning unknown.
    void DidReceiveResponse(HttpConnection&, int status, int64_t expectedLength) override
    {
        // A length no block can hold counts as unknown; the body then fails
        // when it gets that far.
        if (expectedLength > 0 && uint64_t(expectedLength) <= kMaxBodySize)
            estimatedSize = UInt32(expectedLength);
        uploadFinished = true;
    }

    void DidReceiveData(HttpConnection& connection, const uint8_t* bytes, size_t n) override
    {
        if (www == nullptr)
        {
            connection.Cancel();
            return;
        }
        if (uint64_t(size) + n > allocSize)
        {
            if (uint64_t(size) + n > kMaxBodySize)
            {
                Fail(connection, "WWW: the download is larger than 2147483647 bytes");
                return;
            }
            // With 2 bytes of room and 10 arriving, an estimate of 5000 gives one block of 5000
            // for the whole body; without an estimate the block becomes 10 + 1.5 * 2 = 13, so many
            // small arrivals cost few reallocations. Both cover size + n, since size never exceeds
            // allocSize.
            const uint64_t estimated = uint64_t(www->GetEstimatedSize());
            uint64_t capacity;
            if (estimated >= n + uint64_t(allocSize))
                capacity = estimated;
            else
                capacity = uint64_t(double(n) + 1.5 * double(allocSize));
            if (capacity > kMaxBodySize)
                capacity = kMaxBodySize;
            // Kept in a separate pointer because a failed realloc leaves the old block valid and
            // owned here. Success may move the block, so a pointer from GetData holds only until
            // the next data event.
            UInt8* grown = static_cast<UInt8*>(realloc(data, size_t(capacity)));
            if (grown == nullptr)
            {
                // Logged where the download layer's out-of-memory line belongs.
                LOG_AT_UNIT("WWW: out of memory", kError, "PlatformDependent/iPhonePlayer/iPhoneWWW", 118, 0);
                Fail(connection, "WWW: out of memory", false);
                return;
            }
            data = grown;
            allocSize = UInt32(capacity);
        }
        memcpy(data + size, bytes, n);
        // Raised before the stream is fed, so that GetPartialSize already counts the new bytes
        // during that call.
        size += UInt32(n);
        eta = WWW::CalculateEta(int(size), int(estimatedSize), startTime);
        www->FeedWebStream(false);
        if (aborted)
            connection.Cancel();
    }

    void DidFinishLoading(HttpConnection&) override
    {
        finished = true;
        if (www)
            www->FeedWebStream(true);
    }

    void DidFailWithError(HttpConnection&, const std::string& description) override
    {
        hasError = true;
        error = description;
        finished = true;
        EndStream();
    }

    bool finished = false;
    bool uploadFinished = false;
    bool aborted = false;
    UInt8* data = nullptr;
    bool hasError = false;
    std::string error;
    double eta = std::numeric_limits<double>::infinity();
    UInt32 estimatedSize = 0;
    UInt32 allocSize = 0;
    UInt32 size = 0;
    double startTime = 0.0;
    PlatformWWW* www;

private:
    // A body that cannot be held ends the download with an error, so that
    // scripts waiting for it see it done and why.
    void Fail(HttpConnection& connection, const char* message, bool log = true)
    {
        if (log)
            ErrorString(message);
        connection.Cancel();
        hasError = true;
        error = message;
        finished = true;
        EndStream();
    }

    // A container stream is told the transfer has ended, so it stops waiting
    // for bytes that will never come.
    void EndStream()
    {
        if (www && www->GetWebStream())
            www->FeedWebStream(true);
    }
};

bool SplitURLCredentials(const std::string& url, std::string& withoutCredentials, std::string& user, std::string& password)
{
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = url.size();
    // The last "@" of the authority ends the user information.
    size_t at = std::string::npos;
    for (size_t i = start; i < end; ++i)
        if (url[i] == '@')
            at = i;
    if (at == std::string::npos)
    {
        withoutCredentials = url;
        return false;
    }
    const std::string userInfo = url.substr(start, at - start);
    const size_t colon = userInfo.find(':');
    user = userInfo.substr(0, colon);
    password = colon == std::string::npos ? std::string() : userInfo.substr(colon + 1);
    withoutCredentials = url.substr(0, start) + url.substr(at + 1);
    return true;
}

void SetPlatformWWWConnectionStarter(HttpConnectionStarter* starter)
{
    gStarter = starter;
}

PlatformWWW::PlatformWWW(const char* url, const void* postData, int postLength, const std::map<std::string, std::string>& headers,
                         bool cached, int cacheVersion)
    : WWW(cached, cacheVersion)
    , m_Delegate(std::make_shared<ConnectionDelegate>(this))
    , m_Counter(0)
{
    m_Delegate->startTime = GetTimeSinceStartup();

    HttpRequest request;
    request.hasCredentials = SplitURLCredentials(url ? url : "", request.url, request.user, request.password);
    // The stored URL has the user and password removed, so the cache key made from it does not
    // contain them.
    SetUrl(request.url);
    if (postData != nullptr && postLength > 0)
    {
        request.post = true;
        request.body.assign(static_cast<const uint8_t*>(postData), static_cast<const uint8_t*>(postData) + postLength);
        request.headers.emplace_back("Content-Length", std::to_string(postLength));
        // Setting a field again replaces it, whatever the case of its name.
        for (const auto& [name, value] : headers)
        {
            // The map can hold names that differ only in case, such as "X-Tag" and "x-tag"; the
            // later one then overwrites the earlier.
            bool replaced = false;
            for (auto& field : request.headers)
                if (strcasecmp(field.first.c_str(), name.c_str()) == 0)
                {
                    field = {name, value};
                    replaced = true;
                }
            if (!replaced)
                request.headers.emplace_back(name, value);
        }
    }
    (gStarter ? gStarter : &StartHttpConnection)(request, m_Delegate);
}

PlatformWWW::~PlatformWWW()
{
    m_Delegate->www = nullptr;
}

void PlatformWWW::Retain()
{
    MutexAutoLock lock(m_Mutex);
    ++m_Counter;
}

void PlatformWWW::Release()
{
    // Copied out so that the decision rests on this call's own decrement. The lock must end before
    // the delete, because the mutex is a member and would otherwise be unlocked after its
    // destruction.
    int count;
    {
        MutexAutoLock lock(m_Mutex);
        count = --m_Counter;
    }
    if (count < 1)
        delete this;
}

const UInt8* PlatformWWW::GetData()
{
    return m_Delegate->data;
}

const UInt8* PlatformWWW::GetPartialData()
{
    return m_Delegate->data;
}

int PlatformWWW::GetSize()
{
    return int(m_Delegate->size);
}

int PlatformWWW::GetPartialSize()
{
    return int(m_Delegate->size);
}

double PlatformWWW::GetETA()
{
    return m_Delegate->finished ? 0.0 : m_Delegate->eta;
}

void PlatformWWW::Cancel()
{
    // Only a flag: the next data event stores its bytes and then cancels the connection. A
    // finished download is left as it is.
    if (!m_Delegate->finished)
        m_Delegate->aborted = true;
}

bool PlatformWWW::IsDone()
{
    // With a container stream, done means the stream has finished, not just the transfer;
    // IsDownloadFinished answers for the transfer alone.
    if (WebStreamDecompressor* stream = GetWebStream())
        return stream->IsFinished();
    return m_Delegate->finished;
}

float PlatformWWW::GetProgress()
{
    // Avoids a division by zero: a download of unknown length reports 0 throughout, even once it
    // is done.
    if (m_Delegate->estimatedSize == 0)
        return 0.0f;
    return float(m_Delegate->size) / float(m_Delegate->estimatedSize);
}

float PlatformWWW::GetUploadProgress()
{
    return m_Delegate->uploadFinished ? 1.0f : 0.0f;
}

const char* PlatformWWW::GetError()
{
    return m_Delegate->hasError ? m_Delegate->error.c_str() : nullptr;
}

std::string PlatformWWW::GetCacheKey()
{
    return GetUrl();
}

bool PlatformWWW::IsDownloadFinished()
{
    return m_Delegate->finished;
}

void PlatformWWW::StopStream()
{
    if (WebStreamDecompressor* stream = GetWebStream())
        stream->StopAndReleaseData();
}

int PlatformWWW::GetEstimatedSize()
{
    if (m_Delegate->estimatedSize != 0)
        return int(m_Delegate->estimatedSize);
    return GetStreamExpectedSize();
}

int PlatformWWW::GetCapacity()
{
    return int(m_Delegate->allocSize);
}

void InstallPlatformWWW()
{
    // Starts from the current table so that the other services stay as they are.
    WWWServices services = GetWWWServices();
    services.createPlatformWWW = [](const char* url, const void* body, int bodyLength, const std::map<std::string, std::string>& headers,
                                    bool cached, int cacheVersion) -> WWW* {
        return new PlatformWWW(url, body, bodyLength, headers, cached, cacheVersion);
    };
    SetWWWServices(services);
}
