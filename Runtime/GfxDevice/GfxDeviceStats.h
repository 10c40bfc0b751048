#pragma once
#include <cstdint>

// Host clock used to time draws and clears. Tests install their own.
typedef uint64_t (*HostTickFunction)();
uint64_t GetHostTicks();
void SetHostTickFunction(HostTickFunction func); // null restores the real clock

struct GfxDeviceStats
{
    enum
    {
        kStateChangeCount = 9,
        kStatTextureBinds = 3,
        kStatRenderTargets = 4,
        kStatVBOUploads = 5,
        kStatVBOUploadBytes = 6
    };

    struct DrawStats
    {
        int calls;
        int tris;
        int primitives;
        int verts;
        int batches;
        int batchedCalls;
        int batchedTris;
        int batchedVerts;
        uint64_t drawTicks;
        uint64_t batchTicks;
    };

    struct ScreenStats
    {
        int width;
        int height;
        int samples;
        int bytes;
    };

    int stateChanges[kStateChangeCount];
    int redundantChanges[kStateChangeCount];
    DrawStats draw;
    uint64_t clearTicks;
    ScreenStats screen;
    int renderTextureBytes;

    bool clientTimerRunning;
    double clientTimerStart;
    float clientFrameTime;

    GfxDeviceStats();

    // Zeroes the per-frame counters (state changes, redundant changes, draws
    // and the time spent clearing).
    void ResetFrame();
    void SetClientTimer(bool start);
    void AddTextureBind() { ++stateChanges[kStatTextureBinds]; }
    void AddRedundantTextureBind() { ++redundantChanges[kStatTextureBinds]; }
    void AddUploadVBO(int bytes) { ++stateChanges[kStatVBOUploads]; stateChanges[kStatVBOUploadBytes] += bytes; }
};
