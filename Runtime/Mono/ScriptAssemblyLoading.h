#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

#include <string>
#include <vector>

// Whether the data folder's record has a say in what a load takes. The
// player checks it: where the folder keeps a record of what its build
// wrote, an assembly or symbol file that does not match it is refused. The
// data builder reads the assemblies it is about to record (the compiler may
// have made them anew since the last record): the record has no say over
// them, and no symbol file is used.
enum class ScriptAssemblyRecord
{
    kChecked,
    kIgnored,
};

// The one door between the data folder's assemblies and the managed
// runtime. The runtime is given bytes this engine read and checked, never a
// path to read itself, whichever way an assembly comes to it: one the
// MonoManager lists (LoadScriptAssemblyImage), one an assembly uses (each
// is loaded through here before its user, so the runtime finds it loaded),
// one asked for by name (Assembly.Load, a type's assembly-qualified name)
// or by path (Assembly.LoadFrom, Assembly.LoadFile). Every image's symbols
// are this engine's to give: a data folder's symbol file only when it is
// sound (SymbolFileCheck.h) and, where the folder keeps a record, recorded
// as it is; any other image outside the runtime's own class libraries is
// given none, so the runtime reads no symbol file beside it. Installed once
// as the runtime starts; `folders` are where assemblies asked for by name
// are looked for (the runtime's own search path no longer holds them).
void InstallScriptAssemblyGate(const std::vector<std::string>& folders);

// Reads an assembly file (relative paths against the engine's current
// directory) and loads it into the root domain under its path, through the
// gate, with its debug symbols when they are sound and the data folder's
// record lists the ".mdb" file beside it as it is. An unreadable file gives
// null silently; a bad image or assembly prints a console line and gives
// null.
MonoImage* LoadScriptAssemblyImage(const std::string& path, ScriptAssemblyRecord record);

// The assembly was refused (damaged, not the recorded one, or needing one
// that is missing or refused) with a line that named it and the cause.
bool WasScriptAssemblyRefusalSaid(const std::string& path);

// Why the assembly was refused, as a clause ("it is damaged (...)", "the
// assembly "Managed/B.dll" it needs is missing"); empty when it was not.
std::string ScriptAssemblyRefusal(const std::string& path);
