#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

#include <string>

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

// Reads an assembly file (relative paths against the engine's current
// directory) and loads it into the root domain under its path, with its
// debug symbols when the data folder's record lists the ".mdb" file beside
// it as it is. An unreadable file gives null silently; a bad image or
// assembly prints a console line and gives null.
MonoImage* LoadScriptAssemblyImage(const std::string& path, ScriptAssemblyRecord record);

// The assembly was refused (damaged, not the recorded one, or needing one
// that is missing or refused) with a line that named it and the cause.
bool WasScriptAssemblyRefusalSaid(const std::string& path);
