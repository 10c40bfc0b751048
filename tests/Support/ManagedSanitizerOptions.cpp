// Linked into the programs that start the managed runtime when they are built
// with the sanitizers (cmake/Vexel.cmake). The runtime turns null references
// in managed code into exceptions through its own SIGSEGV handler, which the
// sanitizer must leave in place; and it is never shut down (it cannot start
// again in a process), so what it holds at exit is no leak.
extern "C" const char* __asan_default_options()
{
    return "allow_user_segv_handler=1:handle_segv=0:detect_leaks=0";
}
