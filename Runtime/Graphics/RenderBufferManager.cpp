/*
 * Lends out temporary render textures and reuses returned ones. A texture's instance ID sits in
 * the taken set while it is lent; release moves it to the tail of a linked free list, stamped with
 * the current counter. A request searches that list for an exact match before creating a texture.
 * Each garbage collection call advances the counter and destroys textures left unused too long, so
 * the counter measures age in calls to it.
 */
#include "Runtime/Graphics/RenderBufferManager.h"
#include <cstdio>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64.
bool IsPow2(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Entries hold IDs rather than pointers, so a texture destroyed elsewhere is found as null instead
// of being reached through a stale pointer. The class check guards the static cast.
RenderTexture* FindRenderTexture(int instanceID)
{
    Object* o = FindObjectByInstanceID(instanceID);
    return (o != nullptr && o->GetClassID() == ClassID_RenderTexture) ? static_cast<RenderTexture*>(o) : nullptr;
}
} // namespace

RenderBufferManager::RenderBufferManager()
    : m_EntryPool(true, "TempBuffers", int(sizeof(FreeEntry)), 4 * 1024)
    , m_FreeHead(nullptr)
    , m_FreeTail(nullptr)
    , m_CreatedCount(0)
    , m_FrameCounter(0)
{
}

RenderBufferManager::~RenderBufferManager()
{
    // Entries only: the textures belong to the object registry, which may be
    // gone at process exit.
    while (m_FreeHead != nullptr)
        Unlink(nullptr, m_FreeHead);
}

RenderBufferManager& GetRenderBufferManager()
{
    static RenderBufferManager manager;
    return manager;
}

int RenderBufferManager::GetFreeCount() const
{
    int count = 0;
    for (FreeEntry* e = m_FreeHead; e != nullptr; e = e->next)
        ++count;
    return count;
}

// The caller passes the entry before this one, or null for the head. The entry is freed here, so
// its next pointer and ID must be read beforehand.
void RenderBufferManager::Unlink(FreeEntry* previous, FreeEntry* entry)
{
    (previous ? previous->next : m_FreeHead) = entry->next;
    if (m_FreeTail == entry)
        m_FreeTail = previous;
    m_EntryPool.Deallocate(entry);
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool isCubemap, bool isPowerOfTwo)
{
    // The default is resolved before the search, because free textures are compared by their
    // concrete format.
    if (colorFormat == kRTFormatDefault)
        colorFormat = GetGfxDevicePtr() ? GetGfxDevice().GetCurrentTargetFormat() : kRTFormatARGB32;
    if (width > 0 && height > 0)
    {
        if (isCubemap && (!IsPow2(width) || width != height))
            return nullptr;
    }
    else
    {
        // A cubemap needs an explicit size; it can't take the camera's.
        if (isCubemap)
            return nullptr;
        float cameraWidth = 0, cameraHeight = 0;
        const RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
        if (!hooks.getCurrentCameraPixelSize || !hooks.getCurrentCameraPixelSize(cameraWidth, cameraHeight))
            return nullptr;
        // Only -1 stands for the camera's size, rounded to the nearest pixel: 1279.6 becomes 1280.
        if (width == -1)
            width = int(cameraWidth + 0.5F);
        if (height == -1)
            height = int(cameraHeight + 0.5F);
    }

    FreeEntry* previous = nullptr;
    for (FreeEntry* e = m_FreeHead; e != nullptr; previous = e, e = e->next)
    {
        RenderTexture* rt = FindRenderTexture(e->instanceID);
        // Every property must match exactly; a larger texture is not accepted in place of a
        // smaller one. Entries whose texture is gone are passed over and stay listed until
        // collection removes them.
        if (rt == nullptr || rt->GetDepthFormat() != depthFormat || rt->GetColorFormat() != colorFormat ||
            rt->GetIsCubemap() != isCubemap || rt->GetIsPowerOfTwo() != isPowerOfTwo || rt->GetWidth() != width ||
            rt->GetHeight() != height)
            continue;
        m_Taken.insert(e->instanceID);
        Unlink(previous, e);
        // Sampling settings changed by the previous borrower must not reach the next one.
        rt->GetSettings().Reset();
        rt->GetSettings().m_WrapMode = 1;
        return rt;
    }

    ++m_CreatedCount;
    RenderTexture* rt = CreateObjectFromCode<RenderTexture>();
    if (rt == nullptr)
        return nullptr;
    rt->ResetToDefaults();
    rt->SetIsPowerOfTwo(isPowerOfTwo);
    rt->SetHideFlags(4);
    char name[32];
    std::snprintf(name, sizeof(name), "TempBuffer %d", m_CreatedCount);
    rt->SetName(name);
    rt->SetWidth(width);
    rt->SetHeight(height);
    rt->SetColorFormat(colorFormat);
    rt->SetDepthFormat(depthFormat);
    rt->SetIsCubemap(isCubemap);
    rt->WakeUp(4);
    m_Taken.insert(rt->GetInstanceID());
    return rt;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // Releasing the same texture twice fails here the second time, which keeps it from being
    // listed twice and lent to two borrowers.
    std::set<int>::iterator it = m_Taken.find(texture->GetInstanceID());
    if (it == m_Taken.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", texture);
        return;
    }
    m_Taken.erase(it);
    FreeEntry* entry = static_cast<FreeEntry*>(m_EntryPool.Allocate());
    if (entry == nullptr)
        return;
    entry->next = nullptr;
    entry->releaseFrame = m_FrameCounter;
    entry->instanceID = texture->GetInstanceID();
    (m_FreeTail ? m_FreeTail->next : m_FreeHead) = entry;
    // Appending at the tail makes searches meet the longest-waiting match first.
    m_FreeTail = entry;
}

void RenderBufferManager::GarbageCollectTempBuffers()
{
    ++m_FrameCounter;
    const int frame = m_FrameCounter;
    FreeEntry* previous = nullptr;
    for (FreeEntry* e = m_FreeHead; e != nullptr;)
    {
        // Read before Unlink can free the entry.
        FreeEntry* next = e->next;
        // An entry released at counter 10 survives up to 25 and goes at 26. The second test also
        // drops entries stamped later than the present counter.
        if (frame - e->releaseFrame > 15 || frame < e->releaseFrame)
        {
            const int id = e->instanceID;
            Unlink(previous, e);
            if (RenderTexture* rt = FindRenderTexture(id))
                DestroySingleObject(rt);
        }
        else
            previous = e;
        // After a removal the previous entry stays as it was, since it now links straight to this
        // one.
        e = next;
    }
}

void RenderBufferManager::Cleanup()
{
    std::set<int> taken;
    // Emptying the member set first means the loop walks a private copy, which calls back into
    // this manager during destruction can't alter.
    taken.swap(m_Taken);
    for (int id : taken)
        if (RenderTexture* rt = FindRenderTexture(id))
            DestroySingleObject(rt);
    while (m_FreeHead != nullptr)
    {
        // The ID is copied out because Unlink frees the entry; the head is then read afresh on
        // each round.
        const int id = m_FreeHead->instanceID;
        Unlink(nullptr, m_FreeHead);
        if (RenderTexture* rt = FindRenderTexture(id))
            DestroySingleObject(rt);
    }
}
