#pragma once
// What no rule of the assembly check can know, the managed runtime tells in
// a process of its own: the probe program (vexel-assembly-probe) starts the
// same runtime, loads the assembly through the same gate, initialises every
// type, reads every custom attribute and marshalling descriptor and compiles
// every method. A runtime that stops there (an assertion, a fault) ends the
// probe's process, not the caller's; the caller refuses the assembly with
// the stage at which it stopped.
#include <string>

// The name of the probe program, looked for beside the running program and
// up to three folders above it (a build tree's tools and tests), or given by
// VEXEL_ASSEMBLY_PROBE.
extern const char kAssemblyProbeProgram[];

// The probe program, or empty when there is none to run.
std::string FindAssemblyProbe();

enum class AssemblyProbeVerdict
{
    kIntact,     // read whole and compiled
    kRefused,    // the probe's gate refused it (reason: the gate's clause)
    kStopped,    // the runtime ended the probe's process (reason: the stage)
    kNotProbed,  // no probe program to run, or it could not be started
};

// Runs the probe on the file (its folder holds what it uses), with a time
// limit of `seconds`. `reason` says why it is not intact, in words a
// refusal can carry ("the runtime stopped (signal 6, SIGABRT) while
// compiling its methods (method 0x06000012)").
AssemblyProbeVerdict ProbeAssemblyFile(const std::string& path, std::string& reason, int seconds = 120);

// The same for the player and the builder: an assembly not seen intact is probed
// once, and the verdict kept in the cache home by the bytes' SHA-256
// ($XDG_CACHE_HOME/vexel/assembly-verdicts/<hash>): the same bytes are
// judged from the cache after that. `bytes` are the file's (the ones read).
AssemblyProbeVerdict ProbeAssemblyRemembered(const std::string& path, const std::string& bytes, std::string& reason);

// Whether this process probes the assemblies no record vouches for as it
// loads them (the player does; the probe itself, the builder and the tests
// do not: the builder probes before it records).
void SetProbingUnvouchedAssemblies(bool probing);

// True unless this process probes unvouched assemblies and the runtime did
// not read this one in order (`why` then says how it stopped). Called by
// the gate for an assembly it is about to load that no record vouches for.
bool AssemblyReadWholeIfUnvouched(const std::string& path, const std::string& bytes, std::string& why);

// The folder the verdicts are kept in.
std::string AssemblyVerdictFolder();

// The probe program's work, in its own process: the exit status the parent
// reads (0 intact, 2 refused by the gate; a stop ends it otherwise).
int RunAssemblyProbe(const std::string& path);
