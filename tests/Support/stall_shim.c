/* A stand-in for fopen, loaded into a program under test with LD_PRELOAD:
 * a file whose name ends with VEXEL_STALL_OPEN, opened on a thread other
 * than the main one, is never opened: the thread notes that it stalled (the
 * file VEXEL_STALL_NOTE is made) and sleeps until the process ends, deaf to
 * everything, as a loading thread stuck where nothing can stop it (the
 * managed runtime's allocator spinning on an address space with no room).
 * Tests see from it that every wait for such a thread ends at a signal. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static void StallIfAsked(const char* path)
{
    const char* name = getenv("VEXEL_STALL_OPEN");
    if (name == NULL || *name == '\0' || path == NULL || syscall(SYS_gettid) == getpid())
        return;
    const size_t length = strlen(path), suffix = strlen(name);
    if (length < suffix || strcmp(path + length - suffix, name) != 0)
        return;
    const char* note = getenv("VEXEL_STALL_NOTE");
    if (note != NULL && *note != '\0')
    {
        const int made = open(note, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (made >= 0)
            close(made);
    }
    for (;;)
    {
        struct timespec wait = {3600, 0};
        nanosleep(&wait, NULL);
    }
}

FILE* fopen(const char* path, const char* mode)
{
    static FILE* (*real)(const char*, const char*) = NULL;
    if (real == NULL)
        real = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen");
    StallIfAsked(path);
    return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    static FILE* (*real)(const char*, const char*) = NULL;
    if (real == NULL)
        real = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen64");
    StallIfAsked(path);
    return real(path, mode);
}
