#pragma once
#include <set>
#include "Runtime/Allocator/MemoryPool.h"

class RenderTexture;

// The pool of temporary render textures: callers ask for a size and format
// and get a recycled or new texture, and give it back; what stays in the pool
// for more than 15 frames is destroyed. Main thread only.
class RenderBufferManager
{
public:
    RenderBufferManager();
    ~RenderBufferManager();
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    // Width and height -1 take the current camera's pixel size. Colour format
    // 7 is the current target's. Null for impossible cube maps and for a
    // camera-sized buffer without a current camera.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool isCubemap, bool isPowerOfTwo);
    void ReleaseTempBuffer(RenderTexture* texture);
    // Once per frame.
    void GarbageCollectTempBuffers();
    // Destroys every texture the pool handed out or holds.
    void Cleanup();

    int GetFreeCount() const;
    int GetTakenCount() const { return int(m_Taken.size()); }

private:
    struct FreeEntry
    {
        FreeEntry* next;
        int releaseFrame;
        int instanceID;
    };
    void Unlink(FreeEntry* previous, FreeEntry* entry);

    MemoryPool m_EntryPool;
    FreeEntry* m_FreeHead;
    FreeEntry* m_FreeTail;
    std::set<int> m_Taken;
    int m_CreatedCount;
    int m_FrameCounter;
};

RenderBufferManager& GetRenderBufferManager();
