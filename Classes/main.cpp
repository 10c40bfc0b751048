#include "Classes/PlayerProgram.h"
#include "Runtime/Mono/AssemblyProbe.h"

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers (the sanitizer build's tests start this program): the
// managed runtime turns null references in managed code into exceptions
// through its own SIGSEGV handler, which the sanitizer must leave in place,
// and it is never shut down, so what it holds at exit is no leak.
extern "C" const char* __asan_default_options()
{
    return "allow_user_segv_handler=1:handle_segv=0:detect_leaks=0";
}
#endif

int main(int argc, char** argv)
{
    // An assembly no record vouches for is read whole by a runtime of its
    // own before this one is given it: the player is what a damaged one
    // would end.
    SetProbingUnvouchedAssemblies(true);
    return RunPlayerProgram(argc, argv);
}
