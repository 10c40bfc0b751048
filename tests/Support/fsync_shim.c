/* A stand-in for fsync, fdatasync and rename, loaded into a program under
 * test with LD_PRELOAD: each sync is noted (with the thread it was made on,
 * the main one or another, and the file it forces) in the file
 * VEXEL_FSYNC_LOG names, and is slowed by VEXEL_FSYNC_DELAY_MS
 * milliseconds, as a loaded disk would slow it. Tests see from it which
 * thread waits for the disk.
 *
 * It also fails one step of the saves made in one folder, as a failing or
 * full disk would, the program knowing nothing of it:
 *   VEXEL_FAULT_STEP    "file-sync" (a file's content to the disk),
 *                       "folder-sync" (the folder's names to the disk) or
 *                       "rename" (a file put in place under its name)
 *   VEXEL_FAULT_FOLDER  the folders whose saves fail, one a line (the file
 *                       synced is in one, the folder synced is one, the
 *                       renamed name is in one)
 *   VEXEL_FAULT_ERRNO   the errno the step fails with (5: EIO, 28: ENOSPC)
 *   VEXEL_FAULT_WHILE   a path: the step fails only while it exists (unset:
 *                       always)
 *   VEXEL_FAULT_ONCE    "1": only the first such step of the process fails */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static void Note(int fd, const char* call)
{
    const char* log = getenv("VEXEL_FSYNC_LOG");
    if (log != NULL && *log != '\0')
    {
        char link[64], path[1024];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, path, sizeof path - 1);
        path[n > 0 ? n : 0] = '\0';
        const int main = syscall(SYS_gettid) == getpid();
        const int out = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (out >= 0)
        {
            dprintf(out, "%s %s %s\n", main ? "main" : "thread", call, path);
            close(out);
        }
    }
    const char* delay = getenv("VEXEL_FSYNC_DELAY_MS");
    if (delay != NULL && atoi(delay) > 0)
    {
        struct timespec wait = {atoi(delay) / 1000, (long)(atoi(delay) % 1000) * 1000000L};
        while (nanosleep(&wait, &wait) != 0)
        {
        }
    }
}

/* Whether PATH is in (or, with SELF, is) one of the failing folders. */
static int InFolder(const char* path, int self)
{
    const char* folders = getenv("VEXEL_FAULT_FOLDER");
    if (folders == NULL || path == NULL)
        return 0;
    for (const char* folder = folders; *folder != '\0';)
    {
        const char* end = strchr(folder, '\n');
        const size_t length = end != NULL ? (size_t)(end - folder) : strlen(folder);
        if (length > 0 && strncmp(path, folder, length) == 0 &&
            (self ? path[length] == '\0' : path[length] == '/' && strchr(path + length + 1, '/') == NULL))
            return 1;
        if (end == NULL)
            break;
        folder = end + 1;
    }
    return 0;
}

/* The errno STEP fails with for PATH now, else 0. */
static int Fault(const char* step, const char* path, int self)
{
    static int failed = 0;
    const char* wanted = getenv("VEXEL_FAULT_STEP");
    const char* error = getenv("VEXEL_FAULT_ERRNO");
    const char* once = getenv("VEXEL_FAULT_ONCE");
    const char* trigger = getenv("VEXEL_FAULT_WHILE");
    if (wanted == NULL || strcmp(wanted, step) != 0 || error == NULL || !InFolder(path, self))
        return 0;
    if (once != NULL && strcmp(once, "1") == 0 && __atomic_load_n(&failed, __ATOMIC_SEQ_CST))
        return 0;
    struct stat status;
    if (trigger != NULL && *trigger != '\0' && stat(trigger, &status) != 0)
        return 0;
    if (once != NULL && strcmp(once, "1") == 0 && __atomic_exchange_n(&failed, 1, __ATOMIC_SEQ_CST))
        return 0;
    return atoi(error);
}

/* The errno a sync of FD fails with now, else 0. */
static int SyncFault(int fd)
{
    char link[64], path[1024];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return 0;
    path[n] = '\0';
    struct stat status;
    if (fstat(fd, &status) != 0)
        return 0;
    if (S_ISDIR(status.st_mode))
        return Fault("folder-sync", path, 1);
    return Fault("file-sync", path, 0);
}

int fsync(int fd)
{
    static int (*real)(int) = NULL;
    if (real == NULL)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    Note(fd, "fsync");
    const int error = SyncFault(fd);
    if (error != 0)
    {
        errno = error;
        return -1;
    }
    return real(fd);
}

int fdatasync(int fd)
{
    static int (*real)(int) = NULL;
    if (real == NULL)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    Note(fd, "fdatasync");
    const int error = SyncFault(fd);
    if (error != 0)
    {
        errno = error;
        return -1;
    }
    return real(fd);
}

int rename(const char* from, const char* to)
{
    static int (*real)(const char*, const char*) = NULL;
    if (real == NULL)
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    const int error = Fault("rename", to, 0);
    if (error != 0)
    {
        errno = error;
        return -1;
    }
    return real(from, to);
}
