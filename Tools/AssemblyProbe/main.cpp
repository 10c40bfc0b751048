// vexel-assembly-probe FILE [FOLDER]: the managed runtime reads the assembly
// FILE whole (RunAssemblyProbe), in FOLDER (where the runtime leaves its
// crash reports). Status 0 when it did, 2 when the gate refused it; a stop
// of the runtime ends the process with its own signal or status.
#include "Runtime/Mono/AssemblyProbe.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:allow_user_segv_handler=1:handle_segv=0";
}
#endif

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        fprintf(stderr, "usage: vexel-assembly-probe FILE [FOLDER]\n");
        return 64;
    }
    if (argc == 3 && chdir(argv[2]) != 0)
    {
        perror(argv[2]);
        return 64;
    }
    // The runtime is never shut down: the verdict is the process's status.
    const int status = RunAssemblyProbe(argv[1]);
    fflush(nullptr);
    _exit(status);
}
