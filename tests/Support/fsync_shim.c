/* A stand-in for fsync and fdatasync, loaded into a program under test with
 * LD_PRELOAD: each call is noted (with the thread it was made on, the main
 * one or another, and the file it forces) in the file VEXEL_FSYNC_LOG
 * names, and is slowed by VEXEL_FSYNC_DELAY_MS milliseconds, as a loaded
 * disk would slow it. Tests see from it which thread waits for the disk. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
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

int fsync(int fd)
{
    static int (*real)(int) = NULL;
    if (real == NULL)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    Note(fd, "fsync");
    return real(fd);
}

int fdatasync(int fd)
{
    static int (*real)(int) = NULL;
    if (real == NULL)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    Note(fd, "fdatasync");
    return real(fd);
}
