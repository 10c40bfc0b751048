#pragma once
#include <atomic>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

// Background loading of levels and their shared assets: the objects are read
// on the loading thread and taken into the engine on the main thread, a slice
// of time per frame.

// The first object of a shared-assets file: the assets its level wants
// loaded first.
class PreloadData : public NamedObject
{
    REGISTER_DERIVED_CLASS(PreloadData, NamedObject)
    DECLARE_OBJECT_SERIALIZE(PreloadData)
public:
    PreloadData(BaseAllocator* allocator, ObjectCreationMode mode);

    std::vector<PPtr<Object>> m_Assets;
};

// An operation the preload manager queues: one step on the loading thread,
// optionally one on the main thread.
class PreloadManagerOperation : public AsyncOperation
{
public:
    PreloadManagerOperation();

    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    int GetPriority() override { return m_Priority.load(std::memory_order_acquire); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_release); }

    // Loading thread.
    virtual void Perform() = 0;
    // Main thread, while the loading thread waits.
    virtual void IntegrateMainThread() {}
    virtual bool HasMainThreadWork() { return false; }
    // The next frame's update waits for every operation.
    virtual bool MustCompleteNextFrame() { return false; }

protected:
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_release); }
    void SetDone() { m_Done.store(true, std::memory_order_release); }

private:
    std::atomic<int> m_Priority;
    std::atomic<bool> m_Done;
    std::atomic<float> m_Progress;
};

// Loads one level file with its shared-assets file and hands it to the level
// switch (mode 0), to an additive load (1) or to the start-up (2).
class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    enum Mode
    {
        kLoadLevel = 0,
        kLoadLevelAdditive = 1,
        kLoadMainData = 2,
    };

    PreloadLevelOperation(const std::string& levelPath, const std::string& preloadPath, int levelIndex, int mode, bool mustCompleteNextFrame);

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasMainThreadWork() override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    const std::vector<SInt32>& GetPreloadList() const { return m_PreloadList; }
    const std::vector<SInt32>& GetManagerIDs() const { return m_ManagerIDs; }
    const std::vector<SInt32>& GetLoadedIDs() const { return m_LoadedIDs; }
    int GetLevelIndex() const { return m_LevelIndex; }
    const std::string& GetLevelPath() const { return m_LevelPath; }
    int GetMode() const { return m_Mode; }
    // Why the level itself could not be read (its file cannot be opened, or
    // none of its objects could be read); empty when it loaded.
    const std::string& GetLevelFailure() const { return m_LevelFailure; }

private:
    std::vector<SInt32> m_PreloadList;
    int m_LevelIndex;
    std::string m_LevelPath;
    std::string m_PreloadPath;
    int m_Mode;
    bool m_MustCompleteNextFrame;
    std::vector<SInt32> m_ManagerIDs;
    std::vector<SInt32> m_LoadedIDs;
    std::string m_LevelFailure;
};

// What the preload manager needs of subsystems built elsewhere. Each entry
// may be null (nothing to do).
struct PreloadManagerServices
{
    // Textures read on the loading thread go to the device.
    void (*UploadLoadedTextures)();
    // The managed runtime's current domain, and attaching the loading thread
    // to it (detached at the thread's end).
    void* (*GetScriptingDomain)();
    void (*AttachThreadToScripting)(void* domain);
    void (*DetachThreadFromScripting)();
    // Completion of each mode on the main thread (level switching installs
    // these): (level index, level path, manager IDs), (level path, loaded
    // IDs), (manager IDs).
    void (*LevelSwitch)(int levelIndex, const std::string& levelPath, const std::vector<SInt32>& managerIDs);
    void (*CompleteAdditiveLoad)(const std::string& levelPath, const std::vector<SInt32>& loadedIDs);
    void (*SetUpMainData)(const std::vector<SInt32>& managerIDs);
};
PreloadManagerServices& GetPreloadManagerServices();

class PreloadManager
{
public:
    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Queued; the caller owns the returned reference.
    PreloadLevelOperation* LoadLevelAsync(const std::string& levelPath, const std::string& preloadPath, int levelIndex, int mode,
                                          bool mustCompleteNextFrame);
    void QueueOperation(PreloadManagerOperation* operation);

    // Main thread, once per frame.
    void UpdatePreloading();
    void StepPreloading();
    // Returns when nothing is queued or in progress, or when the loading
    // thread cannot be started (the work then stays queued), or when it was
    // left after the end was asked (SetEndAsked).
    void WaitForAllOperations();
    bool HasPendingOperations();

    void SetThreadPriority(int priorityClass) { m_Thread.SetPriority(priorityClass); }
    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    bool IsLoadingThreadRunning() const { return m_Thread.IsRunning(); }
    // Queued operations are dropped without resuming their coroutines.
    // False when the thread was left instead (SetEndAsked): it still runs.
    bool StopLoadingThread();

    // The process was asked to end (a signal): `asked` says whether it was.
    // From the moment a wait for the loading thread sees it, the thread has
    // `graceSeconds` more to finish what it is doing, and is then left: a
    // thread stuck where nothing can stop it (the managed runtime's
    // allocator spinning on an address space with no room) would hold the
    // end for ever. The engine cannot then be shut down under it. Set
    // again (null: never), it forgets a thread it left.
    void SetEndAsked(bool (*asked)(), double graceSeconds);
    bool WasLoadingThreadLeft() const { return m_Left; }

    // With a fixed-step clock every frame waits until the loading thread has
    // gone as far as it can without the main thread (idle, waiting for its
    // objects to be integrated, or for its main-thread step), so a load ends
    // on the same frame in every run, however fast the machine.
    void SetFramesWaitForLoading(bool wait) { m_FramesWaitForLoading = wait; }
    bool FramesWaitForLoading() const { return m_FramesWaitForLoading; }

    // Integration slice per frame of a loading-thread priority class, in seconds.
    static float GetIntegrationBudget(int priorityClass);

    // The loading thread's start was refused: what was queued stays waiting,
    // through no fault of its own (the refusal is the run's).
    bool WasLoadingThreadRefused() const { return m_ThreadStartFailed && !m_Thread.IsRunning(); }

private:
    static void* LoadingThreadEntry(void* self);
    void LoadingThreadLoop();
    void FinishCompletedOperations();
    bool LoadingThreadNeedsMainThread();
    void WaitUntilLoadingThreadNeedsMainThread();
    // While a wait goes on: whether the end was asked and the thread's
    // grace is over (`seen` holds when the wait first saw it asked).
    bool GraceIsOver(double& seen);

    Thread m_Thread;
    Semaphore m_HandOff;
    // Signalled for each queued operation and at stop: the idle loading
    // thread sleeps on it.
    Semaphore m_WorkQueued;
    Mutex m_QueueLock;
    Mutex m_LoadingLock;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_Completed;
    PreloadManagerOperation* m_Current;
    std::atomic<PreloadManagerOperation*> m_Waiting;
    void* m_ScriptingDomain;
    bool m_ThreadStartFailed;
    bool m_Stopping;
    bool m_FramesWaitForLoading = false;
    bool (*m_EndAsked)() = nullptr;
    double m_GraceSeconds = 0.0;
    bool m_Left = false;
};

PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
// Stops the loading thread when the manager exists.
void StopPreloadManager();
void DestroyPreloadManager();
