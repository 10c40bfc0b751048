#pragma once
// A test's way to fail, or end the process at, one step of a save: a layer
// of the durable writer's system calls (DurableFileSystem.h) that asks a
// hook before each call, with the step and the file being saved, and fails
// the call with the errno the hook gives (0: the system makes it). A hook
// that ends the process shows what a kill at that step leaves. The layer is
// the test's, swapped in whole; the writer never asks whether it is tested.
#include "Runtime/Utilities/DurableFileSystem.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <sys/stat.h>

typedef int (*DurableFileFaultHook)(DurableFileStep step, const std::string& target);
// What a save's bytes are written with instead of write(2).
typedef ssize_t (*DurableFileWriteFunction)(int fd, const void* data, size_t size);
// What a stored file's bytes are read with instead of read(2).
typedef ssize_t (*DurableFileReadFunction)(int fd, void* data, size_t size);

class FaultingFileSystem : public DurableFileSystem
{
public:
    std::atomic<DurableFileFaultHook> hook{nullptr};
    // Asked once a link or a rename went through: a file system that makes
    // the change and then answers an error for it (the answer given).
    std::atomic<DurableFileFaultHook> afterHook{nullptr};
    // False: saves made as on a file system without unnamed files.
    std::atomic<bool> unnamedFiles{true};
    std::atomic<DurableFileWriteFunction> write{nullptr};
    std::atomic<DurableFileReadFunction> read{nullptr};

    bool UnnamedFiles() const override { return unnamedFiles.load(); }

    int OpenUnnamed(const std::string& target, const std::string& folder) override
    {
        return Fails(kDurableStepOpen, target) ? -1 : DurableFileSystem::OpenUnnamed(target, folder);
    }
    int OpenNew(const std::string& target, const std::string& path) override
    {
        return Fails(kDurableStepOpen, target) ? -1 : DurableFileSystem::OpenNew(target, path);
    }
    ssize_t Write(const std::string& target, int file, const void* data, size_t size) override
    {
        if (Fails(kDurableStepWrite, target))
            return -1;
        const DurableFileWriteFunction w = write.load();
        return w != nullptr ? w(file, data, size) : DurableFileSystem::Write(target, file, data, size);
    }
    ssize_t Read(const std::string& target, int file, void* data, size_t size) override
    {
        const DurableFileReadFunction r = read.load();
        return r != nullptr ? r(file, data, size) : DurableFileSystem::Read(target, file, data, size);
    }
    int Sync(const std::string& target, int file) override
    {
        return Fails(kDurableStepSync, target) ? -1 : DurableFileSystem::Sync(target, file);
    }
    int Link(const std::string& target, const std::string& from, const std::string& to) override
    {
        if (Fails(kDurableStepLink, target) || DurableFileSystem::Link(target, from, to) != 0)
            return -1;
        return FailsAfter(kDurableStepLink, target) ? -1 : 0;
    }
    int Rename(const std::string& target, const std::string& from, const std::string& to) override
    {
        if (Fails(kDurableStepRename, target) || DurableFileSystem::Rename(target, from, to) != 0)
            return -1;
        return FailsAfter(kDurableStepRename, target) ? -1 : 0;
    }
    int OpenFolder(const std::string& target, const std::string& folder) override
    {
        return Fails(kDurableStepOpenFolder, target) ? -1 : DurableFileSystem::OpenFolder(target, folder);
    }
    int SyncFolder(const std::string& target, int folder) override
    {
        return Fails(kDurableStepSyncFolder, target) ? -1 : DurableFileSystem::SyncFolder(target, folder);
    }
    // The folder's sync by another way: the same step.
    int SyncFileSystem(const std::string& target, int file) override
    {
        return Fails(kDurableStepSyncFolder, target) ? -1 : DurableFileSystem::SyncFileSystem(target, file);
    }

    int MakeFolder(const std::string& target, const std::string& folder, mode_t mode) override
    {
        return Fails(kDurableStepMakeFolder, target) ? -1 : DurableFileSystem::MakeFolder(target, folder, mode);
    }
    int Remove(const std::string& target, const std::string& path) override
    {
        return Fails(kDurableStepRemove, target) ? -1 : DurableFileSystem::Remove(target, path);
    }
    // A close that fails has let the descriptor go all the same, as the
    // system's does.
    int Close(const std::string& target, int file) override
    {
        const int error = Asked(kDurableStepClose, target);
        if (DurableFileSystem::Close(target, file) != 0)
            return -1;
        errno = error;
        return error != 0 ? -1 : 0;
    }

private:
    int Asked(DurableFileStep step, const std::string& target)
    {
        const DurableFileFaultHook h = hook.load();
        return h != nullptr ? h(step, target) : 0;
    }
    bool FailsAfter(DurableFileStep step, const std::string& target)
    {
        const DurableFileFaultHook h = afterHook.load();
        const int error = h != nullptr ? h(step, target) : 0;
        errno = error;
        return error != 0;
    }
    bool Fails(DurableFileStep step, const std::string& target)
    {
        const DurableFileFaultHook h = hook.load();
        const int error = h != nullptr ? h(step, target) : 0;
        errno = error;
        return error != 0;
    }
};

inline FaultingFileSystem& DurableFaultLayer()
{
    static FaultingFileSystem* layer = new FaultingFileSystem();
    return *layer;
}

// The layer in place while it changes anything, else the system's own.
inline void PlaceDurableFaultLayer()
{
    FaultingFileSystem& layer = DurableFaultLayer();
    const bool changes = layer.hook.load() != nullptr || layer.afterHook.load() != nullptr || !layer.unnamedFiles.load() ||
                         layer.write.load() != nullptr || layer.read.load() != nullptr;
    SetDurableFileSystem(changes ? &layer : nullptr);
}

// The hook asked before each step of every save from now on, and the one
// asked after a link or a rename went through (null, both: no step fails).
inline void SetDurableFileFaultHook(DurableFileFaultHook hook, DurableFileFaultHook after = nullptr)
{
    DurableFaultLayer().hook = hook;
    DurableFaultLayer().afterHook = after;
    PlaceDurableFaultLayer();
}

// Saves made as on a file system without unnamed files (a hidden name
// beside the file from the start) when false.
inline void SetDurableFileUnnamedFiles(bool use)
{
    DurableFaultLayer().unnamedFiles = use;
    PlaceDurableFaultLayer();
}

// Every save's bytes written with WRITE from now on (null: write(2)).
inline void SetDurableFileWriteFunction(DurableFileWriteFunction write)
{
    DurableFaultLayer().write = write;
    PlaceDurableFaultLayer();
}

// Every stored file's bytes read with READ from now on (null: read(2)).
inline void SetDurableFileReadFunction(DurableFileReadFunction read)
{
    DurableFaultLayer().read = read;
    PlaceDurableFaultLayer();
}
