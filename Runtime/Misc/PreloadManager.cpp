/*
 * Loads levels and their shared assets on a loading thread and finishes them on the main thread. A
 * queued operation is picked by priority, does its file reading in Perform, then is parked in
 * m_Waiting until a main-thread step runs IntegrateMainThread and signals the hand-off; after that
 * it moves to m_Completed, where the main thread resumes its coroutine and releases it.
 * m_QueueLock guards the queue, m_Current and m_Completed, while m_LoadingLock is held for as long
 * as an operation is being worked on. The main thread must keep stepping, or the loading thread
 * stays blocked at the hand-off.
 */
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <chrono>

// ---------------------------------------------------------------------------
// PreloadData

PreloadData::PreloadData(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
}

IMPLEMENT_OBJECT_SERIALIZE(PreloadData)
IMPLEMENT_CLASS(PreloadData)

// ---------------------------------------------------------------------------
// Operations

PreloadManagerOperation::PreloadManagerOperation() : m_Priority(0), m_Done(false), m_Progress(0.0F) {}

// The two paths decide what Perform does: an empty preload path skips the shared assets, and an
// empty level path makes this a pure preload that ends without reading a level.
PreloadLevelOperation::PreloadLevelOperation(const std::string& levelPath, const std::string& preloadPath, int levelIndex, int mode,
                                             bool mustCompleteNextFrame)
    : m_LevelIndex(levelIndex)
    , m_LevelPath(levelPath)
    , m_PreloadPath(preloadPath)
    , m_Mode(mode)
    , m_MustCompleteNextFrame(mustCompleteNextFrame)
{
}

namespace
{
// Whether the level's references point into the file (it is one of the
// level file's externals, by its name).
bool LevelNamesFile(PersistentManager& pm, const std::string& levelPath, const std::string& path)
{
    if (levelPath.empty())
        return false;
    // Only the part after the last slash counts, so "Data/a.assets" matches "a.assets". Without a
    // slash, npos + 1 wraps to 0 and the whole name is compared.
    auto lastPart = [](const std::string& p) { return p.substr(p.find_last_of('/') + 1); };
    bool named = false;
    pm.Lock();
    if (SerializedFile* level = pm.OpenSerializedFile(levelPath))
        for (const ExternalFileReference& external : level->GetExternalRefs())
            named = named || lastPart(external.pathName) == lastPart(path);
    pm.Unlock();
    return named;
}
} // namespace

// Runs on the loading thread. Shared assets are read before the level that refers to them. For a
// level, progress stops at 0.9 and done stays unset, because the rest belongs to
// IntegrateMainThread.
void PreloadLevelOperation::Perform()
{
    PersistentManager* pm = GetPersistentManager();
    if (pm == nullptr)
    {
        SetProgress(0.9F);
        return;
    }

    if (!m_PreloadPath.empty())
    {
        // The preload table is expected at local ID 1 of the file. One already in memory is used
        // as it is, and only otherwise is it read from disk.
        SInt32 id = pm->InstanceIDForPathAndLocalID(m_PreloadPath, 1);
        Object* object = FindObjectByInstanceIDLocked(id);
        if (object == nullptr)
            object = pm->LoadObject(id);
        if (PreloadData* preload = dynamic_vexel_cast<PreloadData>(object))
        {
            for (const PPtr<Object>& asset : preload->m_Assets)
                m_PreloadList.push_back(asset.GetInstanceID());
        }
        else if (LevelNamesFile(*pm, m_LevelPath, m_PreloadPath))
        {
            // A level without shared assets has no such file, and a file
            // may hold no preload table; a level whose objects point into a
            // file that is missing or unreadable cannot do without. Said
            // once, here.
            const std::string cause = DataFileFailureCause(m_PreloadPath);
            if (!cause.empty())
                ErrorString("Could not preload the assets of level " + std::to_string(m_LevelIndex) + " from \"" + m_PreloadPath + "\": " + cause);
        }
    }
    if (!m_PreloadList.empty())
        pm->LoadObjectList(m_PreloadList.data(), int(m_PreloadList.size()));

    if (m_LevelPath.empty())
    {
        // Blocks until the main thread has integrated what was read. LoadingThreadNeedsMainThread
        // counts this wait as a reason to let the frame go on; otherwise the two threads would
        // wait for each other.
        pm->AllowBudgetedIntegrationAndWait();
        SetProgress(1.0F);
        SetDone();
        return;
    }

    if (!m_PreloadPath.empty())
        pm->LoadWholeFile(m_PreloadPath, nullptr, nullptr, -1, false);
    pm->AllowBudgetedIntegrationAndWait();

    // The level managers are read first, wherever the file's table holds
    // them: the context takes them from the manager list, and one missing
    // from it would be replaced by a default while the stored one is ignored.
    // Global managers come from the main data once and are never read again.
    std::vector<int32_t> readList;
    // Marks where the managers end in readList. If the file lists an ordinary object 5, a level
    // manager 1 and an ordinary object 7, readList becomes 1, 5, 7 and managerCount is 1.
    size_t managerCount = 0;
    pm->Lock();
    if (SerializedFile* file = pm->OpenSerializedFile(m_LevelPath))
    {
        std::vector<LocalIdentifierInFileType> localIDs;
        file->ListLocalIDs(localIDs);
        std::vector<int32_t> others;
        others.reserve(localIDs.size());
        for (LocalIdentifierInFileType localID : localIDs)
        {
            int classID = file->StoredClassID(localID);
            if (Object::IsDerivedFromClassID(classID, ClassID_LevelGameManager))
            {
                // An additive load keeps the running level's managers, so only the lightmap
                // settings are taken. Other level managers are left out altogether; they do not
                // fall through to the ordinary objects.
                if (m_Mode != kLoadLevelAdditive || classID == ClassID_LightmapSettings)
                    readList.push_back(int32_t(localID));
            }
            else if (!Object::IsDerivedFromClassID(classID, ClassID_GlobalGameManager))
                others.push_back(int32_t(localID));
        }
        managerCount = readList.size();
        readList.insert(readList.end(), others.begin(), others.end());
    }
    else
    {
        m_LevelFailure = DataFileFailureCause(m_LevelPath);
        // The failure text is never left empty here, so an unopened level can be told from one
        // that opened.
        if (m_LevelFailure.empty())
            m_LevelFailure = "the file cannot be opened";
        ErrorString("Could not load level " + std::to_string(m_LevelIndex) + " from \"" + m_LevelPath + "\": " + m_LevelFailure);
    }
    pm->Unlock();

    // Zero means "not loaded": slots still zero after the read are objects that were lost. A file
    // with nothing to read skips the check below and records no failure.
    m_LoadedIDs.assign(readList.size(), 0);
    if (!readList.empty())
    {
        pm->LoadWholeFile(m_LevelPath, readList.data(), m_LoadedIDs.data(), int(readList.size()), true);
        // A level whose every object was lost (a damaged file) shows nothing
        // and never moves on.
        if (std::count(m_LoadedIDs.begin(), m_LoadedIDs.end(), 0) == std::ptrdiff_t(m_LoadedIDs.size()))
            m_LevelFailure = "none of its " + std::to_string(m_LoadedIDs.size()) + " objects could be read";
    }
    // The results keep the order of readList, so the managers are its first managerCount entries.
    // A manager that could not be read stays in the list as 0.
    m_ManagerIDs.assign(m_LoadedIDs.begin(), m_LoadedIDs.begin() + std::min(managerCount, m_LoadedIDs.size()));
    SetProgress(0.9F);
}

// The main-thread half, run by StepPreloading while the loading thread waits for the hand-off.
// Services that are not installed are skipped, and the operation still ends as done, even after a
// failed read.
void PreloadLevelOperation::IntegrateMainThread()
{
    PreloadManagerServices& services = GetPreloadManagerServices();
    if (services.UploadLoadedTextures)
        services.UploadLoadedTextures();
    switch (m_Mode)
    {
        case kLoadLevel:
            if (services.LevelSwitch)
                services.LevelSwitch(m_LevelIndex, m_LevelPath, m_ManagerIDs);
            break;
        case kLoadLevelAdditive:
            // The objects must be integrated before the service below is given their IDs to
            // complete the load.
            if (PersistentManager* pm = GetPersistentManager())
                pm->IntegrateLoadedObjects();
            if (services.CompleteAdditiveLoad)
                services.CompleteAdditiveLoad(m_LevelPath, m_LoadedIDs);
            break;
        case kLoadMainData:
            if (services.SetUpMainData)
                services.SetUpMainData(m_ManagerIDs);
            break;
        default:
            break;
    }
    // Set last, so that whoever polls for done finds the level step already run.
    SetProgress(1.0F);
    SetDone();
}

// ---------------------------------------------------------------------------
// Manager

namespace
{
PreloadManager* gPreloadManager = nullptr;
} // namespace

PreloadManagerServices& GetPreloadManagerServices()
{
    // Zero-initialised on first use: an entry is null until installed, which is why callers test
    // each one before the call.
    static PreloadManagerServices services = {};
    return services;
}

PreloadManager::PreloadManager()
    : m_Current(nullptr), m_Waiting(nullptr), m_ScriptingDomain(nullptr), m_ThreadStartFailed(false), m_Stopping(false)
{
    // Holds until StepPreloading sets 1 just before starting the thread. The integration budget is
    // chosen from this priority as well.
    m_Thread.SetPriority(2);
}

PreloadManager::~PreloadManager()
{
    StopLoadingThread();
}

// Only queues the work and returns at once. Reading begins after a later StepPreloading has
// started the thread, if it is not running yet.
PreloadLevelOperation* PreloadManager::LoadLevelAsync(const std::string& levelPath, const std::string& preloadPath, int levelIndex,
                                                      int mode, bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation = new PreloadLevelOperation(levelPath, preloadPath, levelIndex, mode, mustCompleteNextFrame);
    QueueOperation(operation);
    return operation;
}

void PreloadManager::QueueOperation(PreloadManagerOperation* operation)
{
    {
        MutexAutoLock lock(m_QueueLock);
        // This reference belongs to the manager. It is released in FinishCompletedOperations, or
        // in StopLoadingThread for an operation that never began.
        operation->Retain();
        m_Queue.push_back(operation);
    }
    m_WorkQueued.Signal();
}

void* PreloadManager::LoadingThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->LoadingThreadLoop();
    return nullptr;
}

void PreloadManager::LoadingThreadLoop()
{
    PreloadManagerServices& services = GetPreloadManagerServices();
    // The domain was fetched on the main thread before this thread started, and is used for this
    // one attachment.
    if (services.AttachThreadToScripting && m_ScriptingDomain)
        services.AttachThreadToScripting(m_ScriptingDomain);
    m_ScriptingDomain = nullptr;

    while (!m_Thread.IsQuitSignaled())
    {
        m_QueueLock.Lock();
        if (m_Queue.empty())
        {
            m_QueueLock.Unlock();
            // StopLoadingThread signals this too, so an idle thread wakes, goes back to the loop
            // condition and sees the quit request.
            m_WorkQueued.WaitForSignal();
            continue;
        }
        // The first of the highest priority: equal ones keep their order.
        size_t best = 0;
        // The strict comparison keeps the earliest of equals: priorities 0, 5, 5 pick index 1.
        for (size_t i = 1; i < m_Queue.size(); ++i)
            if (m_Queue[i]->GetPriority() > m_Queue[best]->GetPriority())
                best = i;
        m_Current = m_Queue[best];
        m_Queue.erase(m_Queue.begin() + best);
        m_QueueLock.Unlock();

        // Held through the hand-off as well, so HasPendingOperations reports work until the
        // main-thread step is over.
        m_LoadingLock.Lock();
        m_Current->Perform();
        // An operation without main-thread work skips the hand-off and goes straight to
        // m_Completed.
        if (m_Current->HasMainThreadWork())
        {
            // Publishes the operation to the main thread, which takes it with an exchange. From
            // here until the signal, only the main thread works on it.
            m_Waiting.store(m_Current, std::memory_order_seq_cst);
            m_HandOff.WaitForSignal();
        }
        // The thread stops counting as busy before its operation leaves
        // m_Current: a frame that saw the operation leave (and finished it)
        // must not then find work pending.
        m_LoadingLock.Unlock();
        m_QueueLock.Lock();
        // Entering m_Completed and leaving m_Current happen under one lock, so no other holder of
        // the lock can find the operation in neither place.
        m_Completed.push_back(m_Current);
        m_Current = nullptr;
        m_QueueLock.Unlock();
    }

    if (services.DetachThreadFromScripting)
        services.DetachThreadFromScripting();
}

float PreloadManager::GetIntegrationBudget(int priorityClass)
{
    // A class not listed, such as 3, gets the same 0.004 as class 1.
    switch (priorityClass)
    {
        case 0: return 0.002F;
        case 1: return 0.004F;
        case 2: return 0.010F;
        case 4: return 0.050F;
        default: return 0.004F;
    }
}

// The entry for each frame. A single operation that must complete makes the frame wait for all of
// them, not just for that one.
void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        MutexAutoLock lock(m_QueueLock);
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = operation->MustCompleteNextFrame() || mustComplete;
        // The running operation has already left the queue, so it has to be asked separately.
        if (m_Current)
            mustComplete = m_Current->MustCompleteNextFrame() || mustComplete;
    }
    if (mustComplete)
        WaitForAllOperations();
    else
        StepPreloading();
}

// One main-thread step: starts the thread if there is work, uploads textures, integrates objects
// within the budget, runs a waiting operation's main-thread half and finishes completed ones. It
// is also the body of both waiting loops, for all operations and for the stop.
void PreloadManager::StepPreloading()
{
    PreloadManagerServices& services = GetPreloadManagerServices();
    // The thread is started only when something is queued. The m_Stopping test keeps a stop from
    // restarting a thread that has just quit with work still in the queue.
    if (!m_Thread.IsRunning() && !m_Stopping)
    {
        bool queued;
        {
            MutexAutoLock lock(m_QueueLock);
            queued = !m_Queue.empty();
        }
        if (queued)
        {
            // Set before Run, because the new thread reads it first thing.
            m_ScriptingDomain = services.GetScriptingDomain ? services.GetScriptingDomain() : nullptr;
            m_Thread.SetPriority(1);
            m_Thread.Run(&LoadingThreadEntry, this, 0x80000, 1, "the loading thread");
            m_ThreadStartFailed = !m_Thread.IsRunning();
        }
    }

    if (m_FramesWaitForLoading)
        WaitUntilLoadingThreadNeedsMainThread();

    if (services.UploadLoadedTextures)
        services.UploadLoadedTextures();
    if (PersistentManager* pm = GetPersistentManager())
        pm->IntegrateObjectsWithinBudget(GetIntegrationBudget(m_Thread.GetPriority()));

    // The exchange empties m_Waiting, so each hand-off is integrated once. The signal comes only
    // after the integration, since the loading thread then moves the operation on.
    if (PreloadManagerOperation* waiting = m_Waiting.exchange(nullptr, std::memory_order_seq_cst))
    {
        waiting->IntegrateMainThread();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_HandOff.Signal();
        // The operation completes in this frame, not whenever the thread
        // gets to it.
        if (m_FramesWaitForLoading)
            WaitUntilLoadingThreadNeedsMainThread();
    }
    FinishCompletedOperations();
}

// True when waiting longer would gain nothing: an operation is parked, the thread is idle or not
// running, or it is blocked until objects are integrated.
bool PreloadManager::LoadingThreadNeedsMainThread()
{
    if (m_Waiting.load(std::memory_order_seq_cst) != nullptr)
        return true;
    {
        MutexAutoLock lock(m_QueueLock);
        if (m_Current == nullptr && (m_Queue.empty() || !m_Thread.IsRunning()))
            return true;
    }
    // A thread that is not running reads nothing more.
    if (!m_Thread.IsRunning())
        return true;
    PersistentManager* pm = GetPersistentManager();
    return pm != nullptr && pm->IsWaitingForIntegration();
}

void PreloadManager::WaitUntilLoadingThreadNeedsMainThread()
{
    // A thread that never gets there (a fault) must not hang the player.
    const double kGiveUpSeconds = 30.0;
    // Adds up the requested sleeps, not measured time: the limit of 30 is passed after about
    // 150000 sleeps of 0.0002.
    double waited = 0.0;
    double endSeen = -1.0;
    while (!LoadingThreadNeedsMainThread())
    {
        if (GraceIsOver(endSeen))
            return;
        if (waited > kGiveUpSeconds)
        {
            WarningString("The loading thread did not come to a stop for the frame; the frame goes on without it");
            return;
        }
        Thread::Sleep(0.0002);
        waited += 0.0002;
    }
}

void PreloadManager::FinishCompletedOperations()
{
    std::vector<PreloadManagerOperation*> completed;
    {
        MutexAutoLock lock(m_QueueLock);
        // Taken out under the lock and run after it is freed, so a resumed coroutine can queue
        // another operation without this function holding m_QueueLock.
        completed.swap(m_Completed);
    }
    for (PreloadManagerOperation* operation : completed)
    {
        operation->InvokeCoroutine();
        operation->Release();
    }
}

void PreloadManager::SetEndAsked(bool (*asked)(), double graceSeconds)
{
    m_EndAsked = asked;
    m_GraceSeconds = graceSeconds;
    // Installing a new question also forgets an expired grace period, so later waits are full ones
    // again.
    m_Left = false;
}

// The caller keeps the start time in seen, negative until the end is first asked for. With a grace
// of 2, a request first seen at 10.0 gives false at 11.5 and true at 12.0. The result then sticks
// in m_Left, so other waits give up at once too.
bool PreloadManager::GraceIsOver(double& seen)
{
    if (m_Left)
        return true;
    if (m_EndAsked == nullptr || !m_EndAsked())
        return false;
    // The steady clock: the engine's own may stand still between frames.
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (seen < 0.0)
        seen = now;
    m_Left = now - seen >= m_GraceSeconds;
    return m_Left;
}

void PreloadManager::WaitForAllOperations()
{
    double endSeen = -1.0;
    while (HasPendingOperations())
    {
        StepPreloading();
        // Without a loading thread nothing queued can ever finish: waiting on
        // would hang the player. The work stays queued for a later start; the
        // refusal is the run's, said by the player.
        if (m_ThreadStartFailed && !m_Thread.IsRunning())
            return;
        if (GraceIsOver(endSeen))
            return;
        PersistentManager* pm = GetPersistentManager();
        // Sleeps only when there is nothing to integrate; otherwise the next step follows
        // immediately.
        if (pm == nullptr || !pm->HasObjectsToIntegrate())
            Thread::Sleep(0.02);
    }
}

// Operations in m_Completed no longer count, even if their coroutine has not been resumed yet.
bool PreloadManager::HasPendingOperations()
{
    if (m_LoadingLock.IsLocked())
        return true;
    MutexAutoLock lock(m_QueueLock);
    return m_Current != nullptr || !m_Queue.empty();
}

// Returns false when the grace period runs out with the thread still running; the queue is then
// left as it is. The quit request is seen only between operations, so the current one is completed
// first.
bool PreloadManager::StopLoadingThread()
{
    m_Stopping = true;
    m_Thread.SignalQuit();
    m_WorkQueued.Signal();
    // A thread waiting for its operation's main-thread step is released by
    // running the step here.
    double endSeen = -1.0;
    while (m_Thread.IsRunning())
    {
        StepPreloading();
        if (GraceIsOver(endSeen))
        {
            m_Stopping = false;
            return false;
        }
        Thread::Sleep(0.01);
    }
    m_Thread.WaitForExit(true);
    FinishCompletedOperations();

    MutexAutoLock lock(m_QueueLock);
    for (PreloadManagerOperation* operation : m_Queue)
    {
        // These never ran, so their coroutine is cleaned up instead of being resumed as for a
        // completed operation.
        operation->CleanupCoroutine();
        operation->Release();
    }
    m_Queue.clear();
    m_Completed.clear();
    m_ScriptingDomain = nullptr;
    m_Stopping = false;
    return true;
}

// Creates the manager on first use, while GetPreloadManagerPtr only looks and may return null.
PreloadManager& GetPreloadManager()
{
    if (gPreloadManager == nullptr)
        gPreloadManager = new PreloadManager();
    return *gPreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return gPreloadManager;
}

void StopPreloadManager()
{
    // Ends the thread but keeps the manager, so a later step with queued work can start it again.
    if (gPreloadManager)
        gPreloadManager->StopLoadingThread();
}

void DestroyPreloadManager()
{
    // The destructor stops the thread first. Without a manager this does nothing.
    delete gPreloadManager;
    gPreloadManager = nullptr;
}
